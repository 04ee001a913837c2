// The communication window's jobs (search, add, edit, re-probe, delete) with
// the window closed by its title bar while the job runs: the job's result is
// still applied and saved (the program's list, Conf.ini, the per-recorder
// menus), the wait cursor ends, and a download from each recorder's menu
// brings that recorder's data. Two simulated recorders on pseudo-terminals,
// "Cold room" on COM1 and "Freezer" on COM2.
#include "comm_window/Dlg_Add_Edit_Device.h"
#include "comm_window/Frm_Choix_Comm.h"
#include "config_editor/Frm_UpLoad.h"
#include "core/Global_Connected_Devices.h"
#include "core/Global_Texts.h"
#include "core/IDevices_Models.h"
#include "live/Monitoring.h"
#include "main_window/Frm_Principal.h"
#include "main_window/main_menus.h"
#include "pelion_map.h"
#include "program_state/Global_Conf_Ini.h"
#include "program_state/global_data.h"
#include "program_state/program_devices.h"
#include "recorder_access/A_ETAGE_COMM.h"
#include "recorder_access/IDevices_search.h"
#include "recorder_access/NECI.h"
#include "recorder_access/converter_scan.h"
#include "supervision_fixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QLabel>
#include <QTableWidget>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace tessaly;
using platform::prompt_answer;

namespace {

constexpr quint32 ip(int a, int b, int c, int d)
{
    return static_cast<quint32>(a) << 24 | static_cast<quint32>(b) << 16 | static_cast<quint32>(c) << 8
        | static_cast<quint32>(d);
}

// One entry of Conf.ini's list: a Pelion on a COM port.
struct listed {
    int port = 0;
    bool answers = true; // whether the recorder answers the start's probe
};

// 127.0.0.0/30: the machine's own 127.0.0.1, never tried, and 127.0.0.2.
converter_scan_options loopbackNetwork()
{
    converter_scan_options o;
    o.subnets = {{QHostAddress(QStringLiteral("127.0.0.1")).toIPv4Address(), 30}};
    return o;
}

class CommJobs : public tessaly::testing::EnglishSupervisionTest {
protected:
    void SetUp() override
    {
        EnglishSupervisionTest::SetUp();
        clock.set_real_grace_ms(30000);
        ClearAllDevices();
        for (int k = 1; k <= kMaxLoggers; ++k)
            gd().LoggerList(k) = LoggerRecord{};
        for (const char* name : {"Cold room", "Freezer"}) {
            peers::PelionSetup setup;
            setup.channels = 2;
            setup.header1 = name;
            setup.serial = std::string("SN-") + name;
            auto recorder = std::make_shared<peers::PelionRecorder>(setup);
            recorder->addEvent(peers::PelionEventRecord(2025, 3, 1, 5, 0, 1, 1));
            recorders.push_back(recorder);
            sims.push_back(std::make_unique<peers::SimulatedRecorder>(peers::PelionRecorderMap(recorder)));
        }
        for (auto& sim : sims)
            paths.push_back(QByteArray::fromStdString(sim->startSerial()));
        qputenv("TESSALY_SERIAL_PORTS", paths[0] + "," + paths[1]);
        // The discovery of panels asks a quiet port of this machine only, and
        // the converter search a loopback network where none answers.
        ASSERT_TRUE(quiet.bind(QHostAddress::LocalHost, 0));
        SetConverterSearch(&loopbackScan);
    }
    void TearDown() override
    {
        SetConverterSearch(nullptr);
        ClearAllDevices();
        EnglishSupervisionTest::TearDown();
    }

