// Supervision's windows on a real desktop: Xvfb with the openbox window
// manager, the program's main window in a child process on that display
// (xcb), a simulated recorder on a pseudo-terminal. Supervision's background
// reads (the configuration pass reads the recorder's eight channels) leave
// no window open and the keyboard with the main window: Alt+F, typed as a
// user does (xdotool), opens the File menu. New alarm pop-ups open side by
// side, none hiding another; pictures in English and French.
#include "core/Global_Channel_Texts.h"
#include "core/Global_Texts.h"
#include "live/Alarm_Popups.h"
#include "live/Frm_Alarm_Popup.h"
#include "live/Frm_Mesures.h"
#include "live/Frm_Syno.h"
#include "live/Monitoring.h"
#include "main_window/Frm_Download.h"
#include "main_window/Frm_Principal.h"
#include "pelion_map.h"
#include "program_state/Global_Conf_Ini.h"
#include "program_state/global_data.h"
#include "program_state/program_devices.h"
#include "sim_link.h"
#include "supervision_fixture.h"
#include "x_display.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

using namespace tessaly;
using tessaly::testing::InXChild;
using tessaly::testing::SaveScreen;
using tessaly::testing::XdoTool;
using tessaly::testing::StackingOrder;

namespace {

class LiveChild : public tessaly::testing::EnglishSupervisionTest {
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

// The program's windows on screen other than main.
QStringList OtherWindowsShown(const QWidget* main)
{
    QStringList out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != main && w->isVisible())
            out << QStringLiteral("%1 \"%2\"").arg(QLatin1String(w->metaObject()->className()), w->windowTitle());
    return out;
}

} // namespace

// True when every window of over lies above under in the stack.
bool Above(const QList<QWidget*>& over, const QWidget* under)
{
    const QList<WId> order = StackingOrder();
    const qsizetype low = order.indexOf(under->winId());
    if (low < 0)
        return false;
    for (const QWidget* w : over)
        if (order.indexOf(w->winId()) <= low)
            return false;
    return true;
}

// The pop-ups open now.
QList<QWidget*> OpenPopups(Frm_Principal& w)
{
    QList<QWidget*> out;
    for (const auto& e : AlarmPopups().entries())
        if (Frm_Alarm_Popup* p = w.popup_windows().window(e.id))
            out << p;
    return out;
}

TEST(LiveUnderX, BackgroundReadsLeaveNoWindowAndTheKeyboardWithTheMenus)
{
    for (const char* screen : {"1024x768x24", "1600x1000x24"}) {
        SCOPED_TRACE(screen);
        tessaly::testing::RunChildOnOwnDisplay("LiveChild.DISABLED_OnTheDesktop",
                                               {{"openbox", {"--sm-disable"}}}, {"xdotool"},
                                               QString::fromLatin1(screen));
    }
}

