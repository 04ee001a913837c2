// Event logs to CSV text: recognition, columns and their switches, the record walk
// over damaged ends, messages, progress and the view.
#include "engine_fakes.h"
#include "evt_fixture.h"
#include "engine/evt_format.h"
#include "engine/evt_to_csv.h"
#include "python_csv.h"
#include "scripted_ui.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tabulon;
using namespace evtfixture;

namespace {

struct Result {
    bool ok = false;
    // Starts at 0xAA so a test can tell whether EvtDispatch wrote a layout; a refused input must
    // leave this value as it was.
    std::uint8_t newLayout = 0xAA;
    TextChunks chunks;
    // Joins the chunks in order, so a check on content does not depend on where EvtDispatch split
    // the text.
    QString text() const
    {
        QString all;
        for (const QString& c : chunks)
            all += c;
        return all;
    }
};

// Runs EvtDispatch once with a scripted UI. The defaults are command-line mode, no view, no
// progress dialog and default switches; the "all on" cases show that default switches keep every
// column. The column switches are set on the context's options before dispatch, because the reader
// takes them from there.
Result convert(const Bytes& b, const EvtColumnSwitches& columns = {}, ConvertMode mode = kModeCommandLine,
               EditView* view = nullptr, ProgressDialog* dialog = nullptr)
{
    Result r;
    ScriptedConversionUi ui;
    ConversionContext ctx = MakeContext(ui, mode, dialog, view);
    ctx.Options().eventColumns = columns;
    r.ok = EvtDispatch(ctx, b.data(), b.size(), r.chunks, r.newLayout);
    return r;
}

// Number and category are narrowed to one byte each with static_cast, so a value above 255 wraps
// instead of failing; for example, 256 becomes 0.
Event event(int number, int category, std::uint32_t time, std::string message, std::uint32_t occurrence = 0,
            std::uint32_t elapsed = 0)
{
    Event e;
    e.number = static_cast<std::uint8_t>(number);
    e.category = static_cast<std::uint8_t>(category);
    e.time = time;
    e.message = std::move(message);
    e.occurrence = occurrence;
    e.elapsed = elapsed;
    return e;
}

// The full title line for layout B: seven quoted titles ending in CR LF, the same line ending
// every row uses.
const QString kAllTitlesB = QStringLiteral(
    "\"Event\",\"Category\",\"Date\",\"Time\",\"Message\",\"Occurrence Count\",\"Elapsed Time\"\r\n");
const QString kAllTitlesA = QStringLiteral("\"Event\",\"Category\",\"Date\",\"Time\",\"Message\"\r\n");

} // namespace

