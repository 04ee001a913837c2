// Excel to Log against its peers: logs converted to CSV and XLSX by the real tabulon
// program come back byte for byte; workbooks made by openpyxl and xlwt and CSV files
// with quoted commas and blank lines are read.
#include "dtl_fixture.h"
#include "evt_fixture.h"
#include "engine/dtl_format.h"
#include "engine/engine_texts.h"
#include "engine/evt_format.h"
#include "engine/excel_to_log.h"
#include "python_books.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
#include <vector>

namespace {

using namespace tabulon;
using namespace dtlfixture;

// Copies a fixture's byte vector into a QByteArray so it can be written with QFile and compared
// through toHex; the size is cast to qsizetype for the constructor.
QByteArray bytesOf(const logfixture::Bytes& b)
{
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

// Gives an empty array when the file cannot be opened, so a missing output fails the later hex or
// parse checks rather than stopping the test here.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A data log of the version with numbers of every kind and ASCII texts; the text
// channels other than the reversed one need a header of more than 8 channels, which
// version 0x10000 cannot hold.
DtlBuilder roundTripLog(std::uint32_t version)
{
    // Builds the round-trip log for one version; the versions tested are 0x10000, 0x11000, 0x11100
    // and 0x12000.
    DtlBuilder b(version);
    // Channel names are switched on only for 0x11100 and 0x12000, so the two older versions go
    // round without names.
    const bool names = version == 0x11100 || version == 0x12000;
    // The order of these channel calls must match the order in which each record's values are
    // concatenated below, or values would land in the wrong channels.
    b.names(names)
        .channel(BCD16, 1, "bcd16").channel(BCD32, 2, "bcd32").channel(UINT16, 1, "u16").channel(INT16, 1, "i16")
        .channel(UINT32, 2, "u32").channel(INT32, 2, "i32").channel(REAL32, 2, "real").channel(REVERSE, 3, "rev");
    // The two text channels are added under the same condition as their values further down, so
    // header and records stay in step.
    if (version != 0x10000)
        b.channel(STRING, 4, "text").channel(UNICODE, 4, "wide");
    // Four rows, one per entry of these arrays; all four floats are exact binary fractions.
    const float reals[] = {1.5f, -2.25f, 100.125f, 0.0f};
    // The second text holds a double quote and a comma, and the third is empty, so CSV quoting and
    // empty cells are exercised.
    const char* texts[] = {"abc", "Pump \"A\", on", "", "x"};
    for (int r = 0; r < 4; ++r) {
        // Each number starts at an extreme of its type and moves inward by r: row 0 holds 65535,
        // -32768, 4294967295 and -2147483647, and row 3 holds 65532, -32765, 4294967292 and
        // -2147483644. The reversed channel gets "ab" on row 1 instead of the quoted text.
        Bytes values = cat({bcd(static_cast<std::uint32_t>(1234 + r), 2), bcd(static_cast<std::uint32_t>(12345678 - r), 4),
                            u16(static_cast<std::uint16_t>(65535 - r)), i16(static_cast<std::int16_t>(-32768 + r)),
                            u32(4294967295u - static_cast<std::uint32_t>(r)), i32(-2147483647 + r), real32(reals[r]),
                            reversedText(r == 1 ? "ab" : texts[r], 3)});
        // The text values go after the others because the two text channels were declared last;
        // the UTF-16 channel holds "wxyz" on row 0 and "w" elsewhere.
        if (version != 0x10000)
            values = cat({values, utf8Text(texts[r], 4), utf16Text(r == 0 ? u"wxyz" : u"w", 4)});
        // A summer-time and a winter-time row, and the hundredths of the newest version.
        const std::uint32_t t = r % 2 ? storedTime(2024, 7, 14, 23, 59, 58) + static_cast<std::uint32_t>(r)
                                      : storedTime(2024, 1, 31, 0, 0, 0) + static_cast<std::uint32_t>(r);
        // The second argument, r * 33, gives 0, 33, 66 and 99 for the four rows; odd rows fall in
        // July and even rows in January, each offset by r.
        b.record(t, static_cast<std::uint8_t>(r * 33), values);
    }
    return b;
}

// Fixture for tests that drive both the real tabulon program and the in-process import; each test
// gets a fresh temporary folder that is removed along with the QTemporaryDir.
class ExcelToLogProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The config folder must exist before convert points XDG_CONFIG_HOME at it.
        QDir(m_dir.path()).mkpath(QStringLiteral("config"));
    }
    // Joins a file name onto the temporary folder, where every input, output and generated log of
    // a test is kept.
    QString path(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }

