// Imports of the other product's CSV exports and workbooks (written by xlwt).
#include "data_files/Global_Import_Export.h"
#include "data_files/Import_Export_SORVEX.h"
#include "data_files_fixture.h"

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// Two helpers for the tests below: MakeWorkbook builds a real .xls file by running a Python
// script, and OpenDataExport opens a CSV or workbook export by its extension. OpenDataExport turns
// the two readers' different success values into one assertion result, so the same loop can check
// both kinds of file.
class UmbrinTest : public DataFilesTest {
protected:
    // Writes a workbook through xlwt: A1 text, names in B1.., then rows of a
    // typed date-time in column A (or an empty cell) and numbers (None: empty).
    bool MakeWorkbook(const QString& file, const char* rowsPython)
    {
        const QString script = path(QStringLiteral("make_xls.py"));
        // The rowsPython argument is pasted after "header, rows =", so it must be a Python
        // expression of two items. The header goes to sheet row 0 and the rows start at row 1. A
        // None cell is skipped and stays empty. A datetime gets the dd/mm/yyyy format, so it is
        // stored as a typed date, not as text.
        const QByteArray text = QByteArray(R"(
import datetime, sys, xlwt
book = xlwt.Workbook()
sheet = book.add_sheet("Feuille 1")
stamp = xlwt.easyxf(num_format_str="dd/mm/yyyy hh:mm:ss")
header, rows = )") + rowsPython + R"(
for c, v in enumerate(header):
    if v is not None:
        sheet.write(0, c, v)
for r, row in enumerate(rows, 1):
    for c, v in enumerate(row):
        if v is None:
            continue
        if isinstance(v, datetime.datetime):
            sheet.write(r, c, v, stamp)
        else:
            sheet.write(r, c, v)
book.save(sys.argv[1])
)";
        WriteBytes(script, text);
        // The workbook path is passed as sys.argv[1]. Each call rewrites the same make_xls.py in
        // the test folder.
        const auto run = RunPythonFile(script, {file});
        // This is EXPECT, not ASSERT, because the helper returns a bool that the caller asserts
        // on. The failure message carries the script's stderr, for example when xlwt cannot be
        // imported.
        EXPECT_TRUE(run.ok) << run.err.toStdString();
        return run.ok;
    }
    // Opens a data export, CSV or workbook by its name, as the main window does.
    static ::testing::AssertionResult OpenDataExport(const QString& file, LoggerRecord& r, data_set& set)
    {
        file_result status;
        // The readers signal success in opposite ways. OpenUmbrinCsvFile returns 2 for a data log
        // (1 for an event list, 0 on failure), while OpenUmbrinXlsFile returns false on success
        // and true on failure. So a CSV event list counts as a failure here.
        const bool read = file.endsWith(QLatin1String(".csv")) ? OpenUmbrinCsvFile(file, r, set, &status) == 2
                                                               : !OpenUmbrinXlsFile(file, r, set, &status);
        return read ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << status.error.toStdString();
    }
};

