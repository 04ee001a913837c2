/*
 * Tests the settings start-up (InitSettingsRegistry) and the GuiRegistry key-value store against
 * an SQLite file under a temporary XDG_CONFIG_HOME. Each result is checked through a separate
 * sqlite3 process, never through the code under test. The fixture redirects the configuration
 * folder in SetUp and puts it back in TearDown. seed builds the Registry table and any starting
 * rows, sql runs queries and rows parses their output. Tests that seed more than once delete the
 * file first, because seed's CREATE TABLE would fail on an existing table.
 */
#include "shell/GuiRegistry.h"
#include "shell/settings_registry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

using namespace tabulon;

namespace {

// Points the user's configuration folder at a fresh temporary folder.
class SettingsStoreTest : public ::testing::Test {
protected:
    // The temporary folder must be valid before the environment is changed, and the old value is
    // saved so that TearDown can put it back.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_dir.path().toLocal8Bit());
    }
    void TearDown() override
    {
        // A null saved value means the variable was not set before the test, so it is removed
        // rather than set to an empty string.
        if (m_oldConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_oldConfig);
    }
    // InitSettingsRegistry must report and create exactly this path under the redirected folder;
    // the first-start test compares the two.
    QString storePath() const { return m_dir.path() + QStringLiteral("/Dravine/Tabulon/registry"); }

    // Runs SQL through the sqlite3 tool, an independent reader and writer.
    QString sql(const QString& statement) const
    {
        // The database path and the statement are passed as separate arguments, so the statement
        // text needs no shell quoting.
        QProcess p;
        p.start(QStringLiteral("sqlite3"), {storePath(), statement});
        // EXPECT rather than ASSERT, because an ASSERT cannot return from a function that returns
        // a value; a failed run still returns whatever output it has.
        EXPECT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        // Trimming drops the final newline, so a single-value query compares directly, e.g. a
        // count gives "0".
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    std::map<QString, QString> rows() const
    {
        std::map<QString, QString> m;
        // sqlite3 prints each row as Key|Value by default; the split is at the first bar, so any
        // further bars stay in the value.
        for (const QString& line : sql(QStringLiteral("select Key, Value from Registry")).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const qsizetype bar = line.indexOf(QLatin1Char('|'));
            m[line.left(bar)] = line.mid(bar + 1);
        }
        return m;
    }
    void seed(const QString& statements)
    {
        // sqlite3 does not create missing folders, so the store folder must exist before the
        // database file can be made.
        QDir().mkpath(m_dir.path() + QStringLiteral("/Dravine/Tabulon"));
        // The statements are appended to the schema and run in the same sqlite3 call;
        // seed(QString()) makes only the empty table.
        sql(QStringLiteral("CREATE TABLE Registry (Key TEXT PRIMARY KEY,Value TEXT NOT NULL);") + statements);
    }

    QTemporaryDir m_dir;
    QByteArray m_oldConfig;
};

// The nine rows expected after a first start or a full reset. Export Time "2" reads back as 0 and
// each column switch "3" reads back as 1.
const std::map<QString, QString> kDefaults = {
    {"Language", "1"}, {"AskDialog", "0"}, {"Export Time", "2"}, {"EventNo", "3"}, {"Category", "3"},
    {"Date", "3"}, {"Time", "3"}, {"Occurrence Count", "3"}, {"Elapsed Time", "3"},
};

} // namespace

TEST_F(SettingsStoreTest, FirstStartCreatesFoldersFileAndTheNineDefaults)
{
    QString path;
    // Non-default values are set first, so the checks below prove that the call overwrites every
    // field.
    RegistrySettings v;
    v.nLanguage = 5;
    v.bColDate = 0;
    ASSERT_TRUE(InitSettingsRegistry(path, v));
    EXPECT_EQ(path, storePath());
    EXPECT_TRUE(QFile::exists(storePath()));
    EXPECT_EQ(rows(), kDefaults);
    EXPECT_EQ(v.nLanguage, 1);
    EXPECT_EQ(v.nAskDialog, 0);
    EXPECT_EQ(v.bExportTime, 0);
    EXPECT_EQ(v.bColDate, 1);
}