    // tabulon on the command line, in a private configuration folder, no display.
    void convert(const QStringList& args) const
    {
        QProcess p;
        // Starts from the test's own environment and only drops the display variables and replaces
        // the config location, so PATH and the rest reach the program unchanged.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        p.setProcessEnvironment(env);
        // The program path is built by pasting the build-time TESSALY_BINARY_DIR macro onto a
        // string literal.
        p.start(QStringLiteral(TESSALY_BINARY_DIR "/bin/tabulon"), args);
        // Up to 60 seconds are allowed; a nonzero exit code is reported with the arguments and the
        // program's standard error.
        ASSERT_TRUE(p.waitForFinished(60000));
        ASSERT_EQ(p.exitCode(), 0) << args.join(u' ').toStdString() << p.readAllStandardError().toStdString();
    }

    void python(const char* script, const QStringList& args) const
    {
        QProcess p;
        // The script runs through python3 -c, so the extra arguments arrive as sys.argv[1] onward;
        // the scripts below take their output path from sys.argv[1].
        p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + args);
        ASSERT_TRUE(p.waitForFinished(60000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }

    // Runs the Excel to Log import in process; the tests then read its result from the temporary
    // folder as the export name plus ".dtl" or ".evt".
    ExcelToLogResult excelToLog(std::int32_t logType, const QString& templ, const QString& import, const QString& name) const
    {
        ExcelToLogParams params;
        params.LogType = logType;
        // A case-sensitive ".csv" suffix selects the CSV reader, and .xlsx and .xls inputs both go
        // to the workbook reader.
        params.ImportKind = import.endsWith(u".csv") ? kImportCsv : kImportWorkbook;
        params.TemplatePath = templ;
        params.ImportPath = import;
        params.ExportName = name;
        return ExcelToLogCommand(params);
    }

    QTemporaryDir m_dir;
};

TEST_F(ExcelToLogProgram, DataLogsOfEveryVersionComeBackByteForByte)
{
    // Every version is sent through both CSV and XLSX.
    for (std::uint32_t version : {0x10000u, 0x11000u, 0x11100u, 0x12000u}) {
        SCOPED_TRACE(version);
        const QByteArray source = bytesOf(roundTripLog(version).bytes());
        // The version is printed in hex, giving the file names v10000.dtl, v11000.dtl, v11100.dtl
        // and v12000.dtl.
        const QString src = path(QStringLiteral("v%1.dtl").arg(version, 0, 16));
        QFile f(src);
        // The write must store every byte, or the round trip would start from a shorter log.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(source) == source.size());
        f.close();
        for (const char* dest : {"csv", "xlsx"}) {
            SCOPED_TRACE(dest);
            const QString out = path(QStringLiteral("v%1.%2").arg(version, 0, 16).arg(QLatin1String(dest)));
            // The encoding switch is for CSV destinations only.
            convert(QLatin1String(dest) == u"csv" ? QStringList{QStringLiteral("/c8"), QStringLiteral("/t1"), src, out}
                                                  : QStringList{QStringLiteral("/t1"), src, out});
            const QString name = QStringLiteral("back_%1_%2").arg(version, 0, 16).arg(QLatin1String(dest));
            // The source log also serves as the template for the way back.
            const ExcelToLogResult r = excelToLog(kExcelToLogDataLog, src, out, name);
            ASSERT_TRUE(r.written);
            // The streamed detail is evaluated only when the expectation fails, that is when
            // messages is not empty, so front() is never called on an empty list.
            EXPECT_TRUE(r.messages.empty()) << r.messages.front().details.join(u'\n').toStdString();
            const QByteArray back = readFile(path(name + QStringLiteral(".dtl")));
            // Comparing hex strings makes a mismatch print readable bytes.
            EXPECT_EQ(back.toHex(), source.toHex());
            // Our reader takes the new log.
            EXPECT_TRUE(DtlLog::Parse(reinterpret_cast<const std::uint8_t*>(back.constData()),
                                      static_cast<std::size_t>(back.size())).has_value());
        }
    }
}

TEST_F(ExcelToLogProgram, EventLogComesBackByteForByte)
{
    // The event log to send round comes from the event fixture in layout A.
    const QByteArray source = bytesOf(evtfixture::sampleLog(evtfixture::kLayoutA, 12).bytes());
    const QString src = path(QStringLiteral("events.evt"));
    QFile f(src);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(source) == source.size());
    f.close();
    for (const char* dest : {"csv", "xlsx"}) {
        SCOPED_TRACE(dest);
        const QString out = path(QStringLiteral("events.%1").arg(QLatin1String(dest)));
        // CSV output takes the /cu switch here, unlike the /c8 of the data-log test, and XLSX
        // output takes no switch.
        convert(QLatin1String(dest) == u"csv" ? QStringList{QStringLiteral("/cu"), src, out} : QStringList{src, out});
        const QString name = QStringLiteral("back_%1").arg(QLatin1String(dest));
        // As with the data logs, the source file is the template.
        const ExcelToLogResult r = excelToLog(kExcelToLogEventLog, src, out, name);
        ASSERT_TRUE(r.written);
        EXPECT_TRUE(r.messages.empty()) << r.messages.front().details.join(u'\n').toStdString();
        const QByteArray back = readFile(path(name + QStringLiteral(".evt")));
        EXPECT_EQ(back.toHex(), source.toHex());
        EXPECT_TRUE(EvtLog::Parse(reinterpret_cast<const std::uint8_t*>(back.constData()),
                                  static_cast<std::size_t>(back.size())).has_value());
    }
}

