/*
 * Checks the .dtl log parser: header checks across versions, rejection of damaged headers, record
 * timing and values, number and text decoding, and reading channel names. Logs are built with the
 * fixture's DtlBuilder. Version 0x10000 has an 84-byte fixed header with room for eight channels,
 * and later versions use a channel table. The name block is read only from 0x11100 on, and only
 * when the names flag is on. DtlCheckHeader and DtlLog::Parse are held to the same rejections.
 */
#include "dtl_fixture.h"
#include "engine/dtl_format.h"
#include "scripted_ui.h"

#include <gtest/gtest.h>

using namespace tabulon;
namespace fx = dtlfixture;

namespace {

// Collects DtlCheckHeader's out values: header length, record length and the optional start of
// channel names.
struct HeaderResult {
    bool ok;
    std::size_t header = 0, record = 0;
    std::optional<std::size_t> names;
};

HeaderResult Check(const fx::Bytes& b)
{
    HeaderResult r{};
    r.ok = DtlCheckHeader(b.data(), b.size(), r.header, r.record, r.names);
    return r;
}

// Two channels of one and two words make three data words in one record. Record lengths are 10
// before 0x12000 and 11 in it, so a 0x12000 record carries one more byte before its values.
fx::DtlBuilder ThreeWords(std::uint32_t version, bool names)
{
    fx::DtlBuilder b(version);
    b.names(names).channel(fx::UINT16, 1, "a").channel(fx::REAL32, 2, "bé");
    b.record(0, 0, fx::cat({fx::u16(1), fx::real32(2.f)}));
    return b;
}

} // namespace

TEST(DtlCheckHeader, VersionsAndLengths)
{
    struct Case {
        std::uint32_t version;
        bool names;
        std::size_t header;
        std::size_t record;
        bool hasNames;
    };
    // Name block: "name" + (2 + 1) + (2 + 3) = 12 bytes after the 36-byte table.
    const Case cases[] = {
        {0x10000, false, 84, 10, false},
        {0x11000, false, 36, 10, false},
        {0x11000, true, 36, 10, false},  // 0x11000 carries no name block
        {0x11100, false, 36, 10, false},
        {0x11100, true, 48, 10, true},
        {0x12000, false, 36, 11, false},
        {0x12000, true, 48, 11, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.version << " names " << c.names);
        const HeaderResult r = Check(ThreeWords(c.version, c.names).bytes());
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.header, c.header);
        EXPECT_EQ(r.record, c.record);
        EXPECT_EQ(r.names.has_value(), c.hasNames);
        if (c.hasNames) {
            // 40 is the 36-byte table plus the four-byte name tag, so the offset points at the
            // first name's length.
            EXPECT_EQ(*r.names, 40u);
        }
    }
}

