// The configuration windows know their recorder, on a real desktop: Xvfb with
// openbox, the program's main window in a child process on that display
// (xcb), clicks and keys as a user gives them (xdotool), two simulated
// recorders on pseudo-terminals whose port order differs from their slots in
// Conf.ini ("Cold room 3" on COM2 in slot 1, "Boiler" on COM1 in slot 2). At
// 1024x768 and 1600x1000, in English and French; pictures of each step in the
// screenshots folder (identity-*.png).
#include "comm_window/Frm_Choix_Comm.h"
#include "config_editor/Frm_UpLoad.h"
#include "core/Global_Connected_Devices.h"
#include "core/Global_Texts.h"
#include "live/Monitoring.h"
#include "main_window/Frm_Principal.h"
#include "pelion_map.h"
#include "platform/clock.h"
#include "platform/dialog_prompt.h"
#include "program_state/Global_Conf_Ini.h"
#include "program_state/global_data.h"
#include "program_state/program_devices.h"
#include "recorder_access/NECI.h"
#include "recorder_access/converter_scan.h"
#include "simulated_recorder.h"
#include "start_file.h"
#include "supervision_fixture.h"
#include "views/Frm_Outils.h"
#include "x_display.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>
#include <gtest/gtest.h>

using namespace tessaly;
using platform::prompt_answer;
using tessaly::testing::InXChild;
using tessaly::testing::SaveScreen;
using tessaly::testing::Settled;
using tessaly::testing::XdoTool;

namespace {

peers::Bytes field(const std::string& text, std::size_t width)
{
    peers::Bytes b(width, 0);
    std::copy_n(text.begin(), std::min(width, text.size()), b.begin());
    return b;
}

class IdentityChild : public tessaly::testing::SupervisionTest {
protected:
    void SetUp() override
    {
        SupervisionTest::SetUp();
        clock.set_real_grace_ms(30000);
        answers.set_unscripted([](const platform::scripted_prompt::asked_entry&) {});
        resetLists();
        // COM1: the Boiler; COM2: Cold room 3.
        const std::pair<const char*, const char*> recorders[] = {{"Boiler", "SN-BOIL01"}, {"Cold room 3", "SN-COLD03"}};
        QByteArray ports;
        for (const auto& [name, serial] : recorders) {
            peers::PelionSetup s;
            s.channels = 8;
            s.header1 = name;
            s.serial = serial;
            memory.push_back(std::make_shared<peers::PelionRecorder>(s));
            memory.back()->addMeasure(
                peers::PelionMeasureRecord(2025, 3, 1, 8, 0, 0, std::vector<std::int16_t>(8, 55), 8));
            sims.push_back(std::make_unique<peers::SimulatedRecorder>(peers::PelionRecorderMap(memory.back())));
            ports += (ports.isEmpty() ? "" : ",") + QByteArray::fromStdString(sims.back()->startSerial());
        }
        qputenv("TESSALY_SERIAL_PORTS", ports);
        // The search finds no converter on a loopback network of its own and
        // asks a quiet port for panels.
        ASSERT_TRUE(quiet.bind(QHostAddress::LocalHost, 0));
        SetConverterSearch(&scan);
    }
    void TearDown() override
    {
        platform::set_prompt(&answers);
        SetConverterSearch(nullptr);
        resetLists();
        SetTextLanguage(text_language::English);
        SupervisionTest::TearDown();
    }
    static void resetLists()
    {
        ClearAllDevices();
        for (int k = 1; k <= kMaxLoggers; ++k)
            gd().LoggerList(k) = LoggerRecord {};
    }
    // Conf.ini: slot 1 Cold room 3 on COM2, slot 2 the Boiler on COM1.
    void writeConf()
    {
        resetLists();
        for (int slot : {1, 2}) {
            DeviceRecord& d = ConnectedDevices()(slot);
            d.IdSlave = static_cast<std::uint8_t>(slot);
            d.Model = ModelCode(ModelType::Pelion);
            d.IfType = kIfSerial;
            d.ComPort = static_cast<std::uint8_t>(slot == 1 ? 2 : 1);
            d.ModbusAddress = 1;
            d.SerialNumber = QLatin1String(slot == 1 ? "SN-COLD03" : "SN-BOIL01");
        }
        ASSERT_TRUE(WriteConfIni());
    }
    void start(Frm_Principal& w, const QString& line)
    {
        transport_settings& s = w.recorder().settings();
        s.discoveryAddress = QStringLiteral("127.0.0.1");
        s.discoveryRemotePort = quiet.localPort();
        ASSERT_TRUE(w.Load(line));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.busy(); }, 60000));
        w.Tmr_Launch_Monitor.stop();
        w.tools().close();
        Settled(&w);
    }
    static int writes(const peers::SimulatedRecorder& sim) { return peers::WriteRequestCount(sim.requests()); }

    std::vector<std::shared_ptr<peers::PelionRecorder>> memory;
    std::vector<std::unique_ptr<peers::SimulatedRecorder>> sims;
    QUdpSocket quiet;
    converter_scan scan {[] {
        converter_scan_options o;
        o.subnets = {{QHostAddress(QStringLiteral("127.0.0.1")).toIPv4Address(), 30}};
        return o;
    }()};
};

