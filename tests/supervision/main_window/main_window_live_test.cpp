// The main window's live-table command, the supervision it starts and the
// pop-ups it owns, with a simulated recorder on a pseudo-terminal.
#include "core/Global_Texts.h"
#include "comm_window/Frm_Choix_Comm.h"
#include "config_editor/Frm_UpLoad.h"
#include "core/Global_Connected_Devices.h"
#include "core/Global_Records.h"
#include "core/Hand_Over.h"
#include "core/IDevices_Models.h"
#include "data_files/File_Dispatch.h"
#include "live/Alarm_Popups.h"
#include "live/Frm_Alarm_Popup.h"
#include "live/Frm_Mesures.h"
#include "live/Frm_Syno.h"
#include "live/Monitoring.h"
#include "main_window/Frm_Patientez.h"
#include "main_window/Frm_Principal.h"
#include "platform/single_instance.h"
#include "pelion_map.h"
#include "program_state/Global_Conf_Ini.h"
#include "program_state/global_data.h"
#include "program_state/program_devices.h"
#include "recorder_tools/Frm_Update_PN.h"
#include "sim_link.h"
#include "supervision_fixture.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTableWidget>
#include <QStringDecoder>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace tessaly;

namespace {

class MainWindowLive : public tessaly::testing::EnglishSupervisionTest {
protected:
    void SetUp() override
    {
        EnglishSupervisionTest::SetUp();
        clock.set_real_grace_ms(30000);
        ClearAllDevices();
        for (int k = 1; k <= kMaxLoggers; ++k)
            gd().LoggerList(k) = LoggerRecord{};
    }
    void TearDown() override
    {
        ClearAllDevices();
        qunsetenv("TESSALY_SERIAL_PORTS");
        EnglishSupervisionTest::TearDown();
    }
};

// A second start's command line, handed over from another thread.
std::optional<qint32> handOverLine(const QString& line)
{
    const QString name = platform::handOverAddress(QStringLiteral("Tessaly")).path;
    const QByteArray data = *EncodeHandOverLine(line);
    std::optional<qint32> reply;
    std::atomic<bool> done{false};
    std::thread t([&] {
        reply = platform::sendHandOver(name, kHandOverKindCommandLine, data);
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 60000));
    t.join();
    return reply;
}

bool NoPauseHeld()
{
    return MonitoringPauseCount() == 0 && MonitoringStatusNow().PauseRequest == MONSTATE_IDLE;
}

} // namespace

TEST_F(MainWindowLive, TableOfAnAbsentRecorderSaysSo)
{
    Frm_Principal w;
    answers.push_answer(platform::prompt_answer::Ok);
    w.mnu_TabMesDevices_Click(3);
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_EQ(answers.asked()[0].text, ResText(113) + "\n" + ResText(114));
    EXPECT_EQ(w.live_table(), nullptr);
    EXPECT_EQ(w.CurrentLoggerIndex(), 3);
    w.mnu_TabMesDevices_Click(21); // outside the slots: nothing
    EXPECT_EQ(answers.asked().size(), 1u);
}

