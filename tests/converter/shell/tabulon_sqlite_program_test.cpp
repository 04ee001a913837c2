// The real tabulon converting the panel's SQLite logs from the command line, as
// the supervision program and a user start it; outputs read back by python3.
#include "python_csv.h"
#include "sqlite_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using tabulon::test::CsvRows;

// Runs the built tabulon binary as a child process against small SQLite logs made in a per-test
// temporary directory, then checks exit codes, console text and the files it writes. SetUp builds
// a data log, an event log and an operation log. run launches the binary without a display and
// with a private config home. rows hands an output CSV to python3 with a named encoding, and head
// reads leading bytes for byte-order-mark checks. Each test walks a case table under SCOPED_TRACE
// so that a failure names its case.
struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

class TabulonSqlite : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every later path hangs off this directory, so SetUp stops here if it could not be
        // created.
        ASSERT_TRUE(m_dir.isValid());
        // run points XDG_CONFIG_HOME at this directory, which keeps the binary's settings inside
        // the temporary directory.
        QDir(m_dir.path()).mkpath(QStringLiteral("config"));
        // 2024-03-09 13:05:00 UTC and one day later.
        make("data.db", tabulon::test::DataLogSchema()
                            + ", a, b, c);\nINSERT INTO data_format VALUES(0,'Level','INT16',1),(1,'T','REAL64',4),"
                              "(2,'Note','STRING',4);\nINSERT INTO data(time,a,b,c) VALUES('1709989500.5', 100, 1.5, "
                              "'é\"x'), ('1710075900.25', 101, 2.5, NULL);\n");
        make("events.db", tabulon::test::EventLogSchema()
                              + "INSERT INTO event_log VALUES(1, 4, '', 'Door open', '', '', '', '', '', '', '');\n"
                                "INSERT INTO event VALUES(1, 1, 1362492429, 1362492439, 0, 1,2,3,4,5,6,7,8,"
                                "9,10,11,12,13,14,15,16);\n");
        make("ops.db", tabulon::test::OpLogDataSchema()
                           + "INSERT INTO data VALUES(7, 1391247005, 'admin', 2, 10, 'Btn_Start', 'Start pump', "
                             "'Press', 'PLC1', '', '', '', '');\n");
    }

    // An ASSERT failure here returns only from make, not from its caller, but gtest still marks
    // the test as failed.
    void make(const char* name, const QString& sql)
    {
        QString error;
        ASSERT_TRUE(tabulon::test::RunSqlite(path(name), sql, &error)) << error.toStdString();
    }
    QString path(const char* name) const { return m_dir.path() + QLatin1Char('/') + QString::fromUtf8(name); }

    Outcome run(const QStringList& args) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With the display variables cleared, the binary must convert without a GUI platform, as
        // when the supervision program starts it.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TESSALY_BINARY_DIR "/bin/tabulon"), args);
        // The binary gets up to 60000 ms to finish.
        EXPECT_TRUE(p.waitForFinished(60000));
        Outcome r;
        // A crashed process has no meaningful exit code, so it gets -1 and can never pass as
        // success.
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
        r.err = QString::fromLocal8Bit(p.readAllStandardError());
        return r;
    }
    CsvRows rows(const QString& file, const char* encoding) const
    {
        bool ok = false;
        // ok is false when python3 could not parse the file; EXPECT lets the loop go on, and the
        // caller's size checks then fail.
        CsvRows r = tabulon::test::ReadCsvWithPython({file}, QString::fromLatin1(encoding), ok);
        EXPECT_TRUE(ok);
        return r;
    }
    QByteArray head(const QString& file, int n) const
    {
        QFile f(file);
        // A missing file yields an empty array, so the BOM comparison fails instead of aborting.
        return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
    }

    QTemporaryDir m_dir;
};

