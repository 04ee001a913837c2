// The readers of the panel's SQLite logs, on fixture databases made by the sqlite3
// tool; values checked against the tool's own CSV export, text read back by python.
#include "engine/csv_output.h"
#include "engine/csv_writer.h"
#include "engine/engine_texts.h"
#include "engine/log_reader.h"
#include "engine/sqlite_convert.h"
#include "engine_fakes.h"
#include "python_csv.h"
#include "scripted_ui.h"
#include "sqlite_test.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace tabulon {
namespace {

using test::Utc;

// Fixture for the SQLite log tests; it uses m_ui, m_dir, m_converters and Db from
// test::SqliteTest, and its helpers wrap one conversion or detection in a fresh ConversionContext
// and read CSV text back through Python.
class SqliteLogs : public test::SqliteTest {
protected:
    // Milliseconds are off by default, so tests that check the Millisecond column turn it on
    // themselves; the mode decides where messages go, the console on the command line and a box in
    // kModeOpen, as the missing-file test checks.
    static ConversionOptions Opts(ConvertMode mode = kModeCommandLine)
    {
        ConversionOptions o;
        o.mode = mode;
        o.milliseconds = 0;
        return o;
    }

    // CSV text of a conversion, whole, or empty when it failed (ok false).
    QString Csv(const QString& path, const ConversionOptions& o, bool& ok)
    {
        // Each call builds a new context, but m_ui keeps its recorded ids and queued answers
        // across calls, so tests clear consoleIds or boxIds before checking them.
        ConversionContext ctx(m_ui, o);
        CsvChunkOutput out;
        ok = m_converters.ToCsv(path, ctx, out);
        QString all;
        // out.Take() hands over the written chunks, which are joined into one string in order.
        for (const QString& c : out.Take())
            all += c;
        return all;
    }
    bool Detect(const QString& path, DbKindResult& r, ConvertMode mode = kModeCommandLine)
    {
        // Detection also gets a fresh context in the given mode, so its messages land in m_ui
        // exactly as a conversion's would.
        ConversionContext ctx(m_ui, Opts(mode));
        return DetectDbKind(path, ctx, r);
    }
    // Rows of the CSV text as python's csv module reads them.
    test::CsvRows Rows(const QString& text)
    {
        // The counter gives rows1.csv, rows2.csv and so on, one new file per call, so no earlier
        // read-back file is overwritten.
        const QString file = m_dir.filePath(QStringLiteral("rows%1.csv").arg(++m_files));
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        f.close();
        bool ok = false;
        // Python reads with utf-8 to match the toUtf8 write above.
        test::CsvRows rows = test::ReadCsvWithPython({file}, QStringLiteral("utf-8"), ok);
        EXPECT_TRUE(ok);
        return rows;
    }

