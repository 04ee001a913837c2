// The main window's automatic-backup check over a real crontab command (or
// none): it leaves no descriptor behind, starts no process when nothing
// changed, says a missing or failing crontab once, and sees a job the
// program writes at its next check.
#include "live/Global_Backup.h"
#include "main_window/Frm_Principal.h"
#include "platform/clock.h"
#include "supervision_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace tessaly;

namespace {

int openDescriptors()
{
    return static_cast<int>(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
}

class BackupCheckProcesses : public tessaly::testing::EnglishSupervisionTest {
protected:
    void SetUp() override
    {
        EnglishSupervisionTest::SetUp();
        ASSERT_TRUE(bin.isValid());
        m_path = qgetenv("PATH");
    }
    void TearDown() override
    {
        qputenv("PATH", m_path);
        qunsetenv("TESSALY_CRONTAB");
        EnglishSupervisionTest::TearDown();
    }
    // A crontab command that counts its starts in a file: it answers with
    // the lines of its own crontab file, or fails as a broken one does.
    QString crontab(bool fails)
    {
        const QString script = bin.filePath(fails ? "failing-crontab" : "crontab");
        QFile f(script);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\necho x >> \"" + starts().toUtf8() + "\"\n");
        if (fails) {
            f.write("echo \"crontab: cannot connect to the cron spool\" >&2; exit 1\n");
        } else {
            f.write("f=\"" + bin.filePath("spool").toUtf8()
                + "\"\n"
                  "case \"$1\" in\n"
                  "  -l) [ -f \"$f\" ] || { echo \"no crontab for tester\" >&2; exit 1; }; cat \"$f\" ;;\n"
                  "  -) cat > \"$f\" ;;\n"
                  "esac\n");
        }
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return script;
    }
    QString starts() const { return bin.filePath("starts"); }
    int startCount() const
    {
        QFile f(starts());
        return f.open(QIODevice::ReadOnly) ? static_cast<int>(f.readAll().count('\n')) : 0;
    }
    QString log() const { return QString::fromLatin1(todaysLog()); }

    QTemporaryDir bin;
    QByteArray m_path;
};

} // namespace

// Every 30 s for 50 minutes, and the crontab read directly as often: with no
// crontab program (a path, or a name PATH does not hold), with one that
// fails and with one that answers, the process's descriptors are those it
// had before.
TEST_F(BackupCheckProcesses, TheCheckLeavesNoDescriptorWhateverTheCrontab)
{
    struct Case {
        const char* name;
        std::function<QString()> program;
        bool logged; // a crontab that cannot be used is said in the log
    };
    const Case cases[] = {
        {"missing path", [&] { return bin.filePath("no-such-crontab"); }, true},
        {"missing on PATH",
            [&] {
                qputenv("PATH", bin.path().toLocal8Bit());
                return QStringLiteral("crontab");
            },
            true},
        {"failing", [&] { return crontab(true); }, true},
        {"answering", [&] { return crontab(false); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qputenv("PATH", m_path);
        QFile::remove(starts());
        qputenv("TESSALY_CRONTAB", c.program().toLocal8Bit());
        Frm_Principal w;
        ASSERT_TRUE(w.Load(QString()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.busy(); }, 30000));
        const qsizetype logFrom = log().size();
        const int before = openDescriptors();
        for (int i = 0; i < 100; ++i) {
            w.Tmr_Tick_AutoBackup_Timer();
            clock.advance_ms(30000);
        }
        // Nothing changed: the check read the crontab once every ten minutes at most.
        const int checkStarts = startCount();
        EXPECT_LE(checkStarts, 1 + 100 * 30 / (60 * backup_job_watch::kRereadMinutes));
        for (int i = 0; i < 100; ++i) {
            BackupSettings s;
            BackupSchedule when;
            EXPECT_EQ(ReadBackupJob(s, when), 0);
        }
        EXPECT_EQ(openDescriptors(), before);
        const QString text = log().mid(logFrom);
        EXPECT_EQ(text.count(QStringLiteral("Planificateur de tâches inutilisable : ")), c.logged ? 1 : 0)
            << text.toStdString();
        if (c.logged)
            EXPECT_TRUE(text.contains(QStringLiteral("crontab"))) << text.toStdString();
        // A program that is there is started by each direct read; one that is not, never.
        EXPECT_EQ(startCount() - checkStarts, checkStarts > 0 ? 100 : 0);
        w.Tmr_Tick_AutoBackup.stop();
    }
}

// The check reads the crontab once while nothing changes; a job the wizard
// writes (or deletes) is seen at the next check, and runs at its time.
TEST_F(BackupCheckProcesses, AJobTheProgramWritesIsSeenAtTheNextCheck)
{
    qputenv("TESSALY_CRONTAB", crontab(false).toLocal8Bit());
    Frm_Principal w;
    ASSERT_TRUE(w.Load(QString()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.busy(); }, 30000));
    int runs = 0;
    w.set_backup_runner([&](BackupSettings&) { ++runs; });
    for (int i = 0; i < 10; ++i) {
        w.Tmr_Tick_AutoBackup_Timer();
        clock.advance_ms(30000);
    }
    EXPECT_EQ(startCount(), 1);
    // A daily job at the next minute: the check after the write sees it.
    BackupSchedule when;
    when.Frequency = 1;
    const QTime next = clock.now().time().addSecs(60);
    when.StartTime = QTime(next.hour(), next.minute());
    BackupSettings settings;
    InitBackupSettings(settings);
    ASSERT_EQ(CreateBackupJob(when, settings), 0);
    const int afterWrite = startCount();
    clock.set_now(QDateTime(clock.now().date(), when.StartTime.addSecs(5)));
    w.Tmr_Tick_AutoBackup_Timer();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(startCount(), afterWrite + 1);
    // Deleted: the next check, 30 s on, reads the crontab again and finds no job.
    DeleteBackupJobs();
    const int afterDelete = startCount();
    clock.advance_ms(30000);
    w.Tmr_Tick_AutoBackup_Timer();
    EXPECT_EQ(startCount(), afterDelete + 1);
    clock.set_now(QDateTime(clock.now().date().addDays(1), when.StartTime.addSecs(5)));
    w.Tmr_Tick_AutoBackup_Timer();
    EXPECT_EQ(runs, 1);
    w.Tmr_Tick_AutoBackup.stop();
}