TEST_F(SettingsStoreTest, LanguageZeroOrNotANumberResetsAllNineKeys)
{
    // Zero, a non-number and an empty value are each an unusable language, and each must reset
    // every key.
    for (const char* language : {"0", "abc", ""}) {
        SCOPED_TRACE(language);
        QFile::remove(storePath());
        seed(QStringLiteral("INSERT INTO Registry VALUES('Language','%1'),('AskDialog','7'),('Export Time','3'),"
                            "('EventNo','2'),('Date','9');").arg(QLatin1String(language)));
        QString path;
        RegistrySettings v;
        ASSERT_TRUE(InitSettingsRegistry(path, v));
        // AskDialog '7', Export Time '3' and Date '9' are all replaced, and the missing keys are
        // added.
        EXPECT_EQ(rows(), kDefaults);
        EXPECT_EQ(v.nAskDialog, 0);
        EXPECT_EQ(v.bColEventNo, 1);
    }
}

// Language 4 and AskDialog 1 are valid and kept. Export Time is one of the seven switch keys, so
// its '3' is reset to the default '2'.
TEST_F(SettingsStoreTest, BadEventColumnSwitchesAreRepairedLanguageKept)
{
    // EventNo holding 5, or Category missing, rewrites the seven switch keys.
    for (const char* columns : {"('EventNo','5'),('Category','3')", "('EventNo','3')"}) {
        SCOPED_TRACE(columns);
        QFile::remove(storePath());
        seed(QStringLiteral("INSERT INTO Registry VALUES('Language','4'),('AskDialog','1'),('Export Time','3'),"
                            "('Date','2'),('Time','2'),%1;").arg(QLatin1String(columns)));
        QString path;
        RegistrySettings v;
        ASSERT_TRUE(InitSettingsRegistry(path, v));
        auto expected = kDefaults;
        expected["Language"] = "4";
        expected["AskDialog"] = "1";
        EXPECT_EQ(rows(), expected);
        EXPECT_EQ(v.nLanguage, 4);
        EXPECT_EQ(v.nAskDialog, 1);
        EXPECT_EQ(v.bExportTime, 0);
        EXPECT_EQ(v.bColDate, 1);
        EXPECT_EQ(v.bColTime, 1);
    }
}

TEST_F(SettingsStoreTest, ValidSwitchesAreReadAndNothingRewritten)
{
    // The two triggers add a row to Writes for every update or insert, so any write at all shows
    // up as a nonzero count.
    seed(QStringLiteral("INSERT INTO Registry VALUES('Language','2'),('AskDialog','1'),('Export Time','3'),"
                        "('EventNo','2'),('Category','3'),('Date','7'),('Time','2'),('Occurrence Count','2');"
                        "CREATE TABLE Writes(n);"
                        "CREATE TRIGGER w1 AFTER UPDATE ON Registry BEGIN INSERT INTO Writes VALUES(1); END;"
                        "CREATE TRIGGER w2 AFTER INSERT ON Registry BEGIN INSERT INTO Writes VALUES(1); END;"));
    QString path;
    RegistrySettings v;
    ASSERT_TRUE(InitSettingsRegistry(path, v));
    EXPECT_EQ(v.nLanguage, 2);
    EXPECT_EQ(v.nAskDialog, 1);
    EXPECT_EQ(v.bExportTime, 1);
    EXPECT_EQ(v.bColEventNo, 0);
    EXPECT_EQ(v.bColCategory, 1);
    EXPECT_EQ(v.bColDate, 1);        // 7 is not "off"
    EXPECT_EQ(v.bColTime, 0);
    EXPECT_EQ(v.bColOccurrence, 0);
    EXPECT_EQ(v.bColElapsed, 1);     // missing: on
    // A count of zero shows that the missing Elapsed Time was not inserted and Date '7' was not
    // normalised.
    EXPECT_EQ(sql(QStringLiteral("select count(*) from Writes")), QStringLiteral("0"));
    EXPECT_EQ(sql(QStringLiteral("select Value from Registry where Key='Date'")), QStringLiteral("7"));
}