    // Conf.ini holds the list; the window starts from it.
    void start(Frm_Principal& w, const std::vector<listed>& list)
    {
        transport_settings& s = w.recorder().settings();
        s.discoveryAddress = QStringLiteral("127.0.0.1");
        s.discoveryRemotePort = quiet.localPort();
        ClearAllDevices();
        for (std::size_t i = 0; i < list.size(); ++i) {
            DeviceRecord& d = ConnectedDevices()(static_cast<int>(i) + 1);
            d.IdSlave = static_cast<std::uint8_t>(i + 1);
            d.Model = ModelCode(ModelType::Pelion);
            d.IfType = kIfSerial;
            d.ComPort = static_cast<std::uint8_t>(list[i].port);
            d.ModbusAddress = 1;
            if (!list[i].answers)
                sims[static_cast<std::size_t>(list[i].port - 1)]->injectFault({peers::FaultKind::NoReply, -1});
        }
        ASSERT_TRUE(WriteConfIni());
        ASSERT_TRUE(w.Load(QString()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.busy(); }, 60000));
        for (auto& sim : sims)
            sim->clearFaults();
    }
    // The connection dialog, once it is up and its ports listed: script.
    static void onDialog(std::function<void(Dlg_Add_Edit_Device&)> script)
    {
        auto* poll = new QTimer;
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, [poll, script] {
            auto* d = qobject_cast<Dlg_Add_Edit_Device*>(QApplication::activeModalWidget());
            if (!d || d->scanning())
                return;
            poll->stop();
            poll->deleteLater();
            script(*d);
        });
        poll->start();
    }
    static void choosePort(Dlg_Add_Edit_Device& d, int port)
    {
        const int i = d.Cb_Com_Port->findText(QString::number(port));
        ASSERT_GE(i, 0);
        d.Cb_Com_Port->setCurrentIndex(i);
        emit d.Cb_Com_Port->activated(i);
    }

    // The writes a recorder received.
    static int writes(const peers::SimulatedRecorder& sim) { return peers::WriteRequestCount(sim.requests()); }
    static QByteArray confIni()
    {
        QFile conf(ConfIniPath());
        return conf.open(QIODevice::ReadOnly) ? conf.readAll() : QByteArray();
    }
    // The configuration window the item opens, once it has read its recorder.
    static QPointer<Frm_UpLoad> openEditor(Frm_Principal& w, int slot)
    {
        const QList<Frm_UpLoad*> before = w.findChildren<Frm_UpLoad*>();
        w.menus().cfg_item(slot)->trigger();
        QPointer<Frm_UpLoad> editor;
        for (Frm_UpLoad* e : w.findChildren<Frm_UpLoad*>())
            if (!before.contains(e))
                editor = e;
        if (editor)
            EXPECT_TRUE(QTest::qWaitFor([&] { return !editor || !editor->model().busy(); }, 60000));
        return editor;
    }
    // Comm > Search > Yes; the window stays open. Until its end when told.
    QPointer<Frm_Choix_Comm> search(Frm_Principal& w, bool toItsEnd = true)
    {
        QPointer<Frm_Choix_Comm> comm = qobject_cast<Frm_Choix_Comm*>(w.Mnu_Comm_Click());
        EXPECT_TRUE(comm);
        if (!comm)
            return comm;
        answers.push_answer(prompt_answer::Yes);
        comm->Cmd_Scan_Click();
        if (toItsEnd)
            EXPECT_TRUE(idle(w, comm));
        return comm;
    }
    static bool idle(Frm_Principal& w, const QPointer<Frm_Choix_Comm>& comm)
    {
        return QTest::qWaitFor([&] { return w.recorder().pending() == 0 && comm && !comm->busy(); }, 120000);
    }
    static QStringList listedNames()
    {
        QStringList names;
        for (int k = 1; k <= kMaxLoggers; ++k)
            if (ConnectedDevices()(k).IdSlave != kFreeSlot)
                names << ConnectedDevices()(k).HeaderLine1;
        return names;
    }

    std::vector<std::shared_ptr<peers::PelionRecorder>> recorders;
    std::vector<std::unique_ptr<peers::SimulatedRecorder>> sims;
    std::vector<QByteArray> paths;
    QUdpSocket quiet;
    converter_scan loopbackScan{loopbackNetwork()};
};

} // namespace

