#include "program_state/program_devices.h"
#include "program_state/global_data.h"
#include "live/Alarm_Popups.h"
#include "live/Global_Backup.h"
#include "live/Live_Switches.h"
#include "live/Monitoring.h"
#include "live/supervision_machine.h"
#include "platform/clock.h"
#include "recorder_access/recorder_session.h"
#include "recorder_access/step_engine.h"
#include "supervision_fixture.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QFileInfo>
#include <QThread>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>

using namespace tessaly;

namespace {
class Live : public tessaly::testing::SupervisionTest {
protected:
    QString log() const { return QStringDecoder("windows-1252")(todaysLog()); }
};
} // namespace

TEST_F(Live, MonitoringStatesAndTheirLogLines)
{
    Init_Monitoring();
    EXPECT_EQ(GetMonitoringState(), MONSTATE_IDLE);
    EXPECT_EQ(MonitoringStatusNow().IndexCurrentLogger, 1);
    Start_Monitoring();
    EXPECT_EQ(GetMonitoringState(), MONSTATE_READCONFIGLOGGER);
    {
        monitoring_pause pause;
        // The pause is requested; the state changes at the next supervision tick.
        EXPECT_EQ(MonitoringStatusNow().PauseRequest, MONSTATE_PAUSED);
        EXPECT_EQ(GetMonitoringState(), MONSTATE_READCONFIGLOGGER);
        EXPECT_DOUBLE_EQ(MonitoringStatusNow().PauseDate, platform::toOleDate(clock.now()));
        // An init leaves a pause held to its owner.
        Init_Monitoring();
        EXPECT_EQ(GetMonitoringState(), MONSTATE_IDLE);
        EXPECT_EQ(MonitoringStatusNow().PauseRequest, MONSTATE_PAUSED);
    }
    EXPECT_EQ(MonitoringPauseCount(), 0);
    EXPECT_EQ(MonitoringStatusNow().PauseRequest, MONSTATE_IDLE);
    const QString text = log();
    EXPECT_TRUE(text.contains(" , Start_Monitoring\r\n"));
    EXPECT_TRUE(text.contains(" , Pause_Monitoring\r\n"));
}

TEST_F(Live, PausesAreCountedAndEachHasItsResume)
{
    Init_Monitoring();
    Start_Monitoring();
    {
        monitoring_pause outer;
        {
            monitoring_pause inner(2);
            EXPECT_EQ(MonitoringPauseCount(), 2);
        }
        // One pause still held: supervision stays paused.
        EXPECT_EQ(MonitoringStatusNow().PauseRequest, MONSTATE_PAUSED);
        monitoring_pause moved(std::move(outer));
        EXPECT_FALSE(outer.held());
        EXPECT_EQ(MonitoringPauseCount(), 1);
    }
    EXPECT_EQ(MonitoringPauseCount(), 0);
    EXPECT_EQ(MonitoringStatusNow().PauseRequest, MONSTATE_IDLE);
    // The last resume waits its own delay, 25 s for a negative one.
    EXPECT_DOUBLE_EQ(MonitoringStatusNow().NextDate, platform::toOleDate(clock.now().addSecs(25)));
    EXPECT_EQ(GetMonitoringState(), MONSTATE_READCONFIGLOGGER);
    EXPECT_TRUE(log().contains(" , Reprise de la supervision dans 25 secondes\r\n"));
}

TEST_F(Live, SwitchesAreWholeArguments)
{
    EXPECT_TRUE(HasBackupSwitch("-BACKUP /p '/x/'"));
    EXPECT_FALSE(HasBackupSwitch("/data/site-backup.pnd"));
    EXPECT_EQ(ApplyEditSynoSwitch("a -editsyno"), 3);
    EXPECT_TRUE(gd().SynoEditMode);
    EXPECT_EQ(ApplyEditSynoSwitch("my-editsyno.pnd"), 0);
    EXPECT_FALSE(gd().SynoEditMode);

    // The file a line names: what is left once its switches are taken out.
    const std::pair<const char*, const char*> files[] = {
        {"-log", ""},
        {" -EDITSYNO  -log ", ""},
        {"-log /data/x.pnd", "/data/x.pnd"},
        {"/data/my x.pnd -editsyno", "/data/my x.pnd"},
        {"'/data/a -log.pnd' -log", "'/data/a -log.pnd'"},
        {"/data/site-editsyno.pnd", "/data/site-editsyno.pnd"},
        {"", ""},
    };
    for (const auto& [line, file] : files)
        EXPECT_EQ(FileNamedBy(QString::fromUtf8(line)), QString::fromUtf8(file)) << line;
}