TEST(DtlCheckHeader, RejectsWhatIsNoDataLog)
{
    const fx::Bytes good = ThreeWords(0x12000, true).bytes();
    struct Case {
        const char* what;
        fx::Bytes bytes;
    };
    fx::Bytes badMagic = good;
    // Changing the first byte breaks the magic; byte 5 set to 0x13 gives a version the parser does
    // not accept.
    badMagic[0] = 'x';
    fx::Bytes badVersion = good;
    badVersion[5] = 0x13;
    std::vector<Case> cases = {
        {"magic", badMagic},
        {"version", badVersion},
        {"no channels", fx::DtlBuilder(0x11000).channelCountField(0).wordsPerRecord(1).bytes()},
        {"no words", fx::DtlBuilder(0x11000).channel(fx::UINT16, 1).wordsPerRecord(0).bytes()},
        {"sum 5 for 6 words", fx::DtlBuilder(0x11000).channel(fx::UINT16, 2).channel(fx::UINT16, 3).wordsPerRecord(6).bytes()},
        {"negative word count", fx::DtlBuilder(0x11000).channel(fx::UINT16, 3).channel(fx::UINT16, -1).bytes()},
        {"table past the end", fx::DtlBuilder(0x11000).channel(fx::UINT16, 1).channelCountField(1000000).bytes()},
        // Absurd channel fields are damage, not values to show as raw bytes.
        {"type 0x7fffffff", fx::DtlBuilder(0x11000).channel(fx::UINT16, 1).channel(0x7fffffff, 2).bytes()},
        {"type 0xffffffff", fx::DtlBuilder(0x11000).channel(-1, 2).channel(fx::UINT16, 1).bytes()},
        {"type 17", fx::DtlBuilder(0x11000).channel(17, 1).bytes()},
        {"0x7fffffff words", fx::DtlBuilder(0x11000).channel(fx::STRING, 0x7fffffff).bytes()},
        {"0xffffffff words", fx::DtlBuilder(0x11000).channel(fx::STRING, -1).wordsPerRecord(0xffffffff).bytes()},
        {"65536 words", fx::DtlBuilder(0x11000).channel(fx::STRING, 65536).bytes()},
        {"nine channels in 0x10000", [] {
             fx::DtlBuilder b(0x10000);
             for (int i = 0; i < 9; ++i)
                 b.channel(fx::UINT16, 1);
             return b.bytes();
         }()},
        {"0x10000 shorter than its header", [] {
             // 40 bytes are fewer than the 84-byte fixed header of 0x10000.
             fx::Bytes b = fx::DtlBuilder(0x10000).channel(fx::UINT16, 1).bytes();
             b.resize(40);
             return b;
         }()},
        {"truncated name block", fx::Bytes(good.begin(), good.begin() + 45)},
        {"too short", fx::Bytes(good.begin(), good.begin() + 12)},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(Check(c.bytes).ok) << c.what;
        // Parse must refuse the same bytes, so no damaged header gets past one entry point and
        // into the other.
        EXPECT_FALSE(DtlLog::Parse(c.bytes.data(), c.bytes.size())) << c.what;
    }
}

TEST(DtlCheckHeader, LastTypeCodeAndLargestValueAreAccepted)
{
    // BOOL is the highest type code accepted and 65535 the largest word count. 1 + 65535 words
    // plus 4 bytes before them give 4 + 2 × 65536.
    const fx::Bytes bytes = fx::DtlBuilder(0x11000).channel(fx::BOOL, 1).channel(fx::STRING, 65535).bytes();
    const auto log = DtlLog::Parse(bytes.data(), bytes.size());
    ASSERT_TRUE(log);
    EXPECT_EQ(log->RecordLength(), 4u + 2u * 65536u);
}

TEST(DtlCheckHeader, EightChannelsFitTheFixedHeader)
{
    fx::DtlBuilder b(0x10000);
    for (int i = 0; i < 8; ++i)
        b.channel(fx::UINT16, 1);
    // 16 zero bytes are the eight one-word values of the single record.
    b.record(0, 0, fx::Bytes(16, 0));
    const fx::Bytes bytes = b.bytes();
    const auto parsed = DtlLog::Parse(bytes.data(), bytes.size());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->HeaderLength(), 84u);
    EXPECT_EQ(parsed->RecordCount(), 1u);
}

TEST(DtlLog, NamesRecordsAndTrailingPart)
{
    fx::DtlBuilder b(0x12000);
    // An empty channel name is kept as an empty entry, not skipped.
    b.names(true).channel(fx::INT16, 1, "").channel(fx::INT16, 1, "x").channel(fx::INT16, 1, "yz");
    // The fraction 37 comes back as 370 milliseconds, so it counts tens of milliseconds.
    b.record(fx::storedTime(2024, 2, 29, 23, 59, 58), 37, fx::cat({fx::i16(-1), fx::i16(2), fx::i16(3)}));
    // Three trailing bytes, fewer than a record's 11, do not count as a record.
    b.trailer({1, 2, 3});
    const fx::Bytes bytes = b.bytes();
    const auto log = DtlLog::Parse(bytes.data(), bytes.size());
    ASSERT_TRUE(log);
    EXPECT_EQ(log->RecordLength(), 11u);
    EXPECT_EQ(log->RecordCount(), 1u);
    EXPECT_EQ(log->Names(), (QStringList{"", "x", "yz"}));
    const DtlRecordTime t = log->RecordTime(0);
    EXPECT_EQ(t.year, 2024);
    EXPECT_EQ(t.month, 2);
    EXPECT_EQ(t.day, 29);
    EXPECT_EQ(t.second, 58);
    EXPECT_EQ(t.millisecond, 370);
    // In 0x12000 the first value starts 5 bytes into its record.
    EXPECT_EQ(log->ValueBytes(0, 0) - log->RecordBytes(0), 5);
    EXPECT_EQ(log->NumericValue(0, 0), -1.0);
}