TEST_F(CommJobs, AJobsResultOutlivesItsWindow)
{
    struct Case {
        const char* name;
        std::vector<listed> conf;
        std::function<void(Frm_Choix_Comm&)> act;
        QStringList expected; // the recorders listed afterwards, slot by slot
    };
    auto select = [](Frm_Choix_Comm& c, int row) { c.FxGDevices->selectRow(row); };
    const Case cases[] = {
        // The list held "Freezer" in slot 1; the search finds both, renumbered.
        {"search", {{2}},
         [this](Frm_Choix_Comm& c) {
             answers.push_answer(prompt_answer::Yes);
             c.Cmd_Scan_Click();
         },
         {"Cold room", "Freezer"}},
        {"add", {{2}},
         [](Frm_Choix_Comm& c) {
             onDialog([](Dlg_Add_Edit_Device& d) {
                 choosePort(d, 1);
                 d.Cmd_OK->click();
             });
             c.mnuAddDevice_Click();
         },
         {"Freezer", "Cold room"}},
        // Slot 1 was "Freezer" on COM2; it is moved to COM1.
        {"edit", {{2}},
         [select](Frm_Choix_Comm& c) {
             select(c, 0);
             onDialog([](Dlg_Add_Edit_Device& d) {
                 choosePort(d, 1);
                 d.Cmd_OK->click();
             });
             c.mnuEditDevice_Click();
         },
         {"Cold room"}},
        // Silent at the start, answering now.
        {"re-probe", {{1, false}, {2}},
         [this, select](Frm_Choix_Comm& c) {
             select(c, 0);
             answers.push_answer(prompt_answer::Yes);
             c.mnuSearchDevice_Click();
         },
         {"Cold room", "Freezer"}},
        {"delete", {{1}, {2}},
         [this, select](Frm_Choix_Comm& c) {
             select(c, 0);
             answers.push_answer(prompt_answer::Yes);
             c.mnuDeleteDevice_Click();
         },
         {"Freezer"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frm_Principal w;
        start(w, c.conf);
        if (HasFatalFailure())
            return;
        answers.clear();
        // (The cursor another test of this program may have left.)
        const QCursor* cursorBefore = QApplication::overrideCursor();
        QPointer<Frm_Choix_Comm> comm = qobject_cast<Frm_Choix_Comm*>(w.Mnu_Comm_Click());
        ASSERT_TRUE(comm);
        c.act(*comm);
        ASSERT_TRUE(comm);
        ASSERT_TRUE(comm->busy()) << "the job has not started";
        // Closed by its title bar while the job runs.
        comm->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return comm.isNull(); }, 30000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.recorder().pending() == 0 && !w.busy(); }, 120000));
        QTest::qWait(50); // the job's completion, queued on this thread

        EXPECT_EQ(QApplication::overrideCursor(), cursorBefore) << "the wait cursor stays";
        QStringList listedNow;
        for (int k = 1; k <= kMaxLoggers; ++k)
            if (ConnectedDevices()(k).IdSlave != kFreeSlot)
                listedNow << ConnectedDevices()(k).HeaderLine1;
        EXPECT_EQ(listedNow.join(", ").toStdString(), c.expected.join(", ").toStdString());
        // Conf.ini holds the list as it is now.
        QFile conf(ConfIniPath());
        ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
        const QByteArray saved = conf.readAll();
        conf.close();
        ASSERT_TRUE(WriteConfIni());
        ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
        EXPECT_EQ(saved, conf.readAll()) << "Conf.ini keeps the old list";
        conf.close();

        // Each recorder's menu downloads that recorder.
        for (int k = 1; k <= static_cast<int>(c.expected.size()); ++k) {
            SCOPED_TRACE(k);
            const auto& group = w.download_items(k);
            if (!group.logger->menuAction()->isVisible()) {
                ADD_FAILURE() << "no menu";
                continue;
            }
            EXPECT_EQ(group.logger->title().toStdString(), ("&" + c.expected[k - 1]).toStdString());
            answers.push_answer(prompt_answer::No); // not saved
            group.all->trigger();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !w.busy(); }, 60000));
            EXPECT_EQ(gd().CurrentLogger.Entete1.toStdString(), c.expected[k - 1].toStdString());
        }
        w.supervision().stop();
    }
}

