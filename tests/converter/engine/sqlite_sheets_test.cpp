// SQLite logs written into workbook sheets, read back by openpyxl and xlrd.
#include "engine/csv_output.h"
#include "engine/sqlite_convert.h"
#include "python_books.h"
#include "scripted_ui.h"
#include "sqlite_test.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace tabulon {
namespace {

using test::Utc;

// Checks the workbooks that the SQLite log converters produce by building small databases from SQL
// text, converting each into a sheet of a given title with Book, and comparing a dump of the saved
// file. Book ties together the fixture's temporary folder, scripted interface and converters: it
// makes a book for the target path, converts into it and then saves it, so every test converts
// before it dumps. The cases cover the cells of one data row in both formats, dates under locales
// whose native digits differ, the split into continuation sheets, and an event sheet written from
// kept rows that must match a direct conversion.
class SqliteSheets : public test::SqliteTest {
protected:
    // Converts into a book saved as name; false when the conversion failed.
    bool Book(const QString& db, const QString& name, const QString& title, int ms = 1)
    {
        const std::filesystem::path file = m_dir.filePath(name).toStdString();
        // The book is made for the same path it is saved to, so the name's extension goes with the
        // file that DumpBook later reads.
        platform::BookPtr book = platform::CreateBookForFile(file);
        ConversionOptions o;
        // The option is an 8-bit field, so ms is narrowed; every caller here keeps the default of
        // 1.
        o.milliseconds = static_cast<std::uint8_t>(ms);
        ConversionContext ctx(m_ui, o);
        // A failed conversion returns before saving, so no file is written and the caller's ASSERT
        // stops before any dump.
        if (!m_converters.ToBook(db, book.get(), title, ctx))
            return false;
        return book->save(file);
    }
    std::filesystem::path File(const QString& name) const { return m_dir.filePath(name).toStdString(); }
};

TEST_F(SqliteSheets, DataLogCellsInBothFormats)
{
    // The '.05' fraction appended to this value in the insert is what the Millisecond column reads
    // back as 50.
    const qint64 t = Utc(2024, 3, 9, 13, 5, 7);
    // Format row 1 has an empty name, which the header expects as data_format_1; 'abcdef' under
    // the STRING row with 2 is expected back as 'abcd'.
    const QString db = Db(QStringLiteral("data.db"),
        test::DataLogSchema()
            + QStringLiteral(", a, b, c);\nINSERT INTO data_format VALUES(0,'Level','INT16',1),(1,'','REAL64',4),"
                             "(2,'Note','STRING',2);\nINSERT INTO data(time,a,b,c) VALUES('%1.05', 12, 1.25, 'abcdef');\n")
                  .arg(t));
    for (const char* name : {"d.xlsx", "d.xls"}) {
        // This is true only for "d.xlsx" and is passed on so the header check can tell the two
        // formats apart.
        const bool xlsx = QString::fromLatin1(name).endsWith(QLatin1String("x"));
        ASSERT_TRUE(Book(db, QString::fromLatin1(name), QStringLiteral("Log")));
        const QJsonObject dump = test::DumpBook(File(QString::fromLatin1(name)));
        const QJsonArray sheets = dump[QStringLiteral("sheets")].toArray();
        ASSERT_EQ(sheets.size(), 1);
        EXPECT_EQ(sheets[0][QStringLiteral("name")].toString(), "Log");
        const QJsonArray rows = sheets[0][QStringLiteral("rows")].toArray();
        ASSERT_EQ(rows.size(), 2);
        // Three time columns come first, then one column per data_format row in index order.
        test::ExpectHeaderRow(rows[0].toArray(), {"Date", "Time", "Millisecond", "Level", "data_format_1", "Note"}, xlsx);
        const QJsonArray r = rows[1].toArray();
        // Each cell is an array whose element 1 holds its text and element 2 its number format, as
        // the time check below reads it.
        EXPECT_EQ(r[0].toArray()[1].toString(), "3/9/2024") << name;
        const QJsonArray time = r[1].toArray();
        EXPECT_EQ(time[2].toString(), "[h]:mm:ss") << name;
        EXPECT_EQ(r[2].toArray()[1].toString().toDouble(), 50) << name;
        EXPECT_EQ(r[3].toArray()[1].toString().toDouble(), 12) << name;
        EXPECT_EQ(r[4].toArray()[1].toString().toDouble(), 1.25) << name;
        EXPECT_EQ(r[5].toArray()[1].toString(), "abcd") << name;
    }
}

TEST_F(SqliteSheets, DateCellsUseTheDigitsZeroToNineInEveryLanguage)
{
    const QString db = Db(QStringLiteral("digits.db"),
        test::DataLogSchema()
            + QStringLiteral(", a);\nINSERT INTO data_format VALUES(0,'A','INT16',1);\n"
                             "INSERT INTO data(time,a) VALUES('%1.0', 1);\n")
                  .arg(Utc(2024, 3, 9, 13, 5, 7)));
    const struct {
        QLocale locale;
        const char* date;
    } cases[] = {{QLocale(QLocale::Arabic, QLocale::Egypt), "9/3/2024"},
                 {QLocale(QLocale::Persian, QLocale::Iran), "2024/3/9"},
                 {QLocale(QLocale::Bangla, QLocale::Bangladesh), "9/3/2024"}};
    int i = 0;
    for (const auto& c : cases) {
        // The fixture's TearDown puts back the C locale, so the last case does not carry into
        // other tests.
        QLocale::setDefault(c.locale);
        const QString name = QStringLiteral("digits%1.xlsx").arg(i++);
        ASSERT_TRUE(Book(db, name, QStringLiteral("Log")));
        const QJsonArray rows = test::DumpBook(File(name))[QStringLiteral("sheets")][0][QStringLiteral("rows")].toArray();
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(rows[1].toArray()[0].toArray()[1].toString(), c.date) << c.locale.name().toStdString();
    }
}

// Rows of each log kind made by a recursive query: n rows one second apart.
QString DataRows(int n)
{
    // The recursive query counts i from 0 to n-1, so for n = 3 it inserts times start+0, start+1
    // and start+2 with values 0, 1 and 2.
    return test::DataLogSchema()
           + QStringLiteral(", a);\nINSERT INTO data_format VALUES(0,'A','INT16',1);\n"
                            "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM k WHERE i+1<%1) "
                            "INSERT INTO data(time, a) SELECT (%2+i) || '.0', i FROM k;\n")
                 .arg(n)
                 .arg(Utc(2024, 1, 1));
}

QString EventRows(int n)
{
    // The single event_log row has index 1 and holds 70000, which needs more than 16 bits; every
    // event points at it.
    return test::EventLogSchema()
           + QStringLiteral("INSERT INTO event_log VALUES(1, 70000, '', 'M', '', '', '', '', '', '', '');\n"
                            "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM k WHERE i+1<%1) "
                            "INSERT INTO event(event_log_index, [trigger_time@timestamp]) SELECT 1, %2+i FROM k;\n")
                 .arg(n)
                 .arg(Utc(2024, 1, 1));
}

QString OpRows(int n)
{
    // Each data row gets window 70000, which is checked in the ops book below.
    return test::OpLogDataSchema()
           + QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM k WHERE i+1<%1) "
                            "INSERT INTO data(data_index, [time@timestamp], window_id) SELECT i, %2+i, 70000 FROM k;\n")
                 .arg(n)
                 .arg(Utc(2024, 1, 1));
}