// Of the seven data rows, four become events. The Local Server Alarm row, the critical row and the
// short row give none. The Information column sets the suffix: occured, Acked (with the By
// column), normal, or nothing for any other value. The return value 1 marks an event list.
TEST_F(UmbrinTest, EventListKeepsTheRowsOfInterest)
{
    const QString file = path(QStringLiteral("ev.CSV"));
    WriteBytes(file, CrLf({QStringLiteral("Date,Time,Source,Description,x,Severity,Information,By"),
                           QStringLiteral("2023-04-01,10:00:00,Probe 1,Door open,,Minor,occured,"),
                           QStringLiteral("2023-04-01,10:05:00,Local Server Alarm,Lost,,Minor,occured,"),
                           QStringLiteral("2023-04-01,10:06:00,Probe 1,Too hot,,critical,occured,"),
                           QStringLiteral("2023-04-01,10:07:00,Probe 1,Door open,,Minor,Acked,op1"),
                           QStringLiteral("2023-04-01,10:08:00,Probe 1,Door open,,Minor,normal,"),
                           QStringLiteral("2023-04-01,10:09:00,Probe 1,Plain,,Minor,other,"),
                           QStringLiteral("short,row")}));
    LoggerRecord r = SampleRecord(ModelType::Pelion, 2);
    data_set set;
    // A measurement and a count set before the import prove that reading an event list leaves the
    // measurements alone.
    set.MeasureData(1).Valeurs(1).Valeur = 7;
    r.NbMesures = 1;
    file_result status;
    ASSERT_EQ(OpenUmbrinCsvFile(file, r, set, &status), 1) << status.error.toStdString();
    ASSERT_EQ(r.NbAlarmes, 4);
    EXPECT_EQ(set.EventData(1).Texte, QStringLiteral("Door open - Occured"));
    EXPECT_EQ(set.EventData(1).DateEvt, At(2023, 4, 1, 10, 0));
    EXPECT_EQ(set.EventData(2).Texte, QStringLiteral("Door open - Acknowledged by op1"));
    EXPECT_EQ(set.EventData(3).Texte, QStringLiteral("Door open - Back to normal"));
    EXPECT_EQ(set.EventData(4).Texte, QStringLiteral("Plain"));
    EXPECT_EQ(set.MeasureData(1).Valeurs(1).Valeur, 7); // measurements stay
    EXPECT_EQ(r.NbMesures, 1.f);
}

// A value missing from a row (an empty field, or no field in a short row)
// is the channel's value in the row before, 0 in the first row.
TEST_F(UmbrinTest, DataLogChannelsAndMissingValues)
{
    const QString file = path(QStringLiteral("d.csv"));
    // Column 4 has an empty name, so channel 2 is invalid, and "T3 " is trimmed to T3. The
    // "lonely" row adds no measurement. Trace: row 1 has T1 empty, giving 0, with T2 2 and T3 3.
    // Row 2 has T3 empty, so it keeps 3. Row 3 is short, so T2 keeps 2.1 and T3 keeps 3.
    WriteBytes(file, CrLf({QStringLiteral("Date,Time,T1,,T3 "), QStringLiteral("2023-04-01,10:00:00,,2,3"),
                           QStringLiteral("lonely"), QStringLiteral("2023-04-01,10:01:00,1.6,2.1,"),
                           QStringLiteral("2023-04-01,10:02:00,1.7")}));
    // The record starts with five channels. The import sets the count to the file's three and
    // marks channel 4 invalid.
    LoggerRecord r = SampleRecord(ModelType::Pelion, 5);
    data_set set;
    ASSERT_EQ(OpenUmbrinCsvFile(file, r, set), 2);
    EXPECT_TRUE(r.Voies(1).Valide);
    EXPECT_FALSE(r.Voies(2).Valide);
    EXPECT_EQ(r.Voies(3).Nom, QStringLiteral("T3"));
    EXPECT_FALSE(r.Voies(4).Valide);
    // The file's own channels, whatever the record held before.
    EXPECT_EQ(r.NbVoies, 3);
    ASSERT_EQ(r.NbMesures, 3.f);
    const float values[3][3] = {{0.f, 2.f, 3.f}, {1.6f, 2.1f, 3.f}, {1.7f, 2.1f, 3.f}};
    for (int row = 1; row <= 3; ++row) {
        for (int k = 1; k <= 3; ++k) {
            EXPECT_FLOAT_EQ(set.MeasureData(row).Valeurs(k).Valeur, values[row - 1][k - 1]) << row << " " << k;
            EXPECT_FALSE(set.MeasureData(row).Valeurs(k).Alarme);
            // The rows are one minute apart, and every channel of a row carries that row's date.
            EXPECT_EQ(set.MeasureData(row).DateVoie(k), At(2023, 4, 1, 10, row - 1)) << row << " " << k;
        }
    }
}

