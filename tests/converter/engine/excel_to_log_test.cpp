// Excel to Log: CSV parsing, row times, value encoding, the template check, the
// command's failures, and setting files read and written by python3's struct module.
#include "engine/engine_texts.h"
#include "engine/excel_to_log.h"
#include "engine/excel_to_log_rows.h"
#include "engine/lgs_file.h"
#include "platform/book.h"
#include "dtl_fixture.h"
#include "evt_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace tabulon;

// Copies the fixture bytes into a QByteArray; the size is cast to qsizetype to match Qt's length
// type.
QByteArray bytesOf(const logfixture::Bytes& b)
{
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

// Succeeds only if the file opens and every byte is written, so a short write counts as a failure.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // Returns an empty array when the file cannot be opened, so a missing file compares equal to
    // empty content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(ExcelToLogCsv, ParsesQuotedFieldsLineBreaksAndBlankLines)
{
    const CsvText csv = ParseCsvText(u"\"a,b\",\"say \"\"hi\"\"\",,x\r\n\r\n\"multi\nline\",2\n,,\r3,\"\"");
    ASSERT_EQ(csv.lines.size(), 3u);
    EXPECT_EQ(csv.lines[0].fields, (QStringList{"a,b", "say \"hi\"", "", "x"}));
    // Each record keeps the physical line it starts on, so later messages can point at the right
    // line.
    EXPECT_EQ(csv.lines[0].line, 1);
    EXPECT_EQ(csv.lines[1].fields, (QStringList{"multi\nline", "2"}));
    EXPECT_EQ(csv.lines[1].line, 3);
    EXPECT_EQ(csv.lines[2].fields, (QStringList{"3", ""}));
    EXPECT_EQ(csv.lines[2].line, 6);
    // Blank lines are listed by line number instead of appearing as records.
    EXPECT_EQ(csv.blankLines, (std::vector<qsizetype>{2, 5}));
}

TEST(ExcelToLogCsv, NoLineLengthLimitAndOpenQuoteRunsToTheEnd)
{
    const QString longField(10000, u'z');
    // A 10000-character field must come back whole. The final quote is never closed, so it takes
    // the rest of the text, comma included, as one field.
    const CsvText csv = ParseCsvText(QStringLiteral("\"") + longField + QStringLiteral("\",1\r\n\"open,to end"));
    ASSERT_EQ(csv.lines.size(), 2u);
    EXPECT_EQ(csv.lines[0].fields[0], longField);
    EXPECT_EQ(csv.lines[1].fields, (QStringList{"open,to end"}));
}

TEST(ExcelToLogCsv, ExportTimeLine)
{
    // An export time line is a single field holding a date and time; a second field, or a title,
    // rules it out.
    EXPECT_TRUE(IsExportTimeLine({1, {"2024/03/09 13:05:00"}}));
    EXPECT_FALSE(IsExportTimeLine({1, {"2024/03/09 13:05:00", "x"}}));
    EXPECT_FALSE(IsExportTimeLine({1, {"Event"}}));
}

TEST(ExcelToLogRows, LogTimeTexts)
{
    struct Case {
        const char* text;
        bool ok;
        std::uint32_t stored;
    } cases[] = {
        {"2024/03/09 13:05:07", true, logfixture::storedTime(2024, 3, 9, 13, 5, 7)},
        {"2024/7/1", true, logfixture::storedTime(2024, 7, 1, 0, 0, 0)},
        {" 2024/03/31 02:30:00 ", true, logfixture::storedTime(2024, 3, 31, 2, 30, 0)},  // a summer-time gap keeps its wall clock
        {"2024/02/30 00:00:00", false, 0},
        {"2024-03-09 13:05:07", false, 0},
        {"2024/03/09 24:00:00", false, 0},
        {"1969/12/31 23:59:59", false, 0},
        {"2024/03/09 13:05:07x", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        std::uint32_t t = 0;
        // t is only compared when the text is accepted; a refused text checks the return value
        // alone.
        EXPECT_EQ(ParseLogTimeText(QString::fromUtf8(c.text), t), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(t, c.stored) << c.text;
    }
}

TEST(ExcelToLogRows, ChannelValues)
{
    struct Case {
        // words is the channel size in 16-bit words, so the bytes written are always words * 2.
        std::int32_t type, words;
        const char* text;
        RowFault fault;
        const char* bytes;
    } cases[] = {
        {kBcd16, 1, "1234", RowFault::None, "3412"},
        {kBcd32, 2, "12345678", RowFault::None, "78563412"},
        {kBcd16, 1, "10000", RowFault::OutOfRange, ""},
        {kBcd16, 1, "-1", RowFault::OutOfRange, ""},
        {kUint16, 1, "65535", RowFault::None, "ffff"},
        {kUint16, 1, "-3", RowFault::OutOfRange, ""},  // not n + 1
        {kUint16, 1, "65536", RowFault::OutOfRange, ""},
        {kInt16, 1, "-2", RowFault::None, "feff"},
        {kInt16, 1, "12.9", RowFault::None, "0c00"},
        {kUint32, 2, "4294967295", RowFault::None, "ffffffff"},
        {kInt32, 2, "-2147483648", RowFault::None, "00000080"},
        {kInt32, 2, "abc", RowFault::NotANumber, ""},
        {kUint16, 1, "", RowFault::None, "0000"},
        {kReal32, 2, "1.5", RowFault::None, "0000c03f"},
        {kReal32, 2, "1e300", RowFault::OutOfRange, ""},
        // A text that names no number is refused, whatever number type reads it so.
        {kReal32, 2, "1e999", RowFault::NotANumber, ""},
        {kReal32, 2, "nan", RowFault::NotANumber, ""},
        {kReal32, 2, "inf", RowFault::NotANumber, ""},
        {kReal32, 2, " -Infinity", RowFault::NotANumber, ""},
        {kInt32, 2, "nan", RowFault::NotANumber, ""},
        {kString, 4, "AB", RowFault::None, "4142000000000000"},
        {kReverseString, 4, "AB", RowFault::None, "4241000000000000"},
        {kReverseString, 2, "abc", RowFault::None, "62610063"},
        {kUnicode, 2, "AB", RowFault::None, "41004200"},
        {kString, 2, "a\xc3\xa9\xc3\xa9", RowFault::None, "61c3a900"},  // cut before a split character
        {kUnicode, 1, "\xf0\x9f\x98\x80", RowFault::None, "0000"},      // half a surrogate pair is not written
        {kUint8, 1, "ok", RowFault::None, "6f6b"},                      // the reader shows 10 to 16 as text
        {kUint32, 1, "1", RowFault::OutOfRange, ""},                    // a channel too small for its type
    };
    for (const Case& c : cases) {
        // The leading "x" shows that the call appends to out, and that a refused value adds
        // nothing to what is already there.
        QByteArray out("x");
        // The returned fault must match, and out.mid(1) must hold exactly the expected bytes; it
        // is empty for every refused value.
        EXPECT_EQ(AppendChannelValue({c.type, c.words}, QString::fromUtf8(c.text), out), c.fault) << c.type << " " << c.text;
        // Integer types drop the fraction (12.9 is written as 12), and an empty text is written as
        // zero. A value outside float range is OutOfRange, while text that overflows even a
        // double, or names NaN or infinity, is NotANumber.
        EXPECT_EQ(out.mid(1).toHex(), QByteArray(c.bytes)) << c.type << " " << c.text;
    }
}

TEST(ExcelToLogRows, CsvDataAndEventRows)
{
    // One UINT16 channel of 1 word and one text channel of 2 words, so a row with hundredths takes
    // 4 + 1 + 2 + 4 = 11 bytes.
    const ChannelFormats channels{{kUint16, 1}, {kString, 2}};
    const std::uint32_t t = logfixture::storedTime(2024, 3, 9, 13, 5, 7);
    QByteArray out;
    EXPECT_EQ(CsvDataRow(channels, true, {"2024/03/09", "13:05:07", "1250", "7", "ab"}, out), RowFault::None);
    ASSERT_EQ(out.size(), 11);
    // The first four bytes are the stored time, low byte first.
    EXPECT_EQ(static_cast<std::uint32_t>(static_cast<std::uint8_t>(out[0]) | static_cast<std::uint8_t>(out[1]) << 8
                                         | static_cast<std::uint8_t>(out[2]) << 16 | static_cast<std::uint8_t>(out[3]) << 24),
              t);
    // Millisecond 1250 gives a hundredths byte of 25 while the stored time stays at 13:05:07, as
    // the check above shows.
    EXPECT_EQ(static_cast<std::uint8_t>(out[4]), 25);
    // The UINT16 value 7, then "ab" padded with zeros to the channel's four bytes.
    EXPECT_EQ(out.mid(5).toHex(), QByteArray("070061620000"));
    out.clear();
    EXPECT_EQ(CsvDataRow(channels, false, {"2024/03/09", "13:05:07", "7", "ab"}, out), RowFault::None);
    EXPECT_EQ(out.size(), 4 + 2 + 4);  // no hundredths byte before version 0x12000
    out.clear();
    EXPECT_EQ(CsvDataRow(channels, true, {"2024/03/09", "13:05:07", "7"}, out), RowFault::FieldCount);
    EXPECT_EQ(CsvDataRow(channels, true, {"2024/03/09", "1:2:3:4", "7", "x"}, out), RowFault::BadTime);
    EXPECT_EQ(CsvDataRow(channels, true, {"2024/03/09", "13:05:07", "-5", "x"}, out), RowFault::OutOfRange);
    EXPECT_EQ(CsvDataRow(channels, true, {"2024/03/09", "13:05:07", "-5", "1", "x"}, out), RowFault::NotANumber);
    EXPECT_TRUE(out.isEmpty());  // nothing of a refused row is written

    const QString longMessage(300, u'm');
    // Event rows are laid out as time (4 bytes), number, category and length byte, then the
    // message cut to 255 bytes.
    EXPECT_EQ(CsvEventRow({"12", "3", "2024/03/09", "13:05:07", longMessage}, out), RowFault::None);
    ASSERT_EQ(out.size(), 4 + 3 + 255);
    EXPECT_EQ(static_cast<std::uint8_t>(out[4]), 12);
    EXPECT_EQ(static_cast<std::uint8_t>(out[5]), 3);
    EXPECT_EQ(static_cast<std::uint8_t>(out[6]), 255);
    out.clear();
    // 256 does not fit the one-byte event number, so the row is refused.
    EXPECT_EQ(CsvEventRow({"256", "3", "2024/03/09", "13:05:07", "m"}, out), RowFault::BadEventField);
    EXPECT_EQ(CsvEventRow({"1", "3", "2024/03/09", "13:05:07"}, out), RowFault::FieldCount);
}

// A data template of version 0x12000 with a name block: an UINT16 and a text channel.
QByteArray dataTemplate(std::uint32_t version = 0x12000)
{
    // The name block is written only from version 0x11100 on.
    dtlfixture::DtlBuilder b(version);
    b.names(version >= 0x11100).channel(dtlfixture::UINT16, 1, "Level").channel(dtlfixture::STRING, 2, "Note");
    // The template holds one 11-byte record, which CheckTemplate must leave out of the header it
    // returns.
    b.record(logfixture::storedTime(2020, 1, 1, 0, 0, 0), 0, dtlfixture::cat({dtlfixture::u16(1), dtlfixture::utf8Text("x", 2)}));
    return bytesOf(b.bytes());
}

TEST(ExcelToLogTemplate, HeadersMatchTheRecordsWritten)
{
    LogTemplate t;
    const QByteArray data = dataTemplate();
    ASSERT_EQ(CheckTemplate(data, kExcelToLogDataLog, {}, t), 0);
    // The header is every byte before the single 11-byte record.
    EXPECT_EQ(t.header, data.left(data.size() - 11));  // everything but the one record
    EXPECT_TRUE(t.withHundredths);
    ASSERT_EQ(t.channels.size(), 2u);
    EXPECT_EQ(t.channels[1].type, kString);

    // Version 0x11000 records carry no hundredths byte.
    ASSERT_EQ(CheckTemplate(dataTemplate(0x11000), kExcelToLogDataLog, {}, t), 0);
    EXPECT_FALSE(t.withHundredths);

    // "Format ..." may change a text kind; the header then says so.
    ASSERT_EQ(CheckTemplate(data, kExcelToLogDataLog, {{kUint16, 1}, {kUnicode, 2}}, t), 0);
    EXPECT_EQ(t.channels[1].type, kUnicode);
    // The rewritten header must also carry the new type, at the byte this test reads.
    EXPECT_EQ(static_cast<std::uint8_t>(t.header[28]), kUnicode);
    // Only the text kind may change. A different word count, a different numeric type, or a
    // missing channel are all refused.
    EXPECT_EQ(CheckTemplate(data, kExcelToLogDataLog, {{kUint16, 1}, {kUnicode, 3}}, t), text::kChannelFormatsMismatch);
    EXPECT_EQ(CheckTemplate(data, kExcelToLogDataLog, {{kInt16, 1}, {kString, 2}}, t), text::kChannelFormatsMismatch);
    EXPECT_EQ(CheckTemplate(data, kExcelToLogDataLog, {{kUint16, 1}}, t), text::kChannelFormatsMismatch);
    // A data template used for an event log is refused as the wrong kind.
    EXPECT_EQ(CheckTemplate(data, kExcelToLogEventLog, {}, t), text::kTemplateKindMismatch);

    evtfixture::EvtBuilder b(evtfixture::kLayoutB);
    // A layout B event template with free header bytes and one event.
    b.freeHeaderBytes({1, 2, 3, 4, 5, 6, 7, 8}).event({logfixture::storedTime(2020, 1, 1, 0, 0, 0), 1, 2, 3, 4, "m"});
    const QByteArray evt = bytesOf(b.bytes());
    ASSERT_EQ(CheckTemplate(evt, kExcelToLogEventLog, {}, t), 0);
    // Only the 16-byte header is kept, written as layout A, with the free header bytes carried
    // over unchanged.
    EXPECT_EQ(t.header.toHex(), QByteArray("5f65767420000100") + "0102030405060708");  // written as layout A
    // As in the reader, a header with nothing after it is not a log.
    EXPECT_EQ(CheckTemplate(evt.left(16), kExcelToLogEventLog, {}, t), text::kNotALog);
    EXPECT_EQ(CheckTemplate(evt, kExcelToLogDataLog, {}, t), text::kTemplateKindMismatch);
    EXPECT_EQ(CheckTemplate("_xyz0000000000000000000", kExcelToLogDataLog, {}, t), text::kNotALog);
}

TEST(ExcelToLogTemplate, OutputPathRefusesFolders)
{
    ExcelToLogParams p;
    p.ImportPath = "/data/in.csv";
    p.ExportName = "Line3";
    p.LogType = kExcelToLogEventLog;
    // The output is placed next to the import file, with the extension chosen by LogType.
    EXPECT_EQ(ExcelToLogOutputPath(p), "/data/Line3.evt");
    p.ImportPath = "in.csv";
    p.LogType = kExcelToLogDataLog;
    // A bare import file name gives a bare output name.
    EXPECT_EQ(ExcelToLogOutputPath(p), "Line3.dtl");
    // Names that are empty, "." or "..", or that contain either kind of path separator give an
    // empty path.
    for (const char* bad : {"", ".", "..", "../x", "a/b", "a\\b"}) {
        p.ExportName = QString::fromUtf8(bad);
        EXPECT_TRUE(ExcelToLogOutputPath(p).isEmpty()) << bad;
    }
}

// Each test gets a new temporary folder holding the template t.dtl, and parameters that read
// in.csv as CSV into "out".
class ExcelToLogCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(writeFile(path("t.dtl"), dataTemplate()));
        m_params.TemplatePath = path("t.dtl");
        m_params.ImportPath = path("in.csv");
        m_params.ImportKind = kImportCsv;
        m_params.ExportName = "out";
    }
    QString path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }
    // The text ids of the messages, in the order the command reported them.
    std::vector<int> ids(const ExcelToLogResult& r) const
    {
        std::vector<int> v;
        for (const auto& m : r.messages)
            v.push_back(m.textId);
        return v;
    }

    QTemporaryDir m_dir;
    ExcelToLogParams m_params;
};