bool Click(const QWidget* w, QPoint at)
{
    const QPoint p = w->mapToGlobal(at);
    return XdoTool({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y()), "click", "1"});
}

bool ClickCentre(const QWidget* w)
{
    return Click(w, w->rect().center());
}

// A menu of the bar clicked open, then each item of the path clicked in the
// menu that shows it (a submenu's item opens that submenu).
bool ChooseInMenus(QMenuBar* bar, QMenu* top, const QList<QAction*>& path)
{
    if (!Click(bar, bar->actionGeometry(top->menuAction()).center()))
        return false;
    QMenu* shown = top;
    for (QAction* a : path) {
        if (!QTest::qWaitFor([&] { return shown->isVisible(); }, 30000))
            return false;
        QTest::qWait(100);
        if (!Click(shown, shown->actionGeometry(a).center()))
            return false;
        shown = a->menu();
    }
    return true;
}

QMenu* ConfigurationMenu(Frm_Principal& w)
{
    return w.menus().menu(QStringLiteral("Mnu_Config"));
}

// Configuration > Configuration > the slot's item, clicked.
bool ClickSettingsOf(Frm_Principal& w, int slot)
{
    QMenu* settings = w.menus().menu(QStringLiteral("Mnu_Programmation"));
    return ChooseInMenus(w.menuBar(), ConfigurationMenu(w), {settings->menuAction(), w.menus().cfg_item(slot)});
}

// The editor's File menu, then the item.
bool ClickEditorFile(Frm_UpLoad* editor, QAction* item)
{
    return ChooseInMenus(editor->findChild<QMenuBar*>(), editor->Mnu_Fichier, {item});
}

QList<Frm_UpLoad*> Editors(Frm_Principal& w)
{
    QList<Frm_UpLoad*> shown;
    for (Frm_UpLoad* e : w.findChildren<Frm_UpLoad*>())
        if (e->isVisible())
            shown << e;
    return shown;
}

// The editor the click opened, once it has read its recorder.
QPointer<Frm_UpLoad> Opened(Frm_Principal& w, const QList<Frm_UpLoad*>& before)
{
    QPointer<Frm_UpLoad> opened;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (Frm_UpLoad* e : Editors(w))
                if (!before.contains(e))
                    opened = e;
            return opened && !opened->model().busy();
        },
        60000))
        << "no new configuration window";
    if (opened)
        Settled(opened);
    return opened;
}

// Comm, clicked in the menu bar: its window, once framed.
QPointer<Frm_Choix_Comm> ClickComm(Frm_Principal& w)
{
    QPointer<Frm_Choix_Comm> comm;
    EXPECT_TRUE(Click(w.menuBar(), w.menuBar()->actionGeometry(w.Mnu_Comm).center()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return (comm = w.findChild<Frm_Choix_Comm*>()) && comm->isVisible(); }, 30000))
        << "Comm opened nothing";
    if (comm)
        Settled(comm);
    return comm;
}

QString Tag(text_language language)
{
    return QStringLiteral("%1-%2").arg(
        language == text_language::French ? "fr" : "en", QString::fromLatin1(qgetenv("TESSALY_X_SCREEN")));
}

