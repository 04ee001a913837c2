// The windows that hold supervision's pause (the communication window, the
// configuration window, the firmware update) on a real desktop: Xvfb with
// openbox, the program's main window in a child process on that display
// (xcb), clicks and keys as a user gives them (xdotool). Nothing puts those
// windows behind the main window (another window closing, a file handed
// over, a click on the main window or its menu bar), the main window's status
// line names the window supervision waits for, and the alarm pop-ups work
// beside them: Close closes, "Back" brings forward the window supervision
// waits for, and the live table or the synoptic "Back" leads to opens under
// the pop-ups; a recorder's configuration asked again brings its one window
// forward. Pictures in English and French at 1024x768 and 1600x1000.
#include "comm_window/Frm_Choix_Comm.h"
#include "config_editor/Frm_UpLoad.h"
#include "core/Global_Channel_Texts.h"
#include "core/Global_Texts.h"
#include "core/Hand_Over.h"
#include "live/Alarm_Popups.h"
#include "live/Frm_Alarm_Popup.h"
#include "live/Frm_Mesures.h"
#include "live/Frm_Syno.h"
#include "live/Monitoring.h"
#include "live/live_recorder.h"
#include "main_window/Copy_Data.h"
#include "main_window/Frm_Principal.h"
#include "probe_fixture.h"
#include "program_state/global_data.h"
#include "recorder_tools/Frm_Update_PN.h"
#include "views/Frm_Outils.h"
#include "supervision_fixture.h"
#include "x_display.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

using namespace tessaly;
using tessaly::testing::InXChild;
using tessaly::testing::SaveScreen;
using tessaly::testing::XdoTool;
using tessaly::testing::AboveAll;
using tessaly::testing::FrameOf;
using tessaly::testing::Settled;
using tessaly::testing::StackingOrder;

namespace {

// A recorder that answers every read of supervision, with nothing to report.
struct answering_recorder final : live_recorder {
    int read_config(LoggerRecord&, pelion_tables&) override { return 0; }
    int read_value(const LoggerRecord&, float& v, std::uint8_t) override
    {
        v = 4.5f;
        return 0;
    }
    int read_state(const LoggerRecord&, std::uint8_t& s, std::uint8_t) override
    {
        s = 0;
        return 0;
    }
    module_reading read_module(const LoggerRecord&, int) override { return {}; }
    int read_new_events(LoggerRecord&, std::span<EventRecord>, std::int16_t& n) override
    {
        n = 0;
        return 0;
    }
    int acknowledge(const LoggerRecord&) override { return 0; }
    void set_single_attempt(bool) override { }
};

class PausedWindowsChild : public tessaly::testing::SupervisionTest {
protected:
    void SetUp() override
    {
        SupervisionTest::SetUp();
        // The questions of the windows (a recorder search, a read that
        // fails) take their default answer.
        answers.set_unscripted([](const platform::scripted_prompt::asked_entry&) {});
        ClearAllDevices();
    }
    void TearDown() override
    {
        CloseAllAlarmPopups();
        gd().SynoEditMode = false;
        SupervisionTest::TearDown();
    }
    // The main window with a radio-capable recorder present in slot 1;
    // supervision's reads answer without a pop-up when a window starts it.
    void load(Frm_Principal& w)
    {
        w.set_device_probe([] { return tessaly::testing::OneRecorderInSlotOne(); });
        w.supervision().set_reader(std::make_shared<answering_recorder>());
        ASSERT_TRUE(w.Load(QString()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.busy(); }, 30000));
        w.Tmr_Launch_Monitor.stop();
        w.supervision().stop();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    }
    static void popup(int channel, int minute)
    {
        const double date = 45356.35 + minute / 1440.0;
        ShowAlarmPopup(LatestEvent {1, EventRecord {date, static_cast<std::uint8_t>(channel), 1, {}}},
            ChannelValueText(gd().LoggerList(1), channel));
    }
    QString log() const { return QString::fromLatin1(todaysLog()); }
};

