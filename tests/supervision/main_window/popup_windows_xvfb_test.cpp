// The alarm pop-ups among the program's windows on a real desktop: Xvfb with
// openbox (and trayer as the tray), the program's main window in a child
// process on that display (xcb), keys and clicks typed as a user does
// (xdotool). A pop-up that arrives while the user types leaves the keyboard
// where it is; a window the user opens comes over the pop-ups; pop-ups
// cascade with every title bar in sight; the live table shows every column;
// the tray's Restore puts the main window back where it stood. Pictures in
// English and French at 1024x768 and 1600x1000.
#include "comm_window/Frm_Choix_Comm.h"
#include "core/Global_Channel_Texts.h"
#include "core/Global_Texts.h"
#include "live/Alarm_Popups.h"
#include "live/Frm_Alarm_Popup.h"
#include "live/Frm_Mesures.h"
#include "live/Frm_Syno.h"
#include "main_window/Frm_Principal.h"
#include "probe_fixture.h"
#include "program_state/global_data.h"
#include "supervision_fixture.h"
#include "x_display.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <optional>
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

class PopupWindowsChild : public tessaly::testing::EnglishSupervisionTest {
protected:
    void SetUp() override
    {
        EnglishSupervisionTest::SetUp();
        answers.set_unscripted([](const platform::scripted_prompt::asked_entry&) {});
        ClearAllDevices();
    }
    // Loads the main window with a radio-capable recorder in slot 1.
    void load(Frm_Principal& w)
    {
        w.set_device_probe([] { return tessaly::testing::OneRecorderInSlotOne(); });
        ASSERT_TRUE(w.Load(QString()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.busy(); }, 30000));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        // Supervision does not start: the pop-ups here are the test's own,
        // and the recorder found, which never answers, would add its
        // lost-link pop-up whenever a busy machine makes the test long.
        w.Tmr_Launch_Monitor.stop();
        w.supervision().stop();
    }
    // A pop-up of slot 1: an alarm on a channel, or the lost link.
    static void popup(int channel, int minute)
    {
        LoggerRecord& r = gd().LoggerList(1);
        const double date = 45356.35 + minute / 1440.0;
        if (channel > 0)
            ShowAlarmPopup(LatestEvent {1, EventRecord {date, static_cast<std::uint8_t>(channel), 1, {}}},
                ChannelValueText(r, channel));
        else
            ShowAlarmPopup(LatestEvent {1, EventRecord {date, 0, 0, {}}}, ResText(157));
    }
};

QList<QWidget*> OpenPopups(Frm_Principal& w)
{
    QList<QWidget*> out;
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

TEST(PopupsUnderX, ANewPopupLeavesTheKeyboardWhereTheUserTypes)
{
    tessaly::testing::RunChildOnOwnDisplay("PopupWindowsChild.DISABLED_TypingWhileAPopupArrives",
        {{"openbox", {"--sm-disable"}}}, {"xdotool"});
}

TEST(PopupsUnderX, TheOperatorSeesWhatHeNeeds)
{
    for (const char* screen : {"1024x768x24", "1600x1000x24"}) {
        SCOPED_TRACE(screen);
        tessaly::testing::RunChildOnOwnDisplay("PopupWindowsChild.DISABLED_WindowsInSight",
            {{"openbox", {"--sm-disable"}},
                {"trayer",
                    {"--edge", "bottom", "--align", "right", "--widthtype", "pixel", "--width", "120", "--height", "32",
                        "--SetDockType", "true"}}},
            {"xdotool"}, QString::fromLatin1(screen));
    }
}

TEST(PopupsUnderX, TitleBarClicksAndDragsLeaveThePopupsInFront)
{
    tessaly::testing::RunChildOnOwnDisplay("PopupWindowsChild.DISABLED_TitleBars", {{"openbox", {"--sm-disable"}}},
        {"xdotool"});
}

// Runs only in the child started above, on the display with the window manager.
TEST_F(PopupWindowsChild, DISABLED_TypingWhileAPopupArrives)
{
    if (!InXChild())
        GTEST_SKIP() << "started by PopupsUnderX only";
    Frm_Principal w;
    load(w);
    // The synoptic is offered: the pop-up's default button is "Back to synoptic".
    gd().SynoEditMode = true;
    w.ApplyFeatures();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.Txt_Commentaire->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Txt_Commentaire->hasFocus(); }, 30000));
    ASSERT_TRUE(XdoTool({"type", "ab"})) << "xdotool (Debian package xdotool) types the keys";
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Txt_Commentaire->text() == "ab"; }, 30000));

    // An alarm begins: its pop-up comes in front, and the space, Return and
    // Escape typed next are the comment box's.
    popup(2, 0);
    QWidget* p = OpenPopups(w).value(0);
    ASSERT_NE(p, nullptr);
    Settled(p);
    EXPECT_TRUE(AboveAll(p, {&w}));
    ASSERT_TRUE(XdoTool({"type", " c"}));
    ASSERT_TRUE(XdoTool({"key", "Return", "Escape"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.Txt_Commentaire->text() == "ab c"; }, 30000))
        << "the comment box has \"" << w.Txt_Commentaire->text().toStdString() << "\"";
    QTest::qWait(300);
    EXPECT_EQ(QApplication::activeWindow(), &w);
    EXPECT_EQ(OpenAlarmPopupCount(), 1) << "a key closed the pop-up";
    EXPECT_EQ(SynopticWindow(), nullptr) << "a key pressed Back to synoptic";
    SaveScreen(QStringLiteral("popup-while-typing.png"));

    // The pop-up is the user's with a click: Close closes it.
    auto* popupWindow = static_cast<Frm_Alarm_Popup*>(p);
    const QPoint close = popupWindow->Cmd_OK->mapToGlobal(popupWindow->Cmd_OK->rect().center());
    ASSERT_TRUE(XdoTool({"mousemove", "--sync", QString::number(close.x()), QString::number(close.y()), "click", "1"}));
    EXPECT_TRUE(QTest::qWaitFor([] { return OpenAlarmPopupCount() == 0; }, 30000));

    gd().SynoEditMode = false;
    w.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 30000));
}