// Rows that run newest-first, in a CSV file or a workbook, come out oldest
// first; rows of one date keep the file's order.
TEST_F(UmbrinTest, NewestFirstRowsAreSortedByDate)
{
    const QString csv = path(QStringLiteral("newest.csv"));
    // The two 04-02 rows must come out with 2 before 2.5, as in the file, so the sort by date must
    // keep the order of equal dates.
    WriteBytes(csv, CrLf({QStringLiteral("Date,Time,T1,T2"), QStringLiteral("2023-04-03,10:00:00,3,30"),
                          QStringLiteral("2023-04-02,10:00:00,2,20"), QStringLiteral("2023-04-02,10:00:00,2.5,25"),
                          QStringLiteral("2023-04-01,10:00:00,1,10")}));
    const QString xls = path(QStringLiteral("newest.xls"));
    // The workbook holds the date and time in one typed cell, where the CSV splits them into Date
    // and Time columns.
    ASSERT_TRUE(MakeWorkbook(xls, R"(["Date", "T1", "T2"], [
        [datetime.datetime(2023, 4, 3, 10, 0, 0), 3, 30],
        [datetime.datetime(2023, 4, 2, 10, 0, 0), 2, 20],
        [datetime.datetime(2023, 4, 2, 10, 0, 0), 2.5, 25],
        [datetime.datetime(2023, 4, 1, 10, 0, 0), 1, 10]])"));
    const double days[] = {At(2023, 4, 1, 10), At(2023, 4, 2, 10), At(2023, 4, 2, 10), At(2023, 4, 3, 10)};
    const float values[] = {1.f, 2.f, 2.5f, 3.f};
    for (const QString& file : {csv, xls}) {
        SCOPED_TRACE(file.toStdString());
        LoggerRecord r;
        data_set set;
        ASSERT_TRUE(OpenDataExport(file, r, set));
        ASSERT_EQ(r.NbMesures, 4.f);
        for (int row = 1; row <= 4; ++row) {
            for (int k = 1; k <= 2; ++k) {
                EXPECT_EQ(set.MeasureData(row).DateVoie(k), days[row - 1]) << row << " " << k;
                // T2 is ten times T1 in every row, so one table of values serves both channels.
                EXPECT_FLOAT_EQ(set.MeasureData(row).Valeurs(k).Valeur, values[row - 1] * (k == 1 ? 1 : 10))
                    << row << " " << k;
            }
        }
    }
}

// Empty cells of rows that run newest-first are filled in time order, after
// the sort: an empty cell takes the earlier reading, never the later one,
// and an empty cell of the oldest row is 0, wherever that row stands in the
// file.
TEST_F(UmbrinTest, EmptyCellsOfNewestFirstRowsTakeTheEarlierReading)
{
    const QString csv = path(QStringLiteral("newest-gaps.csv"));
    // Sorted oldest first, 04-01 gives T1 1 and T2 0 (no field yet). 04-02 gives T1 2 and T2 0,
    // taken from 04-01. 04-03 gives T1 2 and T2 30. Filling in file order before the sort would
    // give 04-02 a T2 of 30 and 04-03 a T1 of 0.
    WriteBytes(csv, CrLf({QStringLiteral("Date,Time,T1,T2"), QStringLiteral("2023-04-03,10:00:00,,30"),
                          QStringLiteral("2023-04-02,10:00:00,2,"), QStringLiteral("2023-04-01,10:00:00,1")}));
    const QString xls = path(QStringLiteral("newest-gaps.xls"));
    // Here the empty cells are written as "" rather than None. Since only None is skipped, xlwt
    // stores them as empty text cells, which the reader must treat like missing values.
    ASSERT_TRUE(MakeWorkbook(xls, R"(["Date", "T1", "T2"], [
        [datetime.datetime(2023, 4, 3, 10, 0, 0), "", 30],
        [datetime.datetime(2023, 4, 2, 10, 0, 0), 2, ""],
        [datetime.datetime(2023, 4, 1, 10, 0, 0), 1, ""]])"));
    // Oldest first: T1 1, 2, then 2 again; T2 0 (none yet), 0, then 30.
    const float t1[] = {1.f, 2.f, 2.f};
    const float t2[] = {0.f, 0.f, 30.f};
    for (const QString& file : {csv, xls}) {
        SCOPED_TRACE(file.toStdString());
        LoggerRecord r;
        data_set set;
        ASSERT_TRUE(OpenDataExport(file, r, set));
        ASSERT_EQ(r.NbMesures, 3.f);
        for (int row = 1; row <= 3; ++row) {
            EXPECT_EQ(set.MeasureData(row).DateVoie(1), At(2023, 4, row, 10));
            EXPECT_FLOAT_EQ(set.MeasureData(row).Valeurs(1).Valeur, t1[row - 1]) << row;
            EXPECT_FLOAT_EQ(set.MeasureData(row).Valeurs(2).Valeur, t2[row - 1]) << row;
        }
    }
}

