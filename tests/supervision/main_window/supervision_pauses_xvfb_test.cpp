// Who ends and who names each pause of supervision on a real desktop: Xvfb
// with openbox, the program's main window in a child process on that display
// (xcb), clicks as a user gives them (xdotool), simulated recorders on
// pseudo-terminals. A start with a file, then Comm and Close, clicked: both
// recorders polled. The line that names the window supervision waits for is
// whole at 800 pixels in French and never under the Tools window. Pop-ups
// stay in front of the synoptic and the live table clicked. Pictures in
// English and French.
#include "comm_window/Frm_Choix_Comm.h"
#include "core/Global_Channel_Texts.h"
#include "core/Global_Connected_Devices.h"
#include "core/Global_Texts.h"
#include "live/Alarm_Popups.h"
#include "live/Frm_Alarm_Popup.h"
#include "live/Frm_Mesures.h"
#include "live/Frm_Syno.h"
#include "live/Monitoring.h"
#include "main_window/Frm_Principal.h"
#include "pelion_map.h"
#include "program_state/Global_Conf_Ini.h"
#include "program_state/global_data.h"
#include "program_state/program_devices.h"
#include "recorder_tools/Frm_Update_PN.h"
#include "simulated_recorder.h"
#include "supervision_fixture.h"
#include "views/Frm_Outils.h"
#include "x_display.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

using namespace tessaly;
using tessaly::testing::AboveAll;
using tessaly::testing::FrameOf;
using tessaly::testing::InXChild;
using tessaly::testing::SaveScreen;
using tessaly::testing::Settled;
using tessaly::testing::XdoTool;

namespace {

class PausesChild : public tessaly::testing::SupervisionTest {
protected:
    void SetUp() override
    {
        SupervisionTest::SetUp();
        clock.set_real_grace_ms(30000);
        answers.set_unscripted([](const platform::scripted_prompt::asked_entry&) {});
        resetLists();
    }
    void TearDown() override
    {
        CloseAllAlarmPopups();
        gd().SynoEditMode = false;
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
    // Recorders on pseudo-terminals, COM1 onwards, in Conf.ini; each channel 1
    // reads its value in tenths.
    void startRecorders(const std::vector<std::int16_t>& values)
    {
        QStringList ports;
        for (std::size_t i = 0; i < values.size(); ++i) {
            peers::PelionSetup s;
            s.channels = 2;
            s.channel[0].value = values[i];
            s.channel[1].alarms = true;
            memory.push_back(std::make_shared<peers::PelionRecorder>(s));
            sims.push_back(std::make_unique<peers::SimulatedRecorder>(peers::PelionRecorderMap(memory.back())));
            ports << QString::fromStdString(sims.back()->startSerial());
            const int slot = static_cast<int>(i) + 1;
            DeviceRecord& d = ConnectedDevices()(slot);
            d.IdSlave = static_cast<std::uint8_t>(slot);
            d.IfType = kIfSerial;
            d.ComPort = static_cast<std::uint8_t>(slot);
            d.ModbusAddress = sims.back()->slaveAddress();
            d.Model = ModelCode(ModelType::Pelion);
            d.VersionNumber = s.firmware;
        }
        qputenv("TESSALY_SERIAL_PORTS", ports.join(QLatin1Char(',')).toLocal8Bit());
        ASSERT_TRUE(WriteConfIni());
    }
    // Steps supervision, a second of the clock each, until done (a bound that
    // only catches a hang).
    bool stepUntil(Frm_Principal& w, const std::function<bool()>& done)
    {
        return QTest::qWaitFor(
            [&] {
                if (done())
                    return true;
                clock.advance_ms(1000);
                w.supervision().step();
                return false;
            },
            60000);
    }
    QString copyFile()
    {
        const QString file = dir.filePath(QStringLiteral("cold.pnd"));
        if (!QFile::exists(file))
            EXPECT_TRUE(QFile::copy(TESSALY_SOURCE_DIR "/tests/data/data_files/english.pnd", file));
        return file;
    }

    std::vector<std::shared_ptr<peers::PelionRecorder>> memory;
    std::vector<std::unique_ptr<peers::SimulatedRecorder>> sims;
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

QLabel* NoticeLine(Frm_Principal& w)
{
    return w.findChild<QLabel*>(QStringLiteral("Lbl_Supervision_Waits"));
}

// The line names the window, shows its text whole (wrapped as needed) inside
// the main window, and no part of it lies under the Tools window.
void ExpectWholeNotice(Frm_Principal& w, const QWidget* waited)
{
    QLabel* line = NoticeLine(w);
    ASSERT_NE(line, nullptr);
    const QString text = ResText(1588).arg(waited->windowTitle());
    EXPECT_TRUE(QTest::qWaitFor([&] { return line->isVisible() && line->text() == text; }, 10000))
        << line->text().toStdString();
    // Laid out once the window system has placed the windows.
    QTest::qWait(300);
    const QRect shown(line->mapTo(&w, QPoint(0, 0)), line->size());
    EXPECT_TRUE(w.rect().contains(shown)) << "the line goes past the window";
    // The room the whole text needs, as the line lays it out, within the room it has.
    const QRect room = line->contentsRect();
    const QRect needed = line->fontMetrics().boundingRect(
        QRect(0, 0, room.width(), 100000), line->wordWrap() ? Qt::TextWordWrap : 0, text);
    EXPECT_LE(needed.width(), room.width()) << "the text is cut";
    EXPECT_LE(needed.height(), room.height()) << "the text is cut";
    if (const QWidget* tools = w.tools().window(); tools && tools->isVisible()) {
        const QRect global(line->mapToGlobal(QPoint(0, 0)), line->size());
        EXPECT_FALSE(FrameOf(tools).intersects(global)) << "the Tools window covers the line";
    }
}

QString Tag(text_language language)
{
    return QStringLiteral("%1-%2").arg(
        language == text_language::French ? "fr" : "en", QString::fromLatin1(qgetenv("TESSALY_X_SCREEN")));
}

} // namespace

TEST(SupervisionPausesUnderX, AStartWithAFileThenCommAndCloseClickedPollsTheRecorders)
{
    tessaly::testing::RunChildOnOwnDisplay(
        "PausesChild.DISABLED_FileStartCommClose", {{"openbox", {"--sm-disable"}}}, {"xdotool"});
}

TEST(SupervisionPausesUnderX, TheNoticeIsWholeAndBesideTheToolsWindow)
{
    for (const char* screen : {"1024x768x24", "1600x1000x24"}) {
        SCOPED_TRACE(screen);
        tessaly::testing::RunChildOnOwnDisplay("PausesChild.DISABLED_NoticeWhole", {{"openbox", {"--sm-disable"}}},
            {"xdotool"}, QString::fromLatin1(screen));
    }
}

TEST(SupervisionPausesUnderX, PopupsStayInFrontOfTheWindowClicked)
{
    tessaly::testing::RunChildOnOwnDisplay(
        "PausesChild.DISABLED_PopupsAfterAClick", {{"openbox", {"--sm-disable"}}}, {"xdotool"});
}

// Runs only in the child started above, on the display with the window manager.
TEST_F(PausesChild, DISABLED_FileStartCommClose)
{
    if (!InXChild())
        GTEST_SKIP() << "started by SupervisionPausesUnderX only";
    const QString file = copyFile();
    startRecorders({123, 456});
    const std::pair<const char*, text_language> starts[]
        = {{"", text_language::English}, {"-log ", text_language::French}};
    for (const auto& [switches, language] : starts) {
        SCOPED_TRACE(switches);
        SetTextLanguage(language);
        SetExpertMode(false);
        resetLists();
        for (auto& s : sims)
            s->clearRequests();
        Frm_Principal w;
        ASSERT_TRUE(w.Load(QString::fromLatin1(switches) + file));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.busy(); }, 30000));
        w.tools().close();
        Settled(&w);
        EXPECT_EQ(MonitoringPauseCount(), 1);