void RunAtBothSizes(const char* child)
{
    for (const char* screen : {"1024x768x24", "1600x1000x24"}) {
        SCOPED_TRACE(screen);
        tessaly::testing::RunChildOnOwnDisplay(
            QString::fromLatin1(child), {{"openbox", {"--sm-disable"}}}, {"xdotool"}, QString::fromLatin1(screen));
    }
}

} // namespace

TEST(EditorIdentityUnderX, AWindowFollowsItsRecorderAcrossASearch)
{
    RunAtBothSizes("IdentityChild.DISABLED_FollowsItsRecorderAcrossASearch");
}

TEST(EditorIdentityUnderX, AfterAStartWithAFileTheItemsFollowWhatIsShown)
{
    RunAtBothSizes("IdentityChild.DISABLED_AfterAStartWithAFile");
}

// Runs only in the child started above, on the display with the window manager.
TEST_F(IdentityChild, DISABLED_FollowsItsRecorderAcrossASearch)
{
    if (!InXChild())
        GTEST_SKIP() << "started by EditorIdentityUnderX only";
    for (const text_language language : {text_language::English, text_language::French}) {
        SCOPED_TRACE(Tag(language).toStdString());
        SetTextLanguage(language);
        writeConf();
        Frm_Principal w;
        start(w, QString());
        if (HasFatalFailure())
            return;
        ASSERT_EQ(gd().LoggerList(1).Entete1.trimmed(), "Cold room 3");

        // Configuration > Cold room 3: its window.
        ASSERT_TRUE(ClickSettingsOf(w, 1));
        QPointer<Frm_UpLoad> cold = Opened(w, {});
        ASSERT_TRUE(cold);
        EXPECT_EQ(cold->windowTitle(), ResText(2056) + " - Cold room 3");
        SaveScreen(QStringLiteral("identity-cold-room-%1.png").arg(Tag(language)));

        // Comm, Search (Yes), then Close: the list in port order.
        QPointer<Frm_Choix_Comm> comm = ClickComm(w);
        ASSERT_TRUE(comm);
        answers.push_answer(prompt_answer::Yes);
        ASSERT_TRUE(ClickCentre(comm->Cmd_Scan));
        ASSERT_TRUE(QTest::qWaitFor([&] { return comm->Lbl_Search->text() == ResText(3105).arg(2); }, 120000))
            << comm->Lbl_Search->text().toStdString();
        QTest::qWait(300); // painted
        SaveScreen(QStringLiteral("identity-search-ended-%1.png").arg(Tag(language)));
        ASSERT_TRUE(ClickCentre(comm->Cmd_Ok));
        ASSERT_TRUE(QTest::qWaitFor([&] { return comm.isNull(); }, 30000));
        ASSERT_EQ(gd().LoggerList(1).Entete1.trimmed(), "Boiler");
        ASSERT_EQ(gd().LoggerList(2).Entete1.trimmed(), "Cold room 3");
        ASSERT_TRUE(cold);

        // Configuration > Boiler: a window of its own beside Cold room 3's.
        ASSERT_TRUE(ClickSettingsOf(w, 1));
        QPointer<Frm_UpLoad> boiler = Opened(w, {cold.data()});
        ASSERT_TRUE(boiler);
        EXPECT_EQ(boiler->windowTitle(), ResText(2056) + " - Boiler");
        EXPECT_EQ(Editors(w).size(), 2);
        // Opened over Cold room 3's: dragged by its title bar to the left.
        const QRect frame = tessaly::testing::FrameOf(boiler);
        const QPoint grip(frame.left() + 60, frame.top() + (boiler->geometry().top() - frame.top()) / 2);
        const QPoint to(grip.x() - frame.left() + 2, grip.y() + 20);
        (void)QTest::qWaitFor([&] { return QApplication::activeWindow() == boiler.data(); }, 10000);
        ASSERT_TRUE(tessaly::testing::DragUntil(grip, to, [&] { return tessaly::testing::FrameOf(boiler).left() < frame.left(); }))
            << "the drag did not move the window";
        Settled(boiler);
        SaveScreen(QStringLiteral("identity-two-windows-%1.png").arg(Tag(language)));
        // Cold room 3's clicked in front, then the Boiler's item asked again.
        ASSERT_TRUE(Click(cold, QPoint(cold->width() - 12, cold->height() - 12)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == cold.data(); }, 30000));
        ASSERT_TRUE(ClickSettingsOf(w, 1));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == boiler.data(); }, 30000));
        EXPECT_EQ(Editors(w).size(), 2);
        ASSERT_TRUE(ClickEditorFile(boiler, boiler->Mnu_Quit));
        ASSERT_TRUE(QTest::qWaitFor([&] { return boiler.isNull(); }, 30000));

        // Configuration > Cold room 3: its open window, in front.
        ASSERT_TRUE(ClickSettingsOf(w, 2));
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == cold.data(); }, 30000));
        EXPECT_EQ(Editors(w).size(), 1);

        // The alarm of channel 1 turned on and a threshold typed, then File >
        // Configure, the erase declined: only Cold room 3 is written.
        ASSERT_TRUE(ClickCentre(cold->Opt_Valide_Alrm));
        ASSERT_TRUE(QTest::qWaitFor([&] { return cold->CW_SeuilHaut->isEnabled(); }, 30000));
        ASSERT_TRUE(ClickCentre(cold->CW_SeuilHaut));
        ASSERT_TRUE(XdoTool({"key", "End", "shift+Home"}));
        ASSERT_TRUE(XdoTool({"type", "42"}));
        ASSERT_TRUE(XdoTool({"key", "Tab"}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return cold->model().record().Voies(1).SeuilHaut == 42.0f; }, 30000));
        for (auto& s : sims)
            s->clearRequests();
        answers.clear();
        answers.push_answer(prompt_answer::No);
        ASSERT_TRUE(ClickEditorFile(cold, cold->Mnu_Programmer));
        ASSERT_TRUE(QTest::qWaitFor([&] { return cold.isNull(); }, 60000));
        EXPECT_EQ(writes(*sims[0]), 0) << "the Boiler was written";
        EXPECT_GT(writes(*sims[1]), 0) << "Cold room 3 was not written";

        // Another recorder put on COM2: Configure there is refused, in a box
        // that names both.
        ASSERT_TRUE(ClickSettingsOf(w, 2));
        cold = Opened(w, {});
        ASSERT_TRUE(cold);
        memory[1]->setBlock(354, field("Dock", 16));
        memory[1]->setBlock(382, field("SN-DOCK07", 18));
        for (auto& s : sims)
            s->clearRequests();
        platform::dialog_prompt boxes(&w); // the program's own boxes
        platform::set_prompt(&boxes);
        QString said;
        QTimer box;
        box.setInterval(50);
        QObject::connect(&box, &QTimer::timeout, [&] {
            auto* m = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!m || !m->isVisible())
                return;
            box.stop();
            Settled(m);
            said = m->text();
            SaveScreen(QStringLiteral("identity-refused-%1.png").arg(Tag(language)));
            EXPECT_TRUE(ClickCentre(m->buttons().value(0)));
        });
        box.start();
        ASSERT_TRUE(ClickEditorFile(cold, cold->Mnu_Programmer));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !said.isEmpty() && cold && !cold->model().busy(); }, 60000));
        platform::set_prompt(&answers);
        EXPECT_EQ(said,
            ResText(3101).arg(QStringLiteral("Cold room 3 (%1, COM 2)").arg(ResText(3103).arg("SN-COLD03")),
                QStringLiteral("Dock (%1, COM 2)").arg(ResText(3103).arg("SN-DOCK07"))));
        EXPECT_EQ(writes(*sims[0]) + writes(*sims[1]), 0);
        memory[1]->setBlock(354, field("Cold room 3", 16));
        memory[1]->setBlock(382, field("SN-COLD03", 18));
        ASSERT_TRUE(ClickEditorFile(cold, cold->Mnu_Quit));
        ASSERT_TRUE(QTest::qWaitFor([&] { return cold.isNull(); }, 30000));

        // A search stopped while COM1 keeps it waiting: the list and Conf.ini
        // stay, and the window says so.
        QFile conf(ConfIniPath());
        ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
        const QByteArray before = conf.readAll();
        conf.close();
        sims[0]->injectFault({peers::FaultKind::NoReply, -1});
        comm = ClickComm(w);
        ASSERT_TRUE(comm);
        answers.push_answer(prompt_answer::Yes);
        ASSERT_TRUE(ClickCentre(comm->Cmd_Scan));
        ASSERT_TRUE(QTest::qWaitFor([&] { return comm->Lbl_Search->text() == ResText(2511) + "1"; }, 60000));
        ASSERT_TRUE(ClickCentre(comm->Cmd_Stop));
        ASSERT_TRUE(QTest::qWaitFor([&] { return comm->Lbl_Search->text() == ResText(3107); }, 60000))
            << comm->Lbl_Search->text().toStdString();
        QTest::qWait(300); // painted
        SaveScreen(QStringLiteral("identity-search-stopped-%1.png").arg(Tag(language)));
        EXPECT_EQ(gd().LoggerList(1).Entete1.trimmed(), "Boiler");
        EXPECT_EQ(gd().LoggerList(2).Entete1.trimmed(), "Cold room 3");
        ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
        EXPECT_EQ(conf.readAll(), before);
        conf.close();
        sims[0]->clearFaults();
        ASSERT_TRUE(ClickCentre(comm->Cmd_Ok));
        ASSERT_TRUE(QTest::qWaitFor([&] { return comm.isNull(); }, 30000));

        w.supervision().stop();
        w.close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 30000));
    }
}