// The four failures are a .txt extension, a header without Date and Time, a bad date after a good
// row, and a value that is not a number. Each returns 0 and changes nothing. In c.csv, even the
// good first row does not reach the data set.
TEST_F(UmbrinTest, CsvFailuresLeaveEverything)
{
    struct bad_case {
        const char* name;
        QStringList lines;
    };
    const bad_case cases[] = {
        {"a.txt", {QStringLiteral("Date,Time,T1")}},
        {"b.csv", {QStringLiteral("When,T1"), QStringLiteral("x,1")}},
        {"c.csv", {QStringLiteral("Date,Time,T1"), QStringLiteral("2023-04-01,10:00:00,1"), QStringLiteral("bad,date,1")}},
        {"d.csv", {QStringLiteral("Date,Time,T1"), QStringLiteral("2023-04-01,10:00:00,abc")}},
    };
    for (const bad_case& c : cases) {
        const QString file = path(QLatin1String(c.name));
        WriteBytes(file, CrLf(c.lines));
        LoggerRecord r = SampleRecord(ModelType::Pelion, 2);
        // A copy of the record is kept so the whole record can be compared with operator== after
        // the failed read.
        const LoggerRecord before = r;
        data_set set;
        set.MeasureData(1).Valeurs(1).Valeur = 9;
        file_result status;
        EXPECT_EQ(OpenUmbrinCsvFile(file, r, set, &status), 0) << c.name;
        EXPECT_FALSE(status.ok) << c.name;
        EXPECT_EQ(r, before) << c.name;
        EXPECT_EQ(set.MeasureData(1).Valeurs(1).Valeur, 9) << c.name;
    }
}

TEST_F(UmbrinTest, WorkbookRowsUpToTheFirstEmptyDate)
{
    const QString file = path(QStringLiteral("w.xls"));
    // B1 holds the first channel name. C1 is None, so channel 2 is invalid. The empty date in row
    // 3 ends the reading, so the 10:03 row is never read and there are two measurements. The
    // record gets 16 channels however few names the header holds.
    ASSERT_TRUE(MakeWorkbook(file, R"(["Date/heure", "Sonde été", None, "T3", "T4", "T5"], [
        [datetime.datetime(2023, 4, 1, 10, 0, 0), 1.5, 2, 3, None, 4.5],
        [datetime.datetime(2023, 4, 1, 10, 1, 0), 1.6, None, 3.5, 7, "n/a"],
        [None, 9, 9, 9, 9, 9],
        [datetime.datetime(2023, 4, 1, 10, 3, 0), 1.8, 2, 3, 4, 5]])"));
    LoggerRecord r = SampleRecord(ModelType::Pelion, 2);
    data_set set;
    file_result status;
    // The assertion is ASSERT_FALSE because the workbook reader returns false on success.
    ASSERT_FALSE(OpenUmbrinXlsFile(file, r, set, &status)) << status.error.toStdString();
    EXPECT_EQ(r.NbVoies, 16);
    EXPECT_EQ(r.Voies(1).Nom, QStringLiteral("Sonde été"));
    EXPECT_FALSE(r.Voies(2).Valide);
    EXPECT_TRUE(r.Voies(3).Valide);
    ASSERT_EQ(r.NbMesures, 2.f);
    EXPECT_EQ(set.MeasureData(2).DateVoie(1), At(2023, 4, 1, 10, 1));
    EXPECT_FLOAT_EQ(set.MeasureData(2).Valeurs(1).Valeur, 1.6f);
    EXPECT_FLOAT_EQ(set.MeasureData(1).Valeurs(3).Valeur, 3.f);
    // An empty cell or one that does not convert: the value of the row
    // before, 0 in the first row.
    EXPECT_FLOAT_EQ(set.MeasureData(2).Valeurs(2).Valeur, 2.f);
    // T4 is empty in row 1, giving 0, then 7 in row 2. The "n/a" text in T5 of row 2 keeps row 1's
    // 4.5. Channel 16 has no column at all, so it is 0.
    EXPECT_FLOAT_EQ(set.MeasureData(1).Valeurs(4).Valeur, 0.f);
    EXPECT_FLOAT_EQ(set.MeasureData(2).Valeurs(4).Valeur, 7.f);
    EXPECT_FLOAT_EQ(set.MeasureData(2).Valeurs(5).Valeur, 4.5f);
    EXPECT_FLOAT_EQ(set.MeasureData(2).Valeurs(16).Valeur, 0.f);
    EXPECT_FALSE(set.MeasureData(2).Valeurs(2).Alarme);
}