// The search in the program, its session on a thread of its own: stopped from
// the window while it waits for a converter whose recorder never answers, it
// ends there (the recorder behind the next converter is never asked), keeps
// the two recorders found on the serial ports, sends nothing to the
// machine's own address, and the close button brings supervision back.
TEST_F(CommJobs, SearchStoppedMidWayEndsAndSupervisionComesBack)
{
    auto pelion = [] { return peers::PelionRecorderMap(std::make_shared<peers::PelionRecorder>()); };
    // The port is taken on the machine's own address first: other programs'
    // sockets use ports of 127.0.0.1, not of .2 and .3.
    QTcpServer own;
    ASSERT_TRUE(own.listen(QHostAddress(ip(127, 0, 0, 1)), 0));
    const quint16 port = own.serverPort();
    peers::SimulatedRecorder silent(pelion());
    silent.injectFault({peers::FaultKind::NoReply, -1});
    ASSERT_EQ(silent.startRtuOverTcp(port, ip(127, 0, 0, 2)), port);
    peers::SimulatedRecorder behind(pelion());
    ASSERT_EQ(behind.startRtuOverTcp(port, ip(127, 0, 0, 3)), port);
    converter_scan_options o;
    o.subnets = {{ip(127, 0, 0, 1), 26}};
    converter_scan scan(o);
    SetConverterSearch(&scan);

    Frm_Principal w;
    start(w, {{1}});
    if (HasFatalFailure())
        return;
    w.recorder().post(QStringLiteral("converter port"), [port] { transportSettings().converterPort = port; });
    answers.clear();
    QPointer<Frm_Choix_Comm> comm = qobject_cast<Frm_Choix_Comm*>(w.Mnu_Comm_Click());
    ASSERT_TRUE(comm);
    answers.push_answer(prompt_answer::Yes);
    comm->Cmd_Scan_Click();
    const QString silentStep = SearchAtIpCaption(QStringLiteral("127.0.0.2"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return comm && comm->Lbl_Search->text() == silentStep; }, 60000));
    ASSERT_TRUE(comm->Cmd_Stop->isVisible());
    comm->Cmd_Stop->click();
    // A bound that only catches a hang: unstopped, the search would go on to
    // the next converter, whose recorder answers.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.recorder().pending() == 0 && !comm->busy(); }, 60000));
    SetConverterSearch(&loopbackScan);

    QStringList listedNow;
    for (int k = 1; k <= kMaxLoggers; ++k)
        if (ConnectedDevices()(k).IdSlave != kFreeSlot)
            listedNow << ConnectedDevices()(k).HeaderLine1;
    EXPECT_EQ(listedNow, (QStringList{"Cold room", "Freezer"}));
    EXPECT_GT(silent.connectionsAccepted(), 0);
    EXPECT_TRUE(behind.requests().empty());
    QCoreApplication::processEvents();
    EXPECT_FALSE(own.hasPendingConnections());
    EXPECT_TRUE(todaysLog().contains("Recherche des enregisteurs - Arr"));

    const qsizetype starts = todaysLog().count("Start_Monitoring");
    ASSERT_TRUE(comm->Cmd_Ok->isEnabled());
    comm->Cmd_Ok->click();
    EXPECT_EQ(MonitoringPauseCount(), 0);
    EXPECT_GT(todaysLog().count("Start_Monitoring"), starts);
    w.supervision().stop();
}

// Conf.ini lists "Freezer" (COM2) in slot 1 and "Cold room" (COM1) in slot 2.
// The Freezer's configuration window stays open across a search, which
// lists the recorders in port order, and the Close: it still is the
// Freezer's. Asked for the Cold room, now in slot 1, the program opens the
// Cold room's own window; asked for the Freezer, it brings the open one
// forward. Configure writes into the Freezer and nothing into the Cold room.
TEST_F(CommJobs, AConfigurationWindowFollowsItsRecorderAcrossASearch)
{
    Frm_Principal w;
    start(w, {{2}, {1}});
    if (HasFatalFailure())
        return;
    answers.clear();
    ASSERT_EQ(listedNames(), (QStringList {"Freezer", "Cold room"}));
    QPointer<Frm_UpLoad> freezer = openEditor(w, 1);
    ASSERT_TRUE(freezer);
    EXPECT_EQ(freezer->windowTitle(), ResText(2056) + " - Freezer");

    QPointer<Frm_Choix_Comm> comm = search(w);
    ASSERT_TRUE(comm);
    EXPECT_EQ(comm->Lbl_Search->text(), ResText(3105).arg(2));
    comm->Cmd_Ok->click();
    ASSERT_EQ(listedNames(), (QStringList {"Cold room", "Freezer"}));
    ASSERT_TRUE(freezer);
    EXPECT_EQ(freezer->windowTitle(), ResText(2056) + " - Freezer");

    // The Cold room's item: a window of its own.
    QPointer<Frm_UpLoad> cold = openEditor(w, 1);
    ASSERT_TRUE(cold);
    EXPECT_EQ(cold->windowTitle(), ResText(2056) + " - Cold room");
    EXPECT_EQ(cold->model().record().Entete1.trimmed(), "Cold room");
    cold->Mnu_Quit->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return cold.isNull(); }, 30000));
    // The Freezer's item: its open window, in front.
    w.menus().cfg_item(2)->trigger();
    EXPECT_EQ(w.findChildren<Frm_UpLoad*>().size(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == freezer.data(); }, 30000));

    // A threshold changed, then Configure; the erase question answered No.
    w.supervision().stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.recorder().pending() == 0; }, 30000));
    for (auto& sim : sims)
        sim->clearRequests();
    freezer->model().record().Voies(1).SeuilHaut = 42;
    answers.clear();
    answers.push_answer(prompt_answer::No);
    freezer->Mnu_Programmer->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return freezer.isNull(); }, 60000));
    EXPECT_EQ(writes(*sims[0]), 0) << "the Cold room was written";
    EXPECT_GT(writes(*sims[1]), 0) << "the Freezer was not written";
    ASSERT_EQ(answers.asked().size(), 1u) << answers.asked()[0].text.toStdString();
    EXPECT_EQ(answers.asked()[0].text, ResText(124));
}