TEST_F(MainWindowLive, TableStartsSupervisionAndShutdownStopsIt)
{
    peers::PelionSetup setup;
    setup.channels = 2;
    setup.channel[0].value = 123;
    auto recorder = std::make_shared<peers::PelionRecorder>(setup);
    peers::SimulatedRecorder sim(peers::PelionRecorderMap(recorder));
    Frm_Principal w;
    DeviceRecord& d = peers::ConnectSlotOne(sim, peers::Link::Serial, w.recorder());
    d.Model = ModelCode(ModelType::Pelion);
    d.VersionNumber = setup.firmware;
    // The program's list, which the start reads back from Conf.ini.
    ConnectedDevices()(1) = d;
    ASSERT_TRUE(WriteConfIni());
    ASSERT_TRUE(w.Load(QString()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.busy(); }, 30000));
    ASSERT_EQ(gd().LoggerList(1).Etat, kEtatPresent);
    // The start asked for the configuration pass; the launch timer starts it.
    EXPECT_TRUE(w.Tmr_Launch_Monitor.isActive());
    EXPECT_FALSE(w.supervision().started());

    w.mnu_TabMesDevices_Click(1);
    EXPECT_TRUE(w.supervision().started());
    ASSERT_NE(w.live_table(), nullptr);
    EXPECT_EQ(w.live_table()->CurLogger(), 1);
    // The wait box shown while the table loaded is gone with the load.
    ASSERT_FALSE(w.findChildren<Frm_Patientez*>().isEmpty());
    for (Frm_Patientez* box : w.findChildren<Frm_Patientez*>())
        EXPECT_FALSE(box->isVisible());
    EXPECT_FALSE(w.menuBar()->isEnabled());
    // The configuration pass, then the first channel read, as session jobs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return gd().LoggerList(1).Voies(1).ValeurCourante == 12.3f; }, 30000));
    EXPECT_EQ(gd().LoggerList(1).NbVoies, 2);

    w.live_table()->close();
    EXPECT_TRUE(w.menuBar()->isEnabled());

    // A pop-up open at the close is closed by it; steps stop.
    ShowAlarmPopup(LatestEvent{1, EventRecord{45356, 0, 0, {}}}, ResText(157));
    ASSERT_EQ(OpenAlarmPopupCount(), 1);
    w.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 30000));
    EXPECT_FALSE(w.supervision().started());
    EXPECT_FALSE(IsTickRunning());
    EXPECT_EQ(OpenAlarmPopupCount(), 0);
}

TEST_F(MainWindowLive, PopupsGoBackToTheSynopticWhileItIsOffered)
{
    Frm_Principal w;
    w.show();
    // Without the synoptic: "Back to dashboard".
    w.ApplyFeatures();
    ASSERT_FALSE(w.Mnu_Syno->isVisible());
    ShowAlarmPopup(LatestEvent{1, EventRecord{45356, 0, 0, {}}}, ResText(157));
    ASSERT_EQ(OpenAlarmPopupCount(), 1);
    Frm_Alarm_Popup* first = w.popup_windows().window(AlarmPopups().entries()[0].id);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Cmd_Back_Syno->text(), ResText(607));

    // Offered (edit mode): "Back to synoptic" opens it, then brings the open
    // one forward.
    gd().SynoEditMode = true;
    w.ApplyFeatures();
    ASSERT_TRUE(w.Mnu_Syno->isVisible());
    ShowAlarmPopup(LatestEvent{1, EventRecord{45356.1, 0, 0, {}}}, ResText(158));
    ASSERT_EQ(OpenAlarmPopupCount(), 2);
    Frm_Alarm_Popup* second = w.popup_windows().window(AlarmPopups().entries()[1].id);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Cmd_Back_Syno->text(), ResText(605));
    EXPECT_EQ(SynopticWindow(), nullptr);
    second->Cmd_Back_Syno->click();
    Frm_Syno* syno = SynopticWindow();
    ASSERT_NE(syno, nullptr);
    EXPECT_TRUE(syno->isVisible());
    // The main window takes no command meanwhile, but the pop-ups stay
    // usable: the synoptic is no modal window.
    EXPECT_FALSE(w.menuBar()->isEnabled());
    EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
    EXPECT_TRUE(second->Cmd_OK->isEnabled());
    syno->showMinimized();
    second->Cmd_Back_Syno->click();
    EXPECT_EQ(SynopticWindow(), syno);
    EXPECT_FALSE(syno->isMinimized());
    EXPECT_TRUE(QString(QStringDecoder("windows-1252")(todaysLog())).contains("Synoptique : Retour au premier plan"));
    EXPECT_EQ(OpenAlarmPopupCount(), 2); // nothing acknowledged, nothing closed
    syno->close();
    EXPECT_TRUE(w.menuBar()->isEnabled());

    // The synoptic opened and closed over the live table: the main window
    // takes commands again only once the table is closed too.
    gd().LoggerList(1).Etat = kEtatPresent;
    gd().LoggerList(1).Type = ModelType::Pelion;
    Frm_Mesures* table = w.ShowLiveTable(1);
    ASSERT_NE(table, nullptr);
    EXPECT_FALSE(w.menuBar()->isEnabled());
    second->Cmd_Back_Syno->click();
    syno = SynopticWindow();
    ASSERT_NE(syno, nullptr);
    syno->close();
    EXPECT_FALSE(w.menuBar()->isEnabled());
    EXPECT_FALSE(w.centralWidget()->isEnabled());
    // The firmware window holds the main window the same way.
    Frm_Update_PN* update = ShowFirmwareUpdate(&w, w.recorder(), 1);
    ASSERT_NE(update, nullptr);
    update->close();
    EXPECT_FALSE(w.menuBar()->isEnabled()) << "the firmware window gave back what the table holds";
    table->close();
    EXPECT_TRUE(w.menuBar()->isEnabled());
    EXPECT_TRUE(w.centralWidget()->isEnabled());

    // The tray's Restore with the synoptic offered and no synoptic window:
    // the main window comes back.
    w.hide();
    w.RestoreForm();
    EXPECT_TRUE(w.isVisible());
    CloseAllAlarmPopups();
    w.supervision().stop();
}