// Stays true for a while: the window manager has had the time to restack
// (a bound that only lets a late restack show; nothing waits on it).
bool StaysAbove(const QWidget* over, const QList<QWidget*>& under)
{
    if (!QTest::qWaitFor([&] { return AboveAll(over, under); }, 10000))
        return false;
    QTest::qWait(1000);
    return AboveAll(over, under);
}

bool Click(const QWidget* w, QPoint at)
{
    const QPoint p = w->mapToGlobal(at);
    return XdoTool({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y()), "click", "1"});
}

bool ClickCentre(const QWidget* w)
{
    return Click(w, w->rect().center());
}

// The text of the main window's line that names the window supervision
// waits for, or empty.
QString WaitNotice(Frm_Principal& w)
{
    const auto* l = w.findChild<QLabel*>(QStringLiteral("Lbl_Supervision_Waits"));
    return l && l->isVisible() ? l->text() : QString();
}

QString Notice(const QWidget* window)
{
    return ResText(1588).arg(window->windowTitle());
}

QList<Frm_Alarm_Popup*> OpenPopups(Frm_Principal& w)
{
    QList<Frm_Alarm_Popup*> out;
    for (const auto& e : AlarmPopups().entries())
        if (Frm_Alarm_Popup* p = w.popup_windows().window(e.id))
            out << p;
    return out;
}

QString Tag(text_language language)
{
    return QStringLiteral("%1-%2").arg(
        language == text_language::French ? "fr" : "en", QString::fromLatin1(qgetenv("TESSALY_X_SCREEN")));
}

} // namespace

TEST(PausedWindowsUnderX, WindowsHoldingThePauseStayInSightAndAreNamed)
{
    for (const char* screen : {"1024x768x24", "1600x1000x24"}) {
        SCOPED_TRACE(screen);
        tessaly::testing::RunChildOnOwnDisplay("PausedWindowsChild.DISABLED_StayInSight",
            {{"openbox", {"--sm-disable"}}}, {"xdotool"}, QString::fromLatin1(screen));
    }
}

TEST(PausedWindowsUnderX, ARecordersConfigurationAskedAgainComesForward)
{
    tessaly::testing::RunChildOnOwnDisplay("PausedWindowsChild.DISABLED_OneEditorPerRecorder",
        {{"openbox", {"--sm-disable"}}}, {"xdotool"});
}

TEST(PausedWindowsUnderX, PopupsWorkBesideTheConfigurationAndFirmwareWindows)
{
    tessaly::testing::RunChildOnOwnDisplay("PausedWindowsChild.DISABLED_PopupsBesideThem",
        {{"openbox", {"--sm-disable"}}}, {"xdotool"});
}