// Each case gives the expected header and first data row for one log kind under /cu and /t0. The
// destination is under out/sub, which does not exist yet, so the call must create it.
TEST_F(TabulonSqlite, SupervisionCallOnEachKind)
{
    const struct {
        const char* source;
        QStringList header;
        QStringList first;
    } cases[] = {
        {"data.db", {"Date", "Time", "Level", "T", "Note"}, {"3/9/2024", "13:05:00", "100", "1.500000", "é\"x"}},
        {"events.db", {"Event", "Category", "Date", "Time", "Message"}, {"0", "4", "3/5/2013", "14:07:09", "Door open"}},
        {"ops.db",
         {"ID", "Date", "Time", "User_Name", "Class", "Window", "Object_Name", "Comment", "Action", "Address",
          "Information", "IP_Address", "Hostname", "Platform"},
         {"7", "2/1/2014", "09:30:05", "admin", "2", "10", "Btn_Start", "Start pump", "Press", "PLC1", "", "", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const QString dest = path("out/sub/") + QString::fromLatin1(c.source) + QStringLiteral(".csv");
        const Outcome r = run({"/cu", "/t0", path(c.source), dest});
        EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
        // The supervision call must print nothing on success.
        EXPECT_TRUE(r.out.isEmpty() && r.err.isEmpty()) << r.out.toStdString() << r.err.toStdString();
        // FF FE is the UTF-16 little-endian byte-order mark that /cu must write.
        EXPECT_EQ(head(dest, 2), QByteArray("\xFF\xFE"));
        const CsvRows got = rows(dest, "utf-16");
        ASSERT_GE(got.size(), 2u);
        EXPECT_EQ(got[0], c.header);
        EXPECT_EQ(got[1], c.first);
    }
}

// Without /t0 a Millisecond column appears, taken from the fractional seconds: .5 gives 500 and
// .25 gives 250. With no destination, the output lands beside the source as data.csv. The second
// row's NULL Note becomes an empty field.
TEST_F(TabulonSqlite, EncodingsAndMillisecondsOfTheDataLog)
{
    const struct { const char* option; const char* encoding; } cases[] = {
        {"/ca", "cp1252"}, {"/c8", "utf-8-sig"}, {"/cu", "utf-16"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        // The output is removed first so that each encoding is checked against a file of its own.
        QFile::remove(path("data.csv"));
        const Outcome r = run({c.option, path("data.db")});
        EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
        const CsvRows got = rows(path("data.csv"), c.encoding);
        ASSERT_EQ(got.size(), 3u);
        EXPECT_EQ(got[0], (QStringList{"Date", "Time", "Millisecond", "Level", "T", "Note"}));
        EXPECT_EQ(got[1][2], "500");
        EXPECT_EQ(got[2], (QStringList{"3/10/2024", "13:05:00", "250", "101", "2.500000", ""}));
    }
}

TEST_F(TabulonSqlite, WorkbooksBesideTheSource)
{
    for (const char* source : {"data.db", "events.db", "ops.db"}) {
        SCOPED_TRACE(source);
        const Outcome r = run({path(source)});
        EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
        // chopped(3) drops ".db", so data.db is expected to produce data.xlsx.
        const QString book = path(source).chopped(3) + QStringLiteral(".xlsx");
        EXPECT_TRUE(QFileInfo::exists(book));
    }
    // An explicit .xls destination must also be accepted.
    const Outcome r = run({path("ops.db"), path("ops.xls")});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(QFileInfo::exists(path("ops.xls")));
}

TEST_F(TabulonSqlite, DamagedOrForeignDatabasesFailWithTheirMessage)
{
    QFile g(path("garbage.db"));
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    // The SQLite header text followed by filler makes the file look like a database that still
    // cannot be opened.
    g.write(QByteArray("SQLite format 3") + QByteArray(3000, 'x'));
    g.close();
    // Both expected tables exist, but they have too few columns for a log, so this case must be
    // rejected with the second message.
    make("short.db", "CREATE TABLE data_format(a, b, c); CREATE TABLE data(i, t);");
    const struct {
        const char* source;
        const char* text;
    } cases[] = {
        {"garbage.db", "Failed to open the database."},
        {"short.db", "Not a valid Corvane log file!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const Outcome r = run({"/cu", "/t0", path(c.source), path("x.csv")});
        EXPECT_NE(r.exitCode, 0);
        // Out and err are joined, so the message may come on either stream, but it must appear
        // exactly once with one newline.
        EXPECT_EQ(r.out + r.err, QString::fromLatin1(c.text) + QLatin1Char('\n'));
        // Both cases share x.csv, so this also checks that the earlier failed case left no file
        // behind.
        EXPECT_FALSE(QFileInfo::exists(path("x.csv")));
    }
}

} // namespace