// While the Communication window holds supervision's pause, "Back" on a
// pop-up brings that window forward: no synoptic or live table opens to show
// readings that wait.
TEST_F(MainWindowLive, BackOnAPopupBringsForwardTheWindowSupervisionWaitsFor)
{
    Frm_Principal w;
    w.show();
    gd().LoggerList(1).Etat = kEtatPresent;
    ASSERT_TRUE(w.commands().run(command_id::comm));
    QPointer<Frm_Choix_Comm> comm = w.findChild<Frm_Choix_Comm*>();
    ASSERT_NE(comm, nullptr);
    EXPECT_GT(MonitoringPauseCount(), 0);
    ShowAlarmPopup(LatestEvent {1, EventRecord {45356, 2, 1, {}}}, QStringLiteral("12.5"));
    Frm_Alarm_Popup* popup = w.popup_windows().window(AlarmPopups().entries()[0].id);
    ASSERT_NE(popup, nullptr);
    for (const bool synoptic : {true, false}) {
        SCOPED_TRACE(synoptic ? "Back to synoptic" : "Back to dashboard");
        gd().SynoEditMode = synoptic;
        w.ApplyFeatures();
        comm->showMinimized();
        popup->activateWindow();
        popup->Cmd_Back_Syno->click();
        EXPECT_EQ(SynopticWindow(), nullptr);
        EXPECT_EQ(w.live_table(), nullptr);
        EXPECT_FALSE(comm->isMinimized());
        EXPECT_TRUE(QTest::qWaitForWindowActive(comm));
    }
    // Closed, it holds nothing: "Back" opens the live table again.
    comm->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return comm.isNull(); }, 30000));
    ASSERT_EQ(MonitoringPauseCount(), 0);
    gd().LoggerList(1).Etat = kEtatPresent; // the menus' rebuild read the empty list
    popup->Cmd_Back_Syno->click();
    EXPECT_NE(w.live_table(), nullptr);
    if (w.live_table())
        w.live_table()->close();
    gd().SynoEditMode = false;
    CloseAllAlarmPopups();
    w.supervision().stop();
}