// A log needs more than its 16-byte header: the header alone is refused, and one extra byte is
// enough to accept it. The magic must match, and so must the version bytes.
TEST(EvtReader, RecognitionByLengthMagicAndVersion)
{
    const Bytes a = EvtBuilder(kLayoutA).bytes();  // the 16-byte header alone
    const Bytes b = EvtBuilder(kLayoutB).bytes();
    // Takes the bytes by value, so each case changes its own copy and the shared headers stay
    // intact.
    auto with = [](Bytes bytes, std::size_t at, std::uint8_t v) {
        bytes[at] = v;
        return bytes;
    };
    // Adds one byte so the input passes the length check. That single byte cannot hold a whole
    // record, so an accepted case yields the title line alone.
    auto plus1 = [](Bytes bytes) {
        bytes.push_back(0x7F);
        return bytes;
    };
    // layout is the value expected in newLayout: 0 for layout A and 1 for layout B.
    const struct { const char* name; Bytes bytes; bool ok; int layout; } cases[] = {
        {"empty", {}, false, 0},
        {"15 bytes", Bytes(a.begin(), a.begin() + 15), false, 0},
        {"header alone, 16 bytes", a, false, 0},
        {"17 bytes, layout A", plus1(a), true, 0},
        {"17 bytes, layout B", plus1(b), true, 1},
        {"magic _evT", plus1(with(a, 3, 'T')), false, 0},
        {"magic _dtl", plus1(with(with(with(a, 1, 'd'), 2, 't'), 3, 'l')), false, 0},
        {"version 0x10021", plus1(with(a, 4, 0x21)), false, 0},
        {"version 0x10000", plus1(with(a, 4, 0x00)), false, 0},
        {"version 0x01010030", plus1(with(b, 7, 0x01)), false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = convert(c.bytes);
        EXPECT_EQ(r.ok, c.ok);
        // A refused log must produce no chunks at all, not even a title line.
        if (!c.ok) {
            EXPECT_TRUE(r.chunks.empty());
            EXPECT_EQ(r.newLayout, 0xAA);  // left alone
            continue;
        }
        EXPECT_EQ(r.newLayout, c.layout);
        EXPECT_EQ(r.text(), c.layout ? kAllTitlesB : kAllTitlesA);  // the header line alone
    }
}

TEST(EvtReader, LayoutBRowAsThePanelWritesIt)
{
    EvtBuilder b(kLayoutB);
    // The free header bytes and the extra value passed with the event must not show up anywhere in
    // the row.
    b.freeHeaderBytes({1, 2, 3, 4, 5, 6, 7, 8});
    b.event(event(12, 3, storedTime(2012, 5, 1, 8, 15, 0), "Pump stopped", 4, 120), 0xBEEF);
    const Result r = convert(b.bytes());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.newLayout, 1);
    // The title line comes out as a chunk of its own, before any record text.
    ASSERT_GE(r.chunks.size(), 2u);
    EXPECT_EQ(r.chunks[0], kAllTitlesB);
    EXPECT_EQ(r.text(), kAllTitlesB + QStringLiteral(
                                          "\"12\",\"3\",\"2012/05/01\",\"08:15:00\",\"Pump stopped\",\"4\",\"120\"\r\n"));
}