TEST_F(ExcelToLogCommandTest, WritesRecordsAndReportsWhatWasPassedOver)
{
    // Physical lines: 1 is the titles, 2 the first row, 3 blank, 4 the row with -1, 5 the last
    // row. That gives two records, one refused row and one blank line.
    ASSERT_TRUE(writeFile(path("in.csv"), "\"Date\",\"Time\",\"Millisecond\",\"Level\",\"Note\"\r\n"
                                          "\"2024/03/09\",\"13:05:07\",\"250\",\"7\",\"a,b\"\r\n"
                                          "\r\n"
                                          "\"2024/03/09\",\"13:05:08\",\"0\",\"-1\",\"neg\"\r\n"
                                          "\"2024/03/09\",\"13:05:09\",\"0\",\"8\",\"c\"\r\n"));
    const ExcelToLogResult r = ExcelToLogCommand(m_params);
    ASSERT_TRUE(r.written);
    EXPECT_EQ(r.records, 2u);
    // Refused rows are reported before skipped blank lines.
    EXPECT_EQ(ids(r), (std::vector<int>{text::kRowsNotConverted, text::kBlankLinesSkipped}));
    EXPECT_EQ(r.messages[0].details, (QStringList{"Line 4: a value does not fit its channel"}));
    EXPECT_EQ(r.messages[1].details, (QStringList{"Blank lines skipped: 1"}));
    const QByteArray log = readFile(path("out.dtl"));
    const QByteArray header = dataTemplate().left(dataTemplate().size() - 11);
    // The template header followed by two 11-byte records; the template's own record is not
    // copied.
    ASSERT_EQ(log.size(), header.size() + 2 * 11);
    EXPECT_EQ(log.left(header.size()), header);
    // The seven bytes after the first record's time: hundredths from 250 ms, Level 7, and "a,b"
    // cut to the channel's four bytes.
    EXPECT_EQ(log.mid(header.size() + 4, 7).toHex(), QByteArray("190700612c6200"));
}