// Runs only in the child started above, on the display with the window manager.
TEST_F(PausedWindowsChild, DISABLED_StayInSight)
{
    if (!InXChild())
        GTEST_SKIP() << "started by PausedWindowsUnderX only";
    Frm_Principal w;
    load(w);
    Settled(&w);
    EXPECT_EQ(WaitNotice(w), QString());
    const QString file = dir.filePath(QStringLiteral("cold room.pnd"));
    ASSERT_TRUE(QFile::copy(TESSALY_SOURCE_DIR "/tests/data/data_files/english.pnd", file));

    for (text_language language : {text_language::English, text_language::French}) {
        SetTextLanguage(language);
        SCOPED_TRACE(Tag(language).toStdString());

        // The communication window, then the configuration window of the
        // recorder over it: both above the main window, the newest named.
        ASSERT_TRUE(w.commands().run(command_id::comm));
        QPointer<QWidget> comm = w.findChild<Frm_Choix_Comm*>();
        ASSERT_TRUE(comm);
        Settled(comm);
        EXPECT_TRUE(QTest::qWaitFor([&] { return WaitNotice(w) == Notice(comm); }, 10000)) << WaitNotice(w).toStdString();
        ASSERT_TRUE(w.commands().run(command_id::configuration, 1));
        QPointer<QWidget> editor = w.findChild<Frm_UpLoad*>();
        ASSERT_TRUE(editor);
        Settled(editor);
        EXPECT_TRUE(StaysAbove(editor, {&w}));
        EXPECT_TRUE(StaysAbove(comm, {&w}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return WaitNotice(w) == Notice(editor); }, 10000)) << WaitNotice(w).toStdString();
        QTest::qWait(300);
        SaveScreen(QStringLiteral("paused-comm-and-editor-%1.png").arg(Tag(language)));

        // The editor closes: the communication window, which still holds
        // the pause, stays over the main window and is named.
        editor->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return editor.isNull(); }, 30000));
        EXPECT_TRUE(StaysAbove(comm, {&w})) << "the main window covers the communication window";
        EXPECT_TRUE(QTest::qWaitFor([&] { return WaitNotice(w) == Notice(comm); }, 10000)) << WaitNotice(w).toStdString();
        QTest::qWait(300);
        SaveScreen(QStringLiteral("paused-comm-after-editor-%1.png").arg(Tag(language)));

        // A click on the main window's menu bar opens its menu; the
        // communication window stays above it.
        const QRect title = w.menuBar()->actionGeometry(w.Mnu_Download->menuAction());
        ASSERT_TRUE(Click(w.menuBar(), title.center()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.Mnu_Download->isVisible(); }, 10000)) << "the menu did not open";
        ASSERT_TRUE(XdoTool({"key", "Escape"}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.Mnu_Download->isVisible(); }, 10000));
        EXPECT_TRUE(StaysAbove(comm, {&w})) << "a click on the menu bar put the communication window behind";
        // A click on the main window itself: the same.
        ASSERT_TRUE(Click(w.Txt_Commentaire, QPoint(8, w.Txt_Commentaire->height() / 2)));
        EXPECT_TRUE(StaysAbove(comm, {&w})) << "a click on the main window put the communication window behind";
        // Closed, it names nothing more.
        comm->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return comm.isNull(); }, 30000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return WaitNotice(w).isEmpty(); }, 10000)) << WaitNotice(w).toStdString();

        // The configuration window alone: a click on the main window's menu
        // bar, then a file handed over (a double click in a file manager)
        // leave it above the main window, which takes the click (the
        // editor is not modal).
        ASSERT_TRUE(w.commands().run(command_id::configuration, 1));
        editor = w.findChild<Frm_UpLoad*>();
        ASSERT_TRUE(editor);
        Settled(editor);
        ASSERT_TRUE(Click(w.menuBar(), w.menuBar()->actionGeometry(w.Mnu_Fichier->menuAction()).center()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.Mnu_Fichier->isVisible(); }, 10000)) << "the main window took no click";
        ASSERT_TRUE(XdoTool({"key", "Escape"}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.Mnu_Fichier->isVisible(); }, 10000));
        EXPECT_TRUE(StaysAbove(editor, {&w})) << "a click on the menu bar put the editor behind";
        EXPECT_EQ(ReceiveCopyData(w, kHandOverKindCommandLine, *EncodeHandOverLine(file)), 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return log().count("OpenDataFile " + file) == (language == text_language::English ? 1 : 2); }, 30000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.busy(); }, 30000));
        EXPECT_TRUE(StaysAbove(editor, {&w})) << "the file handed over put the editor behind";
        EXPECT_TRUE(QTest::qWaitFor([&] { return WaitNotice(w) == Notice(editor); }, 10000)) << WaitNotice(w).toStdString();
        QTest::qWait(300);
        SaveScreen(QStringLiteral("paused-editor-after-hand-over-%1.png").arg(Tag(language)));
        editor->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return editor.isNull(); }, 30000));
        w.tools().close();
    }
    SetTextLanguage(text_language::English);
    w.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 30000));
}

