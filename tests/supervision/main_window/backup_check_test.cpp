// The main window's automatic-backup check over a real crontab command (or
// none): it leaves no descriptor behind, starts no process when nothing
// changed, says a missing or failing crontab once, and sees a job the
// program writes at its next check. The job's schedule is the one stored
// with it: a crontab line moved by hand is written again from it, cron's
// start at the moved minute runs; a job stored without its schedule takes
// it from its line, and one run (headless, then the window) per minute.
#include "core/Hand_Over.h"
#include "live/Global_Backup.h"
#include "live/backup_command.h"
#include "live/backup_job_store.h"
#include "main_window/Copy_Data.h"
#include "main_window/Frm_Principal.h"
#include "platform/clock.h"
#include "supervision_fixture.h"

#include <QDir>
#include <QFile>
#include <QSettings>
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
    QStringList cronLines() const
    {
        QFile f(bin.filePath("spool"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
        return lines;
    }
    void writeCron(const QStringList& lines)
    {
        QFile f(bin.filePath("spool"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write((lines.join('\n') + '\n').toUtf8());
    }
    // A daily job at the time, from the wizard's write at now, over the
    // answering crontab; its number.
    int dailyJob(const QDateTime& now, const QTime& at)
    {
        qputenv("TESSALY_CRONTAB", crontab(false).toLocal8Bit());
        clock.set_now(now);
        BackupSchedule when;
        when.Frequency = 1;
        when.StartTime = at;
        BackupSettings settings;
        InitBackupSettings(settings);
        EXPECT_EQ(CreateBackupJob(when, settings), 0);
        return backup_job_store::jobIdOfLine(cronLines().value(0)).value_or(0);
    }
    // The window loaded, its backups counted in runs. Made before the
    // crontab's processes: a thread checker cannot follow a process started
    // before the recorder session's thread.
    static void openWindow(Frm_Principal& w, int& runs)
    {
        ASSERT_TRUE(w.Load(QString()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.busy(); }, 30000));
        w.set_backup_runner([&runs](BackupSettings&) { ++runs; });
    }
    // cron's start of the job handed over by a second start at the time.
    static void cronStart(Frm_Principal& w, int jobId)
    {
        const QString line = QStringLiteral("-backup /job %1").arg(jobId);
        EXPECT_EQ(ReceiveCopyData(w, kHandOverKindCommandLine, *EncodeHandOverLine(line)), 1);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w.busy(); }, 30000));
    }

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

// A daily job at 18:30 whose crontab line is moved by hand to 18:31 while
// the program is open: the check runs the job at its stored time, cron's
// start at 18:31 runs too (its own minute: never refused for 18:30's run),
// a second start in that minute is refused, and the check's next reading
// of the crontab writes the line again from the stored schedule.
TEST_F(BackupCheckProcesses, ACrontabLineMovedByHandRunsAtItsMinuteThenIsDerivedAgain)
{
    const QDate day(2026, 3, 10);
    Frm_Principal w;
    int runs = 0;
    openWindow(w, runs);
    const int job = dailyJob(QDateTime(day, QTime(18, 20)), QTime(18, 30));
    ASSERT_GT(job, 0);
    w.Tmr_Tick_AutoBackup_Timer();

    QStringList lines = cronLines();
    ASSERT_EQ(lines.size(), 1);
    ASSERT_TRUE(lines[0].startsWith("30 18 * * * ")) << lines[0].toStdString();
    lines[0].replace(0, 5, "31 18");
    writeCron(lines);

    clock.set_now(QDateTime(day, QTime(18, 30, 5)));
    w.Tmr_Tick_AutoBackup_Timer();
    EXPECT_EQ(runs, 1);
    clock.set_now(QDateTime(day, QTime(18, 31, 0)));
    cronStart(w, job);
    EXPECT_EQ(runs, 2) << log().toStdString();
    clock.set_now(QDateTime(day, QTime(18, 31, 20)));
    cronStart(w, job);
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(log().contains("Backup : la sauvegarde planifiée de 18:31 a déjà été lancée, demande refusée"))
        << log().toStdString();

    // The check's next reading of the crontab: the line is the stored schedule's again.
    clock.set_now(QDateTime(day, QTime(18, 31, 30)).addSecs(60 * backup_job_watch::kRereadMinutes));
    w.Tmr_Tick_AutoBackup_Timer();
    lines = cronLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("30 18 * * * ")) << lines[0].toStdString();
    EXPECT_EQ(backup_job_store::jobIdOfLine(lines[0]), job);
    EXPECT_TRUE(log().contains(QStringLiteral("Tâche planifiée : JobId %1, horaire de la ligne crontab (31 18 * * *) "
                                              "rétabli selon sa planification (30 18 * * *)")
                                   .arg(job)))
        << log().toStdString();
    // The next day: one run at 18:30, whoever starts it.
    clock.set_now(QDateTime(day.addDays(1), QTime(18, 30, 2)));
    w.Tmr_Tick_AutoBackup_Timer();
    cronStart(w, job);
    EXPECT_EQ(runs, 3);
    w.Tmr_Tick_AutoBackup.stop();
}

// A job whose stored entry lost its schedule (edited by hand, or cut), run
// by cron without the program at 18:31:00, then the program's first check in
// that minute: the run claims 18:31; the window takes the schedule from the
// job's crontab line and stores it (logged), and its check at 18:31:30 runs
// nothing. (The headless run stores it too, once its work has ended: the
// end-to-end test shows it.)
TEST_F(BackupCheckProcesses, AJobWithoutItsStoredScheduleRunsOnceInItsMinute)
{
    const QDate day(2026, 3, 10);
    // The window made first, its first check in that minute.
    Frm_Principal w;
    int runs = 0;
    openWindow(w, runs);
    const int job = dailyJob(QDateTime(day, QTime(18, 0)), QTime(18, 31));
    ASSERT_GT(job, 0);
    {
        QSettings ini(backup_job_store::storePath(), QSettings::IniFormat);
        ini.beginGroup(QStringLiteral("job%1").arg(job));
        ini.remove(QStringLiteral("Frequency"));
        ini.remove(QStringLiteral("StartTime"));
    }
    ASSERT_FALSE(backup_job_store::loadJobSchedule(job).has_value());

    clock.set_now(QDateTime(day, QTime(18, 31, 0)));
    EXPECT_TRUE(ScheduledStartIsDue({"-backup", "/job", QString::number(job)}, clock.now()));

    clock.set_now(QDateTime(day, QTime(18, 31, 30)));
    w.Tmr_Tick_AutoBackup_Timer();
    EXPECT_EQ(runs, 0);
    const std::optional<BackupSchedule> stored = backup_job_store::loadJobSchedule(job);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->Frequency, 1);
    EXPECT_EQ(stored->StartTime, QTime(18, 31));
    EXPECT_TRUE(log().contains(QStringLiteral("Backup : planification de la tâche %1 absente, reprise de sa ligne "
                                              "crontab (Tous les jours, Début à 18:31")
                                   .arg(job)))
        << log().toStdString();
    // The next day the window's check runs it at its time, once.
    clock.set_now(QDateTime(day.addDays(1), QTime(18, 31, 5)));
    w.Tmr_Tick_AutoBackup_Timer();
    clock.set_now(QDateTime(day.addDays(1), QTime(18, 31, 35)));
    w.Tmr_Tick_AutoBackup_Timer();
    EXPECT_EQ(runs, 1);
    w.Tmr_Tick_AutoBackup.stop();
}