// Each switch leaves its column out of the title and the rows; layout A never has
// the occurrence and elapsed columns, whatever their switches say.
TEST(EvtReader, ColumnSwitches)
{
    // Extreme field values: 255 and 200 fill the byte fields, and an occurrence count above the
    // int32 range must print as the unsigned 4000000000.
    const Event e = event(255, 200, storedTime(2099, 12, 31, 23, 59, 58), "M", 4000000000u, 7);
    const Bytes a = EvtBuilder(kLayoutA).event(e).bytes();
    const Bytes b = EvtBuilder(kLayoutB).event(e).bytes();
    EvtColumnSwitches off;
    // Every switch is off, but the message has no switch, so its column always stays.
    off.eventNo = off.category = off.date = off.time = off.occurrence = off.elapsed = false;
    EvtColumnSwitches dateAndElapsed = off;
    dateAndElapsed.date = dateAndElapsed.elapsed = true;
    // With both count switches off, layout B gives the same five columns as layout A.
    EvtColumnSwitches noCounts;
    noCounts.occurrence = noCounts.elapsed = false;
    const struct { const char* name; const Bytes& log; EvtColumnSwitches columns; const char* text; } cases[] = {
        {"A, all on", a, {},
         "\"Event\",\"Category\",\"Date\",\"Time\",\"Message\"\r\n\"255\",\"200\",\"2099/12/31\",\"23:59:58\",\"M\"\r\n"},
        {"B, all on", b, {},
         "\"Event\",\"Category\",\"Date\",\"Time\",\"Message\",\"Occurrence Count\",\"Elapsed Time\"\r\n"
         "\"255\",\"200\",\"2099/12/31\",\"23:59:58\",\"M\",\"4000000000\",\"7\"\r\n"},
        {"A, all off", a, off, "\"Message\"\r\n\"M\"\r\n"},
        {"B, all off", b, off, "\"Message\"\r\n\"M\"\r\n"},
        {"A, date and elapsed", a, dateAndElapsed, "\"Date\",\"Message\"\r\n\"2099/12/31\",\"M\"\r\n"},
        {"B, date and elapsed", b, dateAndElapsed,
         "\"Date\",\"Message\",\"Elapsed Time\"\r\n\"2099/12/31\",\"M\",\"7\"\r\n"},
        {"B, no counts", b, noCounts,
         "\"Event\",\"Category\",\"Date\",\"Time\",\"Message\"\r\n\"255\",\"200\",\"2099/12/31\",\"23:59:58\",\"M\"\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = convert(c.log, c.columns);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.text(), QString::fromLatin1(c.text));
    }
    // The third argument of EvtHeaderLine receives the number of columns: 7 for B, 5 for A, and 1
    // with everything off (the message).
    int count = 0;
    EvtHeaderLine(kEvtVersionB, {}, &count);
    EXPECT_EQ(count, 7);
    EvtHeaderLine(kEvtVersionA, {}, &count);
    EXPECT_EQ(count, 5);
    EvtHeaderLine(kEvtVersionB, off, &count);
    EXPECT_EQ(count, 1);
    // Column indexes run from 0 to 6, so 7 and -1 both give an empty title.
    EXPECT_EQ(EvtColumnTitle(7), QString());
    EXPECT_EQ(EvtColumnTitle(-1), QString());
}

// The walk ends at the first record that does not fit whole: its fixed part, its
// length byte or its message passing the end. The rows before it stay.
TEST(EvtReader, RecordPassingTheEndIsDropped)
{
    for (std::uint32_t version : {kLayoutA, kLayoutB}) {
        // The fixed part includes the length byte. With the 12-byte first message, layout A's
        // first record ends at 16 + 7 + 12 = 35, and layout B's at 16 + 17 + 12 = 45.
        const std::size_t fixed = version == kLayoutA ? 7 : 17;
        EvtBuilder two = sampleLog(version, 2);
        const Bytes whole = two.bytes();
        const std::size_t firstEnd = 16 + fixed + std::string("Pump stopped").size();
        // The text of the first record alone. Every cut that falls short of the second record's
        // end must give exactly this text.
        const std::string rows0 = convert(Bytes(whole.begin(), whole.begin() + firstEnd)).text().toStdString();
        // Cuts run from the end of the first record up to the full log. Any cut short of the end
        // drops the second record, leaving the title plus one row (2 lines); the full log gives 3
        // lines.
        for (std::size_t cut = firstEnd; cut <= whole.size(); ++cut) {
            SCOPED_TRACE(testing::Message() << std::hex << version << std::dec << " cut at " << cut);
            const Result r = convert(Bytes(whole.begin(), whole.begin() + cut));
            ASSERT_TRUE(r.ok);
            const int lines = static_cast<int>(r.text().count(QStringLiteral("\r\n")));
            EXPECT_EQ(lines, cut == whole.size() ? 3 : 2);
            if (cut < whole.size()) {
                EXPECT_EQ(r.text().toStdString(), rows0);
            }
        }
        // A length byte that points far past the end.
        Bytes big = whole;
        // Appends a third record with one message byte after its fixed bytes. For B, the 0xFF sits
        // at offset 16 of the record, which is its length byte, so the stated length runs far past
        // the end.
        big.insert(big.end(), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 0xFF, 'x'});
        // In layout A the length byte is at offset 6 of the 7-byte fixed part, so that byte is set
        // to 0xFF instead.
        if (version == kLayoutA)
            big[whole.size() + 6] = 0xFF;
        // The oversized record must be dropped, leaving exactly the text of the untouched log.
        EXPECT_EQ(convert(big).text(), convert(whole).text());
    }
}