// While a window holds supervision's pause, the main window's status line and
// the synoptic's title say so and name it (the newest of two); the
// configuration window of a file handed over holds it as one opened from the
// menus does, and "Back" brings it forward. Nothing is named once none holds it.
TEST_F(MainWindowLive, TheStatusLineAndTheSynopticNameTheWindowSupervisionWaitsFor)
{
    LoggerRecord r;
    InitLoggerDefaults(r, ModelType::Sorvex);
    r.Entete1 = QStringLiteral("Cold room");
    QString file = dir.filePath("cold.soc");
    const data_set none;
    ASSERT_TRUE(SaveFileByExtension(file, r, none, {}, -1.0, -1.0));

    Frm_Principal w;
    w.show();
    gd().SynoEditMode = true;
    w.ApplyFeatures();
    const auto notice = [&] {
        const auto* l = w.findChild<QLabel*>(QStringLiteral("Lbl_Supervision_Waits"));
        return l && l->isVisible() ? l->text() : QString();
    };
    EXPECT_EQ(notice(), QString());
    ASSERT_TRUE(w.commands().run(command_id::comm));
    QPointer<Frm_Choix_Comm> comm = w.findChild<Frm_Choix_Comm*>();
    ASSERT_TRUE(comm);
    const QString commNotice = ResText(1588).arg(comm->windowTitle());
    EXPECT_TRUE(QTest::qWaitFor([&] { return notice() == commNotice; }, 10000)) << notice().toStdString();
    ASSERT_TRUE(w.commands().run(command_id::synoptic));
    Frm_Syno* syno = SynopticWindow();
    ASSERT_NE(syno, nullptr);
    EXPECT_EQ(syno->windowTitle(), ResText(1800) + " - " + commNotice);

    // A configuration file handed over: its window is named now.
    w.OpenFileRoutine(file);
    ASSERT_TRUE(w.Tmr_ShowConfig.isActive());
    w.Tmr_ShowConfig_Timer();
    QPointer<Frm_UpLoad> editor = w.findChild<Frm_UpLoad*>();
    ASSERT_TRUE(editor);
    const QString editorNotice = ResText(1588).arg(editor->windowTitle());
    EXPECT_TRUE(QTest::qWaitFor([&] { return notice() == editorNotice; }, 10000)) << notice().toStdString();
    EXPECT_EQ(syno->windowTitle(), ResText(1800) + " - " + editorNotice);
    ShowAlarmPopup(LatestEvent {1, EventRecord {45356, 2, 1, {}}}, QStringLiteral("12.5"));
    Frm_Alarm_Popup* popup = w.popup_windows().window(AlarmPopups().entries()[0].id);
    ASSERT_NE(popup, nullptr);
    popup->activateWindow();
    popup->Cmd_Back_Syno->click();
    EXPECT_TRUE(QTest::qWaitForWindowActive(editor));

    // Closed one after the other: the communication window again, then nothing.
    editor->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return notice() == commNotice; }, 10000)) << notice().toStdString();
    EXPECT_EQ(syno->windowTitle(), ResText(1800) + " - " + commNotice);
    comm->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return notice().isEmpty(); }, 10000)) << notice().toStdString();
    EXPECT_EQ(syno->windowTitle(), ResText(1800));
    syno->close();
    gd().SynoEditMode = false;
    CloseAllAlarmPopups();
    w.supervision().stop();
}

