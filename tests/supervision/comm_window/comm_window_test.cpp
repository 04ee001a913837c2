// The communication window and its dialog, offscreen, against simulated
// recorders on pseudo-terminals mapped as COM ports, loopback TCP and the
// UDP discovery responder. Its jobs run on the recorder session of the test's
// thread; the screenshots land in build/.../screenshots/.
#include "search_fixture.h"

#include "comm_window/Dlg_Add_Edit_Device.h"
#include "comm_window/Frm_Choix_Comm.h"
#include "comm_window/comm_operations.h"
#include "program_state/Global_Conf_Ini.h"
#include "program_state/program_devices.h"
#include "core/Global_Texts.h"
#include "core/IDevices_Models.h"
#include "live/Monitoring.h"
#include "platform/progress.h"
#include "platform/prompt.h"
#include "recorder_access/IDevices_search.h"
#include "recorder_access/converter_scan.h"
#include "x_display.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableWidget>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace tessaly {
namespace {

class CommWindow : public testing::SearchTest {
protected:
    void SetUp() override
    {
        SearchTest::SetUp();
        // The program's connection list outlives a test: each starts empty.
        ClearAllDevices();
        FillModelList();
        platform::set_prompt(&answers);
        platform::set_progress(&progress);
        hooks.apply_features = [this] { ++features; };
        hooks.restart_supervision = [this] { ++restarts; };
        hooks.run_dialog = [this](Dlg_Add_Edit_Device& d) {
            const QDeadlineTimer hang(30000);
            while (d.scanning() && !hang.hasExpired())
                QTest::qWait(5);
            return dialogScript ? dialogScript(d) : false;
        };
    }
    void TearDown() override
    {
        platform::set_prompt(nullptr);
        platform::set_progress(nullptr);
        SetTextLanguage(text_language::English);
        ClearAllDevices();
        SearchTest::TearDown();
    }

    static bool waitIdle(const Frm_Choix_Comm& w)
    {
        const QDeadlineTimer hang(60000); // only catches a hang
        while (w.busy() && !hang.hasExpired())
            QTest::qWait(5);
        return !w.busy();
    }
    static QStringList row(const Frm_Choix_Comm& w, int r)
    {
        QStringList cells;
        for (int c = 0; c < w.FxGDevices->columnCount(); ++c)
            cells << (w.FxGDevices->item(r, c) ? w.FxGDevices->item(r, c)->text() : QString());
        return cells;
    }
    static void save(QWidget& w, const QString& name)
    {
        w.adjustSize();
        const QImage shot = w.grab().toImage();
        ASSERT_FALSE(shot.isNull());
        QDir().mkpath(TESSALY_BINARY_DIR "/screenshots");
        EXPECT_TRUE(shot.save(TESSALY_BINARY_DIR "/screenshots/" + name + ".png"));
    }
    // Nothing listens on the converter and MODBUS TCP ports.
    void closeTcpPorts()
    {
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        transportSettings().converterPort = server.serverPort();
        transportSettings().modbusTcpPort = server.serverPort();
    }