// Configuration > Configuration > the recorder, clicked: the item of the
// open menu under the pointer.
bool ClickMenuItem(QMenu* menu, QAction* item)
{
    if (!QTest::qWaitFor([&] { return menu->isVisible(); }, 10000))
        return false;
    QTest::qWait(200);
    return Click(menu, menu->actionGeometry(item).center());
}

bool ClickConfiguration(Frm_Principal& w, int slot)
{
    QMenu* config = w.menus().menu(QStringLiteral("Mnu_Config"));
    QMenu* programmation = w.menus().menu(QStringLiteral("Mnu_Programmation"));
    return Click(w.menuBar(), w.menuBar()->actionGeometry(config->menuAction()).center())
        && ClickMenuItem(config, programmation->menuAction()) && ClickMenuItem(programmation, w.menus().cfg_item(slot));
}

// Runs only in the child started above, on the display with the window manager.
TEST_F(PausedWindowsChild, DISABLED_OneEditorPerRecorder)
{
    if (!InXChild())
        GTEST_SKIP() << "started by PausedWindowsUnderX only";
    Frm_Principal w;
    load(w);
    Settled(&w);
    for (text_language language : {text_language::English, text_language::French}) {
        SetTextLanguage(language);
        w.ApplyFeatures();
        SCOPED_TRACE(Tag(language).toStdString());
        ASSERT_TRUE(ClickConfiguration(w, 1));
        QPointer<Frm_UpLoad> editor;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (editor = w.findChild<Frm_UpLoad*>()) != nullptr; }, 10000));
        Settled(editor);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->model().busy(); }, 30000));
        EXPECT_EQ(editor->windowTitle(), ResText(2056) + QStringLiteral(" - Cold room"));
        // The main window clicked, then the same recorder's configuration
        // asked again: the one window comes forward, over the main window.
        ASSERT_TRUE(Click(w.Txt_Commentaire, QPoint(8, w.Txt_Commentaire->height() / 2)));
        ASSERT_TRUE(ClickConfiguration(w, 1));
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == editor; }, 10000))
            << "the open window did not come forward";
        EXPECT_EQ(w.findChildren<Frm_UpLoad*>().size(), 1);
        EXPECT_TRUE(StaysAbove(editor, {&w}));
        // The notice names it, whole, on its line inside the main window.
        EXPECT_TRUE(QTest::qWaitFor([&] { return WaitNotice(w) == Notice(editor); }, 10000))
            << WaitNotice(w).toStdString();
        const auto* notice = w.findChild<QLabel*>(QStringLiteral("Lbl_Supervision_Waits"));
        ASSERT_TRUE(notice);
        EXPECT_LE(notice->geometry().right(), notice->parentWidget()->contentsRect().right());
        QTest::qWait(300);
        SaveScreen(QStringLiteral("one-editor-per-recorder-%1.png").arg(Tag(language)));
        editor->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return editor.isNull(); }, 30000));
    }
    SetTextLanguage(text_language::English);
    w.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 30000));
}