// Pop-ups of a cold room (slot 1) and a boiler room (slot 2), then the
// Communication window deletes the cold room and the list compacts: "Back"
// on the boiler room's pop-up opens the boiler room's table (now slot 1),
// and on the cold room's opens none, also once a recorder added later has
// taken the cold room's link.
TEST_F(MainWindowLive, APopupLeadsToItsOwnRecorderAfterTheListChanges)
{
    qputenv("TESSALY_SERIAL_PORTS", dir.filePath(QStringLiteral("no-port")).toLocal8Bit());
    const auto link = [](std::uint8_t id, const char* name) {
        DeviceRecord d;
        d.IdSlave = id;
        d.Model = ModelCode(ModelType::Pelion);
        d.IfType = kIfSerial;
        d.ComPort = 1;
        d.HeaderLine1 = name;
        d.Connected = true;
        return d;
    };
    Frm_Principal w;
    w.set_device_probe([&link] {
        device_table links = session_links();
        links(1) = link(1, "Cold room");
        links(2) = link(2, "Boiler room");
        return links;
    });
    ASSERT_TRUE(w.Load(QString()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.busy(); }, 30000));
    w.Tmr_Launch_Monitor.stop();
    ASSERT_EQ(gd().LoggerList(2).Entete1, "Boiler room");
    ShowAlarmPopup(LatestEvent {1, EventRecord {45356, 1, 1, {}}}, QStringLiteral("12.5"));
    ShowAlarmPopup(LatestEvent {2, EventRecord {45356, 1, 1, {}}}, QStringLiteral("31.0"));
    ASSERT_EQ(OpenAlarmPopupCount(), 2);
    QPointer<Frm_Alarm_Popup> cold = w.popup_windows().window(AlarmPopups().entries()[0].id);
    QPointer<Frm_Alarm_Popup> boiler = w.popup_windows().window(AlarmPopups().entries()[1].id);
    ASSERT_TRUE(cold && boiler);
    ASSERT_EQ(cold->Lbl_Logger->text(), "Cold room");

    ASSERT_TRUE(w.commands().run(command_id::comm));
    QPointer<Frm_Choix_Comm> comm = w.findChild<Frm_Choix_Comm*>();
    ASSERT_NE(comm, nullptr);
    comm->FxGDevices->selectRow(0);
    answers.push_answer(platform::prompt_answer::Yes);
    comm->mnuDeleteDevice_Click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !comm->busy(); }, 30000));
    comm->Cmd_Ok_Click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return comm.isNull(); }, 30000));
    ASSERT_EQ(gd().LoggerList(1).Entete1, "Boiler room");
    ASSERT_EQ(gd().LoggerList(1).Etat, kEtatPresent);

    struct Case {
        const char* name;
        std::function<void()> before;
        QPointer<Frm_Alarm_Popup> popup;
        const char* table; // the recorder whose table opens ("": none)
    };
    const Case cases[] = {
        {"the recorder moved up", [] {}, boiler, "Boiler room"},
        {"the deleted recorder", [] {}, cold, ""},
        {"the deleted recorder, its link taken by a recorder added later",
            [&] {
                DeviceRecord added = link(kFreeSlot, "Dairy");
                ASSERT_EQ(AddDevice(added), 0);
                ASSERT_EQ(added.IdSlave, 1);
                w.ApplyFeatures();
                ASSERT_EQ(gd().LoggerList(2).Entete1, "Dairy");
            },
            cold, ""},
    };
    const auto tableShown = [&w] { return w.live_table() && w.live_table()->isVisible(); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        ASSERT_TRUE(c.popup);
        c.popup->Cmd_Back_Syno->click();
        const QString table = tableShown() ? gd().LoggerList(w.live_table()->CurLogger()).Entete1 : QString();
        EXPECT_EQ(table, c.table);
        if (tableShown())
            w.live_table()->close();
    }
    CloseAllAlarmPopups();
    w.supervision().stop();
}