// A workbook in a folder whose name is not ASCII is read from the path's own bytes.
TEST_F(ExcelToLogCommandTest, WorkbookInAFolderOfAnyName)
{
    // Two folder names with non-ASCII characters and one with a space.
    for (const char* folder : {"Donn\xc3\xa9\x65s", "\xe6\x9d\xb1\xe4\xba\xac data", "a b"}) {
        SCOPED_TRACE(folder);
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QString::fromUtf8(folder)));
        for (const char* kind : {"xlsx", "xls"}) {
            const QString book = path(folder) + QStringLiteral("/in.") + QLatin1String(kind);
            // QFile::encodeName gives the path in the local 8-bit encoding that the book library
            // receives.
            tabulon::platform::BookPtr b = tabulon::platform::CreateBookForFile(QFile::encodeName(book).toStdString());
            tabulon::platform::Sheet* sheet = b->addSheet(L"1");
            const wchar_t* rows[2][5] = {{L"Date", L"Time", L"Millisecond", L"Level", L"Note"},
                                         {L"2024/03/09", L"13:05:07", L"250", L"7", L"a,b"}};
            for (int r = 0; r < 2; ++r)
                for (int c = 0; c < 5; ++c)
                    sheet->writeStr(r, c, rows[r][c]);
            ASSERT_TRUE(b->save(QFile::encodeName(book).toStdString())) << b->errorMessage();
            m_params.ImportPath = book;
            m_params.ImportKind = kImportWorkbook;
            const ExcelToLogResult r = ExcelToLogCommand(m_params);
            EXPECT_TRUE(r.written) << kind;
            EXPECT_EQ(r.records, 1u) << kind;
        }
    }
}

