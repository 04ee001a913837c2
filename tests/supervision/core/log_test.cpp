#include "core/Global_Log.h"
#include "core/Global_Texts.h"
#include "program_state/global_data.h"
#include "platform/clock.h"
#include "supervision_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace tessaly;

namespace {
class LogTest : public tessaly::testing::SupervisionTest {
protected:
    LogTest() : SupervisionTest(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3))) {}
    // A file of the log folder, last changed that many days ago.
    void make(const QString& name, int daysOld)
    {
        QDir().mkpath(dir.filePath("logs"));
        QFile f(dir.filePath("logs/" + name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x\r\n");
        f.close();
        EXPECT_TRUE(f.open(QIODevice::ReadWrite));
        EXPECT_TRUE(f.setFileTime(clock.now().addDays(-daysOld), QFileDevice::FileModificationTime));
    }
};
} // namespace

TEST_F(LogTest, LineGoesToTheDailyFileAndTheFolderIsCreated)
{
    WriteLog(QStringLiteral("Démarrage"));
    QFile f(dir.filePath("logs/Log_5-3-2024.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray b = f.readAll();
    EXPECT_TRUE(b.endsWith(" , D\xe9marrage\r\n")) << b.constData();
    EXPECT_TRUE(b.contains("09:07:03"));
}

TEST_F(LogTest, LevelOneOnlyInExpertMode)
{
    WriteLog(QStringLiteral("detail"), 1);
    EXPECT_FALSE(QFile::exists(dir.filePath("logs/Log_5-3-2024.txt")));
    SetExpertMode(true);
    WriteLog(QStringLiteral("detail"), 1);
    EXPECT_TRUE(QFile::exists(dir.filePath("logs/Log_5-3-2024.txt")));
}


TEST_F(LogTest, PurgeDeletesLogsOlderThanNinetyDays)
{
    make("Log_1-1-2020.txt", 91);
    make("Log_2-1-2020.txt", 89);
    make("LOG_3-1-2020.TXT", 91);  // the pattern ignores case
    make("other_1-1-2020.txt", 91);
    make("Log_4-1-2020.csv", 91);
    PurgeLogs();
    EXPECT_FALSE(QFile::exists(dir.filePath("logs/Log_1-1-2020.txt")));
    EXPECT_TRUE(QFile::exists(dir.filePath("logs/Log_2-1-2020.txt")));
    EXPECT_FALSE(QFile::exists(dir.filePath("logs/LOG_3-1-2020.TXT")));
    EXPECT_TRUE(QFile::exists(dir.filePath("logs/other_1-1-2020.txt")));
    EXPECT_TRUE(QFile::exists(dir.filePath("logs/Log_4-1-2020.csv")));
}

// A program left running: the purge comes again with each new day, once.
TEST_F(LogTest, PurgeRunsOnceADayWhileTheProgramRuns)
{
    daily_log_purge purge; // made as the start purged, 5 March 09:07
    make("Log_1-1-2020.txt", 89);
    const auto at = [this](int day, int hour) { clock.set_now(QDateTime(QDate(2024, 3, day), QTime(hour, 0))); };
    at(5, 23);
    EXPECT_FALSE(purge.check());
    EXPECT_TRUE(QFile::exists(dir.filePath("logs/Log_1-1-2020.txt")));
    at(6, 10); // over 90 days old now
    EXPECT_TRUE(purge.check());
    EXPECT_FALSE(QFile::exists(dir.filePath("logs/Log_1-1-2020.txt")));
    // Once that day: a log that turns 90 days old later waits for the next.
    make("Log_2-1-2020.txt", 91);
    at(6, 20);
    EXPECT_FALSE(purge.check());
    EXPECT_TRUE(QFile::exists(dir.filePath("logs/Log_2-1-2020.txt")));
    at(7, 1);
    EXPECT_TRUE(purge.check());
    EXPECT_FALSE(QFile::exists(dir.filePath("logs/Log_2-1-2020.txt")));
}

TEST_F(LogTest, MissingRootFolderIsCreatedAndUnwritableFolderIsSilent)
{
    qputenv("TESSALY_ROOT", dir.filePath("not/yet/there").toLocal8Bit());
    WriteLog(QStringLiteral("a"));
    EXPECT_TRUE(QFile::exists(dir.filePath("not/yet/there/logs/Log_5-3-2024.txt")));
    // A file where the folder should be: the call still returns normally.
    QFile blocker(dir.filePath("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("TESSALY_ROOT", dir.filePath("blocked").toLocal8Bit());
    WriteLog(QStringLiteral("b"));
    PurgeLogs();
    // Nothing was written into or over the file in the way.
    const QFileInfo after(dir.filePath("blocked"));
    EXPECT_TRUE(after.isFile());
    EXPECT_EQ(after.size(), 0);
}

// Outside text (a handed-over line, a name from a peer) can never start a
// line of its own; the program's own line ends are kept.
TEST_F(LogTest, OutsideTextCannotForgeALine)
{
    const QString forged = QStringLiteral("a.pnd\r\n05/03/2024 09:07:03 , Backup : Fin Backup\nx\t\x01");
    EXPECT_EQ(LogOutsideText(forged),
              QStringLiteral("a.pnd\\x0D\\x0A05/03/2024 09:07:03 , Backup : Fin Backup\\x0Ax\\x09\\x01"));
    EXPECT_EQ(LogSafeText(QStringLiteral("a\r\nb\tc\x01")), QStringLiteral("a\r\nb\tc\\x01"));
    WriteLog(QStringLiteral("Réception Message, data : ") + LogOutsideText(forged));
    QFile f(dir.filePath("logs/Log_5-3-2024.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    ASSERT_EQ(lines.size(), 2);  // one line, then the empty rest after its CR LF
    EXPECT_TRUE(lines[0].startsWith("05/03/2024 09:07:03 , R\xe9" "ception Message")) << lines[0].constData();
}