// Workbooks of other makers: openpyxl (XLSX) and xlwt (XLS), each with date and time
// cells, a formula sheet that is passed over and a second data sheet.
TEST_F(ExcelToLogProgram, WorkbooksOfOtherMakers)
{
    // The template's channels Level, Temp and Note line up with the three columns after Date, Time
    // and Millisecond in every sheet the script writes.
    DtlBuilder templ(0x12000);
    templ.names(true).channel(UINT16, 1, "Level").channel(REAL32, 2, "Temp").channel(STRING, 4, "Note");
    const QString templPath = path(QStringLiteral("t.dtl"));
    ASSERT_TRUE(templ.write(templPath.toStdString()));
    // Each book has a data sheet with two rows, a sheet named formula whose Level cell holds 1+1
    // as a formula, and a sheet named more with one row; the xlwt branch gives date and time cells
    // explicit number formats.
    const char* script =
        "import sys, datetime\n"
        "rows = [(datetime.datetime(2024, 3, 9, 13, 5, 7, 250000), datetime.time(13, 5, 7), 250, 7, 1.5, 'a, b'),\n"
        "        (datetime.datetime(2024, 7, 1), datetime.time(23, 59, 59), 990, 65535, -2.25, '')]\n"
        "if sys.argv[1].endswith('.xlsx'):\n"
        "    import openpyxl\n"
        "    wb = openpyxl.Workbook()\n"
        "    ws = wb.active\n"
        "    ws.append(['Date', 'Time', 'Millisecond', 'Level', 'Temp', 'Note'])\n"
        "    for r in rows: ws.append(list(r))\n"
        "    f = wb.create_sheet('formula')\n"
        "    f.append(['Date', 'Time', 'Millisecond', 'Level', 'Temp', 'Note'])\n"
        "    f.append([datetime.datetime(2024, 1, 1), datetime.time(0, 0, 0), 0, '=1+1', 0, 'x'])\n"
        "    s = wb.create_sheet('more')\n"
        "    s.append(['Date', 'Time', 'Millisecond', 'Level', 'Temp', 'Note'])\n"
        "    s.append([datetime.datetime(2024, 12, 31), datetime.time(1, 2, 3), 0, 9, 0.5, 'z'])\n"
        "    wb.save(sys.argv[1])\n"
        "else:\n"
        "    import xlwt\n"
        "    wb = xlwt.Workbook()\n"
        "    date = xlwt.easyxf(num_format_str='yyyy/mm/dd')\n"
        "    time = xlwt.easyxf(num_format_str='hh:mm:ss')\n"
        "    for name, data in (('data', rows), ('formula', None), ('more', [(datetime.datetime(2024, 12, 31), datetime.time(1, 2, 3), 0, 9, 0.5, 'z')])):\n"
        "        ws = wb.add_sheet(name)\n"
        "        for c, t in enumerate(['Date', 'Time', 'Millisecond', 'Level', 'Temp', 'Note']): ws.write(0, c, t)\n"
        "        if data is None:\n"
        "            ws.write(1, 0, datetime.datetime(2024, 1, 1), date)\n"
        "            ws.write(1, 3, xlwt.Formula('1+1'))\n"
        "            continue\n"
        "        for i, r in enumerate(data):\n"
        "            ws.write(i + 1, 0, r[0], date)\n"
        "            ws.write(i + 1, 1, r[1], time)\n"
        "            for c in range(2, 6): ws.write(i + 1, c, r[c])\n"
        "    wb.save(sys.argv[1])\n";
    // The template has no records; its full byte image is compared with the new log's header
    // below.
    const QByteArray header = bytesOf(templ.bytes());
    for (const char* ext : {"xlsx", "xls"}) {
        SCOPED_TRACE(ext);
        const QString book = path(QStringLiteral("made.%1").arg(QLatin1String(ext)));
        python(script, {book});
        const QString name = QStringLiteral("made_%1").arg(QLatin1String(ext));
        const ExcelToLogResult r = excelToLog(kExcelToLogDataLog, templPath, book, name);
        ASSERT_TRUE(r.written);
        // Three records: two from the first sheet, one from more and none from formula.
        EXPECT_EQ(r.records, 3u);
        ASSERT_EQ(r.messages.size(), 1u);  // the formula sheet, passed over and said so
        EXPECT_EQ(r.messages[0].textId, text::kRowsNotConverted);
        // Sheets are numbered from 1, so the formula sheet, second in the book, is Sheet 2.
        EXPECT_EQ(r.messages[0].details, QStringList{QStringLiteral("Sheet 2: it holds a formula and was passed over")});
        const QByteArray log = readFile(path(name + QStringLiteral(".dtl")));
        const auto parsed = DtlLog::Parse(reinterpret_cast<const std::uint8_t*>(log.constData()), static_cast<std::size_t>(log.size()));
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(log.left(static_cast<qsizetype>(parsed->HeaderLength())), header);
        ASSERT_EQ(parsed->RecordCount(), 3u);
        const DtlRecordTime t0 = parsed->RecordTime(0);
        // Row 0 carries 250 both as microseconds in the Date cell and in the Millisecond column,
        // and the result is 250 ms.
        EXPECT_EQ(std::tuple(t0.year, t0.month, t0.day, t0.hour, t0.minute, t0.second, t0.millisecond),
                  std::tuple(2024, 3, 9, 13, 5, 7, 250));
        const DtlRecordTime t1 = parsed->RecordTime(1);
        // Row 1's Date cell is midnight, so 23:59:59 comes from the Time column and the 990 ms
        // from the Millisecond column.
        EXPECT_EQ(std::tuple(t1.year, t1.month, t1.day, t1.hour, t1.minute, t1.second, t1.millisecond),
                  std::tuple(2024, 7, 1, 23, 59, 59, 990));
        // NumericValue takes the record, then the channel: Level is 7 in record 0 and 65535, the
        // top of UINT16, in record 1, and Temp is -2.25 in record 1.
        EXPECT_EQ(parsed->NumericValue(0, 0), 7.0);
        EXPECT_EQ(parsed->NumericValue(1, 0), 65535.0);
        EXPECT_EQ(parsed->NumericValue(1, 1), -2.25);
        // The comma inside 'a, b' survives the import; record 2 is the row from the more sheet.
        EXPECT_EQ(parsed->StringValue(0, 2, kString), QStringLiteral("a, b"));
        EXPECT_EQ(parsed->StringValue(2, 2, kString), QStringLiteral("z"));
    }
}