// Runs only in the child started above, on the display with the window manager.
TEST_F(IdentityChild, DISABLED_AfterAStartWithAFile)
{
    if (!InXChild())
        GTEST_SKIP() << "started by EditorIdentityUnderX only";
    const QString path = tessaly::testing::SavedThirdRecorderFile(dir.path());
    for (const text_language language : {text_language::English, text_language::French}) {
        SCOPED_TRACE(Tag(language).toStdString());
        SetTextLanguage(language);
        writeConf();
        gd().CurrentLogger = LoggerRecord {};
        Frm_Principal w;
        start(w, path);
        if (HasFatalFailure())
            return;
        // Comm, then Close: the recorders are found.
        QPointer<Frm_Choix_Comm> comm = ClickComm(w);
        ASSERT_TRUE(comm);
        ASSERT_TRUE(ClickCentre(comm->Cmd_Ok));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return comm.isNull() && !w.busy() && gd().LoggerList(2).Etat == kEtatPresent; }, 60000));
        w.supervision().stop();

        // Boiler twice, then Cold room 3: the file's one window.
        ASSERT_TRUE(ClickSettingsOf(w, 2));
        QPointer<Frm_UpLoad> shown = Opened(w, {});
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->windowTitle(), ResText(2056) + " - Chambre froide");
        for (int slot : {2, 1}) {
            ASSERT_TRUE(ClickSettingsOf(w, slot));
            EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == shown.data(); }, 30000));
            EXPECT_EQ(Editors(w).size(), 1);
        }
        SaveScreen(QStringLiteral("identity-file-window-%1.png").arg(Tag(language)));
        ASSERT_TRUE(ClickEditorFile(shown, shown->Mnu_Quit));
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown.isNull(); }, 30000));

        // Download > Boiler > Measures > All, not saved.
        const auto& boilerMenu = w.download_items(2);
        answers.clear();
        answers.push_answer(prompt_answer::No);
        ASSERT_TRUE(ChooseInMenus(w.menuBar(), w.Mnu_Download,
            {boilerMenu.logger->menuAction(), qobject_cast<QMenu*>(boilerMenu.all->parent())->menuAction(),
                boilerMenu.all}));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !w.busy() && gd().CurrentLogger.Entete1.trimmed() == "Boiler"; }, 60000));
        w.supervision().stop();
        w.tools().close();

        // Cold room 3: its own window, read from it.
        ASSERT_TRUE(ClickSettingsOf(w, 1));
        QPointer<Frm_UpLoad> cold = Opened(w, {});
        ASSERT_TRUE(cold);
        EXPECT_EQ(cold->windowTitle(), ResText(2056) + " - Cold room 3");
        EXPECT_EQ(cold->model().record().Entete1.trimmed(), "Cold room 3");
        EXPECT_TRUE(cold->model().present());
        SaveScreen(QStringLiteral("identity-after-download-%1.png").arg(Tag(language)));
        ASSERT_TRUE(ClickEditorFile(cold, cold->Mnu_Quit));
        ASSERT_TRUE(QTest::qWaitFor([&] { return cold.isNull(); }, 30000));

        w.supervision().stop();
        w.close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 30000));
    }
}
