#pragma once
// Runs Debian's Python with openpyxl, xlrd and xlwt: the independent readers and
// makers of the workbooks the tests check.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tabulon::test {

struct PythonResult {
    bool ok = false;
    QString out;
    QString err;
};

// Runs the script text with the arguments; ok when it exits with 0.
inline PythonResult RunPython(const char* script, const QStringList& args, int timeoutMs = 240000)
{
    const QString python = qEnvironmentVariable("TESSALY_TEST_PYTHON", QStringLiteral("/usr/bin/python3"));
    QProcess p;
    p.start(python, QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + args);
    PythonResult r;
    r.ok = p.waitForFinished(timeoutMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Thrown when the independent reader fails: GoogleTest reports it as the test's
// failure and the test stops there, before it looks into an empty result.
class read_back_failed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Ends the calling test when the reader did not read the file.
inline void require_read_back(const PythonResult& r)
{
    if (!r.ok)
        throw read_back_failed("the independent reader failed: " + r.err.toStdString());
}

// The book as dump_book.py sees it: sheets, and per cell its kind, value, number
// format and font (openpyxl for .xlsx, xlrd for .xls), up to maxRows rows a sheet.
inline QJsonObject DumpBook(const std::filesystem::path& file, int maxRows = 1000000)
{
    std::ifstream in(TESSALY_SOURCE_DIR "/tests/converter/platform/dump_book.py");
    const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto r = RunPython(script.c_str(), {QString::fromStdString(file.string()), QString::number(maxRows)});
    require_read_back(r);
    return QJsonDocument::fromJson(r.out.toUtf8()).object();
}

// A header row of the converters' sheets in DumpBook's form: the titles, each one
// not empty bold and dark red (ARGB in .xlsx, palette index 16 in .xls).
inline void ExpectHeaderRow(const QJsonArray& row, const QStringList& titles, bool xlsx)
{
    for (int col = 0; col < titles.size(); ++col) {
        const QJsonArray h = row[col].toArray();
        EXPECT_EQ(h[1].toString(), titles[col]) << col;
        if (!titles[col].isEmpty()) {
            EXPECT_TRUE(h[3].toBool()) << col;
            if (xlsx) {
                EXPECT_EQ(h[4].toString(), "FF800000");
            } else {
                EXPECT_EQ(h[4].toInt(), 16);
            }
        }
    }
}

// A date cell (format 14) and a time cell (format 46) in DumpBook's form: openpyxl
// gives a datetime (isoDate) and a timedelta, xlrd two dates, the time of the day
// as a fraction of it.
inline void ExpectDateAndTime(const QJsonArray& date, const QJsonArray& time, bool xlsx, const QString& isoDate,
                              int hour, int minute, int second)
{
    if (xlsx) {
        EXPECT_EQ(date[0].toString(), "datetime");
        EXPECT_EQ(date[1].toString(), isoDate);
        EXPECT_EQ(date[2].toString(), "mm-dd-yy");
        EXPECT_EQ(time[0].toString(), "timedelta");
        EXPECT_EQ(time[1].toString(), QString::asprintf("%d:%02d:%02d", hour, minute, second));
        EXPECT_EQ(time[2].toString(), "[h]:mm:ss");
    } else {
        EXPECT_EQ(date[0].toString(), "date");
        EXPECT_EQ(date[2].toString(), "m/d/yy");
        EXPECT_EQ(time[0].toString(), "date");
        EXPECT_EQ(time[2].toString(), "[h]:mm:ss");
        EXPECT_NEAR(time[1].toString().toDouble(), (hour * 3600 + minute * 60 + second) / 86400.0, 1e-12);
    }
}

// Sheet names and row counts as the independent reader sees them (fast modes); any
// warning of the reader fails the check.
inline std::vector<std::pair<QString, int>> SheetShapes(const std::filesystem::path& file)
{
    static const char* script = R"(
import sys, warnings
warnings.simplefilter("error")
p = sys.argv[1]
if p.endswith(".xlsx"):
    import openpyxl
    wb = openpyxl.load_workbook(p, read_only=True)
    for ws in wb.worksheets:
        print(ws.title + "\t" + str(ws.max_row) + "\t" + str(ws.max_column))
else:
    import io, xlrd
    log = io.StringIO()
    b = xlrd.open_workbook(p, logfile=log, on_demand=True)
    for i in range(b.nsheets):
        s = b.sheet_by_index(i)
        print(s.name + "\t" + str(s.nrows) + "\t" + str(s.ncols))
    assert log.getvalue() == "", log.getvalue()
)";
    const auto r = RunPython(script, {QString::fromStdString(file.string())});
    require_read_back(r);
    std::vector<std::pair<QString, int>> out;
    for (const QString& line : r.out.split('\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split('\t');
        out.emplace_back(f[0], f[1].toInt());
    }
    return out;
}

// Makes the books xlsx (openpyxl, the script's `wb`) and xls (xlwt, `b`): the script
// fills both; sys, datetime, openpyxl and xlwt are imported. Ok when both are saved.
inline PythonResult MakeBooks(const char* fill, const QString& xlsx, const QString& xls)
{
    const std::string script = std::string("import sys, datetime, openpyxl, xlwt\n"
                                           "wb = openpyxl.Workbook()\n"
                                           "b = xlwt.Workbook()\n")
        + fill + "\nwb.save(sys.argv[1])\nb.save(sys.argv[2])\n";
    return RunPython(script.c_str(), {xlsx, xls});
}

// Makes a small XLSX by hand (Python's zipfile): a workbook part whose workbookPr
// carries date1904 when it is given, and one sheet whose sheetData holds rowsXml, so
// that cells may hold texts no spreadsheet program writes. Ok when it is saved.
inline PythonResult MakeXlsxByHand(const QString& path, const QString& date1904, const QString& rowsXml)
{
    static const char* script = R"(
import sys, zipfile
ns = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
pr = '<workbookPr date1904="%s"/>' % sys.argv[2] if sys.argv[2] else ''
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("xl/workbook.xml", '<workbook %s xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/'
               'relationships">%s<sheets><sheet name="s" sheetId="1" r:id="rId1"/></sheets></workbook>' % (ns, pr))
    z.writestr("xl/worksheets/sheet1.xml", '<worksheet %s><sheetData>%s</sheetData></worksheet>' % (ns, sys.argv[3]))
)";
    return RunPython(script, {path, date1904, rowsXml});
}

} // namespace tabulon::test