TEST_F(ExcelToLogProgram, CsvWithQuotedCommasBlankLinesAndAnExportTime)
{
    // A one-record event log from the fixture serves as the template.
    const QByteArray source = bytesOf(evtfixture::sampleLog(evtfixture::kLayoutA, 1).bytes());
    const QString templPath = path(QStringLiteral("t.evt"));
    QFile f(templPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(source) == source.size());
    f.close();
    // The file opens with a UTF-8 byte-order mark and an export-time line ending in \r\r\n before
    // the titles; the data holds a quoted comma with doubled quotes, two empty lines, a quoted
    // field with a line break, and an event number of 300.
    const char* script =
        "import csv, sys\n"
        "with open(sys.argv[1], 'w', newline='', encoding='utf-8-sig') as f:\n"
        "    f.write('2024/03/09 13:05:00\\r\\r\\n')\n"
        "    w = csv.writer(f, quoting=csv.QUOTE_MINIMAL)\n"
        "    w.writerow(['Event', 'Category', 'Date', 'Time', 'Message'])\n"
        "    w.writerow([1, 2, '2024/03/09', '13:05:00', 'Door \"B\" open, alarm'])\n"
        "    f.write('\\r\\n\\r\\n')\n"
        "    w.writerow([3, 4, '2024/03/09', '13:06:00', 'two\\nlines'])\n"
        "    w.writerow([300, 4, '2024/03/09', '13:07:00', 'bad number'])\n";
    const QString csvPath = path(QStringLiteral("made.csv"));
    python(script, {csvPath});
    const ExcelToLogResult r = excelToLog(kExcelToLogEventLog, templPath, csvPath, QStringLiteral("made"));
    ASSERT_TRUE(r.written);
    // Only events 1 and 3 become records, because 300 does not fit the range 0 to 255.
    EXPECT_EQ(r.records, 2u);
    ASSERT_EQ(r.messages.size(), 2u);
    // The rejected row is reported by its line in the file, and the count of skipped blank lines
    // comes as a separate second message.
    EXPECT_EQ(r.messages[0].details,
              QStringList{QStringLiteral("Line 9: the event number or category is not a number from 0 to 255")});
    EXPECT_EQ(r.messages[1].details, QStringList{QStringLiteral("Blank lines skipped: 2")});
    const QByteArray log = readFile(path(QStringLiteral("made.evt")));
    const auto parsed = EvtLog::Parse(reinterpret_cast<const std::uint8_t*>(log.constData()), static_cast<std::size_t>(log.size()));
    ASSERT_TRUE(parsed.has_value());
    EvtRecord rec;
    // The first record starts at offset 16, and rec.stride gives the step to the next one.
    ASSERT_TRUE(parsed->RecordAt(16, rec));
    EXPECT_EQ(EvtMessageText(rec), QStringLiteral("Door \"B\" open, alarm"));
    ASSERT_TRUE(parsed->RecordAt(16 + rec.stride, rec));
    EXPECT_EQ(rec.eventNo, 3);
    EXPECT_EQ(EvtMessageText(rec), QStringLiteral("two\nlines"));
    // The size adds up as 16 bytes before the first record plus 7 bytes and the message's bytes
    // per record: 7 + 20 for the door message and 7 + 9 for "two\nlines", 59 in all, so no third
    // record is written.
    EXPECT_EQ(16 + 7 + 20 + 7 + 9, log.size());
}