// The Freezer replaced on COM2 by another recorder, "Dock", without a
// search. Configure from the Freezer's window reads who answers at its
// link, writes nothing and says which recorder the window is for and which
// one answered; the window stays open.
TEST_F(CommJobs, ConfigureRefusesAnotherRecorderAtItsLinkAndNamesBoth)
{
    const auto field = [](const std::string& text, std::size_t width) {
        peers::Bytes b(width, 0);
        std::copy_n(text.begin(), std::min(width, text.size()), b.begin());
        return b;
    };
    for (const text_language language : {text_language::English, text_language::French}) {
        SCOPED_TRACE(static_cast<int>(language));
        SetTextLanguage(language);
        recorders[1]->setBlock(354, field("Freezer", 16));
        recorders[1]->setBlock(382, field("SN-Freezer", 18));
        Frm_Principal w;
        start(w, {{1}, {2}});
        if (HasFatalFailure())
            return;
        answers.clear();
        QPointer<Frm_UpLoad> freezer = openEditor(w, 2);
        ASSERT_TRUE(freezer);
        ASSERT_EQ(freezer->model().record().Entete1.trimmed(), "Freezer");

        recorders[1]->setBlock(354, field("Dock", 16));
        recorders[1]->setBlock(382, field("SN-Dock", 18));
        for (auto& sim : sims)
            sim->clearRequests();
        answers.push_answer(prompt_answer::Ok);
        freezer->Mnu_Programmer->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !freezer || !freezer->model().busy(); }, 60000));
        ASSERT_TRUE(freezer) << "the window closed: the configuration was written; "
                             << (answers.asked().empty() ? std::string() : answers.asked()[0].text.toStdString());
        EXPECT_EQ(writes(*sims[0]) + writes(*sims[1]), 0);
        ASSERT_EQ(answers.asked().size(), 1u);
        EXPECT_EQ(answers.asked()[0].text,
                  ResText(3101).arg(QStringLiteral("Freezer (%1, COM 2)").arg(ResText(3103).arg("SN-Freezer")),
                                    QStringLiteral("Dock (%1, COM 2)").arg(ResText(3103).arg("SN-Dock"))));
        EXPECT_TRUE(freezer->isVisible());
        freezer->Mnu_Quit->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return freezer.isNull(); }, 30000));
        w.supervision().stop();
    }
}