TEST(DtlLog, No0x11100NameBlockWhenTheBytesAreNotName)
{
    fx::DtlBuilder c(0x11100);
    // Names are off, so the bytes after the table are not read as a name block.
    c.channel(fx::UINT16, 2).record(5, 0, fx::u32(7));
    const fx::Bytes cb = c.bytes();
    const auto log = DtlLog::Parse(cb.data(), cb.size());
    ASSERT_TRUE(log);
    EXPECT_FALSE(log->HasNames());
    // 28 for one channel against 36 for two above: each table entry adds 8 bytes.
    EXPECT_EQ(log->HeaderLength(), 28u);
    EXPECT_EQ(log->RecordCount(), 1u);
}

TEST(BcdDecode, DigitsAndInvalidNibbles)
{
    struct Case {
        fx::Bytes bytes;
        bool ok;
        std::uint32_t value;
    };
    // Digits are packed two per byte, lowest byte first. Any nibble above 9 fails, as do lengths
    // other than 2 or 4 bytes.
    const Case cases[] = {
        {{0x34, 0x12}, true, 1234},
        {{0x99, 0x99}, true, 9999},
        {{0x3A, 0x12}, false, 0},
        {{0x34, 0xA2}, false, 0},
        {{0x78, 0x56, 0x34, 0x12}, true, 12345678},
        {{0x00, 0x00, 0x00, 0xF0}, false, 0},
        {{0x12}, false, 0},
        {{0x12, 0x34, 0x56}, false, 0},
    };
    for (const Case& c : cases) {
        std::uint32_t v = 0;
        EXPECT_EQ(BcdDecode(c.bytes.data(), c.bytes.size(), v), c.ok);
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        }
    }
}

TEST(DtlDecodeValue, EveryNumericType)
{
    struct Case {
        std::int32_t type;
        fx::Bytes bytes;
        double value;
    };
    // Invalid BCD, text types, unknown codes and values shorter than their type all decode to 0
    // rather than failing.
    const Case cases[] = {
        {fx::BCD16, {0x34, 0x12}, 1234},
        {fx::BCD16, {0x3A, 0x12}, 0},
        {fx::BCD32, {0x78, 0x56, 0x34, 0x12}, 12345678},
        {fx::UINT16, fx::u16(65535), 65535},
        {fx::INT16, fx::i16(-3), -3},
        {fx::UINT32, fx::u32(4000000000u), 4000000000.0},
        {fx::INT32, fx::i32(-2000000000), -2000000000.0},
        {fx::REAL32, fx::real32(1.5f), 1.5},
        {fx::STRING, fx::u16(7), 0},
        {-1, fx::u16(7), 0},
        {fx::REAL32, fx::u16(0), 0},  // fewer bytes than the type needs
    };
    for (const Case& c : cases)
        EXPECT_EQ(DtlDecodeValue(c.bytes.data(), c.bytes.size(), c.type), c.value) << c.type;
    ChannelSetting s;
    s.ScalingOn = 1;
    s.A = 0;
    s.B = 0.1;
    s.C = 1;
    // With A at zero, 1234 × 0.1 + 1 gives 124.4.
    EXPECT_DOUBLE_EQ(ApplyScaling(1234, s), 124.4);
}