TEST_F(UmbrinTest, WorkbookOfTenRowsInItsRegion)
{
    const QString file = path(QStringLiteral("ten.xls"));
    // Ten rows, where row i+1 is at minute i with value i, so the last row holds 9.
    ASSERT_TRUE(MakeWorkbook(file, R"(["Date", "A"], [[datetime.datetime(2023, 4, 1, 10, i, 0), i] for i in range(10)])"));
    LoggerRecord r;
    data_set set;
    ASSERT_FALSE(OpenUmbrinXlsFile(file, r, set));
    EXPECT_EQ(r.NbMesures, 10.f);
    EXPECT_FLOAT_EQ(set.MeasureData(10).Valeurs(1).Valeur, 9.f);
}

TEST_F(UmbrinTest, WorkbookWithoutDateInA1Fails)
{
    const QString file = path(QStringLiteral("e.xls"));
    // With A1 empty the reader returns true, meaning failure, and leaves the record and data
    // untouched.
    ASSERT_TRUE(MakeWorkbook(file, R"([None, "T1"], [[datetime.datetime(2023, 4, 1), 1]])"));
    LoggerRecord r = SampleRecord(ModelType::Pelion, 2);
    const LoggerRecord before = r;
    data_set set;
    set.MeasureData(1).Valeurs(1).Valeur = 4;
    file_result status;
    EXPECT_TRUE(OpenUmbrinXlsFile(file, r, set, &status));
    EXPECT_FALSE(status.ok);
    EXPECT_EQ(r, before);
    EXPECT_EQ(set.MeasureData(1).Valeurs(1).Valeur, 4);
    WriteBytes(file, "not a workbook");
    // Bytes that are not a workbook also fail. The status argument is optional.
    EXPECT_TRUE(OpenUmbrinXlsFile(file, r, set));
    EXPECT_EQ(r, before);
}

// A workbook that is not there, or a folder in its place: said as it is, and
// nothing of the library's is left behind (the sanitizer's leak check).
TEST_F(UmbrinTest, AMissingWorkbookSaysSoAndLeaksNothing)
{
    // A folder named like a workbook makes the reader meet a directory at the file's path.
    QDir(dir.path()).mkdir(QStringLiteral("folder.xls"));
    const struct {
        QString file;
        QString said;
    } cases[] = {{path(QStringLiteral("missing.xls")), QStringLiteral("File not found : ")},
                 {path(QStringLiteral("folder.xls")), QStringLiteral("is a folder, not a file")}};
    for (const auto& c : cases) {
        LoggerRecord r = SampleRecord(ModelType::Pelion, 2);
        const LoggerRecord before = r;
        data_set set;
        file_result status;
        // Both cases return true and say their cause in the error text, and the record stays as it
        // was.
        EXPECT_TRUE(OpenUmbrinXlsFile(c.file, r, set, &status));
        EXPECT_TRUE(status.error.contains(c.said)) << status.error.toStdString();
        EXPECT_EQ(r, before);
    }
}

} // namespace