    platform::scripted_prompt answers;
    platform::recording_progress progress;
    comm_window_hooks hooks;
    std::function<bool(Dlg_Add_Edit_Device&)> dialogScript;
    int features = 0;
    int restarts = 0;
};

TEST_F(CommWindow, SearchShowsTheRecordersFoundAndScreenshots)
{
    mapPorts({pelionOnSerial(), talvoOnSerial()});
    panelByDiscovery();
    Frm_Choix_Comm w(recorder, hooks);
    w.show();
    EXPECT_EQ(w.windowTitle(), ResText(800));
    EXPECT_EQ(w.FxGDevices->rowCount(), 0);
    EXPECT_FALSE(w.mnuEditDevice->isEnabled());

    // Declined: nothing is searched.
    answers.push_answer(platform::prompt_answer::No);
    w.Cmd_Scan_Click();
    EXPECT_FALSE(w.busy());
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_EQ(answers.asked()[0].text, ResText(807) + "\n" + ResText(808));
    EXPECT_EQ(answers.asked()[0].buttons, platform::prompt_buttons::YesNo);

    answers.push_answer(platform::prompt_answer::Yes);
    w.Cmd_Scan_Click();
    EXPECT_TRUE(w.busy());
    EXPECT_FALSE(w.Cmd_Ok->isEnabled());
    ASSERT_TRUE(waitIdle(w));
    ASSERT_EQ(w.FxGDevices->rowCount(), 3);
    EXPECT_EQ(row(w, 0), (QStringList{"1", ModelName(ModelType::Pelion) + " - V 7.0", "1", "", "1", "Yes"}));
    EXPECT_EQ(row(w, 1), (QStringList{"2", ModelName(ModelType::TalvoT) + " - 8828", "2", "", "", "Yes"}));
    EXPECT_EQ(row(w, 2).mid(2), (QStringList{"", "127.0.0.1", "1", "Yes"}));
    EXPECT_TRUE(row(w, 2).at(1).startsWith(ModelName(ModelType::Quenby) + " - "));
    EXPECT_TRUE(w.mnuEditDevice->isEnabled());
    EXPECT_EQ(features, 1);
    const QStringList captions = progress.captions();
    EXPECT_TRUE(captions.contains(ResText(809)));
    EXPECT_TRUE(captions.contains(ResText(2511) + "2"));
    EXPECT_EQ(captions.last(), QString());
    save(w, QStringLiteral("Frm_Choix_Comm_en"));

    // The dialog on the panel's row, then a new entry, in both languages.
    w.FxGDevices->selectRow(2);
    dialogScript = [](Dlg_Add_Edit_Device& d) {
        EXPECT_TRUE(d.Opt_If[1]->isChecked());
        EXPECT_FALSE(d.Opt_If[0]->isEnabled());
        EXPECT_EQ(d.Msk_IP_Adr->text(), QStringLiteral("127.0.0.1"));
        save(d, QStringLiteral("Dlg_Add_Edit_Device_edit_en"));
        return false;
    };
    w.mnuEditDevice_Click();
    SetTextLanguage(text_language::French);
    Frm_Choix_Comm fr(recorder, hooks);
    fr.show();
    save(fr, QStringLiteral("Frm_Choix_Comm_fr"));
    dialogScript = [](Dlg_Add_Edit_Device& d) {
        EXPECT_EQ(d.windowTitle(), ResText(305));
        save(d, QStringLiteral("Dlg_Add_Edit_Device_add_fr"));
        return false;
    };
    fr.mnuAddDevice_Click();
    EXPECT_FALSE(fr.busy());
}

TEST_F(CommWindow, AddEditProbeAndCloseChangeConfIni)
{
    mapPorts({pelionOnSerial()});
    closeTcpPorts();
    Frm_Choix_Comm w(recorder, hooks);
    w.show();

    // A recorder of model "-" on COM1: probed over MODBUS, found, added.
    dialogScript = [](Dlg_Add_Edit_Device& d) {
        EXPECT_EQ(d.Cb_Com_Port->itemText(0), QStringLiteral("1"));
        emit d.Cb_Model->activated(0);
        emit d.Cb_Com_Port->activated(0);
        d.Cmd_OK->click();
        return d.result() == QDialog::Accepted;
    };
    w.mnuAddDevice_Click();
    ASSERT_TRUE(waitIdle(w));
    ASSERT_EQ(w.FxGDevices->rowCount(), 1);
    EXPECT_EQ(row(w, 0), (QStringList{"1", ModelName(ModelType::Pelion) + " - V 7.0", "1", "", "1", "Yes"}));
    EXPECT_TRUE(todaysLog().contains(QStringLiteral("Ajout Enregistreur : IdSlave : 1\r\n")));
    EXPECT_TRUE(progress.captions().contains(ResText(812)));

    // A converter where nothing answers: not found, kept as entered, and
    // still a converter link after both kinds were tried.
    dialogScript = [](Dlg_Add_Edit_Device& d) {
        d.Opt_If[1]->click();
        QTest::keyClicks(d.Msk_IP_Adr, QStringLiteral("127.0.01"));
        EXPECT_FALSE(d.Cmd_OK->isEnabled());
        d.Msk_IP_Adr->clear();
        QTest::keyClicks(d.Msk_IP_Adr, QStringLiteral("127.0.0.1"));
        EXPECT_TRUE(d.Cmd_OK->isEnabled());
        d.Cmd_OK->click();
        return d.result() == QDialog::Accepted;
    };
    w.mnuAddDevice_Click();
    ASSERT_TRUE(waitIdle(w));
    ASSERT_FALSE(answers.asked().empty());
    EXPECT_EQ(answers.asked().back().text, ResText(813));
    ASSERT_EQ(w.FxGDevices->rowCount(), 2);
    EXPECT_EQ(row(w, 1).mid(2), (QStringList{"", "127.0.0.1", "1", "No"}));
    EXPECT_EQ(ConnectedDevices()(2).IfType, kIfRtuOverTcp);

    // Re-probed: still not found, still a converter link.
    w.FxGDevices->selectRow(1);
    answers.push_answer(platform::prompt_answer::Yes);
    w.mnuSearchDevice_Click();
    ASSERT_TRUE(waitIdle(w));
    EXPECT_EQ(ConnectedDevices()(2).IfType, kIfRtuOverTcp);
    EXPECT_EQ(row(w, 1).at(5), QStringLiteral("No"));

    // The recorder edited as it is: probed again and stored anew.
    w.FxGDevices->selectRow(0);
    dialogScript = [](Dlg_Add_Edit_Device& d) {
        EXPECT_EQ(d.windowTitle(), ResText(307));
        EXPECT_EQ(d.Cb_Com_Port->currentText(), QStringLiteral("1"));
        d.Cmd_OK->click();
        return d.result() == QDialog::Accepted;
    };
    w.mnuEditDevice_Click();
    ASSERT_TRUE(waitIdle(w));
    EXPECT_TRUE(todaysLog().contains(QStringLiteral("Modif Enregistreur : IdSlave : 255\r\n")));
    EXPECT_EQ(row(w, 0).at(5), QStringLiteral("Yes"));

    // Deleted, then closed: Conf.ini holds the converter alone.
    w.FxGDevices->selectRow(0);
    answers.push_answer(platform::prompt_answer::Yes);
    w.mnuDeleteDevice_Click();
    ASSERT_TRUE(waitIdle(w));
    ASSERT_EQ(w.FxGDevices->rowCount(), 1);
    EXPECT_EQ(row(w, 0).at(0), QStringLiteral("1"));
    EXPECT_TRUE(todaysLog().contains(QStringLiteral("Suppr Enregistreur : ")));
    EXPECT_FALSE(QFile::exists(ConfIniPath()));
    w.Cmd_Ok_Click();
    ASSERT_TRUE(waitIdle(w));
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(restarts, 1);
    QFile conf(ConfIniPath());
    ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
    const QByteArray ini = conf.readAll();
    EXPECT_TRUE(ini.contains("[Devices]\r\n2;0;;2;0;127.0.0.1;1\r\n255;")) << ini.toStdString();
}

// The small model added by hand, with "-" or with its own row: woken first
// ("Q"), then identified ("I"), as the search finds it.
TEST_F(CommWindow, AddsTheSmallModelByHandAsTheSearchFindsIt)
{
    mapPorts({talvoOnSerial(), talvoOnSerial()});
    struct Case {
        const char* row;
        int port;
        text_language language;
        const char* screenshot;
    } cases[] = {{"-", 1, text_language::French, "Dlg_Add_Edit_Device_none_fr"},
                 {"Talvo", 2, text_language::English, "Dlg_Add_Edit_Device_talvo_en"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        SetTextLanguage(c.language);
        ClearAllDevices();
        Frm_Choix_Comm w(recorder, hooks);
        w.show();
        dialogScript = [&c](Dlg_Add_Edit_Device& d) {
            const int model = d.Cb_Model->findText(QString::fromLatin1(c.row));
            EXPECT_GE(model, 0);
            d.Cb_Model->setCurrentIndex(model);
            emit d.Cb_Model->activated(model);
            const int port = d.Cb_Com_Port->findText(QString::number(c.port));
            EXPECT_GE(port, 0);
            d.Cb_Com_Port->setCurrentIndex(port);
            emit d.Cb_Com_Port->activated(port);
            save(d, QString::fromLatin1(c.screenshot));
            d.Cmd_OK->click();
            return d.result() == QDialog::Accepted;
        };
        const std::size_t boxes = answers.asked().size();
        w.mnuAddDevice_Click();
        ASSERT_TRUE(waitIdle(w));
        EXPECT_EQ(answers.asked().size(), boxes) << "no box: the recorder was found";
        ASSERT_EQ(w.FxGDevices->rowCount(), 1);
        EXPECT_EQ(row(w, 0), (QStringList{"1", ModelName(ModelType::TalvoT) + " - 8828", QString::number(c.port), "",
                                          "", ResText(170)}));
        const DeviceRecord added = ConnectedDevices()(1);
        EXPECT_EQ(added.Model, ModelCode(ModelType::TalvoT));
        EXPECT_EQ(added.HeaderLine2, QStringLiteral("FRIDGE01"));
        const std::vector<std::string> commands = talvos[static_cast<std::size_t>(c.port - 1)]->commands();
        ASSERT_GE(commands.size(), 2u);
        EXPECT_EQ(commands[0], "Q");
        EXPECT_EQ(commands[1], "I");
    }
}

TEST_F(CommWindow, AddWithAFullListSaysSoWithoutTrying)
{
    for (int i = 0; i < static_cast<int>(device_table::size()); ++i) {
        DeviceRecord d;
        d.IfType = kIfSerial;
        d.ComPort = 1;
        d.Model = ModelCode(ModelType::Pelion);
        ASSERT_EQ(AddDevice(d), 0);
    }
    Frm_Choix_Comm w(recorder, hooks);
    bool dialogShown = false;
    dialogScript = [&dialogShown](Dlg_Add_Edit_Device&) {
        dialogShown = true;
        return false;
    };
    w.mnuAddDevice_Click();
    EXPECT_FALSE(w.busy());
    EXPECT_FALSE(dialogShown);
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_EQ(answers.asked()[0].text, ResText(3041).arg(20));
    EXPECT_TRUE(answers.asked()[0].text.startsWith(QStringLiteral("The list already holds 20 recorders")));
    EXPECT_EQ(w.FxGDevices->rowCount(), 20);
    EXPECT_EQ(features, 1);
}

// Clicks the window's Stop once the search reports the step named: the click
// arrives while that step runs (from the event loop its exchange waits in).
class stop_at_step final : public platform::recording_progress {
public:
    void set_caption(const QString& caption) override
    {
        recording_progress::set_caption(caption);
        if (caption != at || !window || clicked)
            return;
        clicked = true;
        QTimer::singleShot(0, window, [this] {
            stopShown = window->Cmd_Stop->isVisible() && window->Cmd_Stop->isEnabled();
            shoot(QStringLiteral("_running"));
            window->Cmd_Stop->click();
            lineAtStop = window->Lbl_Search->text();
            shoot(QStringLiteral("_stopped"));
        });
    }
    void shoot(const QString& suffix)
    {
        if (screenshot.isEmpty())
            return;
        window->adjustSize();
        QDir().mkpath(TESSALY_BINARY_DIR "/screenshots");
        window->grab().save(TESSALY_BINARY_DIR "/screenshots/" + screenshot + suffix + ".png");
    }
    QString at;
    QString screenshot;
    QPointer<Frm_Choix_Comm> window;
    bool clicked = false;
    bool stopShown = false;
    QString lineAtStop;
};

// A search stopped on the serial ports or at the first converter it probes
// ends there, keeps what it found, sends nothing to the machine's own
// address, and the window can be closed at once to supervise again.
TEST_F(CommWindow, SearchStoppedMidWayEndsKeepsWhatItFoundAndSupervisionComesBack)
{
    struct Case {
        const char* name;
        text_language language;
        bool atConverter;
    } cases[] = {{"stopped on the second port", text_language::English, false},
                 {"stopped at the first converter", text_language::French, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetTextLanguage(c.language);
        ClearAllDevices();
        QFile::remove(ConfIniPath());
        closeTcpPorts();
        // COM1 answers; COM2 never does.
        peers::SimulatedRecorder& mute = addSim(peers::PelionRecorderMap(std::make_shared<peers::PelionRecorder>()));
        mute.injectFault({peers::FaultKind::NoReply, -1});
        mapPorts({pelionOnSerial(), mute.startSerial()});
        // On the network 127.0.0.0/26 at one port: a converter at .2 whose
        // recorder never answers, one at .3 whose recorder does, and at .1,
        // the machine's own address, a listener.
        // The port is taken on the own address first: other programs' sockets
        // use ports of 127.0.0.1, not of .2 and .3.
        QTcpServer own;
        ASSERT_TRUE(own.listen(QHostAddress(testing::ip(127, 0, 0, 1)), 0));
        const quint16 port = own.serverPort();
        peers::SimulatedRecorder& silent = addSim(peers::PelionRecorderMap(std::make_shared<peers::PelionRecorder>()));
        silent.injectFault({peers::FaultKind::NoReply, -1});
        ASSERT_EQ(silent.startRtuOverTcp(port, testing::ip(127, 0, 0, 2)), port);
        peers::SimulatedRecorder& behind = addSim(peers::PelionRecorderMap(std::make_shared<peers::PelionRecorder>()));
        ASSERT_EQ(behind.startRtuOverTcp(port, testing::ip(127, 0, 0, 3)), port);
        transportSettings().converterPort = port;
        converter_scan_options o;
        o.subnets = {{testing::ip(127, 0, 0, 1), 26}};
        converter_scan scan(o);
        SetConverterSearch(&scan);
        // The panels' discovery asks on loopback, where nobody answers.
        QUdpSocket free;
        ASSERT_TRUE(free.bind(QHostAddress::LocalHost, 0));
        transportSettings().discoveryAddress = QStringLiteral("127.0.0.1");
        transportSettings().discoveryRemotePort = free.localPort();
        free.close();
        QUdpSocket local;
        ASSERT_TRUE(local.bind(QHostAddress::LocalHost, 0));
        transportSettings().discoveryLocalPort = local.localPort();
        local.close();

        Frm_Choix_Comm w(recorder, hooks);
        w.show();
        EXPECT_FALSE(w.Cmd_Stop->isVisible());
        stop_at_step stopper;
        stopper.at = c.atConverter ? SearchAtIpCaption(QStringLiteral("127.0.0.2")) : ResText(2511) + QStringLiteral("2");
        stopper.window = &w;
        stopper.screenshot = c.language == text_language::French ? QStringLiteral("Frm_Choix_Comm_search_fr")
                                                                  : QStringLiteral("Frm_Choix_Comm_search_en");
        platform::set_progress(&stopper);
        const int restartsBefore = restarts;
        answers.push_answer(platform::prompt_answer::Yes);
        w.Cmd_Scan_Click();
        ASSERT_TRUE(waitIdle(w)); // a bound that only catches a hang
        platform::set_progress(&progress);
        SetConverterSearch(&noConverters);

        EXPECT_TRUE(stopper.clicked);
        EXPECT_TRUE(stopper.stopShown);
        EXPECT_EQ(stopper.lineAtStop, stopper.at);
        EXPECT_FALSE(w.Cmd_Stop->isVisible());
        // The line says the list was kept, with what was found added.
        EXPECT_TRUE(w.Lbl_Search->isVisible());
        EXPECT_EQ(w.Lbl_Search->text(), ResText(3106).arg(1));
        stopper.shoot(QStringLiteral("_ended"));
        // What was found before the stop is kept, and nothing after it was tried.
        ASSERT_EQ(w.FxGDevices->rowCount(), 1);
        EXPECT_EQ(row(w, 0).mid(1, 2), (QStringList{ModelName(ModelType::Pelion) + " - V 7.0", "1"}));
        EXPECT_TRUE(behind.requests().empty());
        EXPECT_EQ(stopper.captions().contains(ResText(2512)), c.atConverter);
        EXPECT_EQ(silent.connectionsAccepted() > 0, c.atConverter);
        if (c.atConverter)
            EXPECT_TRUE(stopper.captions().contains(ResText(2512) + QStringLiteral(" 127.0.0.0/26")));
        QCoreApplication::processEvents();
        EXPECT_FALSE(own.hasPendingConnections()) << "the machine's own address got a connection";
        EXPECT_TRUE(todaysLog().contains(QStringLiteral("Recherche des enregisteurs - Arrêtée par l'utilisateur")));
        QFile conf(ConfIniPath());
        ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
        EXPECT_TRUE(conf.readAll().contains(";1;1;0.0.0.0;1\r\n"));

        // Supervision comes back with the close button, no pause left.
        ASSERT_TRUE(w.Cmd_Ok->isEnabled());
        w.Cmd_Ok->click();
        EXPECT_EQ(restarts, restartsBefore + 1);
        EXPECT_EQ(MonitoringPauseCount(), 0);
    }
}

TEST_F(CommWindow, RowCommandsNeedASelectedRowAndDeleteRenumbers)
{
    for (int port = 1; port <= 3; ++port) {
        DeviceRecord d;
        d.IfType = kIfSerial;
        d.ComPort = static_cast<std::uint8_t>(port);
        d.Model = ModelCode(ModelType::Pelion);
        ASSERT_EQ(AddDevice(d), 0);
    }
    Frm_Choix_Comm w(recorder, hooks);
    ASSERT_EQ(w.FxGDevices->rowCount(), 3);
    w.mnuEditDevice_Click();
    w.mnuSearchDevice_Click();
    w.mnuDeleteDevice_Click();
    EXPECT_TRUE(answers.asked().empty());
    EXPECT_EQ(features, 3);
    EXPECT_FALSE(w.busy());

    // Declined: nothing deleted.
    w.FxGDevices->selectRow(1);
    answers.push_answer(platform::prompt_answer::No);
    w.mnuDeleteDevice_Click();
    EXPECT_EQ(answers.asked().back().text, ResText(814));
    EXPECT_EQ(w.FxGDevices->rowCount(), 3);

    w.FxGDevices->selectRow(1);
    answers.push_answer(platform::prompt_answer::Yes);
    w.mnuDeleteDevice_Click();
    ASSERT_TRUE(waitIdle(w));
    ASSERT_EQ(w.FxGDevices->rowCount(), 2);
    EXPECT_EQ(row(w, 0).mid(0, 3), (QStringList{"1", ModelName(ModelType::Pelion) + " - ", "1"}));
    EXPECT_EQ(row(w, 1).mid(0, 3), (QStringList{"2", ModelName(ModelType::Pelion) + " - ", "3"}));
    EXPECT_EQ(ConnectedDevices()(2).IdSlave, 3);
}

TEST_F(CommWindow, OpenedFromTheMainWindowOnceAndInFront)
{
    QWidget main;
    main.show();
    Frm_Choix_Comm* w = OpenCommWindow(recorder, hooks, &main);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(todaysLog().contains(QStringLiteral("Pause_Monitoring")));
    EXPECT_EQ(OpenCommWindow(recorder, hooks, &main), w);
    QPointer<Frm_Choix_Comm> alive(w);
    w->Cmd_Ok_Click();
    // Closed by its button: supervision restarts and the window is deleted.
    const QDeadlineTimer hang(60000);
    while ((restarts == 0 || alive) && !hang.hasExpired())
        QTest::qWait(5);
    EXPECT_EQ(restarts, 1);
    EXPECT_TRUE(alive.isNull());
}

TEST_F(CommWindow, ClosedWhileAnotherWindowHoldsAPauseRestartsWhenThatPauseEnds)
{
    // The program's own restart, not the test's counter.
    hooks.restart_supervision = nullptr;
    Init_Monitoring();
    Start_Monitoring();
    monitoring_pause other; // another window, open meanwhile
    QWidget main;
    main.show();
    QPointer<Frm_Choix_Comm> w = OpenCommWindow(recorder, hooks, &main);
    ASSERT_TRUE(w);
    w->Cmd_Ok_Click();
    EXPECT_EQ(MonitoringPauseCount(), 1);
    const qsizetype before = todaysLog().count(QStringLiteral("Start_Monitoring"));
    other.release();
    // The configuration pass the close asked for runs once that pause ends.
    EXPECT_EQ(todaysLog().count(QStringLiteral("Start_Monitoring")), before + 1);
    EXPECT_EQ(GetMonitoringState(), MONSTATE_READCONFIGLOGGER);
    EXPECT_EQ(MonitoringPauseCount(), 0);
}

TEST_F(CommWindow, EscapeClosesTheWindowLikeItsCloseButton)
{
    QWidget main;
    main.show();
    QPointer<Frm_Choix_Comm> w = OpenCommWindow(recorder, hooks, &main);
    ASSERT_TRUE(w);
    // From the grid, which has the keyboard.
    w->FxGDevices->setFocus();
    QTest::keyClick(w->FxGDevices, Qt::Key_Escape);
    const QDeadlineTimer hang(60000);
    while (w && !hang.hasExpired())
        QTest::qWait(5);
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(restarts, 0) << "Escape is not the close button that saves and restarts";
}

// A recorder deleted, then the window closed otherwise than by its button
// (its title bar, Escape): the list on disk is the one the user confirmed as
// soon as the window has closed, so a program killed then (SIGKILL, a power
// cut) starts again without it. Supervision restarts only from the button.
TEST_F(CommWindow, EveryCloseSavesTheListTheUserChanged)
{
    const struct {
        const char* name;
        std::function<void(Frm_Choix_Comm&)> close;
    } ways[] = {
        {"title bar", [](Frm_Choix_Comm& w) { w.close(); }},
        {"Escape", [](Frm_Choix_Comm& w) { QTest::keyClick(w.FxGDevices, Qt::Key_Escape); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        ClearAllDevices();
        for (int port = 1; port <= 2; ++port) {
            DeviceRecord d;
            d.IfType = kIfSerial;
            d.ComPort = static_cast<std::uint8_t>(port);
            d.Model = ModelCode(ModelType::Pelion);
            ASSERT_EQ(AddDevice(d), 0);
        }
        ASSERT_TRUE(WriteConfIni());
        QWidget main;
        main.show();
        QPointer<Frm_Choix_Comm> w = OpenCommWindow(recorder, hooks, &main);
        ASSERT_TRUE(w);
        w->FxGDevices->selectRow(0);
        answers.push_answer(platform::prompt_answer::Yes);
        w->mnuDeleteDevice_Click();
        ASSERT_TRUE(waitIdle(*w));
        ASSERT_EQ(w->FxGDevices->rowCount(), 1);
        // Nothing saved yet: the list is saved when the window closes.
        QFile before(ConfIniPath());
        ASSERT_TRUE(before.open(QIODevice::ReadOnly));
        ASSERT_TRUE(before.readAll().contains("[Devices]\r\n1;1;;1;1;"));
        w->FxGDevices->setFocus();
        way.close(*w);
        const QDeadlineTimer hang(60000);
        while (w && !hang.hasExpired())
            QTest::qWait(5);
        ASSERT_TRUE(w.isNull());
        QFile conf(ConfIniPath());
        ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
        const QByteArray ini = conf.readAll();
        // The recorder on COM2 alone, moved down to the first slot.
        EXPECT_TRUE(ini.contains("[Devices]\r\n2;1;;1;2;0.0.0.0;1\r\n255;")) << ini.toStdString();
        EXPECT_FALSE(ini.contains("\r\n1;1;")) << ini.toStdString();
        EXPECT_EQ(restarts, 0);
    }
}

// The same on a real desktop (Xvfb and openbox, started by the test): the
// window closed by the window manager, as its title bar's close button does,
// then the process killed with SIGKILL at once. What is left on disk holds
// the change.
TEST(CommWindowUnderX, TheListChangedThenTheTitleBarThenAKillKeepsTheChange)
{
    const QList<testing::desktop_program> desktop{{"openbox", {"--sm-disable"}}};
    const QString missing = testing::x_desktop::missing(desktop, {"xdotool"});
    if (!missing.isEmpty())
        GTEST_SKIP() << missing.toStdString() << ": no real X desktop to test on";
    testing::x_desktop x;
    const QString failed = x.start(QStringLiteral("1024x768x24"), desktop);
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    QProcessEnvironment env = x.environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QString::fromLatin1(testing::kXChildEnv), QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests",
                 "--gtest_filter=CommWindow.DISABLED_ClosedByTheWindowManagerThenKilled"});
    // The bound only catches a hang.
    ASSERT_TRUE(child.waitForFinished(300000));
    const QString out = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << out.toStdString();
    const QRegularExpressionMatch said
        = QRegularExpression(QStringLiteral("^conf (.+)$"), QRegularExpression::MultilineOption).match(out);
    ASSERT_TRUE(said.hasMatch()) << out.toStdString();
    const QString conf = said.captured(1).trimmed();
    QFile file(conf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << conf.toStdString();
    const QByteArray ini = file.readAll();
    EXPECT_TRUE(ini.contains("[Devices]\r\n2;1;;1;2;0.0.0.0;1\r\n255;")) << ini.toStdString();
    EXPECT_FALSE(ini.contains("\r\n1;1;")) << ini.toStdString();
    // The killed child's install root.
    const QString root = QFileInfo(conf).absolutePath();
    if (root.startsWith(QDir::tempPath() + QLatin1Char('/')))
        QDir(root).removeRecursively();
}

// Runs only in the child started above, on the display with the window manager.
TEST_F(CommWindow, DISABLED_ClosedByTheWindowManagerThenKilled)
{
    if (!testing::InXChild())
        GTEST_SKIP() << "started by CommWindowUnderX only";
    for (int port = 1; port <= 2; ++port) {
        DeviceRecord d;
        d.IfType = kIfSerial;
        d.ComPort = static_cast<std::uint8_t>(port);
        d.Model = ModelCode(ModelType::Pelion);
        ASSERT_EQ(AddDevice(d), 0);
    }
    ASSERT_TRUE(WriteConfIni());
    QWidget main;
    main.resize(600, 400);
    main.show();
    QPointer<Frm_Choix_Comm> w = OpenCommWindow(recorder, hooks, &main);
    ASSERT_TRUE(w);
    testing::Settled(w);
    w->FxGDevices->selectRow(0);
    answers.push_answer(platform::prompt_answer::Yes);
    w->mnuDeleteDevice_Click();
    ASSERT_TRUE(waitIdle(*w));
    ASSERT_EQ(w->FxGDevices->rowCount(), 1);
    // Closed by the window manager, as its title bar's button closes it.
    // A loaded machine can lose the key between the activation and the window
    // manager's grab: it is pressed again while the window stays open.
    for (int attempt = 0; attempt < 3 && w; ++attempt) {
        ASSERT_TRUE(testing::XdoTool({"windowactivate", "--sync", QString::number(w->winId())}));
        ASSERT_TRUE(testing::XdoTool({"key", "--clearmodifiers", "alt+F4"}));
        (void)QTest::qWaitFor([&] { return w.isNull(); }, 20000);
    }
    EXPECT_TRUE(w.isNull()) << "the window did not close";
    EXPECT_EQ(restarts, 0);
    if (::testing::Test::HasFailure())
        return;
    std::printf("conf %s\n", qPrintable(ConfIniPath()));
    std::fflush(stdout);
    ::kill(::getpid(), SIGKILL);
}

// A stopped search leaves the list as it was, with what it found: a recorder
// found at a listed link takes that entry (its identifier kept), one at
// another link is added while there is room. Only changed lines count.
TEST(CommOperations, AStoppedSearchKeepsTheListWithWhatItFound)
{
    const auto entry = [](std::uint8_t id, ModelType model, const char* serial, std::uint8_t port) {
        DeviceRecord d;
        d.IdSlave = id;
        d.Model = ModelCode(model);
        d.SerialNumber = QString::fromUtf8(serial);
        d.IfType = kIfSerial;
        d.ComPort = port;
        return d;
    };
    device_table before;
    before(1) = entry(4, ModelType::Pelion, "SN-A", 2);
    before(2) = entry(7, ModelType::TalvoT, "", 1);
    before(3) = entry(9, ModelType::Pelion, "SN-Z", 5);
    device_table found;
    found(1) = entry(1, ModelType::Pelion, "SN-B", 1); // another recorder on COM1
    found(1).Connected = true;
    found(2) = entry(2, ModelType::Pelion, "SN-A", 2); // the one listed on COM2
    found(2).Connected = true;
    found(3) = entry(3, ModelType::Pelion, "SN-N", 6); // a new one on COM6

    int changed = -1;
    const device_table kept = KeepListWithFound(before, found, changed);
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(kept(1).IdSlave, 4);
    EXPECT_EQ(kept(1).SerialNumber, "SN-A");
    EXPECT_TRUE(kept(1).Connected);
    EXPECT_EQ(kept(2).IdSlave, 7);
    EXPECT_EQ(kept(2).SerialNumber, "SN-B");
    EXPECT_EQ(kept(3), before(3)); // not reached: as it was
    EXPECT_EQ(kept(4).SerialNumber, "SN-N");
    EXPECT_EQ(kept(4).ComPort, 6);
    EXPECT_EQ(kept(5).IdSlave, kFreeSlot);

    // A listed recorder found at another link: its entry follows it, never
    // listed twice.
    device_table moved;
    moved(1) = entry(3, ModelType::Pelion, "SN-Z", 7);
    const device_table followed = KeepListWithFound(before, moved, changed);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(followed(3).IdSlave, 9);
    EXPECT_EQ(followed(3).ComPort, 7);
    EXPECT_EQ(followed(4).IdSlave, kFreeSlot);

    // Nothing new: the same lines. A full list takes nothing more.
    device_table same;
    same(1) = before(1);
    EXPECT_EQ(KeepListWithFound(before, same, changed), before);
    EXPECT_EQ(changed, 0);
    device_table full;
    for (int k = 1; k <= static_cast<int>(device_table::size()); ++k)
        full(k) = entry(static_cast<std::uint8_t>(k), ModelType::Pelion, "SN", static_cast<std::uint8_t>(k % 16));
    device_table elsewhere;
    elsewhere(1) = entry(1, ModelType::Pelion, "SN-O", 16);
    elsewhere(1).IfType = kIfModbusTcp;
    elsewhere(1).IpAddress = QStringLiteral("10.0.0.1");
    EXPECT_EQ(KeepListWithFound(full, elsewhere, changed), full);
    EXPECT_EQ(changed, 0);

    SetTextLanguage(text_language::French);
    EXPECT_EQ(SearchOutcomeText({true, 0}), ResText(3107));
    EXPECT_EQ(SearchOutcomeText({true, 2}), ResText(3106).arg(2));
    EXPECT_EQ(SearchOutcomeText({false, 3}), ResText(3105).arg(3));
    EXPECT_TRUE(ResText(3107).startsWith(QStringLiteral("Recherche arrêtée")));
    SetTextLanguage(text_language::English);
}

} // namespace
} // namespace tessaly