        // Comm, clicked in the menu bar; then its Close.
        ASSERT_TRUE(Click(w.menuBar(), w.menuBar()->actionGeometry(w.Mnu_Comm).center()));
        QPointer<Frm_Choix_Comm> comm;
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return (comm = w.findChild<Frm_Choix_Comm*>()) && comm->isVisible(); }, 30000))
            << "Comm opened nothing";
        Settled(comm);
        ExpectWholeNotice(w, comm);
        SaveScreen(QStringLiteral("file-start-comm-%1.png").arg(Tag(language)));
        ASSERT_TRUE(ClickCentre(comm->Cmd_Ok));
        ASSERT_TRUE(QTest::qWaitFor([&] { return comm.isNull() && !w.busy() && MonitoringPauseCount() == 0; }, 60000))
            << MonitoringPauseCount();
        EXPECT_EQ(NoticeLine(w)->isVisible(), false);

        // Both recorders polled within one visit, before its events pass.
        w.supervision().stop();
        bool visitEnded = false;
        EXPECT_TRUE(stepUntil(w, [&] {
            if (gd().LoggerList(1).Voies(1).ValeurCourante == 12.3f
                && gd().LoggerList(2).Voies(1).ValeurCourante == 45.6f)
                return true;
            visitEnded |= GetMonitoringState() == MONSTATE_READEVENTS;
            return false;
        })) << "the recorders were not polled";
        EXPECT_FALSE(visitEnded) << "not within one visit";
        for (auto& s : sims)
            EXPECT_FALSE(s->requests().empty());
        QTest::qWait(300);
        SaveScreen(QStringLiteral("file-start-after-close-%1.png").arg(Tag(language)));
        w.supervision().stop();
        w.close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 30000));
    }
}