// As Configure, the clock setting of the Freezer's window reads who answers
// at its link first: with "Dock" there, it sets no clock and says which
// recorder the window is for and which one answered.
TEST_F(CommJobs, SetDateRefusesAnotherRecorderAtItsLink)
{
    const auto field = [](const std::string& text, std::size_t width) {
        peers::Bytes b(width, 0);
        std::copy_n(text.begin(), std::min(width, text.size()), b.begin());
        return b;
    };
    recorders[1]->setBlock(354, field("Freezer", 16));
    recorders[1]->setBlock(382, field("SN-Freezer", 18));
    Frm_Principal w;
    start(w, {{1}, {2}});
    if (HasFatalFailure())
        return;
    answers.clear();
    QPointer<Frm_UpLoad> freezer = openEditor(w, 2);
    ASSERT_TRUE(freezer);
    ASSERT_EQ(freezer->model().record().Entete1.trimmed(), "Freezer");

    recorders[1]->setBlock(354, field("Dock", 16));
    recorders[1]->setBlock(382, field("SN-Dock", 18));
    for (auto& sim : sims)
        sim->clearRequests();
    answers.push_answer(prompt_answer::Ok);
    freezer->Cmd_Date_Time->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !freezer || !freezer->model().busy(); }, 60000));
    ASSERT_TRUE(freezer);
    EXPECT_EQ(writes(*sims[0]) + writes(*sims[1]), 0);
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_EQ(answers.asked()[0].text,
              ResText(3101).arg(QStringLiteral("Freezer (%1, COM 2)").arg(ResText(3103).arg("SN-Freezer")),
                                QStringLiteral("Dock (%1, COM 2)").arg(ResText(3103).arg("SN-Dock"))));
    EXPECT_TRUE(freezer->isVisible());
    freezer->Mnu_Quit->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return freezer.isNull(); }, 30000));
    w.supervision().stop();
}

// A search over a list of two, stopped while it waits on its first port:
// the list stays as it was, Conf.ini is not touched, and the window says
// that the search was stopped and found nothing new.
TEST_F(CommJobs, AStopOnTheFirstPortKeepsTheListAndConfIni)
{
    Frm_Principal w;
    start(w, {{2}, {1}});
    if (HasFatalFailure())
        return;
    answers.clear();
    const QByteArray before = confIni();

    sims[0]->injectFault({peers::FaultKind::NoReply, -1}); // COM1 never answers
    for (auto& sim : sims)
        sim->clearRequests();
    QPointer<Frm_Choix_Comm> comm = search(w, false);
    ASSERT_TRUE(comm);
    const QString firstPort = ResText(2511) + QStringLiteral("1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return comm && comm->Lbl_Search->text() == firstPort; }, 60000));
    comm->Cmd_Stop->click();
    ASSERT_TRUE(idle(w, comm));

    EXPECT_EQ(listedNames(), (QStringList {"Freezer", "Cold room"}));
    EXPECT_EQ(gd().LoggerList(1).Etat, kEtatPresent);
    EXPECT_TRUE(sims[1]->requests().empty()) << "the search went on to COM2";
    EXPECT_EQ(comm->Lbl_Search->text(), ResText(3107));
    EXPECT_TRUE(comm->Lbl_Search->isVisible());
    EXPECT_EQ(confIni(), before);

    sims[0]->clearFaults();
    comm->Cmd_Ok->click();
    EXPECT_EQ(MonitoringPauseCount(), 0);
    EXPECT_EQ(listedNames(), (QStringList {"Freezer", "Cold room"}));
    w.supervision().stop();
}

// The Freezer deleted from the list while its configuration window is open:
// the window closes and says why (it would configure no recorder, or
// another one given its place).
TEST_F(CommJobs, AWindowWhoseRecorderLeavesTheListClosesSayingWhy)
{
    Frm_Principal w;
    start(w, {{1}, {2}});
    if (HasFatalFailure())
        return;
    answers.clear();
    QPointer<Frm_UpLoad> freezer = openEditor(w, 2);
    ASSERT_TRUE(freezer);
    QPointer<Frm_Choix_Comm> comm = qobject_cast<Frm_Choix_Comm*>(w.Mnu_Comm_Click());
    ASSERT_TRUE(comm);
    comm->FxGDevices->selectRow(1);
    answers.push_answer(prompt_answer::Yes); // delete it
    answers.push_answer(prompt_answer::Ok);  // the window closes
    comm->mnuDeleteDevice_Click();
    ASSERT_TRUE(idle(w, comm));
    ASSERT_TRUE(QTest::qWaitFor([&] { return freezer.isNull(); }, 30000));
    ASSERT_EQ(answers.asked().size(), 2u);
    EXPECT_EQ(answers.asked()[1].text,
              ResText(3100).arg(QStringLiteral("Freezer (%1, COM 2)").arg(ResText(3103).arg("SN-Freezer"))));
    EXPECT_EQ(listedNames(), (QStringList {"Cold room"}));
    comm->Cmd_Ok->click();
    EXPECT_EQ(MonitoringPauseCount(), 0);
    w.supervision().stop();
}