TEST(ChannelStringText, TextKinds)
{
    // REVERSE swaps the bytes of each pair, so BADC reads ABCD; the zeros end the text.
    const fx::Bytes rev = {'B', 'A', 'D', 'C', 0, 0, 0, 0};
    EXPECT_EQ(ChannelStringText(rev.data(), rev.size(), fx::REVERSE), QStringLiteral("ABCD"));
    const fx::Bytes uni = fx::utf16Text(u"Ωx", 4);
    EXPECT_EQ(ChannelStringText(uni.data(), uni.size(), fx::UNICODE), QStringLiteral("Ωx"));
    const fx::Bytes utf = fx::utf8Text("d\xC3\xA9", 4);
    EXPECT_EQ(ChannelStringText(utf.data(), utf.size(), fx::STRING), QStringLiteral("dé"));
    // BOOL falls back to the same UTF-8 reading as STRING.
    EXPECT_EQ(ChannelStringText(utf.data(), utf.size(), fx::BOOL), QStringLiteral("dé"));
    const fx::Bytes full = {'a', 'b', 'c', 'd'};  // no terminator inside the value
    EXPECT_EQ(ChannelStringText(full.data(), full.size(), fx::STRING), QStringLiteral("abcd"));
    const fx::Bytes bad = {0xFF, 'a', 0, 0};
    // The invalid byte still yields one character, so with 'a' the text has two.
    EXPECT_EQ(ChannelStringText(bad.data(), bad.size(), fx::STRING).size(), 2);

    // UTF-16 with surrogates: a pair is one character, a lone half reads as U+FFFD.
    const struct {
        std::u16string units;
        std::u16string text;
    } utf16[] = {
        {u"a😀b", u"a😀b"},
        {{0xD83D, u'a', 0, 0}, {0xFFFD, u'a'}},
        {{u'a', 0xDE00, 0, 0}, {u'a', 0xFFFD}},
        {{u'a', u'b', u'c', 0xD83D}, {u'a', u'b', u'c', 0xFFFD}},  // cut at the value's end
    };
    for (const auto& c : utf16) {
        fx::Bytes b;
        // Each unit is split into little-endian bytes, as the channel stores it.
        for (char16_t u : c.units) {
            b.push_back(static_cast<std::uint8_t>(u));
            b.push_back(static_cast<std::uint8_t>(u >> 8));
        }
        EXPECT_EQ(ChannelStringText(b.data(), b.size(), fx::UNICODE), QString::fromStdU16String(c.text));
    }
}

TEST(DtlReadChannelNames, FillsTheDialogAndTheTitles)
{
    ScriptedConversionUi ui;
    fx::DtlBuilder b(0x11100);
    // A name with quotes and an empty name check the quoting of the titles.
    b.names(true).channel(fx::REAL32, 2, "T\"1\"").channel(fx::UINT16, 1, "");
    const fx::Bytes bytes = b.bytes();
    std::size_t h, r;
    std::optional<std::size_t> names;
    ASSERT_TRUE(DtlCheckHeader(bytes.data(), bytes.size(), h, r, names));
    auto dlg = ui.CreateDataSeriesDialog(2, true);
    QString titles;
    EXPECT_TRUE(DtlReadChannelNames(*dlg, bytes.data(), bytes.size(), names, titles));
    // Each title is preceded by a comma and wrapped in quotes, with inner quotes doubled; the
    // empty name becomes "".
    EXPECT_EQ(titles, QStringLiteral(R"(,"T""1""","")"));
    ASSERT_EQ(ui.lastSeriesOffered.size(), 2u);
    EXPECT_EQ(ui.lastSeriesOffered[0].Name, QStringLiteral("T\"1\""));
    EXPECT_EQ(ui.lastSeriesOffered[0].Digits, 3);
    EXPECT_EQ(ui.lastSeriesOffered[1].WordSize, 1);

    // The scripted dialog is set to answer false. With no name block to read, DtlReadChannelNames
    // returns false and leaves the titles empty.
    ui.pushDataSeriesAnswer(false);
    fx::DtlBuilder plain(0x11000);
    plain.channel(fx::UINT16, 1);
    const fx::Bytes pb = plain.bytes();
    auto dlg2 = ui.CreateDataSeriesDialog(1, false);
    QString none;
    EXPECT_FALSE(DtlReadChannelNames(*dlg2, pb.data(), pb.size(), std::nullopt, none));
    EXPECT_TRUE(none.isEmpty());
}