// Runs only in the child started above, on the display with the window manager.
TEST_F(PausesChild, DISABLED_NoticeWhole)
{
    if (!InXChild())
        GTEST_SKIP() << "started by SupervisionPausesUnderX only";
    startRecorders({123});
    Frm_Principal w;
    ASSERT_TRUE(w.Load(QString()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.busy(); }, 30000));
    w.Tmr_Launch_Monitor.stop();
    w.resize(800, 600);
    Settled(&w);
    // A file shown, with its Tools window.
    w.OpenFileRoutine(copyFile());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.busy(); }, 30000));
    // At 800 pixels, then over the whole screen, where the Tools window
    // reaches down to the foot of the main window.
    for (const bool whole : {false, true}) {
        if (whole) {
            w.showMaximized();
            ASSERT_TRUE(QTest::qWaitFor([&] { return w.isMaximized(); }, 10000));
            Settled(&w);
        }
        for (text_language language : {text_language::English, text_language::French}) {
            SetTextLanguage(language);
            const QString tag = Tag(language) + (whole ? QStringLiteral("-maximized") : QString());
            SCOPED_TRACE(tag.toStdString());
            w.Mnu_Tools_Click();
            ASSERT_NE(w.tools().window(), nullptr);
            Settled(w.tools().window());

            ASSERT_TRUE(w.commands().run(command_id::comm));
            QPointer<QWidget> comm = w.findChild<Frm_Choix_Comm*>();
            ASSERT_TRUE(comm);
            Settled(comm);
            ExpectWholeNotice(w, comm);
            SaveScreen(QStringLiteral("notice-comm-%1.png").arg(tag));
            if (whole) {
                // The Tools window moved down over the foot of the main
                // window, as a user may: the line wraps beside it.
                QWidget* tools = w.tools().window();
                const QRect screen = tools->screen()->availableGeometry();
                tools->move(screen.right() - FrameOf(tools).width() - 20, screen.bottom() - FrameOf(tools).height());
                QTest::qWait(300);
                Settled(tools);
                ExpectWholeNotice(w, comm);
                SaveScreen(QStringLiteral("notice-comm-%1-tools-below.png").arg(tag));
            }
            comm->close();
            ASSERT_TRUE(QTest::qWaitFor([&] { return comm.isNull(); }, 30000));

            ASSERT_TRUE(w.commands().run(command_id::firmware, 1));
            QPointer<QWidget> firmware = w.findChild<Frm_Update_PN*>();
            ASSERT_TRUE(firmware);
            Settled(firmware);
            ExpectWholeNotice(w, firmware);
            SaveScreen(QStringLiteral("notice-firmware-%1.png").arg(tag));
            firmware->close();
            ASSERT_TRUE(QTest::qWaitFor([&] { return firmware.isNull() || !firmware->isVisible(); }, 30000));
        }
    }
    w.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 30000));
}

// Runs only in the child started above, on the display with the window manager.
TEST_F(PausesChild, DISABLED_PopupsAfterAClick)
{
    if (!InXChild())
        GTEST_SKIP() << "started by SupervisionPausesUnderX only";
    startRecorders({123});
    Frm_Principal w;
    ASSERT_TRUE(w.Load(QString()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.busy(); }, 30000));
    w.Tmr_Launch_Monitor.stop();
    w.supervision().stop();
    Settled(&w);
    LoggerRecord& r = gd().LoggerList(1);
    int minute = 0;
    for (const bool synoptic : {true, false}) {
        SCOPED_TRACE(synoptic ? "synoptic" : "live table");
        gd().SynoEditMode = synoptic;
        w.ApplyFeatures();
        QWidget* led = nullptr;
        if (synoptic) {
            ASSERT_TRUE(w.commands().run(command_id::synoptic));
            led = SynopticWindow();
        } else {
            led = w.ShowLiveTable(1);
        }
        ASSERT_NE(led, nullptr);
        Settled(led);
        w.supervision().stop();
        ShowAlarmPopup(LatestEvent {1, EventRecord {45356.35 + ++minute / 1440.0, 2, 1, {}}}, ChannelValueText(r, 2));
        QList<QWidget*> popups;
        for (const auto& e : AlarmPopups().entries())
            if (Frm_Alarm_Popup* p = w.popup_windows().window(e.id))
                popups << p;
        ASSERT_EQ(popups.size(), 1);
        Settled(popups.first());
        // Clicked twice where no pop-up stands: once to activate it, once more
        // while it is the active window, once the restacks that the first
        // click started have all run.
        const QPoint spot(12, led->height() - 12);
        for (int click = 1; click <= 2; ++click) {
            SCOPED_TRACE(click);
            ASSERT_TRUE(Click(led, spot));
            EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == led; }, 10000));
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    return AboveAll(popups.first(), {led, &w});
                },
                10000))
                << "the " << (synoptic ? "synoptic" : "live table") << " came over the pop-up";
            // It stays so (a late restack would show here).
            QTest::qWait(4000);
            EXPECT_TRUE(AboveAll(popups.first(), {led, &w}))
                << "the " << (synoptic ? "synoptic" : "live table") << " came over the pop-up";
        }
        SaveScreen(QStringLiteral("popup-over-clicked-%1.png").arg(synoptic ? "synoptic" : "live-table"));
        CloseAllAlarmPopups();
        led->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.menuBar()->isEnabled(); }, 30000));
    }
    gd().SynoEditMode = false;
    w.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 30000));
}