// Runs only in the child started above, on the display with the window manager.
TEST_F(LiveChild, DISABLED_OnTheDesktop)
{
    if (!InXChild())
        GTEST_SKIP() << "started by LiveUnderX only";
    peers::PelionSetup setup;
    setup.channels = 8;
    setup.header1 = "Cold room";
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
    ASSERT_EQ(gd().LoggerList(1).Etat, kEtatPresent);
    w.setGeometry(60, 60, 760, 520);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

    // The supervision start: the configuration pass reads the recorder, its
    // eight channels one after the other, in the background.
    gd().LoggerList(1).NbVoies = 1;
    w.Tmr_Launch_Monitor_Timer();
    w.Tmr_Refresh_Notify_Icon.stop();
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return GetMonitoringState() != MONSTATE_READCONFIGLOGGER && gd().LoggerList(1).NbVoies == 8; }, 60000));
    // Whatever the reads reported has reached this thread by now.
    QTest::qWait(500);
    EXPECT_FALSE(w.progress_window()->isVisible()) << w.progress_window()->windowTitle().toStdString();
    EXPECT_EQ(OtherWindowsShown(&w), QStringList());
    SaveScreen(QStringLiteral("supervision-after-configuration-pass.png"));

    // The user comes back to the main window and types Alt+F: the File menu.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    ASSERT_TRUE(XdoTool({"key", "alt+f"})) << "xdotool (Debian package xdotool) types the keys";
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Mnu_Fichier->isVisible(); }, 30000))
        << "the keyboard went to " << (QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle().toStdString() : "nothing");
    QTest::qWait(200);
    SaveScreen(QStringLiteral("supervision-alt-f.png"));
    ASSERT_TRUE(XdoTool({"key", "Escape"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.Mnu_Fichier->isVisible(); }, 30000));
    w.supervision().stop();

    // Three events, three pop-ups side by side, each with its own corner
    // on the screen.
    for (text_language language : {text_language::English, text_language::French}) {
        SetTextLanguage(language);
        LoggerRecord& r = gd().LoggerList(1);
        ShowAlarmPopup(LatestEvent{1, EventRecord{45356.35, 2, 1, {}}}, ChannelValueText(r, 2));
        ShowAlarmPopup(LatestEvent{1, EventRecord{45356.36, 2, 2, {}}}, ChannelValueText(r, 2));
        ShowAlarmPopup(LatestEvent{1, EventRecord{45356.37, 0, 0, {}}}, ResText(157));
        ASSERT_EQ(OpenAlarmPopupCount(), 3);
        QList<QRect> frames;
        for (const auto& e : AlarmPopups().entries()) {
            Frm_Alarm_Popup* p = w.popup_windows().window(e.id);
            ASSERT_NE(p, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(p));
            frames << p->frameGeometry();
        }
        QTest::qWait(300);
        frames.clear();
        for (QWidget* p : OpenPopups(w))
            frames << p->frameGeometry();
        // Every one in the screen, and no title bar under a newer one (the
        // alarm and link pop-ups differ in width).
        for (int i = 0; i < frames.size(); ++i) {
            EXPECT_TRUE(w.screen()->availableGeometry().contains(frames[i])) << i;
            for (int j = 0; j < i; ++j) {
                const QRect title(frames[j].topLeft(), QSize(frames[j].width(), 20));
                EXPECT_FALSE(frames[i].contains(title)) << i << " over " << j;
            }
        }
        const QString tag = QStringLiteral("%1-%2").arg(language == text_language::French ? "fr" : "en",
                                                        QString::fromLatin1(qgetenv("TESSALY_X_SCREEN")));
        SaveScreen(QStringLiteral("popups-%1.png").arg(tag));

        // The live table blocks the main window: a click on the main
        // window leaves the table in front of it, the pop-ups over both.
        ASSERT_NE(w.ShowLiveTable(1), nullptr);
        QWidget* table = w.live_table();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(table));
        QTest::qWait(300);
        ASSERT_TRUE(XdoTool({"mousemove", "--sync", QString::number(w.frameGeometry().left() + 8),
                             QString::number(w.frameGeometry().bottom() - 8), "click", "1"}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return Above({table}, &w) && Above(OpenPopups(w), table); }, 10000))
            << "the main window came over the live table or a pop-up";
        QTest::qWait(300); // the windows brought forward repaint
        SaveScreen(QStringLiteral("front-live-table-%1.png").arg(tag));
        // Hidden and restored (the tray's Restore): the same.
        w.mPopMinimize_Click();
        QTest::qWait(300);
        w.RestoreForm();
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.isVisible() && Above(OpenPopups(w), &w); }, 10000))
            << "the main window came back over the pop-ups";
        QTest::qWait(300); // the windows brought forward repaint
        SaveScreen(QStringLiteral("front-restored-%1.png").arg(tag));
        // Into the tray and back: where it stood.
        const QPoint at = w.frameGeometry().topLeft();
        w.hide();
        QTest::qWait(300);
        w.RestoreForm();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        QTest::qWait(300);
        EXPECT_EQ(w.frameGeometry().topLeft(), at);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Above(OpenPopups(w), &w); }, 10000));
        table->close();

        // The synoptic over the main window: the pop-ups stay in front of it.
        gd().SynoEditMode = true;
        w.ApplyFeatures();
        w.Mnu_Syno->trigger();
        ASSERT_NE(SynopticWindow(), nullptr);
        QWidget* syno = SynopticWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(syno));
        ShowAlarmPopup(LatestEvent{1, EventRecord{45356.38, 0, 0, {}}}, ResText(158));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(OpenPopups(w).last()));
        QTest::qWait(300);
        ASSERT_TRUE(XdoTool({"mousemove", "--sync", QString::number(w.frameGeometry().left() + 8),
                             QString::number(w.frameGeometry().bottom() - 8), "click", "1"}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return Above({syno}, &w) && Above(OpenPopups(w), syno); }, 10000))
            << "the synoptic or a pop-up went under: stack " << StackingOrder().indexOf(w.winId()) << " "
            << StackingOrder().indexOf(syno->winId()) << " " << StackingOrder().indexOf(OpenPopups(w).last()->winId())
            << " of " << StackingOrder().size() << ", modality " << syno->windowModality();
        QTest::qWait(300);
        SaveScreen(QStringLiteral("front-synoptic-%1.png").arg(tag));
        // A dialog of the synoptic that waits for an answer (the picture's
        // file dialog) comes over the pop-ups; a pop-up that comes meanwhile
        // is in front of the synoptic once the dialog is answered.
        {
            auto* picture = new QDialog(syno);
            picture->setWindowTitle(QStringLiteral("Load a picture"));
            picture->resize(420, 300);
            picture->setWindowModality(Qt::ApplicationModal);
            picture->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(picture));
            EXPECT_TRUE(QTest::qWaitFor([&] { return Above({picture}, OpenPopups(w).last()); }, 10000));
            ShowAlarmPopup(LatestEvent{1, EventRecord{45356.39, 0, 0, {}}}, ResText(157));
            QWidget* latest = OpenPopups(w).last();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(latest));
            QTest::qWait(300);
            SaveScreen(QStringLiteral("front-synoptic-dialog-%1.png").arg(tag));
            picture->close();
            delete picture;
            ASSERT_TRUE(QTest::qWaitFor([&] { return Above({latest}, syno); }, 10000))
                << "the pop-up stayed under the synoptic: stack " << StackingOrder().indexOf(syno->winId()) << " "
                << StackingOrder().indexOf(latest->winId()) << " of " << StackingOrder().size();
            QTest::qWait(300); // the windows brought forward repaint
            SaveScreen(QStringLiteral("front-synoptic-answered-%1.png").arg(tag));
        }
        syno->close();
        gd().SynoEditMode = false;
        w.ApplyFeatures();
        w.supervision().stop();
        CloseAllAlarmPopups();
    }
    SetTextLanguage(text_language::English);

    w.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 30000));
}