TEST(EvtReader, MessagesUtf8CutAtNulAndQuotedWhole)
{
    const std::uint32_t t = storedTime(2024, 1, 2, 3, 4, 5);
    EvtColumnSwitches onlyMessage;
    onlyMessage.eventNo = onlyMessage.category = onlyMessage.date = onlyMessage.time = false;
    onlyMessage.occurrence = onlyMessage.elapsed = false;
    // Each stored message paired with its field. A NUL ends the message; UTF-8 is decoded; quotes
    // are doubled inside the quoted field; an invalid byte becomes U+FFFD; and 255 bytes, the most
    // a length byte allows, come through whole.
    const struct { std::string stored; QString field; } cases[] = {
        {std::string("Pump\0stopped", 12), "\"Pump\""},
        {std::string("\0abc", 4), "\"\""},
        {"Temp\xC3\xA9rature", QString::fromUtf8("\"Temp\xC3\xA9rature\"")},
        {"say \"hi\", twice", "\"say \"\"hi\"\", twice\""},
        {"bad \xFF byte", QString::fromUtf8("\"bad \xEF\xBF\xBD byte\"")},
        {std::string(255, 'z'), "\"" + QString(255, 'z') + "\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field.toStdString());
        for (std::uint32_t version : {kLayoutA, kLayoutB}) {
            // Only the message column is on, so the expected text is just the title and one field,
            // for both layouts.
            const Result r = convert(EvtBuilder(version).event(event(1, 1, t, c.stored)).bytes(), onlyMessage);
            ASSERT_TRUE(r.ok);
            EXPECT_EQ(r.text(), "\"Message\"\r\n" + c.field + "\r\n");
        }
    }
}

// The text read back by Python's csv module: every field whole, in order.
TEST(EvtReader, TextReadBackByAnIndependentReader)
{
    // Seven records plus the title line make the 8 rows expected below.
    const Bytes log = sampleLog(kLayoutB, 7).bytes();
    const Result r = convert(log);
    ASSERT_TRUE(r.ok);
    QTemporaryDir dir;
    const QString file = dir.filePath("e.csv");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Written as UTF-8, matching the encoding handed to the Python reader.
    f.write(r.text().toUtf8());
    f.close();
    bool ok = false;
    const test::CsvRows rows = test::ReadCsvWithPython({file}, "utf-8", ok);
    ASSERT_TRUE(ok);
    // Python must find the title row and one row per record, with nothing split or merged by
    // quotes, commas or line breaks inside fields.
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[0].size(), 7);
    EXPECT_EQ(rows[3], (QStringList{"2", "14", "2024/03/09", "13:07:00", "Door \"B\" open, alarm", "3", "60"}));
    EXPECT_EQ(rows[2][4], QString::fromUtf8("Temp\xC3\xA9rature haute"));
    // The fourth record's message is empty, and it must come back as an empty field, not a missing
    // one.
    EXPECT_EQ(rows[4][4], QString());
}

// With a progress dialog: chunks cut at every 5 % of the bytes, progress up to 100,
// the view filled outside the command line; a cancel leaves the chunks as they were.
TEST(EvtReader, ProgressChunksViewAndCancel)
{
    // 1000 records in layout A, enough for the progress cuts to produce many chunks.
    const Bytes log = sampleLog(kLayoutA, 1000).bytes();
    test::FakeProgress progress;
    test::FakeView view;
    const Result r = convert(log, {}, kModeOpen, &view, &progress);
    ASSERT_TRUE(r.ok);
    // A cut at every 5 % of the bytes gives at least 20 chunks.
    EXPECT_GE(r.chunks.size(), 20u);
    // In open mode the view receives exactly the text that was returned in the chunks.
    EXPECT_EQ(view.text, r.text());
    // The title line plus one line per record: 1 + 1000.
    EXPECT_EQ(r.text().count(QStringLiteral("\r\n")), 1001);
    ASSERT_FALSE(progress.posted.empty());
    EXPECT_EQ(progress.posted.back(), 101);

    // In command-line mode the view is never called, even when one is passed, and the text is
    // identical.
    test::FakeView silent;
    const Result line = convert(log, {}, kModeCommandLine, &silent, nullptr);
    ASSERT_TRUE(line.ok);
    EXPECT_TRUE(silent.calls.isEmpty());
    EXPECT_EQ(line.text(), r.text());

    test::FakeProgress cancelling;
    cancelling.cancelAfter = 10;
    test::FakeView unused;
    // The chunks already hold text, to show that a cancel neither appends to them nor clears them.
    TextChunks chunks{QStringLiteral("before")};
    std::uint8_t flag = 7;
    ScriptedConversionUi ui;
    ConversionContext ctx = MakeContext(ui, kModeOpen, &cancelling, &unused);
    // FakeProgress requests a cancel after 10 progress posts, which makes EvtDispatch return
    // false.
    EXPECT_FALSE(EvtDispatch(ctx, log.data(), log.size(), chunks, flag));
    EXPECT_EQ(chunks, TextChunks{QStringLiteral("before")});
    EXPECT_TRUE(unused.calls.isEmpty());
}