// The times of a data log's records, to the millisecond.
using RecordTimes = std::vector<std::tuple<int, int, int, int, int, int, int>>;
// Returns an empty list when the log does not parse, so a broken or missing file fails the
// comparison instead of crashing.
RecordTimes recordTimes(const QByteArray& log)
{
    RecordTimes times;
    const auto parsed = DtlLog::Parse(reinterpret_cast<const std::uint8_t*>(log.constData()), static_cast<std::size_t>(log.size()));
    if (!parsed)
        return times;
    for (std::size_t r = 0; r < parsed->RecordCount(); ++r) {
        const DtlRecordTime t = parsed->RecordTime(r);
        times.emplace_back(t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond);
    }
    return times;
}

// Books of the 1904 date system (openpyxl with numbers and with ISO date cells, xlwt)
// give the days they show: 9 March 2024 12:00 is serial 43898.5 there.
TEST_F(ExcelToLogProgram, BooksOfThe1904DateSystem)
{
    // A single UINT16 channel named Level matches the fourth column of the books.
    DtlBuilder templ(0x12000);
    templ.names(true).channel(UINT16, 1, "Level");
    const QString templPath = path(QStringLiteral("t.dtl"));
    ASSERT_TRUE(templ.write(templPath.toStdString()));
    // The script sets the 1904 epoch in openpyxl or dates_1904 in xlwt; openpyxl writes ISO date
    // cells only when the file name ends in iso.xlsx.
    const char* script =
        "import sys, datetime\n"
        "rows = [(datetime.datetime(2024, 3, 9, 12, 0), datetime.time(12, 0), 0, 7),\n"
        "        (datetime.datetime(2024, 7, 14), datetime.time(23, 59, 58), 990, 8)]\n"
        "titles = ['Date', 'Time', 'Millisecond', 'Level']\n"
        "if sys.argv[1].endswith('.xlsx'):\n"
        "    import openpyxl\n"
        "    from openpyxl.utils.datetime import CALENDAR_MAC_1904\n"
        "    wb = openpyxl.Workbook()\n"
        "    wb.epoch = CALENDAR_MAC_1904\n"
        "    wb.iso_dates = sys.argv[1].endswith('iso.xlsx')\n"
        "    ws = wb.active\n"
        "    ws.append(titles)\n"
        "    for r in rows: ws.append(list(r))\n"
        "    wb.save(sys.argv[1])\n"
        "else:\n"
        "    import xlwt\n"
        "    wb = xlwt.Workbook()\n"
        "    wb.dates_1904 = True\n"
        "    ws = wb.add_sheet('data')\n"
        "    for c, t in enumerate(titles): ws.write(0, c, t)\n"
        "    for i, r in enumerate(rows):\n"
        "        ws.write(i + 1, 0, r[0], xlwt.easyxf(num_format_str='yyyy/mm/dd hh:mm'))\n"
        "        ws.write(i + 1, 1, r[1], xlwt.easyxf(num_format_str='hh:mm:ss'))\n"
        "        for c in (2, 3): ws.write(i + 1, c, r[c])\n"
        "    wb.save(sys.argv[1])\n";
    // Three books: openpyxl with serial numbers, openpyxl with ISO dates, and xlwt.
    for (const char* file : {"1904.xlsx", "1904iso.xlsx", "1904.xls"}) {
        SCOPED_TRACE(file);
        const QString book = path(QString::fromUtf8(file));
        python(script, {book});
        // Dots become underscores, e.g. from_1904iso_xlsx.
        const QString name = QStringLiteral("from_%1").arg(QString::fromUtf8(file).replace(u'.', u'_'));
        const ExcelToLogResult r = excelToLog(kExcelToLogDataLog, templPath, book, name);
        ASSERT_TRUE(r.written);
        EXPECT_TRUE(r.messages.empty()) << r.messages.front().details.join(u'\n').toStdString();
        // Both rows come out on the days that were written, and the second row's 990 ms comes from
        // the Millisecond column.
        EXPECT_EQ(recordTimes(readFile(path(name + QStringLiteral(".dtl")))),
                  (RecordTimes{{2024, 3, 9, 12, 0, 0, 0}, {2024, 7, 14, 23, 59, 58, 990}}));
    }
}

