// The tray icon on a real X server: Xvfb with Debian's trayer as the tray.
// The test starts both and runs its own window part in a child process on
// that display (the child's Qt uses the xcb platform), which drives the
// icon through alarm flips and a lost link, takes pictures of the icon and
// its tip, clicks it as a user does (xdotool), minimises into the tray and
// restores the program's windows, the synoptic's too, and checks that every
// way out takes the icon off the tray.
#include "core/Global_Connected_Devices.h"
#include "program_state/program_devices.h"
#include "core/Global_Texts.h"
#include "program_state/global_data.h"
#include "live/Frm_Syno.h"
#include "live/Monitoring.h"
#include "main_window/Frm_Principal.h"
#include "probe_fixture.h"
#include "x_display.h"
#include "supervision_fixture.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace tessaly;

namespace {

using tessaly::testing::InXChild;
using tessaly::testing::XdoTool;

// The bottom-right corner of the screen, where trayer sits, with the tip.
void corner(const QString& name)
{
    const QRect g = QGuiApplication::primaryScreen()->geometry();
    tessaly::testing::SaveScreen(name, QRect(g.width() - 300, g.height() - 110, 300, 110));
}

// A left click of the pointer on the tray icon.
void clickIcon(QSystemTrayIcon* icon)
{
    const QPoint at = icon->geometry().center();
    ASSERT_TRUE(XdoTool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"}))
        << "xdotool (Debian package xdotool) clicks the icon";
}

class TrayChild : public tessaly::testing::SupervisionTest { };

} // namespace

TEST(TrayUnderX, IconBlinksShowsItsTipAndLeavesOnEveryExit)
{
    tessaly::testing::RunChildOnOwnDisplay(
        "TrayChild.DISABLED_UnderTheTray",
        {{"trayer",
          {"--edge", "bottom", "--align", "right", "--widthtype", "pixel", "--width", "120", "--height", "32",
           "--tint", "0xd0d0d0", "--transparent", "true", "--alpha", "0", "--SetDockType", "true"}}},
        {"xdotool"});
}

// Runs only in the child started above, on the display with the tray.
TEST_F(TrayChild, DISABLED_UnderTheTray)
{
    if (!InXChild())
        GTEST_SKIP() << "started by TrayUnderX only";
    ASSERT_TRUE(QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); },
                                tessaly::testing::kDesktopStartMs))
        << "the tray host did not take the tray";

    for (text_language language : {text_language::English, text_language::French}) {
        SetTextLanguage(language);
        const QString lang = language == text_language::French ? "fr" : "en";
        ClearAllDevices();
        Frm_Principal w;
        w.set_device_probe([] { return tessaly::testing::OneRecorderInSlotOne(); });
        bool commOk = true;
        w.set_comm_ok_source([&] { return commOk; });
        ASSERT_TRUE(w.Load(QString()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.busy(); }, 30000));
        // Clear of the tray at the bottom right.
        w.resize(520, 380);
        w.move(0, 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.tray().shown(); }, 30000));
        QSystemTrayIcon* icon = w.tray().system_icon();
        ASSERT_NE(icon, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return icon->geometry().isValid(); }, 30000));
        EXPECT_EQ(icon->toolTip(), "Tessaly");
        w.Tmr_Launch_Monitor_Timer(); // the supervision start: the refresh every second
        EXPECT_TRUE(w.Tmr_Refresh_Notify_Icon.isActive());
        // From here the test makes each refresh itself, whatever the machine's speed.
        w.Tmr_Refresh_Notify_Icon.stop();

        // A channel of slot 1 goes into alarm: the icon alternates.
        LoggerRecord& r = gd().LoggerList(1);
        r.IdSlave = 1;
        r.NbVoies = 4;
        r.Voies(3).Valide = r.Voies(3).AlarmeValide = true;
        r.Voies(3).EtatCourant = 2;
        QList<tray_icon_kind> seen;
        QCursor::setPos(10, 10);
        for (int i = 0; i < 4; ++i) {
            w.Tmr_Refresh_Notify_Icon_Timer();
            seen << w.tray().view().shown;
            QTest::qWait(100);
            corner(QString("tray-%1-alarm-%2.png").arg(lang).arg(i % 2));
        }
        EXPECT_EQ(seen,
            (QList<tray_icon_kind> {
                tray_icon_kind::alarm, tray_icon_kind::program, tray_icon_kind::alarm, tray_icon_kind::program}));
        EXPECT_EQ(icon->toolTip(), "Tessaly\n" + ResText(1560) + "\n" + ResText(1559));
        EXPECT_LE(TrayIconsMade(), 3); // each icon made once, when first shown

        // The tip, as the pointer over the icon shows it.
        w.Tmr_Refresh_Notify_Icon_Timer();
        QCursor::setPos(icon->geometry().center());
        if (!QTest::qWaitFor([] { return QToolTip::isVisible(); }, 5000))
            QToolTip::showText(icon->geometry().center(), icon->toolTip());
        QTest::qWait(200);
        corner(QString("tray-%1-alarm-tip.png").arg(lang));
        QToolTip::hideText();
        QCursor::setPos(10, 10);
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 30000));
        QTest::qWait(300);

        // The alarm ends and the link is lost: the warning icon, third line.
        r.Voies(3).EtatCourant = 0;
        commOk = false;
        w.Tmr_Refresh_Notify_Icon_Timer(); // the alarm icon was shown: the program icon now
        EXPECT_EQ(w.tray().view().shown, tray_icon_kind::program);
        w.Tmr_Refresh_Notify_Icon_Timer();
        EXPECT_EQ(w.tray().view().shown, tray_icon_kind::link_lost);
        EXPECT_EQ(icon->toolTip(), "Tessaly\n" + ResText(1561) + "\n" + ResText(1558));
        QTest::qWait(100);
        corner(QString("tray-%1-link-lost.png").arg(lang));
        QToolTip::showText(icon->geometry().center(), icon->toolTip());
        QTest::qWait(200);
        corner(QString("tray-%1-link-lost-tip.png").arg(lang));
        QToolTip::hideText();
        commOk = true;

        // Minimise hides the window into the tray with its tools window; a
        // left click on the icon brings both back. A click while the window
        // is shown does nothing.
        QWidget* tools = w.Mnu_Tools_Click();
        ASSERT_NE(tools, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tools));
        w.mPopMinimize_Click();
        EXPECT_FALSE(w.isVisible());
        EXPECT_FALSE(tools->isVisible());
        clickIcon(icon);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.isVisible(); }, 30000));
        EXPECT_TRUE(tools->isVisible());
        EXPECT_FALSE(w.isMinimized());
        clickIcon(icon);
        QTest::qWait(300);
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        tools->close();

        // With the synoptic offered (edit mode) but not open, the tray's
        // Restore brings the main window back.
        gd().SynoEditMode = true;
        w.ApplyFeatures();
        ASSERT_TRUE(w.Mnu_Syno->isVisible());
        w.mPopMinimize_Click();
        ASSERT_FALSE(w.isVisible());
        w.RestoreForm();
        EXPECT_TRUE(w.isVisible());

        // The synoptic minimised into the tray hides with the main window; a
        // click on the icon brings both back, the synoptic in front.
        ASSERT_TRUE(w.commands().run(command_id::synoptic));
        Frm_Syno* syno = SynopticWindow();
        ASSERT_NE(syno, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(syno));
        syno->showMinimized();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !syno->isVisible() && !w.isVisible(); }, 30000));
        EXPECT_TRUE(SynoWindowOpen());
        clickIcon(icon);
        ASSERT_TRUE(QTest::qWaitFor([&] { return syno->isVisible() && w.isVisible(); }, 30000));
        EXPECT_FALSE(syno->isMinimized());
        QTest::qWait(200);
        tessaly::testing::SaveScreen(QString("tray-%1-synoptic-back.png").arg(lang));
        // The tray's Minimise hides an open synoptic with the main window; a
        // click on the icon brings both back.
        w.mPopMinimize_Click();
        EXPECT_FALSE(w.isVisible());
        EXPECT_FALSE(syno->isVisible());
        clickIcon(icon);
        ASSERT_TRUE(QTest::qWaitFor([&] { return syno->isVisible() && w.isVisible(); }, 30000));
        syno->close();
        gd().SynoEditMode = false;
        w.ApplyFeatures();
        w.Tmr_Refresh_Notify_Icon.stop();

        // The close: the end of the program takes the icon off the tray.
        w.close();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 30000));
        EXPECT_FALSE(w.tray().shown());
        EXPECT_EQ(w.tray().system_icon(), nullptr);
        QTest::qWait(200);
        corner(QString("tray-%1-after-exit.png").arg(lang));
    }

    // A backup run leaves no icon behind.
    Frm_Principal b;
    EXPECT_FALSE(b.Load(QStringLiteral("-backup /tb all")));
    EXPECT_FALSE(b.tray().shown());
    EXPECT_EQ(b.tray().system_icon(), nullptr);
    ResetTextLanguage();
}
