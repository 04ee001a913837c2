/*
 * Tests the conversion of ".dtl" data logs into CSV text in two ways: DtlToCsvText with fixed
 * settings, and DtlRowsToCsv, which asks the data-series dialog and can show the result in a view.
 * Each test builds a log with the fixture's DtlBuilder for one version, converts it into
 * TextChunks, then joins the chunks and splits them at CR LF so that expectations compare whole
 * lines. CsvText builds a fresh context from a silent ScriptedConversionUi on each call, so no
 * answer or console id carries over between calls.
 */
#include "dtl_fixture.h"
#include "engine/dtl_to_csv.h"
#include "engine/engine_texts.h"
#include "engine_fakes.h"
#include "machine_zone.h"
#include "scripted_ui.h"

#include <gtest/gtest.h>

using namespace tabulon;
using tabulon::test::FakeProgress;
using tabulon::test::FakeView;
namespace fx = dtlfixture;

namespace {

QString Joined(const TextChunks& chunks)
{
    QString s;
    for (const QString& c : chunks)
        s += c;
    return s;
}

// The chunks end every line with CR LF, so splitting leaves one trailing empty element, which is
// dropped. For example, "a\r\nb\r\n" splits into ["a","b",""] and returns ["a","b"]. Text that
// lacks a final CR LF keeps its last part.
QStringList Lines(const TextChunks& chunks)
{
    QStringList l = Joined(chunks).split(QStringLiteral("\r\n"));
    if (!l.isEmpty() && l.back().isEmpty())
        l.pop_back();
    return l;
}

// One record with a two-word REAL32 channel "T1" holding 1.5 and a one-word INT16 channel "P"
// holding -3, with millisecond byte 37. The 0x12000 rows below show that byte as "370". Names
// reach the header only when the flag is set and the version carries them.
fx::DtlBuilder OneEach(std::uint32_t version, bool names)
{
    fx::DtlBuilder b(version);
    b.names(names).channel(fx::REAL32, 2, "T1").channel(fx::INT16, 1, "P");
    b.record(fx::storedTime(2024, 3, 9, 8, 7, 6), 37, fx::cat({fx::real32(1.5f), fx::i16(-3)}));
    return b;
}

// DtlToCsvText on the command line, with an interface that answers nothing.
LogSource SourceOf(const fx::Bytes& bytes)
{
    // The source only points into the caller's vector, so that vector must outlive the conversion.
    LogSource source;
    source.bytes = bytes.data();
    source.size = bytes.size();
    return source;
}

bool CsvText(const std::uint8_t* bytes, std::size_t size, TextChunks& chunks, const ChannelSettings& settings,
             int millisecond)
{
    ScriptedConversionUi ui;
    ConversionContext ctx = MakeContext(ui);
    return DtlToCsvText(ctx, bytes, size, chunks, settings, millisecond);
}

} // namespace