// A hand-made book in either date system: ISO date cells give the same day in both,
// a serial gives the book's own day, an ISO text with an impossible field and a
// number cell whose text is not wholly a number are passed over and said, as any
// row whose date or value is not one.
TEST_F(ExcelToLogProgram, ImpossibleDatesAndNumberTextsArePassedOver)
{
    DtlBuilder templ(0x12000);
    templ.names(true).channel(UINT16, 1, "Level");
    const QString templPath = path(QStringLiteral("t.dtl"));
    ASSERT_TRUE(templ.write(templPath.toStdString()));
    // Builds one row of sheet XML: row(2, "d:2024-03-09T12:00:00", ...) gives an A2 cell with
    // t="d" and value 2024-03-09T12:00:00, while a plain "7" becomes a cell with no type and value
    // 7.
    const auto row = [](int n, const char* date, const char* time, const char* level) {
        // "d:" marks an ISO date cell, anything else is a number cell's text.
        const auto cell = [n](char col, const char* v) {
            // Only the "d:" prefix decides the cell type, and the prefix is stripped from the
            // value.
            const bool iso = std::strncmp(v, "d:", 2) == 0;
            return QStringLiteral("<c r=\"%1%2\"%3><v>%4</v></c>")
                .arg(QChar(col)).arg(n).arg(iso ? QStringLiteral(" t=\"d\"") : QString())
                .arg(QString::fromUtf8(iso ? v + 2 : v));
        };
        return QStringLiteral("<row r=\"%1\">").arg(n) + cell('A', date) + cell('B', time) + cell('C', level)
               + QStringLiteral("</row>");
    };
    // The empty string and "1" are passed to MakeXlsxByHand as the date-system setting; this test
    // treats "1" as the 1904 book.
    for (const char* date1904 : {"", "1"}) {
        SCOPED_TRACE(date1904);
        const bool in1904 = *date1904 != 0;
        const QString titles = QStringLiteral("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Date</t></is></c>"
                                              "<c r=\"B1\" t=\"inlineStr\"><is><t>Time</t></is></c>"
                                              "<c r=\"C1\" t=\"inlineStr\"><is><t>Level</t></is></c></row>");
        // The serials 45360.5 and 43898.5 differ by 1462 days and both stand for 9 March 2024
        // 12:00 in their own system; with time 0.75 that row becomes 18:00, and " 8 " with spaces
        // still reads as 8. Rows 4 to 9 each carry one bad field: month 13, hour 25, a serial with
        // trailing letters, then a level with trailing letters, a comma decimal, and nan.
        const QString rows = titles + row(2, "d:2024-03-09T12:00:00", "d:12:00:00", "7")
                             + row(3, in1904 ? "43898.5" : "45360.5", "0.75", " 8 ")
                             + row(4, "d:2024-13-45", "d:00:00:00", "1")
                             + row(5, "d:2024-03-09T25:61", "0", "1")
                             + row(6, in1904 ? "43898.5abc" : "45360.5abc", "0", "1")
                             + row(7, "d:2024-03-10", "0.25", "45360abc")
                             + row(8, "d:2024-03-10", "0.25", "4,5E4")
                             + row(9, "d:2024-03-10", "0.25", "nan")
                             + row(10, "d:2024-03-10", "0.25", "9");
        const QString book = path(QStringLiteral("hand%1.xlsx").arg(QString::fromUtf8(date1904)));
        const auto made = tabulon::test::MakeXlsxByHand(book, QString::fromUtf8(date1904), rows);
        ASSERT_TRUE(made.ok) << made.err.toStdString();
        const QString name = QStringLiteral("hand%1").arg(QString::fromUtf8(date1904));
        const ExcelToLogResult r = excelToLog(kExcelToLogDataLog, templPath, book, name);
        ASSERT_TRUE(r.written);
        // Records come only from rows 2, 3 and 10.
        EXPECT_EQ(r.records, 3u);
        ASSERT_EQ(r.messages.size(), 1u);
        EXPECT_EQ(r.messages[0].textId, text::kRowsNotConverted);
        // All six rejected rows share a single message, with one detail line per row in row order.
        EXPECT_EQ(r.messages[0].details.join(u'\n').toStdString(),
                  "Sheet 1: Line 4: the date or time is not valid\n"
                  "Sheet 1: Line 5: the date or time is not valid\n"
                  "Sheet 1: Line 6: the date or time is not valid\n"
                  "Sheet 1: Line 7: a value is not a number\n"
                  "Sheet 1: Line 8: a value is not a number\n"
                  "Sheet 1: Line 9: a value is not a number");
        const QByteArray log = readFile(path(name + QStringLiteral(".dtl")));
        // Row 2's ISO time gives 12:00, and row 10's date 2024-03-10 with time 0.25 gives 06:00.
        EXPECT_EQ(recordTimes(log),
                  (RecordTimes{{2024, 3, 9, 12, 0, 0, 0}, {2024, 3, 9, 18, 0, 0, 0}, {2024, 3, 10, 6, 0, 0, 0}}));
        const auto parsed = DtlLog::Parse(reinterpret_cast<const std::uint8_t*>(log.constData()), static_cast<std::size_t>(log.size()));
        ASSERT_TRUE(parsed.has_value());
        // Record 1 is row 3, whose padded " 8 " gave 8; record 2 is row 10.
        EXPECT_EQ(parsed->NumericValue(1, 0), 8.0);
        EXPECT_EQ(parsed->NumericValue(2, 0), 9.0);
    }
}

} // namespace