TEST_F(MainWindowLive, EveryPauseEndsWithItsOwnerAndAFileHandedOverLetsPollingComeBack)
{
    peers::PelionSetup setup;
    setup.channels = 2;
    setup.channel[0].value = 123;
    auto recorder = std::make_shared<peers::PelionRecorder>(setup);
    // Two alarm events in the recorder's log.
    recorder->addEvent(peers::PelionEventRecord(2026, 1, 15, 11, 40, 1, 1));
    recorder->addEvent(peers::PelionEventRecord(2026, 1, 15, 11, 50, 2, 2));
    peers::SimulatedRecorder sim(peers::PelionRecorderMap(recorder));
    Frm_Principal w;
    DeviceRecord& d = peers::ConnectSlotOne(sim, peers::Link::Serial, w.recorder());
    d.Model = ModelCode(ModelType::Pelion);
    d.VersionNumber = setup.firmware;
    ConnectedDevices()(1) = d;
    ASSERT_TRUE(WriteConfIni());
    ASSERT_TRUE(w.Load(QString()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.busy(); }, 30000));
    w.Tmr_Launch_Monitor_Timer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gd().LoggerList(1).Voies(1).ValeurCourante == 12.3f; }, 30000));
    EXPECT_TRUE(NoPauseHeld());
    // A whole pass, to its latest events.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            clock.advance_ms(1000);
            w.supervision().step();
            return GetLatestEventCount() == 2;
        },
        60000));
    const auto resumes = [this] { return QString(QStringDecoder("windows-1252")(todaysLog())).count("Resume_Monitoring"); };

    // A file handed over (a double click in a file manager): supervision
    // waits while it opens, then goes on by itself 25 s later.
    answers.push_answer(platform::prompt_answer::Ok); // the file is not there
    const int before = resumes();
    EXPECT_EQ(handOverLine(dir.filePath(QStringLiteral("gone.pnd"))), std::optional<qint32>(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return resumes() > before && !w.busy(); }, 30000));
    EXPECT_TRUE(NoPauseHeld()) << MonitoringPauseCount();
    EXPECT_TRUE(QString(QStringDecoder("windows-1252")(todaysLog())).contains("Reprise de la supervision dans 25 secondes"));
    gd().LoggerList(1).Voies(1).ValeurCourante = 0;
    clock.advance_ms(26000);
    w.supervision().step();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gd().LoggerList(1).Voies(1).ValeurCourante == 12.3f; }, 30000))
        << "polling did not come back";

    // The live table's and the synoptic's acknowledgement, answered No: each
    // holds its pause to the end.
    w.mnu_TabMesDevices_Click(1);
    ASSERT_NE(w.live_table(), nullptr);
    answers.push_answer(platform::prompt_answer::No);
    w.live_table()->Mnu_Acq->trigger();
    EXPECT_TRUE(NoPauseHeld());
    w.live_table()->close();
    gd().SynoEditMode = true;
    w.ApplyFeatures();
    w.Mnu_Syno->trigger();
    ASSERT_NE(SynopticWindow(), nullptr);
    // Its event lines: the latest events read before it opened (its opening
    // restarts supervision, which keeps them).
    const QString name = LoggerDisplayName(gd().LoggerList(1), true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return SynopticWindow()->Text_Events[1]->text().contains(name); }, 30000));
    EXPECT_TRUE(SynopticWindow()->Text_Events[0]->text().contains(name));
    EXPECT_TRUE(SynopticWindow()->Text_Events[2]->text().isEmpty());
    answers.push_answer(platform::prompt_answer::No);
    SynopticWindow()->Mnu_Ack->trigger();
    EXPECT_TRUE(NoPauseHeld());
    SynopticWindow()->close();

    // A configuration file opened into the configuration window: its pause
    // ends with the window.
    LoggerRecord r;
    InitLoggerDefaults(r, ModelType::Sorvex);
    QString config = dir.filePath("cold.soc");
    const data_set none;
    ASSERT_TRUE(SaveFileByExtension(config, r, none, {}, -1.0, -1.0));
    w.OpenFileRoutine(config);
    ASSERT_TRUE(w.Tmr_ShowConfig.isActive());
    w.Tmr_ShowConfig_Timer();
    auto* editor = w.findChild<Frm_UpLoad*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(MonitoringPauseCount(), 1);
    editor->close();
    EXPECT_TRUE(NoPauseHeld());
    w.supervision().stop();
}

