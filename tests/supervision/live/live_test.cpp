#include "core/global_data.h"
#include "live/Alarm_Popups.h"
#include "live/Global_Backup.h"
#include "live/Live_Switches.h"
#include "live/Monitoring.h"
#include "platform/clock.h"
#include "supervision_fixture.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace tessaly;

namespace {
class Live : public tessaly::testing::SupervisionTest {
protected:
    QString log() const { return QString::fromLatin1(todaysLog()); }
};
} // namespace

TEST_F(Live, MonitoringStatesAndTheirLogLines)
{
    Init_Monitoring();
    EXPECT_EQ(GetMonitoringState(), MONSTATE_IDLE);
    EXPECT_EQ(MonitoringStatusNow().IndexCurrentLogger, 1);
    Start_Monitoring();
    EXPECT_EQ(GetMonitoringState(), MONSTATE_READCONFIGLOGGER);
    Pause_Monitoring();
    // The pause is requested; the state changes at the next supervision tick.
    EXPECT_EQ(MonitoringStatusNow().PauseRequest, MONSTATE_PAUSED);
    EXPECT_EQ(GetMonitoringState(), MONSTATE_READCONFIGLOGGER);
    EXPECT_DOUBLE_EQ(MonitoringStatusNow().PauseDate, platform::toOleDate(clock.now()));
    Init_Monitoring();
    EXPECT_EQ(MonitoringStatusNow().PauseRequest, MONSTATE_IDLE);
    const QString text = log();
    EXPECT_TRUE(text.contains(" , Start_Monitoring\r\n"));
    EXPECT_TRUE(text.contains(" , Pause_Monitoring\r\n"));
}

TEST_F(Live, SwitchesAreWholeArguments)
{
    EXPECT_TRUE(HasBackupSwitch("-BACKUP /p '/x/'"));
    EXPECT_FALSE(HasBackupSwitch("/data/site-backup.pnd"));
    EXPECT_EQ(ApplyEditSynoSwitch("a -editsyno"), 3);
    EXPECT_TRUE(gd().SynoEditMode);
    EXPECT_EQ(ApplyEditSynoSwitch("my-editsyno.pnd"), 0);
    EXPECT_FALSE(gd().SynoEditMode);
}

TEST_F(Live, BackupArguments)
{
    BackupSettings s;
    ParseBackupArguments({QString(), "-backup"}, s);
    EXPECT_EQ(s.Folder, dir.path() + "/Sauvegardes/Donnees/");
    EXPECT_EQ(s.Period, 3);
    EXPECT_EQ(s.DataKind, 3);

    struct Case { QStringList args; QString folder; int period; int kind; };
    const Case cases[] = {
        {{"-backup", "/p", "'/srv/save'", "/ft", "vlk", "/tb", "ALL", "/dl", "data"}, "/srv/save/", 1, 1},
        {{"/P", "\"C:\\Tessaly\\x\\\"", "/tb", "ld", "/dl", "alm"}, "C:/Tessaly/x/", 2, 2},
        {{"/tb", "lm", "/er", "/dl", "bogus"}, QString(), 4, 3},
        {{"/p", "noslash", "/tb", "lw"}, QString(), 3, 3},  // a value without a folder separator is not taken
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

TEST_F(Live, BackupRunRestartsSupervision)
{
    Init_Monitoring();
    BackupSettings s;
    InitBackupSettings(s);
    EXPECT_EQ(RunBackup(s), 0);
    EXPECT_EQ(GetMonitoringState(), MONSTATE_READCONFIGLOGGER);
    EXPECT_EQ(MonitoringStatusNow().PauseRequest, MONSTATE_IDLE);
}

TEST_F(Live, ClosingAllAlarmPopupsSurvivesAFailingOne)
{
    int closed = 0;
    RegisterAlarmPopup([&closed] { ++closed; });
    RegisterAlarmPopup([] { throw std::runtime_error("gone"); });
    RegisterAlarmPopup([&closed] { ++closed; });
    CloseAllAlarmPopups();
    EXPECT_EQ(closed, 2);
    EXPECT_EQ(OpenAlarmPopupCount(), 0);
    EXPECT_TRUE(log().contains(" , Fermeture de tous les pop-up\r\n"));
}