TEST_F(SettingsStoreTest, LanguageOutOfRangeIsClampedAndStored)
{
    // The range is 1 to 8: 12 becomes 8 and -3 becomes 1, and the boundary values 8 and 1 stay as
    // they are. The clamped value is also written back to the store.
    const struct { const char* stored; int expected; } cases[] = {{"12", 8}, {"-3", 1}, {"8", 8}, {"1", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        QFile::remove(storePath());
        seed(QStringLiteral("INSERT INTO Registry VALUES('Language','%1'),('EventNo','3'),('Category','3');")
                 .arg(QLatin1String(c.stored)));
        QString path;
        RegistrySettings v;
        ASSERT_TRUE(InitSettingsRegistry(path, v));
        EXPECT_EQ(v.nLanguage, c.expected);
        EXPECT_EQ(sql(QStringLiteral("select Value from Registry where Key='Language'")), QString::number(c.expected));
    }
}

TEST_F(SettingsStoreTest, UnusableStoreFileIsKeptAsideAndReplaced)
{
    // 4096 bytes of 'x' are not an SQLite database. The file must be renamed to ".damaged" with
    // its bytes intact and replaced by a fresh store holding the defaults.
    QDir().mkpath(m_dir.path() + QStringLiteral("/Dravine/Tabulon"));
    QFile f(storePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    QString path;
    RegistrySettings v;
    ASSERT_TRUE(InitSettingsRegistry(path, v));
    EXPECT_EQ(rows(), kDefaults);
    QFile aside(storePath() + QStringLiteral(".damaged"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), QByteArray(4096, 'x'));
}

TEST_F(SettingsStoreTest, StoreFolderThatCannotBeMadeFailsStartUp)
{
    // A file where the maker's folder should be.
    QFile blocker(m_dir.path() + QStringLiteral("/Dravine"));
    // A plain file at the first folder level makes the folder path impossible to create, so
    // start-up must return false.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString path;
    RegistrySettings v;
    EXPECT_FALSE(InitSettingsRegistry(path, v));
}

TEST_F(SettingsStoreTest, SetStringInsertsUpdatesAndSkipsEqualValues)
{
    // Each trigger records new.Key, so Writes lists every key written, in order.
    seed(QStringLiteral("CREATE TABLE Writes(k);"
                        "CREATE TRIGGER w1 AFTER UPDATE ON Registry BEGIN INSERT INTO Writes VALUES(new.Key); END;"
                        "CREATE TRIGGER w2 AFTER INSERT ON Registry BEGIN INSERT INTO Writes VALUES(new.Key); END;"));
    {
        // The store lives in an inner scope, so it is destroyed, and its connection closed, before
        // sqlite3 reads the file below.
        auto store = qzn::GuiRegistry::Open(storePath());
        ASSERT_TRUE(store);
        store->SetString("A", "one");
        // An identical value causes no write. The expected log "A,A,N" is the insert of "one", the
        // update to "two", and the insert of N.
        store->SetString("A", "one");
        store->SetString("A", "two");
        store->SetInt("N", 42);
        int n = 0;
        EXPECT_TRUE(store->GetInt("N", n));
        EXPECT_EQ(n, 42);
        int unchanged = 9;
        // "two" is not an integer, so GetInt fails and leaves its output argument at 9.
        EXPECT_FALSE(store->GetInt("A", unchanged));
        EXPECT_EQ(unchanged, 9);
        EXPECT_FALSE(store->GetInt("missing", unchanged));
        std::string s;
        EXPECT_FALSE(store->GetString("missing", s));
    }
    EXPECT_EQ(sql(QStringLiteral("select group_concat(k, ',') from Writes")), QStringLiteral("A,A,N"));
    EXPECT_EQ(sql(QStringLiteral("select Value from Registry where Key='A'")), QStringLiteral("two"));
}

TEST_F(SettingsStoreTest, KeysAndValuesNeverBecomeSql)
{
    // The key and the value hold quotes, semicolons and comment marks. If either were spliced into
    // SQL text, the table would be dropped or every row changed; the checks below expect one row
    // holding the exact key.
    const std::string key = "x'); DROP TABLE Registry; --";
    const std::string value = "v' WHERE 1=1; --\"";
    QDir().mkpath(m_dir.path() + QStringLiteral("/Dravine/Tabulon"));
    {
        auto store = qzn::GuiRegistry::Open(storePath());
        ASSERT_TRUE(store);
        store->SetString(key, value);
        store->SetString(key, value + "2");
        std::string back;
        ASSERT_TRUE(store->GetString(key, back));
        EXPECT_EQ(back, value + "2");
    }
    EXPECT_EQ(sql(QStringLiteral("select count(*) from Registry")), QStringLiteral("1"));
    EXPECT_EQ(sql(QStringLiteral("select Key from Registry")), QString::fromStdString(key));
}

TEST_F(SettingsStoreTest, OpenRefusesEmptyPathAndUnusableFiles)
{
    // An empty path, a folder, and a file whose Registry table has the wrong columns must all give
    // a result that tests false.
    EXPECT_FALSE(qzn::GuiRegistry::Open(QString()));
    EXPECT_FALSE(qzn::GuiRegistry::Open(m_dir.path()));  // a folder
    // seed makes the folder and the correct table; the next line replaces that table with one
    // lacking Key and Value.
    seed(QString());
    sql(QStringLiteral("DROP TABLE Registry; CREATE TABLE Registry (Other TEXT);"));
    EXPECT_FALSE(qzn::GuiRegistry::Open(storePath()));
}