TEST_F(ExcelToLogCommandTest, FailuresLeaveNoFile)
{
    // The "previous" content must survive every failed run below.
    ASSERT_TRUE(writeFile(path("out.dtl"), "previous"));
    // A CSV with titles but no data rows, used in every case that has to get past the import step.
    ASSERT_TRUE(writeFile(path("titles.csv"), "\"Date\",\"Time\"\r\n"));
    ASSERT_TRUE(writeFile(path("bad.xlsx"), "not a workbook"));
    ASSERT_TRUE(writeFile(path("notalog.dtl"), "_abcdefghijklmnopqrstuvwxyz"));
    struct Case {
        const char* templ;
        const char* import;
        int kind;
        const char* name;
        int message;
    } cases[] = {
        {"missing.dtl", "titles.csv", kImportCsv, "out", text::kFailedToOpen},
        {"notalog.dtl", "titles.csv", kImportCsv, "out", text::kNotALog},
        {"t.dtl", "titles.csv", kImportCsv, "../out", text::kExportNameInvalid},
        {"t.dtl", "titles.csv", 0, "out", text::kImportKindUnknown},
        {"t.dtl", "missing.csv", kImportCsv, "out", text::kImportUnreadable},
        {"t.dtl", "bad.xlsx", kImportWorkbook, "out", text::kImportUnreadable},
        {"t.dtl", "titles.csv", kImportCsv, "out", text::kNoRowsToConvert},
    };
    // Each case changes one thing: a missing template, a file that is not a log, an unsafe export
    // name, import kind 0, a missing CSV, a broken workbook, and finally no rows at all.
    for (const Case& c : cases) {
        m_params.TemplatePath = path(c.templ);
        m_params.ImportPath = path(c.import);
        m_params.ImportKind = c.kind;
        m_params.ExportName = QString::fromUtf8(c.name);
        const ExcelToLogResult r = ExcelToLogCommand(m_params);
        EXPECT_FALSE(r.written) << c.import;
        // The failure that stopped the run is the last message reported.
        EXPECT_EQ(ids(r).back(), c.message) << c.import;
        EXPECT_EQ(readFile(path("out.dtl")), QByteArray("previous")) << c.import;
    }
    // t.dtl, out.dtl, titles.csv, bad.xlsx and notalog.dtl make five files; any file left behind
    // by a failed run would raise the count.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 5);  // no temporary left
}