// Runs only in the child started above, on the display with the window manager.
TEST_F(PopupWindowsChild, DISABLED_WindowsInSight)
{
    if (!InXChild())
        GTEST_SKIP() << "started by PopupsUnderX only";
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    Frm_Principal w;
    load(w);
    Settled(&w);

    for (text_language language : {text_language::English, text_language::French}) {
        SetTextLanguage(language);
        SCOPED_TRACE(Tag(language).toStdString());

        // Eight pop-ups, alarms and a lost link, some widened by long channel
        // names, over a main window against the screen's right edge that
        // moves before the seventh: each on the screen, in one stack, and
        // the title bar of every one in sight beside or above the newer
        // ones. They come one after the other, as supervision raises them.
        for (int c : {3, 6})
            gd().LoggerList(1).Voies(c).Nom
                = QStringLiteral("Chambre froide des produits laitiers et des fromages affinés, quai nord %1").arg(c);
        w.move(room.right() + 1 - FrameOf(&w).width(), room.top() + 40);
        Settled(&w);
        for (int i = 0; i < 8; ++i) {
            if (i == 6) {
                w.move(FrameOf(&w).topLeft() - QPoint(60, 40));
                Settled(&w);
            }
            popup(i == 4 ? 0 : i + 1, i);
            Settled(OpenPopups(w).value(i));
        }
        const QList<QWidget*> popups = OpenPopups(w);
        ASSERT_EQ(popups.size(), 8);
        QTest::qWait(300);
        for (int j = 0; j < popups.size(); ++j) {
            const QRect f = FrameOf(popups[j]);
            EXPECT_TRUE(room.contains(f)) << j;
            if (j > 0)
                EXPECT_EQ(f.top(), FrameOf(popups[j - 1]).top() + 24) << "pop-up " << j + 1 << " left the stack";
            QRegion title(QRect(f.topLeft(), QSize(f.width(), popups[j]->geometry().top() - f.top())));
            for (int i = j + 1; i < popups.size(); ++i)
                title -= FrameOf(popups[i]);
            EXPECT_GE(title.boundingRect().width(), 40) << "the title bar of pop-up " << j + 1 << " is hidden";
        }
        SaveScreen(QStringLiteral("popups-eight-%1.png").arg(Tag(language)));

        // The communication window opened from the menu comes over them, its
        // Close button in sight.
        ASSERT_TRUE(w.commands().run(command_id::comm));
        QWidget* comm = w.findChild<Frm_Choix_Comm*>();
        ASSERT_NE(comm, nullptr);
        Settled(comm);
        EXPECT_TRUE(QTest::qWaitFor([&] { return AboveAll(comm, OpenPopups(w)); }, 10000))
            << "the communication window opened under the pop-ups";
        // A click on it keeps it there.
        const QPoint inside = FrameOf(comm).topLeft() + QPoint(FrameOf(comm).width() / 2, 10);
        ASSERT_TRUE(
            XdoTool({"mousemove", "--sync", QString::number(inside.x()), QString::number(inside.y()), "click", "1"}));
        QTest::qWait(1500);
        EXPECT_TRUE(AboveAll(comm, OpenPopups(w))) << "the pop-ups came back over the communication window";
        QTest::qWait(300);
        SaveScreen(QStringLiteral("comm-over-popups-%1.png").arg(Tag(language)));
        comm->close();
        CloseAllAlarmPopups();

        // The live table of a 16-channel recorder in alarm, and its radio
        // modules: every column shown, or reached by scrolling.
        LoggerRecord& r = gd().LoggerList(1);
        r.NbVoies = 16;
        r.OptPasserelle = true;
        r.NbModulesRf = 4;
        for (int c = 1; c <= 16; ++c) {
            ChannelRecord& ch = r.Voies(c);
            ch.Valide = true;
            ch.AlarmeValide = true;
            ch.Nom = QStringLiteral("Chambre %1").arg(c);
            ch.EtatCourant = static_cast<std::uint8_t>(c % 13);
        }
        Frm_Mesures* table = w.ShowLiveTable(1);
        ASSERT_NE(table, nullptr);
        Settled(table);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !table->Rows[15].Lbl_TextAlarm->text().isEmpty(); }, 60000));
        QTest::qWait(300);
        auto* area = qobject_cast<QScrollArea*>(table->centralWidget());
        ASSERT_NE(area, nullptr);
        EXPECT_TRUE(room.contains(FrameOf(table)));
        // Scrolling sideways only on a screen too narrow for the table.
        const bool scrolls = area->horizontalScrollBar()->isVisible();
        const bool screenWide = FrameOf(table).width() >= room.width();
        for (int c = 1; c <= 16; ++c) {
            QLabel* alarm = table->Rows[static_cast<std::size_t>(c - 1)].Lbl_TextAlarm;
            SCOPED_TRACE(alarm->text().toStdString());
            EXPECT_GE(alarm->width(), alarm->fontMetrics().horizontalAdvance(alarm->text()));
            // Sideways only: the rows below are reached by scrolling down.
            const QRect inViewport(alarm->mapTo(area->viewport(), QPoint()), alarm->size());
            const bool inSight = inViewport.left() >= 0 && inViewport.right() < area->viewport()->width();
            EXPECT_TRUE(inSight || (scrolls && screenWide))
                << "the window is " << FrameOf(table).width() << " px wide on a screen of " << room.width()
                << ", its table cut at " << area->viewport()->width() << " px, the alarm column ends at "
                << inViewport.right();
        }
        SaveScreen(QStringLiteral("live-table-%1.png").arg(Tag(language)));
        table->close();
    }
    SetTextLanguage(text_language::English);

    // Into the tray and back, three times: where it stood, all of it on the
    // screen. Placed by the window manager, not by the program.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.tray().shown(); }, 30000)) << "no tray";
    for (const QPoint at : {QPoint(), QPoint(room.right() - FrameOf(&w).width() - 10, room.top() + 40)}) {
        if (!at.isNull()) {
            w.move(at);
            Settled(&w);
        }
        const QRect before = FrameOf(&w);
        for (int i = 0; i < 3; ++i) {
            w.mPopMinimize_Click();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 30000));
            QTest::qWait(300);
            w.RestoreForm();
            Settled(&w);
            QTest::qWait(500);
            EXPECT_EQ(FrameOf(&w).topLeft(), before.topLeft()) << "restore " << i + 1;
            EXPECT_TRUE(room.contains(FrameOf(&w)));
        }
    }

    w.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 30000));
}