// In the table, channel names appear in the header only at 0x11100 and later with names on. The
// Millisecond column appears only at 0x12000 with millisecond 1. The date, time and value cells
// are the same in every version.
TEST(DtlToCsvText, HeaderAndRowPerVersion)
{
    struct Case {
        std::uint32_t version;
        bool names;
        int millisecond;
        const char* header;
        const char* row;
    };
    const Case cases[] = {
        {0x10000, false, 1, R"("Date","Time")", R"("2024/03/09","08:07:06","1.500000","-3")"},
        {0x11000, false, 1, R"("Date","Time")", R"("2024/03/09","08:07:06","1.500000","-3")"},
        {0x11100, false, 1, R"("Date","Time")", R"("2024/03/09","08:07:06","1.500000","-3")"},
        {0x11100, true, 1, R"("Date","Time","T1","P")", R"("2024/03/09","08:07:06","1.500000","-3")"},
        {0x12000, true, 1, R"("Date","Time","Millisecond","T1","P")",
         R"("2024/03/09","08:07:06","370","1.500000","-3")"},
        {0x12000, true, 0, R"("Date","Time","T1","P")", R"("2024/03/09","08:07:06","1.500000","-3")"},
        {0x12000, false, 1, R"("Date","Time","Millisecond")", R"("2024/03/09","08:07:06","370","1.500000","-3")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.version << " names " << c.names << " ms " << c.millisecond);
        const fx::Bytes bytes = OneEach(c.version, c.names).bytes();
        TextChunks chunks;
        // With empty settings the log's own channel types decide the format, and REAL32 prints
        // with six decimals ("1.500000").
        ASSERT_TRUE(CsvText(bytes.data(), bytes.size(), chunks, {}, c.millisecond));
        EXPECT_EQ(Lines(chunks), (QStringList{QString::fromUtf8(c.header), QString::fromUtf8(c.row)}));
        // The last line also ends with CR LF, which Lines drops before comparing.
        EXPECT_TRUE(Joined(chunks).endsWith(QStringLiteral("\r\n")));
    }
}

// A panel's times in the hour the machine's summer time skips and in the hour
// it repeats convert as the panel stored them, in every zone.
TEST(DtlToCsvText, TheHoursSummerTimeSkipsAndRepeatsKeepTheirFields)
{
    for (const tessaly::testing::summer_time_zone& z : tessaly::testing::kSummerTimeZones) {
        SCOPED_TRACE(z.zone);
        // For each zone, the machine zone is switched for the life of use. One record falls in the
        // hour the spring day skips and one in the hour the autumn day repeats. The rows must show
        // the stored fields unchanged, so local time must not shift or merge them.
        tessaly::testing::machine_zone use(z.zone);
        fx::DtlBuilder b(0x11000);
        b.channel(fx::INT16, 1);
        for (const auto& [day, time] : {std::pair {z.springDay, z.skipped}, std::pair {z.autumnDay, z.repeated}})
            b.record(fx::storedTime(day.year(), day.month(), day.day(), time.hour(), time.minute(), 0), 0, fx::i16(7));
        const fx::Bytes bytes = b.bytes();
        TextChunks chunks;
        ASSERT_TRUE(CsvText(bytes.data(), bytes.size(), chunks, {}, 1));
        const auto row = [](QDate day, QTime time) {
            return QStringLiteral(R"("%1","%2","7")")
                .arg(day.toString(QStringLiteral("yyyy/MM/dd")), time.toString(QStringLiteral("HH:mm:ss")));
        };
        // mid(1) drops the header line so that only the two data rows are compared.
        EXPECT_EQ(Lines(chunks).mid(1), (QStringList {row(z.springDay, z.skipped), row(z.autumnDay, z.repeated)}));
    }
}

TEST(DtlToCsvText, EveryChannelTypeWithoutSettings)
{
    const fx::Bytes bytes = fx::everyTypeLog(0x12000, true, 1).bytes();
    TextChunks chunks;
    ASSERT_TRUE(CsvText(bytes.data(), bytes.size(), chunks, {}, 1));
    const QStringList lines = Lines(chunks);
    ASSERT_EQ(lines.size(), 2);
    // Only the start of the header is compared. It covers a non-ASCII name, an empty name, and a
    // name with a quote and a comma, where each quote is doubled and the cell is quoted.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral(R"("Date","Time","Millisecond","bcd16","bcd32","u16","i16","u32","i32","Température","text","","rev ""q"", x","t10")")));
    EXPECT_EQ(lines[1], QStringLiteral(R"("2024/03/09","13:05:00","0","1234","12345678","65535","-3","4000000000","-2000000000","1.500000","ab,""c""","Ωmé","ABCD","v10","v11","v12","v13","v14","v15","v16")"));
}

TEST(DtlToCsvText, SettingsGiveDigitsScalingAndTextKind)
{
    fx::DtlBuilder b(0x11000);
    b.channel(fx::UINT16, 1).channel(fx::STRING, 2);
    b.record(0, 0, fx::cat({fx::u16(1234), fx::reversedText("ABCD", 2)}));
    const fx::Bytes bytes = b.bytes();
    ChannelSettings s(2);
    s[0].Type = fx::UINT16;
    s[0].WordSize = 1;
    // Scaling with B 0.1 turns 1234 into 123.4, and Digits 2 prints it as "123.40". REVERSE on the
    // two-word text channel gives "ABCD", and stored time 0 gives 1970/01/01 00:00:00.
    s[0].Digits = 2;
    s[0].ScalingOn = 1;
    s[0].B = 0.1;
    s[1].Type = fx::REVERSE;
    s[1].WordSize = 2;
    TextChunks chunks;
    ASSERT_TRUE(CsvText(bytes.data(), bytes.size(), chunks, s, 1));
    EXPECT_EQ(Lines(chunks).at(1), QStringLiteral(R"("1970/01/01","00:00:00","123.40","ABCD")"));
}

TEST(DtlToCsvText, OtherLayoutIsRefusedOnTheConsole)
{
    ScriptedConversionUi ui;
    ConversionContext ctx = MakeContext(ui, kModeOpen);
    const fx::Bytes bytes = OneEach(0x11000, false).bytes();
    // The settings name one channel while the log has two, so the layout differs. Even in
    // kModeOpen this is refused with console text 301 and leaves no chunks.
    ChannelSettings one(1);
    one[0].Type = fx::REAL32;
    one[0].WordSize = 2;
    TextChunks chunks;
    EXPECT_FALSE(DtlToCsvText(ctx, bytes.data(), bytes.size(), chunks, one, 1));
    EXPECT_TRUE(chunks.empty());
    EXPECT_EQ(ui.consoleIds, std::vector<int>{301});
}

TEST(DtlToCsvText, NoDataLogGivesFalse)
{
    const fx::Bytes bytes = OneEach(0x11000, false).bytes();
    TextChunks chunks;
    // The first log is cut to 20 bytes, the second has one header byte changed. Both give false,
    // and neither adds a chunk.
    EXPECT_FALSE(CsvText(bytes.data(), 20, chunks, {}, 1));
    fx::Bytes bad = bytes;
    bad[16] = 9;
    EXPECT_FALSE(CsvText(bad.data(), bad.size(), chunks, {}, 1));
    EXPECT_TRUE(chunks.empty());
}

TEST(DtlToCsvText, ChunksAtEveryFivePercent)
{
    fx::DtlBuilder b(0x11000);
    b.channel(fx::UINT16, 1);
    // 200 records make 22 chunks: one for the header, one flush per five percent (10 records each,
    // 20 flushes), and a final chunk. The lines total 201, the header plus 200 rows.
    for (int i = 0; i < 200; ++i)
        b.record(static_cast<std::uint32_t>(i), 0, fx::u16(static_cast<std::uint16_t>(i)));
    const fx::Bytes bytes = b.bytes();
    TextChunks chunks;
    ASSERT_TRUE(CsvText(bytes.data(), bytes.size(), chunks, {}, 1));
    EXPECT_EQ(chunks.size(), 1u + 20u + 1u);  // header, 20 flushes, the rest
    EXPECT_EQ(Lines(chunks).size(), 201);
}

TEST(DtlRowsToCsv, ViewConversionWithTheDialogsChoices)
{
    ScriptedConversionUi ui;
    fx::DtlBuilder b(0x12000);
    b.names(true).channel(fx::REAL32, 2, "T").channel(fx::STRING, 2, "S");
    b.record(fx::storedTime(2024, 1, 2, 3, 4, 5), 5, fx::cat({fx::real32(2.25f), fx::reversedText("BADC", 2)}));
    fx::Bytes bytes = b.bytes();
    // The dialog accepts, and its callback turns channel 1 into REVERSE. The result shows the
    // dialog's settings at work: REAL32 with three digits ("2.250"), millisecond 5 as "50", and
    // the chosen kind kept in settings.
    ui.pushDataSeriesAnswer(true, [](ChannelSettings& s) { s[1].Type = fx::REVERSE; });
    TextChunks chunks;
    ChannelSettings settings;
    FakeView view;
    FakeProgress dlg;
    ConversionContext ctx = MakeContext(ui, kModeOpen, &dlg, &view);
    ASSERT_TRUE(DtlRowsToCsv(ctx, SourceOf(bytes), chunks, settings));
    EXPECT_EQ(Lines(chunks), (QStringList{R"("Date","Time","Millisecond","T","S")",
                                          R"("2024/01/02","03:04:05","50","2.250","BADC")"}));
    EXPECT_EQ(view.text, Joined(chunks));
    ASSERT_EQ(settings.size(), 2u);
    EXPECT_EQ(settings[0].Digits, 3);
    EXPECT_EQ(settings[1].Type, fx::REVERSE);  // the chosen kind goes with the settings
    EXPECT_TRUE(ui.lastSeriesNamesGiven);
}

TEST(DtlRowsToCsv, CancelledDialogOrProgressGivesFalse)
{
    ScriptedConversionUi ui;
    fx::Bytes bytes = OneEach(0x11000, false).bytes();
    TextChunks chunks;
    ChannelSettings settings;
    // The first call is refused at the dialog. In the second call the progress counts as cancelled
    // once the first position is posted. Neither call writes chunks or touches the view.
    ui.pushDataSeriesAnswer(false);
    ConversionContext plain = MakeContext(ui, kModeOpen);
    EXPECT_FALSE(DtlRowsToCsv(plain, SourceOf(bytes), chunks, settings));
    FakeProgress dlg;
    dlg.cancelAfter = 0;
    FakeView view;
    ConversionContext ctx = MakeContext(ui, kModeOpen, &dlg, &view);
    EXPECT_FALSE(DtlRowsToCsv(ctx, SourceOf(bytes), chunks, settings));
    EXPECT_TRUE(chunks.empty());
    EXPECT_TRUE(view.calls.isEmpty());
}

TEST(DtlRowsToCsv, MillisecondOffAndPartialDisplay)
{
    ScriptedConversionUi ui;
    // 16 channels x 375001 rows > 6,000,000 values: the view shows a part only.
    fx::DtlBuilder b(0x12000);
    for (int c = 0; c < 16; ++c)
        b.channel(fx::UINT16, 1);
    const fx::Bytes zero(32, 0);
    for (int r = 0; r < 375001; ++r)
        b.record(0, 0, zero);
    fx::Bytes bytes = b.bytes();
    TextChunks chunks;
    ChannelSettings settings;
    FakeView view;
    ConversionContext ctx = MakeContext(ui, kModeOpen, nullptr, &view);
    // The Millisecond column is dropped even at 0x12000. 16 one-word channels give the 32-byte
    // all-zero records.
    ctx.Options().millisecondSetting = false;
    ASSERT_TRUE(DtlRowsToCsv(ctx, SourceOf(bytes), chunks, settings));
    EXPECT_FALSE(chunks[0].contains(QStringLiteral("Millisecond")));
    EXPECT_TRUE(view.text.endsWith(QStringLiteral("------Data is partially shown due to large amount.------")));
    // Only the header line and the first chunk of rows are kept, and only those rows
    // were converted.
    ASSERT_EQ(chunks.size(), 2u);
    // The view holds exactly the header chunk, the first row chunk and text 174, which is the
    // partial-display notice it ends with.
    EXPECT_EQ(view.text.size(), chunks[0].size() + chunks[1].size() + LoadText(174).size());
    EXPECT_LT(chunks[1].count(QLatin1Char('\n')), 375001 / 10);
}