    // Counter for the read-back file names; starting at 0 makes the first file rows1.csv.
    int m_files = 0;
};

// ---- kind detection ----

TEST_F(SqliteLogs, KindDetectionTable)
{
    // Builds the operation-log columns as a bracketed, comma-separated list such as [a], [b], so
    // names that are not plain identifiers still parse as SQL.
    QString ops;
    for (const auto& n : OpLogColumnNames())
        ops += (ops.isEmpty() ? "" : ", ") + QString::fromStdString("[" + n + "]");
    // The same names in reverse order, to show that detection depends on the column order and not
    // only on the set of names.
    QStringList reversed;
    for (auto it = OpLogColumnNames().rbegin(); it != OpLogColumnNames().rend(); ++it)
        reversed << QString::fromStdString("[" + *it + "]");
    // The cases pair two tables in both orders; the expected result follows the table created
    // first, for example data_format before event gives kind 1 while event_log before data gives
    // kind 0.
    const struct {
        const char* name;
        QString sql;
        DbKindResult expected;
    } cases[] = {
        {"empty", QStringLiteral("PRAGMA user_version=1;"), {3, 2}},
        {"capitals", QStringLiteral("CREATE TABLE DATA(TIME, VALUE);"), {3, 2}},
        {"sequence", QStringLiteral("CREATE TABLE T(ID INTEGER PRIMARY KEY AUTOINCREMENT); INSERT INTO T VALUES(1);"), {3, 2}},
        {"data_format first", QStringLiteral("CREATE TABLE data_format(a); CREATE TABLE event(b);"), {1, 0}},
        {"event_log first", QStringLiteral("CREATE TABLE event_log(a); CREATE TABLE data(b);"), {0, 0}},
        {"op columns in order", QStringLiteral("CREATE TABLE data(%1);").arg(ops), {2, 0}},
        {"op columns reversed", QStringLiteral("CREATE TABLE data(%1);").arg(reversed.join(", ")), {1, 0}},
        {"op columns and one more", QStringLiteral("CREATE TABLE data(%1, extra);").arg(ops), {1, 0}},
        {"op columns in capitals", QStringLiteral("CREATE TABLE data(%1);").arg(ops.toUpper()), {1, 0}},
        {"event then operationlog", QStringLiteral("CREATE TABLE event(a); CREATE TABLE operationlog(b);"), {0, 0}},
        {"operationlog first", QStringLiteral("CREATE TABLE operationlog(a); CREATE TABLE event(b);"), {2, 1}},
        {".data_section passed over", QStringLiteral("CREATE TABLE [x.data_section](v); CREATE TABLE event(b);"), {0, 0}},
        {"mydata", QStringLiteral("CREATE TABLE mydata(v);"), {1, 0}},
    };
    int i = 0;
    for (const auto& c : cases) {
        const QString path = Db(QStringLiteral("kind%1.db").arg(i++), c.sql);
        DbKindResult r;
        // Detection must succeed for every case, an empty database included, before its result is
        // compared; the failure text prints kind and opLogTable.
        ASSERT_TRUE(Detect(path, r)) << c.name;
        EXPECT_EQ(r, c.expected) << c.name << ": " << r.kind << "," << r.opLogTable;
    }
}

TEST_F(SqliteLogs, MissingOrNonDatabaseFileGives61207AndCreatesNothing)
{
    const QString missing = m_dir.filePath(QStringLiteral("missing.db"));
    const QString garbage = m_dir.filePath(QStringLiteral("garbage.db"));
    QFile g(garbage);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    // A header-like prefix followed by 2000 filler bytes, so the file exists and is not empty yet
    // is not a readable database.
    g.write(QByteArray("SQLite format 3") + QByteArray(2000, '\x5a'));
    g.close();
    for (const QString& path : {missing, garbage}) {
        // Cleared for each path, so each path must produce exactly one 61207 on its own.
        m_ui.consoleIds.clear();
        DbKindResult r;
        EXPECT_FALSE(Detect(path, r));
        EXPECT_EQ(m_ui.consoleIds, std::vector<int>{61207});
        bool ok = true;
        Csv(path, Opts(), ok);
        EXPECT_FALSE(ok);
    }
    // Trying to open a missing path must not leave a new empty database file behind.
    EXPECT_FALSE(QFile::exists(missing));
    // Outside the command line the message goes to a box.
    m_ui.boxIds.clear();
    DbKindResult r;
    // kModeOpen routes the same id to boxIds instead of consoleIds.
    EXPECT_FALSE(Detect(missing, r, kModeOpen));
    EXPECT_EQ(m_ui.boxIds, std::vector<int>{61207});
}

// ---- data log ----

QString DataLogSql(const QStringList& rows)
{
    // Five value columns v1 to v5 follow data_index and time; data_format rows 0 to 4 describe
    // them in order: INT16, REAL32 with an empty name, REAL64 with a non-ASCII name, a STRING of
    // size 2, and a row of NULLs.
    QString sql = test::DataLogSchema() + QStringLiteral(", v1, v2, v3, v4, v5);\n");
    sql += QStringLiteral("INSERT INTO data_format VALUES(0,'Level','INT16',1),(1,'','REAL32',2),"
                          "(2,'Température','REAL64',4),(3,'Note','STRING',2),(4,NULL,NULL,NULL);\n");
    // Each string is spliced into VALUES as it stands, so callers quote text and times themselves.
    for (const QString& r : rows)
        sql += QStringLiteral("INSERT INTO data(time, v1, v2, v3, v4, v5) VALUES(%1);\n").arg(r);
    return sql;
}

// The reader interface tells a SQLite log by its first bytes and its kind from the
// database: a log of a known kind gets its reader, anything else a message and none.
TEST_F(SqliteLogs, ReaderInterfaceOpensOnlyLogsOfAKnownKind)
{
    const QString garbage = m_dir.filePath(QStringLiteral("garbage.db"));
    QFile g(garbage);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write(QByteArray("SQLite format 3") + QByteArray(2000, '\x5a'));
    g.close();
    // Each case gives the file to open, whether a reader is expected, and the console ids that
    // opening it must produce.
    const struct {
        const char* name;
        QString path;
        bool reader;
        std::vector<int> messages;
    } cases[] = {
        {"data log", Db(QStringLiteral("r_data.db"), test::DataLogSchema() + QStringLiteral(", v1);")), true, {}},
        {"event log", Db(QStringLiteral("r_event.db"), QStringLiteral("CREATE TABLE event_log(a);")), true, {}},
        {"database of no known kind", Db(QStringLiteral("r_none.db"), QStringLiteral("PRAGMA user_version=1;")), false,
         {text::kNotConvertible}},
        {"not a database", garbage, false, {61207}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile f(c.path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        LogSource source;
        source.path = c.path;
        // The reader sees the file's bytes in memory; both the QByteArray and the reader are
        // locals of the iteration, so the buffer outlives the reader.
        source.bytes = reinterpret_cast<const std::uint8_t*>(bytes.constData());
        source.size = static_cast<std::size_t>(bytes.size());
        m_ui.consoleIds.clear();
        ConversionContext ctx(m_ui, Opts());
        const std::unique_ptr<LogReader> reader = OpenLogReader(ctx, source);
        EXPECT_EQ(reader != nullptr, c.reader);
        EXPECT_EQ(m_ui.consoleIds, c.messages);
    }
    // The data log's reader writes its rows through the CSV output.
    const QString data = Db(QStringLiteral("r_rows.db"),
                            DataLogSql({QStringLiteral("'%1', 1, 2, 3, 'x', 5").arg(Utc(2024, 3, 9, 13, 5, 0))}));
    LogSource source;
    source.path = data;
    ConversionContext ctx(m_ui, Opts());
    // Made from the path alone, without bytes, to check that this reader's rows reach the CSV
    // output.
    const std::unique_ptr<LogReader> reader = MakeSqliteReader(ctx, source);
    ASSERT_TRUE(reader);
    CsvChunkOutput out;
    ASSERT_TRUE(reader->ToCsv(ctx, out));
    QString all;
    for (const QString& chunk : out.Take())
        all += chunk;
    const test::CsvRows rows = Rows(all);
    ASSERT_EQ(rows.size(), 2u);
    // Row 0 is the header; the first data row's date and time come from Utc(2024, 3, 9, 13, 5, 0)
    // and print as 3/9/2024 and 13:05:00.
    EXPECT_EQ(rows[1].mid(0, 2), (QStringList{"3/9/2024", "13:05:00"}));
}

TEST_F(SqliteLogs, DataLogCsvAgreesWithTheSqliteExport)
{
    const qint64 t0 = Utc(2024, 3, 9, 13, 5, 0);
    const QString path = Db(QStringLiteral("data.db"),
        DataLogSql({QStringLiteral("'%1.5', 100, 1.25, 1.5, 'abcdef', 7").arg(t0),
                    QStringLiteral("'%1.050', -3, NULL, 2.75, NULL, NULL").arg(t0 + 61),
                    QStringLiteral("'%1', 4, 0.1, 1e10, 'a\"b', 2.6").arg(t0 + 86400)}));
    ConversionOptions o = Opts();
    // With milliseconds on, a Millisecond column follows Time and holds the stored fraction: '.5'
    // gives 500, '.050' gives 50 and no fraction gives 0.
    o.milliseconds = 1;
    bool ok = false;
    const test::CsvRows rows = Rows(Csv(path, o, ok));
    ASSERT_TRUE(ok);
    ASSERT_EQ(rows.size(), 4u);
    // Unnamed channels are called data_format_ plus their index: channel 1 has an empty name and
    // channel 4 a NULL one, giving data_format_1 and data_format_4.
    EXPECT_EQ(rows[0], (QStringList{"Date", "Time", "Millisecond", "Level", "data_format_1", "Température", "Note",
                                    "data_format_4"}));
    EXPECT_EQ(rows[1].mid(0, 3), (QStringList{"3/9/2024", "13:05:00", "500"}));
    // t0 + 61 seconds is 13:06:01, and t0 + 86400 moves one day on to 3/10 at the same time.
    EXPECT_EQ(rows[2].mid(0, 3), (QStringList{"3/9/2024", "13:06:01", "50"}));
    EXPECT_EQ(rows[3].mid(0, 3), (QStringList{"3/10/2024", "13:05:00", "0"}));

    // The values as the sqlite3 tool exports them: numbers equal, REAL32 and REAL64
    // with six decimals, other numbers without, strings cut to the channel's bytes.
    const QStringList peer = test::SqliteCsv(path, QStringLiteral("SELECT v1, v2, v3, v4, v5 FROM data ORDER BY data_index"))
                                 .remove(QLatin1Char('\r'))
                                 .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The tool exports the same values without a header; CR is removed and the lines split, so
    // they can be joined again with CRLF and parsed by the same Python reader as ours.
    ASSERT_EQ(peer.size(), 3);
    const test::CsvRows peerRows = Rows(peer.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    for (int r = 0; r < 3; ++r) {
        const QStringList& ours = rows[static_cast<std::size_t>(r) + 1];
        const QStringList& theirs = peerRows[static_cast<std::size_t>(r)];
        // Column 3 is channel 0 (INT16) and must equal the tool's value rounded, for example 100,
        // -3 and 4.
        EXPECT_EQ(ours[3].toDouble(), std::round(theirs[0].toDouble())) << r;
        EXPECT_NEAR(ours[4].toDouble(), theirs[1].toDouble(), 1e-6) << r;
        // REAL32 prints six decimals, so the text after the point has six characters, for example
        // 1.250000.
        EXPECT_EQ(ours[4].section('.', 1).size(), 6) << ours[4].toStdString();
        EXPECT_NEAR(ours[5].toDouble(), theirs[2].toDouble(), 1e-6) << r;
        // Note has size 2 and keeps its first four characters: 'abcdef' becomes 'abcd', and NULL
        // gives an empty string on both sides.
        EXPECT_EQ(ours[6], theirs[3].left(4)) << r;
        // Channel 4 has NULL type and size yet prints as a rounded integer: 7 stays 7, NULL gives
        // 0 and 2.6 gives 3.
        EXPECT_EQ(ours[7], QString::number(std::round(theirs[4].toDouble()))) << r;
    }
    EXPECT_EQ(rows[1][5], "1.500000");  // REAL64 1.5 keeps its fraction
    EXPECT_EQ(rows[2][4], "0.000000");  // NULL reads as 0
    EXPECT_EQ(rows[2][6], "");          // and as ""
    EXPECT_EQ(rows[3][6], "a\"b");
}

TEST_F(SqliteLogs, DataLogMillisecondsAndChannelList)
{
    const qint64 t0 = Utc(2024, 1, 2, 3, 4, 5);
    const QString path = Db(QStringLiteral("ms.db"),
        DataLogSql({QStringLiteral("'%1.5', 4, 0, 0, '', 0").arg(t0), QStringLiteral("'%1.050', 4, 0, 0, '', 0").arg(t0),
                    QStringLiteral("'%1.1239', 4, 0, 0, '', 0").arg(t0), QStringLiteral("%1, 4, 0, 0, '', 0").arg(t0)}));
    // The options supply the channel list; its types and word sizes follow data_format's layout of
    // 1, 2, 4, 2 and, for the NULL fifth row, 0.
    ChannelSettings list(5);
    const std::int32_t types[] = {kInt16, kReal32, kReal64, kString, kBcd16};
    const std::int32_t words[] = {1, 2, 4, 2, 0};
    for (int i = 0; i < 5; ++i) {
        list[i].Type = types[i];
        list[i].WordSize = words[i];
    }
    // Scaling on channel 0 with A, B, C and two digits; the value 4 of every row turns into 13.00.
    list[0].ScalingOn = 1;
    list[0].A = 1;
    list[0].B = 2;
    list[0].C = 3;
    list[0].Digits = 2;
    ConversionOptions o = Opts();
    o.milliseconds = 1;
    o.channels = list;
    bool ok = false;
    const test::CsvRows rows = Rows(Csv(path, o, ok));
    ASSERT_TRUE(ok);
    ASSERT_EQ(rows.size(), 5u);
    // '.1239' gives 123, so the fraction is cut to whole milliseconds and not rounded to 124; the
    // unquoted integer time gives 0.
    const char* ms[] = {"500", "50", "123", "0"};
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(rows[r + 1][2], ms[r]);
        EXPECT_EQ(rows[r + 1][3], "13.00");  // ((4 + 1) x 2) + 3 with 2 digits
    }
    // /t0: no Millisecond column.
    o.milliseconds = 0;
    // Date, Time and the five channels make seven columns.
    EXPECT_EQ(Rows(Csv(path, o, ok))[0].size(), 7);
    // A list of another layout: 301 on the console, no text.
    list[1].WordSize = 1;
    o.channels = list;
    m_ui.consoleIds.clear();
    Csv(path, o, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(m_ui.consoleIds, std::vector<int>{301});
}

// The CSV file of a small data log, byte for byte as committed: the numbers that need
// care (ties of the sixth decimal, a negative value that rounds to zero, -0, values
// beyond the quick path, NULL), rounding of integer channels, a quoted string with a
// character outside ASCII, a row before 1970, a row at time 0 and a change of day.
TEST_F(SqliteLogs, DataLogCsvFileIsTheCommittedText)
{
    // t0 is 23:59:58, so t0 + 1 is 23:59:59 and t0 + 2 is midnight of the next day; the day
    // changes between the second and third rows.
    const qint64 t0 = Utc(2024, 3, 9, 23, 59, 58);
    const QString path = Db(QStringLiteral("golden.db"),
        DataLogSql({QStringLiteral("'%1.5', 100, 0.0078125, 0.0000005, 'abcdef', 7").arg(t0),
                    QStringLiteral("'%1.050', -3, -1e-9, -0.0, 'a\"bé', 2.5").arg(t0 + 1),
                    QStringLiteral("'%1', 4, 1e10, 8589934591.75, NULL, -2.5").arg(t0 + 2),
                    QStringLiteral("'%1.999', 5, NULL, 1e300, '', 3.5").arg(t0 + 86400),
                    QStringLiteral("'-1.25', 6, 18.13, -123456.0000005, 'x', 0"),
                    QStringLiteral("'0', 7, 0.1, 0.3, 'y', 1")}));
    ConversionOptions o = Opts();
    o.milliseconds = 1;
    ConversionContext ctx(m_ui, o);
    const QString csv = m_dir.filePath(QStringLiteral("golden.csv"));
    // Written through the file output instead of chunks, so Finish must report Ok before the bytes
    // are compared.
    CsvFileOutput out(ctx, csv, kCsvAnsi, {});
    ASSERT_TRUE(m_converters.ToCsv(path, ctx, out));
    ASSERT_EQ(out.Finish().status, CsvWriteStatus::Ok);
    QFile written(csv);
    QFile expected(QStringLiteral(TESSALY_SOURCE_DIR "/tests/data/converter/data_log.csv"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    // Any change in number formatting, quoting, character encoding or line endings shows here as a
    // byte difference from the committed file.
    EXPECT_EQ(written.readAll(), expected.readAll());
}

TEST_F(SqliteLogs, ViewConversionAsksTheDataSeriesAndFillsTheView)
{
    const QString path = Db(QStringLiteral("view.db"),
        DataLogSql({QStringLiteral("'%1.5', 4, 1.25, 2, 'abcdef', 7").arg(Utc(2024, 1, 2, 3, 4, 5))}));
    // The scripted answer edits the list before OK: channel 1 is shown with one digit and channel
    // 3 is read as a reversed string.
    m_ui.pushDataSeriesAnswer(true, [](ChannelSettings& list) {
        list[1].Digits = 1;
        list[3].Type = kReverseString;  // "ba" "dc": the bytes of each word swapped
    });
    test::FakeView view;
    TextChunks chunks;
    ChannelSettings channels;
    ConversionOptions o = Opts(kModeOpen);
    // With millisecondSetting off the view rows have no Millisecond column: Date, Time, then the
    // five values.
    o.millisecondSetting = false;
    ConversionContext ctx(m_ui, o);
    ASSERT_TRUE(DtlDbRowsToCsv(chunks, path, channels, ctx, m_converters.dataRange, &view, nullptr));
    EXPECT_TRUE(m_ui.lastSeriesNamesGiven);
    ASSERT_EQ(m_ui.lastSeriesOffered.size(), 5u);
    EXPECT_EQ(m_ui.lastSeriesOffered[2].Name, QStringLiteral("Température"));
    EXPECT_EQ(m_ui.lastSeriesOffered[1].Type, kReal32);
    // REAL32 is offered with 3 digits; the edit's single digit turns 1.25 into 1.2 in the view.
    EXPECT_EQ(m_ui.lastSeriesOffered[1].Digits, 3);
    EXPECT_EQ(m_ui.lastSeriesOffered[3].WordSize, 2);
    ASSERT_EQ(channels.size(), 5u);
    // channels receives the list as answered, the edit included.
    EXPECT_EQ(channels[3].Type, kReverseString);
    const test::CsvRows rows = Rows(view.text);
    ASSERT_EQ(rows.size(), 2u);
    // 'abcdef' with 2 words is cut to 'abcd', then the bytes of each word are swapped, giving
    // 'badc'.
    EXPECT_EQ(rows[1], (QStringList{"1/2/2024", "03:04:05", "4", "1.2", "2", "badc", "7"}));
    // Cancelled: false, the list left alone.
    m_ui.pushDataSeriesAnswer(false);
    ChannelSettings untouched;
    EXPECT_FALSE(DtlDbRowsToCsv(chunks, path, untouched, ctx, m_converters.dataRange, &view, nullptr));
    EXPECT_TRUE(untouched.empty());
}

TEST_F(SqliteLogs, RowsOutOfTheRangeAreSkippedNotTheEndOfTheWalk)
{
    // A panel clock set back: a row after the range, then rows inside it again.
    const QString path = Db(QStringLiteral("range.db"),
        DataLogSql({QStringLiteral("'%1.0', 1, 0, 0, '', 0").arg(Utc(2024, 5, 1, 8)),
                    QStringLiteral("'%1.0', 2, 0, 0, '', 0").arg(Utc(2024, 5, 2, 23, 59, 59)),
                    QStringLiteral("'%1.0', 3, 0, 0, '', 0").arg(Utc(2024, 5, 9)),
                    QStringLiteral("'%1.0', 4, 0, 0, '', 0").arg(Utc(2024, 5, 2, 9)),
                    QStringLiteral("'%1.0', 5, 0, 0, '', 0").arg(Utc(2024, 5, 1, 23))}));
    // The range is the single day 2024-05-02: rows 2 (23:59:59) and 4 (09:00) fall in it, and row
    // 3 on 05-09 lies after the end, yet the walk goes on to rows 4 and 5.
    m_ui.pushDateAnswer({true, {2024, 5, 2}, {2024, 5, 2}});
    bool ok = false;
    const test::CsvRows rows = Rows(Csv(path, Opts(kModeOpen), ok));
    ASSERT_TRUE(ok);
    EXPECT_EQ(m_ui.dateDialogsShown, 1);
    ASSERT_EQ(rows.size(), 3u);
    // Column 2 is v1 here because milliseconds are off; the kept rows carry v1 = 2 and 4.
    EXPECT_EQ(rows[1][2], "2");
    EXPECT_EQ(rows[2][2], "4");
    // A cancelled date question: false, no message.
    m_ui.pushDateAnswer({false, {}, {}});
    m_ui.consoleIds.clear();
    m_ui.boxIds.clear();
    Csv(path, Opts(kModeOpen), ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(m_ui.consoleIds.empty() && m_ui.boxIds.empty());
}

TEST_F(SqliteLogs, ALogLockedByItsWriterIsReadOnceTheLockIsGone)
{
    const QString path = Db(QStringLiteral("busy.db"),
        DataLogSql({QStringLiteral("'%1.0', 1, 0, 0, 'a', 0").arg(Utc(2024, 5, 1)),
                    QStringLiteral("'%1.0', 2, 0, 0, 'b', 0").arg(Utc(2024, 5, 2))}));
    // The panel's side, with python's sqlite3 module: an exclusive lock held for a
    // second while one more row is written.
    QProcess writer;
    // The writer runs as a separate process, so its exclusive lock is held by another connection
    // while the conversion opens the file.
    writer.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sqlite3, sys, time\n"
                                 "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                                 "c.execute('BEGIN EXCLUSIVE')\n"
                                 "c.execute(\"INSERT INTO data(time, v1, v2, v3, v4, v5) VALUES('%1.0', 3, 0, 0, 'c', 0)\")\n"
                                 "print('locked', flush=True)\n"
                                 "time.sleep(1)\n"
                                 "c.execute('COMMIT')\n").arg(Utc(2024, 5, 3)),
                  path});
    // Waiting for the 'locked' line makes the conversion start only after BEGIN EXCLUSIVE has
    // taken the lock; without it the read could finish before the writer begins.
    ASSERT_TRUE(writer.waitForReadyRead(30000));
    ASSERT_EQ(writer.readLine().trimmed(), "locked");
    bool ok = false;
    // The conversion runs while the lock is still held, and the result must include the writer's
    // row, so the reader has to get past the lock and read after the commit.
    const test::CsvRows rows = Rows(Csv(path, Opts(), ok));
    EXPECT_TRUE(writer.waitForFinished(30000));
    ASSERT_TRUE(ok);
    ASSERT_EQ(rows.size(), 4u);
    for (int r = 1; r <= 3; ++r) {
        // Rows 1 to 3 carry v1 = 1, 2, 3 and Note 'a', 'b', 'c'; the third is the row the writer
        // inserted.
        EXPECT_EQ(rows[r][2], QString::number(r));
        EXPECT_EQ(rows[r][5], QString(QChar(u'a' + r - 1)));
    }
}

TEST_F(SqliteLogs, DatesFollowTheUsersShortDateWithFourDigitYears)
{
    const QString path = Db(QStringLiteral("locale.db"), DataLogSql({QStringLiteral("'%1.0', 1, 0, 0, '', 0").arg(Utc(2024, 3, 9))}));
    const struct {
        QLocale locale;
        const char* date;
    } cases[] = {{QLocale(QLocale::English, QLocale::UnitedStates), "3/9/2024"},
                 {QLocale(QLocale::French, QLocale::France), "09/03/2024"},
                 {QLocale(QLocale::German, QLocale::Germany), "09.03.2024"},
                 // Languages with digits of their own: the digits 0-9, no direction marks.
                 {QLocale(QLocale::Arabic, QLocale::Egypt), "9/3/2024"},
                 {QLocale(QLocale::Persian, QLocale::Iran), "2024/3/9"},
                 {QLocale(QLocale::Bangla, QLocale::Bangladesh), "9/3/2024"}};
    for (const auto& c : cases) {
        // setDefault is process-wide, so each case's conversion formats its dates with that case's
        // locale.
        QLocale::setDefault(c.locale);
        bool ok = false;
        const test::CsvRows rows = Rows(Csv(path, Opts(), ok));
        ASSERT_TRUE(ok);
        EXPECT_EQ(rows[1][0], c.date) << c.locale.name().toStdString();
    }
}

TEST_F(SqliteLogs, EmptyTablesGiveTheHeaderAlone)
{
    // DataLogSchema ends in the middle of CREATE TABLE data, so ');' closes the table with only
    // data_index and time.
    const QString path = Db(QStringLiteral("empty.db"), test::DataLogSchema() + QStringLiteral(");"));
    bool ok = false;
    const QString text = Csv(path, Opts(), ok);
    ASSERT_TRUE(ok);
    // With no data rows and milliseconds off, only the quoted Date and Time header and one CRLF
    // are written.
    EXPECT_EQ(text, QStringLiteral("\"Date\",\"Time\"\r\n"));
    EXPECT_EQ(m_ui.dateDialogsShown, 0);
}

TEST_F(SqliteLogs, ShortTablesAreRefusedWith300)
{
    const struct {
        const char* name;
        QString sql;
    } cases[] = {
        {"data_format of 3 columns", QStringLiteral("CREATE TABLE data_format(a, name, type); CREATE TABLE data(i, t, v);")},
        {"data narrower than its channels",
         QStringLiteral("CREATE TABLE data_format(i, name, type, size); INSERT INTO data_format VALUES(0,'a','INT16',1),"
                        "(1,'b','INT16',1); CREATE TABLE data(i, t, v); INSERT INTO data VALUES(1, '1700000000.0', 5);")},
        {"event of 20 columns", test::EventLogSchema().replace(QStringLiteral(", recover_watch8"), QString())},
        {"event_log of 10 columns", test::EventLogSchema().replace(QStringLiteral(", message8"), QString())},
        {"operationlog of 10 columns", QStringLiteral("CREATE TABLE operationlog(a,b,c,d,e,f,g,h,i,j);")},
    };
    int i = 0;
    for (const auto& c : cases) {
        const QString path = Db(QStringLiteral("short%1.db").arg(i++), c.sql);
        m_ui.consoleIds.clear();
        bool ok = true;
        Csv(path, Opts(), ok);
        EXPECT_FALSE(ok) << c.name;
        // Every short table gives a failed conversion and the single console id 300.
        EXPECT_EQ(m_ui.consoleIds, std::vector<int>{300}) << c.name;
    }
}

// ---- event log ----

struct EventSpec {
    // Seconds since 1970; trigger is stored as text with '.25' appended, and a 0 becomes NULL for
    // trigger and recover but the number 0 for confirm.
    qint64 trigger, confirm, recover;
    int logIndex;
    // SQL literals put as they stand into trigger_watch1 and recover_watch1; the default is NULL.
    QString watch1 = QStringLiteral("NULL"), recover1 = QStringLiteral("NULL");
};

QString EventSql(const std::vector<EventSpec>& events, const QStringList& logs)
{
    QString sql = test::EventLogSchema();
    int i = 0;
    for (const EventSpec& e : events) {
        // QString::arg replaces the lowest remaining %n each time, so the chain fills %1 with the
        // id, %2 to %4 with the three times, %5 and %6 with the watch literals, and %7 with the
        // log index that sits second in the row; ids fall from 100.
        sql += QStringLiteral("INSERT INTO event VALUES(%1, %7, %2, %3, %4, %5, 2.5, 3, 4, 5, 6, 7, 8, %6, 20, 30, 40, "
                              "50, 60, 70, 80);\n")
                   .arg(100 - i++)
                   .arg(e.trigger ? QStringLiteral("'%1.25'").arg(e.trigger) : QStringLiteral("NULL"))
                   .arg(e.confirm ? QString::number(e.confirm) : QStringLiteral("0"))
                   .arg(e.recover ? QString::number(e.recover) : QStringLiteral("NULL"))
                   .arg(e.watch1, e.recover1)
                   .arg(e.logIndex);
    }
    for (const QString& l : logs)
        sql += QStringLiteral("INSERT INTO event_log VALUES(%1);\n").arg(l);
    return sql;
}

TEST_F(SqliteLogs, EventLogRowsInTimeOrderWithTheirOwnMessages)
{
    const qint64 t = Utc(2013, 3, 5, 14, 7, 9);
    // Events stored with falling row ids and log indexes out of order; log index 2
    // has two event_log rows: the first one counts.
    const QString path = Db(QStringLiteral("events.db"),
        EventSql({{t, t + 10, t + 100, 2, QStringLiteral("3.75"), QStringLiteral("'r1'")}, {t + 5, 0, 0, 1}},
                 {QStringLiteral("1, 70000, 'none', 'Second', 'Zweite', '', '', '', '', '', ''"),
                  QStringLiteral("2, 4, 'none', 'Tank %(WATCH1)f.1 m', 'Tank de', '', '', '', '', '', ''"),
                  QStringLiteral("2, 9, 'none', 'duplicate', '', '', '', '', '', '', ''")}));
    ConversionOptions language5 = Opts();
    language5.eventLanguage = 5;  // only two messages: language 2 applies
    bool ok = false;
    const test::CsvRows rows = Rows(Csv(path, language5, ok));
    ASSERT_TRUE(ok);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], (QStringList{"Event", "Category", "Date", "Time", "Message"}));
    // Rows ordered by time across events; the event stored second comes between.
    // The event stored first is the one with row id 100 (the largest), so the
    // event of row id 99 comes first in the table's order but they sort by time.
    EXPECT_EQ(rows[1], (QStringList{"0", "4", "3/5/2013", "14:07:09", "Tank de"}));
    // The first column is the moment: 0 trigger, 1 confirm and 2 recover; the second event has no
    // confirm or recover, so it gives only the row at t + 5.
    EXPECT_EQ(rows[2], (QStringList{"0", "70000", "3/5/2013", "14:07:14", "Zweite"}));
    EXPECT_EQ(rows[3], (QStringList{"1", "4", "3/5/2013", "14:07:19", "Tank de"}));
    EXPECT_EQ(rows[4], (QStringList{"2", "4", "3/5/2013", "14:08:49", "Tank de"}));

    const test::CsvRows first = Rows(Csv(path, Opts(), ok));
    // The default language uses message 1, 'Tank %(WATCH1)f.1 m', whose placeholder takes 3.75 at
    // trigger and 'r1' at recovery.
    EXPECT_EQ(first[1][4], "Tank 3.75 m");  // trigger-time value of watch 1
    EXPECT_EQ(first[4][4], "Tank r1 m");    // recovery-time value
    // The kept rows carry the category whole.
    ASSERT_EQ(m_converters.events.Rows().size(), 4u);
    EXPECT_EQ(m_converters.events.Rows()[1].category, 70000);
}

TEST_F(SqliteLogs, WatchPlaceholderTable)
{
    // trig and rec hold the watch values at trigger and at recovery; in the cases kinds 0 and 1
    // read trig and kind 2 reads rec.
    const std::string trig[8] = {"1.5", "2", "3", "4", "5", "6", "7", "8"};
    const std::string rec[8] = {"R1", "R2", "R3", "R4", "R5", "R6", "R7", "R8"};
    const struct {
        const char* message;
        int kind;
        const char* expected;
    } cases[] = {
        {"no placeholder WATCH1)d", 0, "no placeholder WATCH1)d"},
        {"a %(WATCH1)d b", 0, "a 1.5 b"},
        {"a %(WATCH2)f.2 b", 2, "a R2 b"},
        {"a %(WATCH1)f.10 b", 1, "a 1.5 b"},
        {"a %(WATCH1)f.05 b", 0, "a 1.55 b"},
        {"a %(WATCH1)f.x b", 0, "a 1.5x b"},
        {"a %(WATCH9)d b", 0, "a %(WATCH9)d b"},
        {"a %(WATCH12)d b %(WATCH3)s", 0, "a %(WATCH12)d b 3"},   // malformed: left as is, the next still expands
        {"end %(WATCH1)", 0, "end %(WATCH1)"},
        {"%(WATCH1)X%(WATCH8)x", 2, "R1R8"},
    };
    // As the cases show, the value replaces the placeholder and its type letter in either case;
    // after f the dot and digits go too ('.10'), though '.05' loses only '.0' and '.x' only the
    // dot; a watch number outside 1 to 8, or no letter after ')', leaves the text unchanged.
    for (const auto& c : cases)
        EXPECT_EQ(ExpandWatchPlaceholders(c.message, c.kind, trig, rec), c.expected) << c.message;
    // A value that holds a placeholder is not expanded again.
    const std::string loop[8] = {"x%(WATCH1)d", "", "", "", "", "", "", ""};
    EXPECT_EQ(ExpandWatchPlaceholders("%(WATCH1)d", 0, loop, loop), "x%(WATCH1)d");
    // A message cannot grow without end: expansion stops after 4096 placeholders.
    std::string many;
    for (int i = 0; i < 5000; ++i)
        many += "%(WATCH1)d";
    const std::string expanded = ExpandWatchPlaceholders(many, 0, trig, rec);
    EXPECT_EQ(expanded.substr(0, 4096 * 3), [] { std::string s; for (int i = 0; i < 4096; ++i) s += "1.5"; return s; }());
    // The first 4096 placeholders become 1.5, three characters each, and the other 904 of the 5000
    // stay as the ten-character text %(WATCH1)d.
    EXPECT_EQ(expanded.size(), 4096u * 3 + 904u * 10);
}

TEST_F(SqliteLogs, EventLogDateRangeAndNoMomentWithoutTime)
{
    const QString path = Db(QStringLiteral("ev_range.db"),
        EventSql({{Utc(2020, 1, 1, 10), 0, 0, 1}, {Utc(2020, 1, 5, 10), 0, Utc(2020, 1, 2, 10), 1},
                  {Utc(2020, 1, 2, 12), 0, 0, 1}},
                 {QStringLiteral("1, 3, 'none', 'M', '', '', '', '', '', '', ''")}));
    // Range 2020-01-02 to 01-03: event 1 triggers on 01-01 before it, event 2 triggers on 01-05
    // after it but recovers on 01-02 at 10:00, event 3 triggers on 01-02 at 12:00; confirm 0 gives
    // no moment.
    m_ui.pushDateAnswer({true, {2020, 1, 2}, {2020, 1, 3}});
    bool ok = false;
    const test::CsvRows rows = Rows(Csv(path, Opts(kModeOpen), ok));
    ASSERT_TRUE(ok);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1][3], "10:00:00");  // the recovery of the event triggered later
    EXPECT_EQ(rows[2][3], "12:00:00");  // after the moment dated past the end
}