namespace {

// A point of the window's title bar that no other window covers, or nothing.
std::optional<QPoint> FreeTitlePoint(const QWidget* w, const QList<QWidget*>& over)
{
    const QRect f = FrameOf(w);
    const int y = f.top() + (w->geometry().top() - f.top()) / 2;
    for (int x = f.left() + 40; x < f.right() - 60; x += 10) {
        const bool covered = std::any_of(over.begin(), over.end(), [&](const QWidget* o) {
            return FrameOf(o).adjusted(-4, -4, 4, 4).contains(QPoint(x, y));
        });
        if (!covered)
            return QPoint(x, y);
    }
    return std::nullopt;
}

bool PopupsOver(const QList<QWidget*>& popups, const QList<QWidget*>& under)
{
    return std::all_of(popups.begin(), popups.end(), [&](const QWidget* p) { return AboveAll(p, under); });
}

} // namespace

// Runs only in the child started above, on the display with the window manager.
// A click on the title bar of the live table or the synoptic while it is the
// active window, and a drag by it, raise that frame without a word to the
// program: the pop-ups still come back in front of it, as the window
// manager's stacking shows.
TEST_F(PopupWindowsChild, DISABLED_TitleBars)
{
    if (!InXChild())
        GTEST_SKIP() << "started by PopupsUnderX only";
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    Frm_Principal w;
    load(w);
    Settled(&w);
    for (const bool synoptic : {false, true}) {
        SCOPED_TRACE(synoptic ? "synoptic" : "live table");
        QWidget* led = nullptr;
        if (synoptic) {
            gd().SynoEditMode = true;
            w.ApplyFeatures();
            w.Mnu_Syno->trigger();
            // The synoptic's command starts supervision: stopped again, as
            // load() does, so the pop-ups here stay the test's own.
            w.supervision().stop();
            led = SynopticWindow();
        } else {
            led = w.ShowLiveTable(1);
        }
        ASSERT_NE(led, nullptr);
        Settled(led);
        popup(2, 0);
        popup(3, 1);
        const QList<QWidget*> popups = OpenPopups(w);
        ASSERT_EQ(popups.size(), 2);
        for (QWidget* p : popups)
            Settled(p);
        // Up and left of the pop-ups, its lower right part under them.
        const QPoint start = FrameOf(popups[0]).topLeft() - QPoint(160, 90);
        led->move(QPoint(std::max(start.x(), room.left()), std::max(start.y(), room.top())));
        Settled(led);
        const QPoint moved = FrameOf(led).topLeft();
        ASSERT_TRUE(QTest::qWaitFor([&] { return PopupsOver(popups, {led, &w}); }, 30000));
        // The window is the active one (a click inside it).
        const QPoint inside = FrameOf(led).topLeft() + QPoint(30, std::min(FrameOf(led).height() - 30, 80));
        ASSERT_TRUE(XdoTool({"mousemove", "--sync", QString::number(inside.x()), QString::number(inside.y()), "click", "1"}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == led; }, 30000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return PopupsOver(popups, {led, &w}); }, 30000));
        // Past the raises that follow an activation (a busy desktop's delays).
        QTest::qWait(3500);

        // A click on its title bar.
        std::optional<QPoint> title = FreeTitlePoint(led, popups);
        ASSERT_TRUE(title) << "no title bar in sight";
        ASSERT_TRUE(XdoTool({"mousemove", "--sync", QString::number(title->x()), QString::number(title->y()), "click", "1"}));
        QTest::qWait(500);
        EXPECT_TRUE(QTest::qWaitFor([&] { return PopupsOver(popups, {led, &w}); }, 30000))
            << "a pop-up stayed under the window whose title bar was clicked";
        // A drag by its title bar.
        QTest::qWait(3500);
        title = FreeTitlePoint(led, popups);
        ASSERT_TRUE(title);
        const QPoint to = *title + QPoint(60, 40);
        EXPECT_TRUE(tessaly::testing::DragUntil(*title, to, [&] { return FrameOf(led).topLeft() != moved; }))
            << "the drag did not move the window";
        QTest::qWait(500);
        EXPECT_TRUE(QTest::qWaitFor([&] { return PopupsOver(popups, {led, &w}); }, 30000))
            << "a pop-up stayed under the window dragged by its title bar";
        SaveScreen(QStringLiteral("popups-over-dragged-%1.png").arg(synoptic ? "synoptic" : "live-table"));
        // The main window's title bar: the window over it and the pop-ups stay in front.
        QTest::qWait(3500);
        title = FreeTitlePoint(&w, popups + QList<QWidget*> {led});
        ASSERT_TRUE(title) << "no part of the main window's title bar in sight";
        ASSERT_TRUE(XdoTool({"mousemove", "--sync", QString::number(title->x()), QString::number(title->y()), "click", "1"}));
        QTest::qWait(500);
        EXPECT_TRUE(QTest::qWaitFor([&] { return PopupsOver(popups, {led, &w}) && AboveAll(led, {&w}); }, 30000))
            << "the main window's title bar took it over the pop-ups";
        led->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.menuBar()->isEnabled(); }, 30000));
        CloseAllAlarmPopups();
    }
    gd().SynoEditMode = false;
    w.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 30000));
}