// Setting files written by python3's struct module read as the format says, and ours
// read back by it.
TEST(LgsFile, RoundTripWithPythonStruct)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString theirs = dir.filePath("py.lgs"), ours = dir.filePath("ours.lgs");
    // Each record is a uint16 name length, the UTF-8 name, four int32 values and three doubles
    // (the fixed 40 bytes). The file starts with "_lgs" and a uint32 record count.
    const char* script =
        "import struct, sys, json\n"
        "def rec(name, t, w, d, s, a, b, c):\n"
        "    n = name.encode('utf-8')\n"
        "    return struct.pack('<H', len(n)) + n + struct.pack('<iiiiddd', t, w, d, s, a, b, c)\n"
        "open(sys.argv[1], 'wb').write(b'_lgs' + struct.pack('<I', 2) + rec('Niveau é', 6, 2, 3, 1, 0.5, 2.0, -1.25)\n"
        "    + rec('', 9, 4, 0, 0, 0.0, 1.0, 0.0))\n"
        "data = open(sys.argv[2], 'rb').read()\n"
        "assert data[:4] == b'_lgs'\n"
        "(n,) = struct.unpack_from('<I', data, 4)\n"
        "pos, out = 8, []\n"
        "for i in range(n):\n"
        "    (l,) = struct.unpack_from('<H', data, pos)\n"
        "    name = data[pos + 2:pos + 2 + l].decode('utf-8')\n"
        "    out.append([name] + list(struct.unpack_from('<iiiiddd', data, pos + 2 + l)))\n"
        "    pos += 2 + l + 40\n"
        "assert pos == len(data)\n"
        "print(json.dumps(out))\n";
    ChannelSettings mine(1);
    mine[0].Name = QStringLiteral("Débit");
    mine[0].Type = kInt32;
    mine[0].WordSize = 2;
    mine[0].Digits = 2;
    mine[0].ScalingOn = 1;
    mine[0].A = 1.5;
    mine[0].B = -3.0;
    mine[0].C = 0.25;
    ASSERT_TRUE(SaveLgsFile(ours, mine));
    QProcess p;
    // Python is run from an absolute path, and the wait allows 30 seconds.
    p.start("/usr/bin/python3", {"-c", script, theirs, ours});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // JSON escapes the é in the name; kInt32 is written as type code 5.
    EXPECT_EQ(p.readAllStandardOutput().trimmed(), QByteArray("[[\"D\\u00e9bit\", 5, 2, 2, 1, 1.5, -3.0, 0.25]]"));

    ChannelSettings read;
    ASSERT_TRUE(LoadLgsFile(theirs, read));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].Name, QStringLiteral("Niveau é"));
    EXPECT_EQ(read[0].Type, 6);
    EXPECT_EQ(read[0].Digits, 3);
    EXPECT_EQ(read[0].C, -1.25);
    // An empty name with a zero length prefix reads back as an empty string.
    EXPECT_EQ(read[1].Name, QString());
    EXPECT_EQ(read[1].WordSize, 4);
}