TEST_F(SqliteLogs, EventColumnsSwitchedOffLeaveTheMessageAlone)
{
    const QString path = Db(QStringLiteral("ev_cols.db"),
        EventSql({{Utc(2020, 1, 1, 10), 0, 0, 1}}, {QStringLiteral("1, 3, 'none', 'M, \"q\"', '', '', '', '', '', '', ''")}));
    ConversionOptions o = Opts();
    // With the number, category, date and time columns off, only Message remains; its comma forces
    // quotes and each inner quote is doubled.
    o.eventColumns.eventNo = o.eventColumns.category = o.eventColumns.date = o.eventColumns.time = false;
    bool ok = false;
    const QString text = Csv(path, o, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(text, QStringLiteral("\"Message\"\r\n\"M, \"\"q\"\"\"\r\n"));
}

// ---- operation log ----

TEST_F(SqliteLogs, OperationLogBothForms)
{
    const qint64 t = Utc(2014, 2, 1, 9, 30, 5);
    // Row 8 is dated 2014-02-09, after the one-day range, and row 9 at t + 60 follows it in the
    // table.
    const QString dataForm = Db(QStringLiteral("op_data.db"),
        test::OpLogDataSchema()
            + QStringLiteral("INSERT INTO data VALUES(7, %1, 'admin', 2, 70000, 'Btn_Start', 'Start, \"pump\"', 'Press', "
                             "'PLC1', NULL, '10.0.0.1', 'host', 'linux');\n"
                             "INSERT INTO data VALUES(8, %2, 'u', 1, 1, 'o', 'c', 'a', 't', 'i', NULL, NULL, NULL);\n"
                             "INSERT INTO data VALUES(9, %3, 'u', 1, 1, 'o', 'c', 'a', 't', 'i', NULL, NULL, NULL);\n")
                  .arg(t).arg(Utc(2014, 2, 9)).arg(t + 60));
    bool ok = false;
    m_ui.pushDateAnswer({true, {2014, 2, 1}, {2014, 2, 1}});
    const test::CsvRows rows = Rows(Csv(dataForm, Opts(kModeOpen), ok));
    ASSERT_TRUE(ok);
    ASSERT_EQ(rows.size(), 3u);  // the row dated after the end is skipped, the next one kept
    EXPECT_EQ(rows[0], (QStringList{"ID", "Date", "Time", "User_Name", "Class", "Window", "Object_Name", "Comment",
                                    "Action", "Address", "Information", "IP_Address", "Hostname", "Platform"}));
    // The data form gives 14 columns; window_id 70000 prints whole and the NULL information prints
    // empty.
    EXPECT_EQ(rows[1], (QStringList{"7", "2/1/2014", "09:30:05", "admin", "2", "70000", "Btn_Start", "Start, \"pump\"",
                                    "Press", "PLC1", "", "10.0.0.1", "host", "linux"}));
    EXPECT_EQ(rows[2][0], "9");

    const QString tableForm = Db(QStringLiteral("op_table.db"),
        test::OpLogTableSchema()
            + QStringLiteral("INSERT INTO operationlog VALUES(7, %1, %1, 'admin', 2, 10, 'B', 'C', 'P', 'T', 'I', 0);\n").arg(t));
    const test::CsvRows rows11 = Rows(Csv(tableForm, Opts(), ok));
    ASSERT_TRUE(ok);
    ASSERT_EQ(rows11.size(), 2u);
    EXPECT_EQ(rows11[0].size(), 11);
    // The table form gives 11 columns, without IP address, host name and platform; its date comes
    // from time or time2, not from the Date column, which holds 0.
    EXPECT_EQ(rows11[1], (QStringList{"7", "2/1/2014", "09:30:05", "admin", "2", "10", "B", "C", "P", "T", "I"}));
}

// ---- the view's "shown in part" rule ----

// Each kind counts the cells its own way: data logs the rows dated in the range times
// the channels; event logs every moment dated on or after the start (also after the
// end) times the columns and the message; operation logs the rows times 11 or 14.
// A cell limit just under the count shows the text in part, one at the count does not.
TEST_F(SqliteLogs, ViewRuleCountsTheCellsOfEachKind)
{
    // Three daily rows at 08:00 from 2024-05-01; with the range 05-02 to 05-03 two are dated in
    // it.
    const QString data = Db(QStringLiteral("rule_data.db"),
        DataLogSql({QStringLiteral("'%1', 1, 0, 0, '', 0").arg(Utc(2024, 5, 1, 8)),
                    QStringLiteral("'%1', 2, 0, 0, '', 0").arg(Utc(2024, 5, 2, 8)),
                    QStringLiteral("'%1', 3, 0, 0, '', 0").arg(Utc(2024, 5, 3, 8))}));
    // The same events as the date-range test: the moments on or after 2020-01-02 are the trigger
    // on 01-05, its recovery on 01-02 and the trigger on 01-02 at 12:00, three in all.
    const QString events = Db(QStringLiteral("rule_events.db"),
        EventSql({{Utc(2020, 1, 1, 10), 0, 0, 1}, {Utc(2020, 1, 5, 10), 0, Utc(2020, 1, 2, 10), 1},
                  {Utc(2020, 1, 2, 12), 0, 0, 1}},
                 {QStringLiteral("1, 3, 'none', 'M', '', '', '', '', '', '', ''")}));
    // Two rows at the same time; the data form counts 14 cells a row, 2 x 14 = 28.
    const QString ops = Db(QStringLiteral("rule_ops.db"),
        test::OpLogDataSchema()
            + QStringLiteral("INSERT INTO data VALUES(7, %1, 'u', 1, 1, 'o', 'c', 'a', 't', 'i', '', '', '');\n"
                             "INSERT INTO data VALUES(8, %1, 'u', 1, 1, 'o', 'c', 'a', 't', 'i', '', '', '');\n")
                  .arg(Utc(2014, 2, 1, 9)));
    const struct {
        const char* name;
        QString path;
        DateYmd start, end;
        std::uint64_t cells;  // what the rule counts
        std::uint64_t rows;   // the rows of the text
    } cases[] = {
        // Two rows in the range, five channels.
        {"data log", data, {2024, 5, 2}, {2024, 5, 3}, 2 * 5, 2},
        // Three moments on or after the start (one after the end), five cells a row;
        // two rows in the range.
        {"event log", events, {2020, 1, 2}, {2020, 1, 3}, 3 * 5, 2},
        {"operation log", ops, {2014, 2, 1}, {2014, 2, 1}, 2 * 14, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case runs once one below the count and once at it, for example limits 9 and 10 for
        // the data log's 2 rows x 5 channels.
        for (const std::uint64_t limit : {c.cells - 1, c.cells}) {
            // Every kModeOpen conversion takes one date answer, so one is queued for each run.
            m_ui.pushDateAnswer({true, c.start, c.end});
            ConversionContext ctx(m_ui, Opts(kModeOpen));
            CsvChunkOutput out(limit);
            ASSERT_TRUE(m_converters.ToCsv(c.path, ctx, out));
            // The expected flag is limit < cells: 9 < 10 is partial, 10 < 10 is not.
            const bool partial = limit < c.cells;
            EXPECT_EQ(out.Partial(), partial) << limit;
            const TextChunks chunks = out.Take();
            QString all;
            for (const QString& chunk : chunks)
                all += chunk;
            // In part: the header line and the first chunk of rows only.
            if (partial)
                EXPECT_EQ(chunks.size(), 2u);
            else
                EXPECT_EQ(all.count(QStringLiteral("\r\n")), static_cast<qsizetype>(c.rows + 1));
        }
    }
}

} // namespace
} // namespace tabulon