// The communication window open (its pause), a configuration window opened,
// programmed and closed meanwhile: the configuration pass runs when the
// communication window closes, and the channel whose alarm was just enabled
// is asked for its alarm state from then on.
TEST_F(MainWindowLive, AConfigurationChangedDuringAnotherPauseIsReadWhenTheLastPauseEnds)
{
    peers::PelionSetup setup;
    setup.channels = 2;
    setup.channel[0].value = 123;
    setup.channel[1].state = 1; // channel 2 in alarm, its alarm not enabled yet
    auto recorder = std::make_shared<peers::PelionRecorder>(setup);
    peers::SimulatedRecorder sim(peers::PelionRecorderMap(recorder));
    Frm_Principal w;
    DeviceRecord& d = peers::ConnectSlotOne(sim, peers::Link::Serial, w.recorder());
    d.Model = ModelCode(ModelType::Pelion);
    d.VersionNumber = setup.firmware;
    ConnectedDevices()(1) = d;
    ASSERT_TRUE(WriteConfIni());
    ASSERT_TRUE(w.Load(QString()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.busy(); }, 30000));
    w.Tmr_Launch_Monitor_Timer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gd().LoggerList(1).Voies(1).ValeurCourante == 12.3f; }, 30000));
    ASSERT_FALSE(gd().LoggerList(1).Voies(2).AlarmeValide);
    const auto starts = [this] { return QString(QStringDecoder("windows-1252")(todaysLog())).count("Start_Monitoring"); };

    QPointer<QWidget> comm = w.Mnu_Comm_Click();
    ASSERT_TRUE(comm);
    EXPECT_EQ(MonitoringPauseCount(), 1);

    // Configuration > Settings > the recorder: its alarm on channel 2 enabled
    // and programmed; the window closes itself.
    ASSERT_TRUE(w.commands().run(command_id::configuration, 1));
    QPointer<Frm_UpLoad> editor = w.findChild<Frm_UpLoad*>();
    ASSERT_TRUE(editor);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->model().busy(); }, 60000));
    EXPECT_EQ(MonitoringPauseCount(), 2);
    editor->TabStrip1->setCurrentIndex(1);
    editor->Opt_Valide_Alrm->click();
    answers.push_answer(platform::prompt_answer::No); // the erase of the recorder's data, where asked
    editor->Mnu_Programmer->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.isNull(); }, 60000)) << "the window stays open";
    EXPECT_EQ(MonitoringPauseCount(), 1);
    const int before = starts();

    comm->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return comm.isNull(); }, 30000));
    EXPECT_TRUE(NoPauseHeld());
    EXPECT_EQ(starts(), before + 1);
    EXPECT_EQ(GetMonitoringState(), MONSTATE_READCONFIGLOGGER);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            clock.advance_ms(1000);
            w.supervision().step();
            return gd().LoggerList(1).Voies(2).EtatCourant == 1;
        },
        60000))
        << "channel 2 is not asked for its alarm state";
    EXPECT_TRUE(gd().LoggerList(1).Voies(2).AlarmeValide);
    w.supervision().stop();
}

TEST_F(MainWindowLive, AStartWithAFileStaysPausedUntilAMenuStartsSupervision)
{
    answers.push_answer(platform::prompt_answer::Ok); // the file is not there
    Frm_Principal w;
    ASSERT_TRUE(w.Load(dir.filePath(QStringLiteral("gone.pnd"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.busy(); }, 30000));
    EXPECT_EQ(MonitoringPauseCount(), 1);
    EXPECT_EQ(MonitoringStatusNow().PauseRequest, MONSTATE_PAUSED);
    EXPECT_FALSE(w.Tmr_Launch_Monitor.isActive());
    EXPECT_FALSE(w.supervision().started());
    // The synoptic's menu starts it: the start's pause ends, polling in 2 s.
    gd().SynoEditMode = true;
    w.ApplyFeatures();
    w.Mnu_Syno->trigger();
    ASSERT_NE(SynopticWindow(), nullptr);
    EXPECT_TRUE(NoPauseHeld());
    EXPECT_TRUE(w.supervision().started());
    EXPECT_TRUE(QString(QStringDecoder("windows-1252")(todaysLog())).contains("Reprise de la supervision dans 2 secondes"));
    SynopticWindow()->close();
    w.supervision().stop();
}