TEST_F(SqliteSheets, ContinuationSheetsAfter60000Rows)
{
    // A shape pairs a sheet name with its row count, header included: 60001 rows give 60000 plus a
    // header on "Log" and 1 plus a header on "Log-01".
    const struct {
        const char* name;
        QString sql;
        const char* title;
        std::vector<std::pair<QString, int>> shapes;
    } cases[] = {
        {"data 60001", DataRows(60001), "Log", {{"Log", 60001}, {"Log-01", 2}}},
        // The sheet is started after the row that fills one, even with no row left.
        {"data 60000", DataRows(60000), "Log", {{"Log", 60001}, {"Log-01", 1}}},
        {"event 60001", EventRows(60001), "Alarms", {{"Alarms", 60001}, {"Alarms-01", 2}}},
        {"ops 60000", OpRows(60000), "Ops", {{"Ops", 60001}, {"Ops-01", 1}}},
    };
    int i = 0;
    for (const auto& c : cases) {
        // The index follows the case order, so big2 is the event case and big3 the ops case used
        // below.
        const QString db = Db(QStringLiteral("big%1.db").arg(i), c.sql);
        const QString book = QStringLiteral("big%1.xlsx").arg(i++);
        ASSERT_TRUE(Book(db, book, QString::fromLatin1(c.title))) << c.name;
        EXPECT_EQ(test::SheetShapes(File(book)), c.shapes) << c.name;
    }
    // Category and window keep their 32 bits in the cells and in the kept rows.
    const QJsonObject dump = test::DumpBook(File(QStringLiteral("big2.xlsx")), 2);
    // Row 1 is the first data row; its second cell is expected to hold the full 70000.
    EXPECT_EQ(dump[QStringLiteral("sheets")][0][QStringLiteral("rows")][1][1][1].toString().toDouble(), 70000);
    const QJsonObject ops = test::DumpBook(File(QStringLiteral("big3.xlsx")), 2);
    EXPECT_EQ(ops[QStringLiteral("sheets")][0][QStringLiteral("rows")][1][5][1].toString().toDouble(), 70000);
}

TEST_F(SqliteSheets, KeptEventRowsGiveTheSameSheet)
{
    const QString db = Db(QStringLiteral("ev.db"), EventRows(3));
    TextChunks chunks;
    ConversionContext ctx(m_ui);
    CsvChunkOutput out;
    ASSERT_TRUE(m_converters.ToCsv(db, ctx, out));
    chunks = out.Take();
    const std::filesystem::path kept = File(QStringLiteral("kept.xlsx"));
    platform::BookPtr book = platform::CreateBookForFile(kept);
    // The sheet is written from the event rows that the ToCsv run left in the converters, using
    // the same context.
    ASSERT_TRUE(m_converters.events.EventDbRowsToSheet(book.get(), QStringLiteral("Alarms"), ctx, {}));
    ASSERT_TRUE(book->save(kept));
    ASSERT_TRUE(Book(db, QStringLiteral("direct.xlsx"), QStringLiteral("Alarms")));
    const QJsonObject a = test::DumpBook(kept);
    const QJsonObject b = test::DumpBook(File(QStringLiteral("direct.xlsx")));
    EXPECT_EQ(a, b);
    // Three events plus the header row.
    EXPECT_EQ(a[QStringLiteral("sheets")][0][QStringLiteral("rows")].toArray().size(), 4);
}

} // namespace
} // namespace tabulon