TEST(LgsFile, CountsAreBoundedAndTruncatedFilesRefused)
{
    QByteArray good;
    ChannelSettings two(2);
    two[1].Name = "x";
    // Two records with names of 0 and 1 bytes: 8 + 42 + 43 = 93 bytes.
    ASSERT_TRUE(LgsBytes(two, good));
    ChannelSettings list(3);
    // list starts with three entries, so the test can see whether a parse replaced the list or
    // left it alone.
    const auto parse = [&list](const QByteArray& b) {
        return ParseLgsBytes(reinterpret_cast<const uchar*>(b.constData()), b.size(), list);
    };
    EXPECT_TRUE(parse(good));
    EXPECT_EQ(list.size(), 2u);
    list.resize(3);
    // A failed parse leaves the list exactly as it was.
    EXPECT_FALSE(parse(good.left(good.size() - 1)));  // the last record cut short
    EXPECT_EQ(list.size(), 3u);
    QByteArray huge = good;
    huge[4] = '\xff';
    huge[5] = '\x0f';  // 4095 channels announced in 93 bytes
    EXPECT_FALSE(parse(huge));
    // A count of zero is valid and empties the list.
    EXPECT_TRUE(parse(QByteArray("_lgs\0\0\0\0", 8)));
    EXPECT_TRUE(list.empty());

    ChannelSettings longName(1);
    // 70000 characters cannot fit the 16-bit name length, so building the bytes fails.
    longName[0].Name = QString(70000, u'n');
    EXPECT_FALSE(LgsBytes(longName, good));
    QTemporaryDir dir;
    EXPECT_FALSE(SaveLgsFile(dir.filePath("no/such/folder/x.lgs"), two));
    EXPECT_FALSE(SaveLgsFile(dir.filePath("x.lgs"), longName));
    // A save that fails while building the bytes creates no file at all.
    EXPECT_FALSE(QFile::exists(dir.filePath("x.lgs")));
}

TEST(LgsFile, TypeNamesForEveryCode)
{
    EXPECT_EQ(DataTypeName(0), "16-bit BCD");
    EXPECT_EQ(DataTypeName(6), "32-bit Float");
    EXPECT_EQ(DataTypeName(7), "ASCII");
    EXPECT_EQ(DataTypeName(8), "Unicode");
    EXPECT_EQ(DataTypeName(9), "Reverse high/low byte");
    EXPECT_EQ(DataTypeName(10), "64-bit BCD");
    EXPECT_EQ(DataTypeName(16), "Boolean");
    // Every code from 0 to 16 has a name; codes outside that range give an empty string.
    for (int code = 0; code <= 16; ++code)
        EXPECT_FALSE(DataTypeName(code).isEmpty()) << code;
    EXPECT_TRUE(DataTypeName(17).isEmpty());
    EXPECT_TRUE(DataTypeName(-1).isEmpty());
}

} // namespace