// Runs only in the child started above, on the display with the window manager.
TEST_F(PausedWindowsChild, DISABLED_PopupsBesideThem)
{
    if (!InXChild())
        GTEST_SKIP() << "started by PausedWindowsUnderX only";
    Frm_Principal w;
    load(w);
    Settled(&w);
    // Four channels with their names, shown by the live table.
    LoggerRecord& r = gd().LoggerList(1);
    r.NbVoies = 4;
    for (int c = 1; c <= 4; ++c) {
        r.Voies(c).Valide = true;
        r.Voies(c).AlarmeValide = true;
        r.Voies(c).Nom = QStringLiteral("Chambre %1").arg(c);
    }
    struct pausing {
        const char* name;
        command_id command;
        std::function<QWidget*()> window;
    };
    const pausing windows[] = {
        {"configuration", command_id::configuration, [&]() -> QWidget* { return w.findChild<Frm_UpLoad*>(); }},
        {"firmware", command_id::firmware, [&]() -> QWidget* { return w.findChild<Frm_Update_PN*>(); }},
    };
    int minute = 0;
    for (const pausing& p : windows) {
        SCOPED_TRACE(p.name);
        ASSERT_TRUE(w.commands().run(p.command, 1));
        QPointer<QWidget> window = p.window();
        ASSERT_TRUE(window);
        Settled(window);
        popup(2, ++minute);
        popup(3, ++minute);
        QList<Frm_Alarm_Popup*> popups = OpenPopups(w);
        ASSERT_EQ(popups.size(), 2);
        for (Frm_Alarm_Popup* q : popups)
            Settled(q);
        EXPECT_TRUE(StaysAbove(popups.last(), {window}));
        // Close, clicked: that pop-up goes.
        ASSERT_TRUE(ClickCentre(popups.last()->Cmd_OK));
        EXPECT_TRUE(QTest::qWaitFor([] { return OpenAlarmPopupCount() == 1; }, 10000)) << "Close did nothing";
        EXPECT_TRUE(StaysAbove(window, {&w})) << "a click on a pop-up put the " << p.name << " window behind";
        // "Back", clicked: the window supervision waits for comes forward,
        // over the pop-up; nothing else opens.
        Frm_Alarm_Popup* first = popups.first();
        ASSERT_TRUE(ClickCentre(first->Cmd_Back_Syno));
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window; }, 10000))
            << "Back did not bring the " << p.name << " window forward";
        EXPECT_TRUE(StaysAbove(window, {&w, first}));
        EXPECT_EQ(w.live_table(), nullptr);
        EXPECT_EQ(OpenAlarmPopupCount(), 1);
        QTest::qWait(300);
        SaveScreen(QStringLiteral("popups-beside-%1.png").arg(QLatin1String(p.name)));
        // The main window stays usable beside the editor; the firmware
        // update takes its commands while it runs.
        EXPECT_EQ(w.menuBar()->isEnabled(), p.command == command_id::configuration);
        window->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull() || !window->isVisible(); }, 30000));
        EXPECT_TRUE(w.menuBar()->isEnabled());
        CloseAllAlarmPopups();
    }

    // Nothing holds the pause: "Back to dashboard" opens the live table of
    // the pop-up's recorder under the pop-ups; "Back to synoptic" the
    // synoptic, the same way.
    for (const bool synoptic : {false, true}) {
        SCOPED_TRACE(synoptic ? "Back to synoptic" : "Back to dashboard");
        gd().SynoEditMode = synoptic;
        w.ApplyFeatures();
        popup(4, ++minute);
        popup(5, ++minute);
        const QList<Frm_Alarm_Popup*> popups = OpenPopups(w);
        ASSERT_EQ(popups.size(), 2);
        for (Frm_Alarm_Popup* q : popups)
            Settled(q);
        ASSERT_TRUE(ClickCentre(popups.last()->Cmd_Back_Syno));
        QWidget* led = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                led = synoptic ? static_cast<QWidget*>(SynopticWindow()) : static_cast<QWidget*>(w.live_table());
                return led && led->isVisible();
            },
            10000));
        Settled(led);
        EXPECT_TRUE(StaysAbove(led, {&w})) << "the window Back led to is behind the main window";
        for (Frm_Alarm_Popup* q : popups)
            EXPECT_TRUE(StaysAbove(q, {led, &w})) << "the window Back led to covers a pop-up";
        QTest::qWait(300);
        SaveScreen(QStringLiteral("popups-over-%1.png").arg(synoptic ? "synoptic" : "live-table"));
        // A pop-up's Close still works over it.
        ASSERT_TRUE(ClickCentre(popups.last()->Cmd_OK));
        EXPECT_TRUE(QTest::qWaitFor([] { return OpenAlarmPopupCount() == 1; }, 10000)) << "Close did nothing";
        led->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.menuBar()->isEnabled(); }, 30000));
        CloseAllAlarmPopups();
    }
    gd().SynoEditMode = false;
    w.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 30000));
}