TEST_F(Live, BackupArguments)
{
    BackupSettings s;
    ParseBackupArguments({QString(), "-backup"}, s);
    EXPECT_EQ(s.Folder, dir.path() + "/Sauvegardes/Donnees/");
    EXPECT_EQ(s.Period, 3);
    EXPECT_EQ(s.DataKind, 3);

    // Only an existing folder given by its full path is taken.
    ASSERT_TRUE(QDir(dir.path()).mkpath("save/bs"));
    const QString save = dir.path() + "/save";
    struct Case { QStringList args; QString folder; int period; int kind; };
    const Case cases[] = {
        {{"-backup", "/p", "'" + save + "'", "/ft", "vlk", "/tb", "ALL", "/dl", "data"}, save + "/", 1, 1},
        {{"/P", "\"" + QString(save).replace('/', '\\') + "\\bs\\\"", "/tb", "ld", "/dl", "alm"}, save + "/bs/", 2, 2},
        {{"/tb", "lm", "/er", "/dl", "bogus"}, QString(), 4, 3},
        {{"/p", "noslash", "/tb", "lw"}, QString(), 3, 3},  // a value without a folder separator is not taken
        {{"/p", "'" + save + "/missing'", "/tb", "ld"}, QString(), 2, 3},
        {{"/p", "'save'", "/dl", "alm"}, QString(), 3, 2},  // a relative path is not taken
        {{"/p", "/tb", "ld"}, QString(), 2, 3},  // the word after "/p" is looked at as the next option
        {{"/tb"}, QString(), 3, 3},
    };
    for (const Case& c : cases) {
        BackupSettings b;
        EXPECT_EQ(ParseBackupArguments(c.args, b), 0);
        EXPECT_EQ(b.Folder, c.folder.isEmpty() ? dir.path() + "/Sauvegardes/Donnees/" : c.folder) << c.args.join(' ').toStdString();
        EXPECT_EQ(b.Period, c.period) << c.args.join(' ').toStdString();
        EXPECT_EQ(b.DataKind, c.kind) << c.args.join(' ').toStdString();
        EXPECT_FALSE(b.Erase);
    }
}

TEST_F(Live, BackupRunWithoutRecordersRestartsSupervision)
{
    ClearAllDevices();
    Init_Monitoring();
    BackupSettings s;
    InitBackupSettings(s);
    recorder_session session;
    session.start();
    EXPECT_EQ(RunBackupHeadless(session, s), kBackupDone);
    session.stop();
    EXPECT_EQ(MonitoringPauseCount(), 0);
    EXPECT_EQ(MonitoringStatusNow().PauseRequest, MONSTATE_IDLE);
    // The configuration pass 25 s later, as the log says.
    EXPECT_TRUE(log().contains(" , Reprise de la supervision dans 25 secondes\r\n"));
    EXPECT_EQ(GetMonitoringState(), MONSTATE_WAIT);
    clock.advance_ms(25000);
    const step_plan none = Supervision().plan();
    Supervision().apply(none, step_reading {});
    EXPECT_EQ(GetMonitoringState(), MONSTATE_READCONFIGLOGGER);
    const QString text = log();
    EXPECT_TRUE(text.contains(" , 0 enregistreur(s) détecté(s)\r\n"));
    EXPECT_FALSE(text.contains("Liste des enregistreurs"));
    EXPECT_LT(text.indexOf("Pause_Monitoring"), text.indexOf("Start_Monitoring"));
    // The program's own backup folder is made for the run.
    EXPECT_TRUE(QFileInfo(dir.path() + "/Sauvegardes/Donnees").isDir());
    EXPECT_FALSE(BackupUnderWay());
}

TEST_F(Live, BackupRunOutsideTheRecorderQueueIsRefused)
{
    Init_Monitoring();
    BackupSettings s;
    InitBackupSettings(s);
    EXPECT_EQ(RunBackup(s, gd().LoggerList).result, kBackupRefused);
    EXPECT_TRUE(log().contains("Backup : demande refusée"));
    EXPECT_FALSE(log().contains("Backup : Début Exécution"));
    EXPECT_EQ(GetMonitoringState(), MONSTATE_IDLE);
}

TEST_F(Live, ASecondBackupWhileOneIsUnderWayIsRefused)
{
    ClearAllDevices();
    recorder_session session;
    session.start();
    // A job under way (a download, say) holds the queue until released.
    std::atomic<bool> release{false};
    session.post("download", [&release] {
        while (!release)
            QThread::msleep(1);
    });
    BackupSettings settings;
    InitBackupSettings(settings);
    step_engine first(session);
    step_engine second(session);
    QList<int> results;
    ASSERT_TRUE(first.start("backup", BackupSequence(session, settings, [&](int r, const backup_summary&) { results << r; })));
    // The first run waits for its turn; one asked for meanwhile is refused at once.
    EXPECT_TRUE(BackupUnderWay());
    ASSERT_TRUE(second.start("backup", BackupSequence(session, settings, [&](int r, const backup_summary&) { results << r; })));
    EXPECT_EQ(results, QList<int>{kBackupRefused});
    EXPECT_FALSE(second.running());
    release = true;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !first.running(); }, 30000));
    EXPECT_EQ(results, (QList<int>{kBackupRefused, kBackupDone}));
    EXPECT_FALSE(BackupUnderWay());
    // Once it has ended, another runs.
    ASSERT_TRUE(second.start("backup", BackupSequence(session, settings, [&](int r, const backup_summary&) { results << r; })));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !second.running(); }, 30000));
    session.stop();
    EXPECT_EQ(results, (QList<int>{kBackupRefused, kBackupDone, kBackupDone}));
    EXPECT_EQ(log().count("Backup : une sauvegarde est déjà en cours, demande refusée"), 1);
    EXPECT_EQ(log().count("Backup : Début Exécution"), 2);
    EXPECT_EQ(MonitoringPauseCount(), 0);
}

// The pop-up's date in the order of the language set: month first in
// American English, day first in French, as every other screen.
TEST_F(Live, PopupDateFollowsTheOrderOfTheLanguage)
{
    const QLocale saved;
    const LatestEvent event{1, EventRecord{45356.35, 0, 0, {}}}; // 5 March 2024, 08:24
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_TRUE(PopupContent(event, QString(), gd().LoggerList).date.startsWith("03/05/2024 "));
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    EXPECT_EQ(PopupContent(event, QString(), gd().LoggerList).date, "05/03/2024 08:24");
    QLocale::setDefault(saved);
}
