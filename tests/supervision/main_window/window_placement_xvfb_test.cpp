// Where the windows land on a real desktop: Xvfb with Debian's openbox as the
// window manager, at 1024x768 and 1600x1000, in English and French. The test
// starts both and runs its window part in a child process on that display
// (xcb platform): the main window with a data set, then each secondary window
// (tools window, the humidity recorder's tools window, live table,
// synoptic, communication window, About, a question); each window's frame,
// decorations included, must lie inside the screen's available area. A
// damaged file named at start is said by one box over the main window. With
// TESSALY_SCREEN_DIR set, a picture of the whole screen per window lands there.
#include "core/Global_Connected_Devices.h"
#include "core/Global_Records.h"
#include "program_state/Global_Conf_Ini.h"
#include "data_files/File_Dispatch.h"
#include "platform/dialog_prompt.h"
#include "core/Global_Texts.h"
#include "core/Program_Info.h"
#include "graph_fixture.h"
#include "live/Frm_Mesures.h"
#include "live/Frm_Syno.h"
#include "main_window/Frm_Principal.h"
#include "main_window/Frm_Velka.h"
#include "platform/qt_language.h"
#include "platform/window_owner.h"
#include "program_state/global_data.h"
#include "supervision_fixture.h"
#include "views/Frm_Graph.h"
#include "views/Frm_Outils.h"
#include "views/Graphique.h"
#include "x_display.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>
#include <qcustomplot.h>
#include <unistd.h>

using namespace tessaly;
using tessaly::testing::XdoTool;

namespace {

const char* const kChildEnv = "TESSALY_PLACEMENT_CHILD";

class PlacementChild : public tessaly::testing::SupervisionTest { };

} // namespace

TEST(WindowPlacementUnderX, EveryWindowInsideTheScreen)
{
    const QList<tessaly::testing::desktop_program> desktop{{"openbox", {"--sm-disable"}}};
    const QString missing = tessaly::testing::x_desktop::missing(desktop, {"xdotool"});
    if (!missing.isEmpty())
        GTEST_SKIP() << missing.toStdString() << ": no real desktop to test";

    for (const char* size : {"1024x768", "1600x1000"}) {
        SCOPED_TRACE(size);
        tessaly::testing::x_desktop x;
        const QString failed = x.start(QString("%1x24").arg(size), desktop);
        ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
        for (const char* locale : {"en_US.UTF-8", "fr_FR.UTF-8"}) {
            SCOPED_TRACE(locale);
            const QString ended = x.ended();
            ASSERT_TRUE(ended.isEmpty()) << ended.toStdString();
            x.runChild("PlacementChild.DISABLED_*", {{kChildEnv, size}, {"LC_ALL", locale}}, 2);
        }
    }
}

// Runs only in the child started above, on the display with the window manager.
TEST_F(PlacementChild, DISABLED_OnTheDesktop)
{
    const QString size = qEnvironmentVariable(kChildEnv);
    if (size.isEmpty())
        GTEST_SKIP() << "started by WindowPlacementUnderX only";
    const bool french = QLocale::system().language() == QLocale::French;
    const QString lang = french ? "fr" : "en";
    platform::install_qt_translations(QLocale::system());
    ResetTextLanguage();
    answers.set_unscripted([](const platform::scripted_prompt::asked_entry&) {});

    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect room = screen->availableGeometry();
    const QString shots = qEnvironmentVariable("TESSALY_SCREEN_DIR");
    if (!shots.isEmpty())
        QDir().mkpath(shots);
    // A window's frame as the window system tells it now (the widget's own
    // copy of the decorations may date from before the window manager framed
    // it, and a window it did not move sends nothing that renews it).
    const auto frameOf = [](QWidget* win) {
        return win->windowHandle() ? win->windowHandle()->frameGeometry() : win->frameGeometry();
    };
    // A window once the window manager has framed it and it stands still.
    const auto settled = [&](QWidget* win) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(win));
        // Bounds a hang only: a machine running the whole suite can keep the
        // window manager waiting for a long while.
        EXPECT_TRUE(QTest::qWaitFor([&] { return frameOf(win) != win->geometry(); }, 120000))
            << "no frame from the window manager";
        QRect last;
        (void)QTest::qWaitFor(
            [&] {
                const QRect now = frameOf(win);
                const bool still = now == last;
                last = now;
                return still;
            },
            5000);
        QTest::qWait(100);
    };
    const auto inside = [&](QWidget* win, const QString& what) {
        ASSERT_NE(win, nullptr) << what.toStdString();
        settled(win);
        const QRect f = frameOf(win);
        EXPECT_TRUE(room.contains(f)) << what.toStdString() << ": frame " << f.x() << "," << f.y() << " " << f.width()
                                      << "x" << f.height() << " outside " << room.width() << "x" << room.height();
        if (!shots.isEmpty())
            screen->grabWindow(0).save(QStringLiteral("%1/%2-%3-%4.png").arg(shots, what, size, lang));
    };

    ClearAllDevices();
    Frm_Principal w;
    w.set_device_probe([] { return device_table{}; });
    ASSERT_TRUE(w.Load(QStringLiteral(TESSALY_SOURCE_DIR "/samples/Chambre-froide.pnd")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.busy(); }, 60000));
    ASSERT_GT(gd().CurrentLogger.NbMesures, 0);

    // A tools window hides nothing the user needs: beside the main window
    // when there is room, else over the graph's far side, never over the
    // main window's menu bar nor its value axis.
    const auto outOfTheWay = [&](QWidget* tools, const QString& what) {
        const QRect main = frameOf(&w);
        const QRect got = frameOf(tools);
        const std::string where = what.toStdString() + ": main " + std::to_string(main.x()) + ","
            + std::to_string(main.y()) + " " + std::to_string(main.width()) + "x" + std::to_string(main.height())
            + ", tools " + std::to_string(got.x()) + "," + std::to_string(got.y()) + " "
            + std::to_string(got.width()) + "x" + std::to_string(got.height());
        const QRect menus(w.menuBar()->mapToGlobal(QPoint(0, 0)), w.menuBar()->size());
        EXPECT_FALSE(got.intersects(menus)) << where << ": over the menu bar";
        const QCPAxisRect* plot = w.graph_area()->plot()->axisRect();
        const int axis = w.graph_area()->plot()->mapToGlobal(QPoint(plot->left(), 0)).x();
        if (got.intersects(main))
            EXPECT_GT(got.left(), axis) << where << ": over the value axis";
        // Where it stands over the graph, the plot leaves room for it: no curve
        // of the range shown is drawn under it (a window wider than half the
        // graph leaves too little to draw on, and stands over it).
        QCoreApplication::processEvents();
        const QRect area(w.graph_area()->plot()->mapToGlobal(plot->topLeft()), plot->size());
        const QRect chart = w.graph_area()->plot_on_screen();
        if (chart.right() - got.left() + 1 + 10 <= chart.width() / 2)
            EXPECT_FALSE(got.intersects(area)) << where << ": over the curves, plot area " << area.x() << ","
                                               << area.y() << " " << area.width() << "x" << area.height();
        const bool roomBeside = main.left() - room.left() >= got.width() + 20 || room.right() - main.right() >= got.width() + 20;
        if (roomBeside)
            EXPECT_FALSE(main.intersects(got)) << where << ": over the graph though there is room";
        // Over the graph's far side, it covers no channel's label, no part of
        // the scrollbar nor of the comment box: they leave room for it, as
        // the plot does.
        if (!got.intersects(main) || chart.right() - got.left() + 1 + 10 > chart.width() / 2)
            return;
        const auto onScreen = [](const QWidget* part) { return QRect(part->mapToGlobal(QPoint(0, 0)), part->size()); };
        const QWidget* legend = w.graph_area()->findChild<QWidget*>(QStringLiteral("Legend"));
        ASSERT_NE(legend, nullptr);
        for (const QLabel* label : legend->findChildren<QLabel*>())
            if (label->isVisible())
                EXPECT_FALSE(got.intersects(onScreen(label))) << where << ": over the label " << label->text().toStdString();
        const auto* scroll = w.graph_area()->findChild<QScrollBar*>(QStringLiteral("HScroll"));
        ASSERT_NE(scroll, nullptr);
        EXPECT_FALSE(got.intersects(onScreen(scroll))) << where << ": over the scrollbar";
        EXPECT_FALSE(got.intersects(onScreen(w.Txt_Commentaire))) << where << ": over the comment box";
    };
    // The first tools window, opened by the start with a file while the
    // window manager was still placing the main window: it stands where the
    // rule puts it from the main window's real frame, as every later one.
    const auto byTheRule = [&](QWidget* tools, const QString& what) {
        ASSERT_NE(tools, nullptr) << what.toStdString();
        settled(&w);
        inside(tools, what);
        const QRect main = frameOf(&w);
        const QRect expected = platform::placed_frame(main, frameOf(tools).size(), room, platform::placement::beside,
                                                      20, platform::owner_top(&w));
        const QRect got = frameOf(tools);
        EXPECT_EQ(got, expected) << what.toStdString() << ": main " << main.x() << "," << main.y() << " "
                                 << main.width() << "x" << main.height() << ", tools at " << got.x() << ","
                                 << got.y() << ", the rule says " << expected.x() << "," << expected.y();
        outOfTheWay(tools, what);
    };
    byTheRule(w.tools().window(), QStringLiteral("tools-first"));
    byTheRule(w.Mnu_Tools_Click(), QStringLiteral("tools-again"));

    // The main window where a user may leave it: its default place, against
    // the screen's right edge, and filling the screen.
    const QSize mainSize(std::min(800, room.width() - 100), std::min(600, room.height() - 100));
    const struct {
        const char* what;
        QPoint at;
    } places[] = {{"left", room.topLeft()}, {"right", QPoint(room.right() - mainSize.width() - 10, room.top() + 40)}};
    for (const auto& p : places) {
        w.showNormal();
        w.resize(mainSize);
        w.move(p.at);
        inside(&w, QStringLiteral("main-%1").arg(p.what));
        QWidget* tools = w.Mnu_Tools_Click();
        inside(tools, QStringLiteral("tools-%1").arg(p.what));
        outOfTheWay(tools, QStringLiteral("tools-%1").arg(p.what));
        tools->close();
    }

    // The data set plotted, its tools window with the main window at both places.
    const auto atEveryPlace = [&](const QString& tag) {
        w.graph_area()->graph().PlotDataSet(gd().CurrentLogger);
        for (const auto& p : places) {
            w.resize(mainSize);
            w.move(p.at);
            settled(&w);
            QWidget* tools = w.Mnu_Tools_Click();
            inside(tools, QStringLiteral("tools-%1-%2").arg(tag, p.what));
            outOfTheWay(tools, QStringLiteral("tools-%1-%2").arg(tag, p.what));
        }
    };
    // The humidity recorder's (two scales).
    tessaly::testing::FillDataSet(gd(), ModelType::TalvoTH, 2, tessaly::testing::Ole(2024, 2, 20), 14 * 96, 15);
    atEveryPlace(QStringLiteral("humidity"));
    // Eight channels with long names: every label in sight beside it.
    tessaly::testing::FillDataSet(gd(), ModelType::Pelion, 8, tessaly::testing::Ole(2024, 3, 5), 5 * 96, 15);
    for (int c = 1; c <= 8; ++c)
        gd().CurrentLogger.Voies(c).Nom = QStringLiteral("Chambre froide %1").arg(c);
    atEveryPlace(QStringLiteral("8ch"));

    // Moved by the user (its title bar dragged), the tools window keeps
    // that place: the next ones open there.
    {
        QWidget* tools = w.tools().window();
        ASSERT_NE(tools, nullptr);
        const QRect before = frameOf(tools);
        const int titleY = before.top() + (tools->geometry().top() - before.top()) / 2;
        const QPoint grip(before.left() + 60, titleY);
        const QPoint to(room.left() + 30, room.bottom() - before.height() - 30);
        ASSERT_TRUE(tessaly::testing::DragUntil(grip, QPoint(to.x() + 60, to.y() + grip.y() - before.top()),
            [&] { return frameOf(tools).topLeft() != before.topLeft(); }))
            << "the drag did not move the tools window";
        settled(tools);
        const QPoint moved = frameOf(tools).topLeft();
        QWidget* again = w.Mnu_Tools_Click();
        inside(again, QStringLiteral("tools-moved"));
        EXPECT_EQ(frameOf(again).topLeft(), moved);
        w.tools().window()->close();
        inside(w.Mnu_Tools_Click(), QStringLiteral("tools-moved-again"));
        EXPECT_EQ(frameOf(w.tools().window()).topLeft(), moved);
    }
    w.tools().close();

    // The live table of a radio recorder with 16 channels and 16 modules: the
    // tallest there is.
    LoggerRecord& live = gd().LoggerList(1);
    live = LoggerRecord{};
    live.Type = ModelType::Pelion;
    live.Etat = kEtatPresent;
    live.NbVoies = 16;
    live.OptPasserelle = true;
    for (int i = 1; i <= 16; ++i) {
        live.Voies(i).Nom = QStringLiteral("Chambre froide %1").arg(i);
        live.Voies(i).Valide = true;
    }
    w.resize(mainSize);
    w.move(room.topLeft() + QPoint(40, 40));
    settled(&w);
    Frm_Mesures* table = w.ShowLiveTable(1);
    inside(table, QStringLiteral("live-table"));
    table->close();

    gd().SynoEditMode = true;
    Frm_Syno* syno = OpenSynoptic(&w, w.recorder());
    inside(syno, QStringLiteral("synoptic"));
    syno->close();
    gd().SynoEditMode = false;

    inside(w.Mnu_Comm_Click(), QStringLiteral("communication"));
    QTest::keyClick(QApplication::activeWindow(), Qt::Key_Escape);

    w.ShowAbout();
    inside(w.about_window(), QStringLiteral("about"));
    w.UnloadAbout();

    // A question in the user's language, Qt's buttons included.
    QMessageBox box(QMessageBox::Question, ProgramTitle(), ResText(113), QMessageBox::Yes | QMessageBox::No, &w);
    QTimer::singleShot(0, [&] {
        inside(&box, QStringLiteral("question"));
        EXPECT_EQ(box.button(QMessageBox::Yes)->text(), french ? QStringLiteral("&Oui") : QStringLiteral("&Yes"));
        box.done(QMessageBox::No);
    });
    box.exec();
    w.close();
}

// Runs only in the child started above: a damaged data file named on the
// command line at start, shown through the program's own dialogs. One box
// says so, in the user's language, under the program's title, belongs to the
// main window and stands over it (the window manager placed the main window
// after the box was made).
TEST_F(PlacementChild, DISABLED_RefusedFileAtStart)
{
    const QString size = qEnvironmentVariable(kChildEnv);
    if (size.isEmpty())
        GTEST_SKIP() << "started by WindowPlacementUnderX only";
    const bool french = QLocale::system().language() == QLocale::French;
    ResetTextLanguage();
    ClearAllDevices();
    ASSERT_TRUE(WriteConfIni());
    const QString damaged = dir.filePath(QStringLiteral("fridge.tad"));
    {
        LoggerRecord r;
        InitLoggerDefaults(r, ModelType::TalvoT);
        data_set set;
        set.MeasureData(1).DateVoie(1) = 45000.0;
        r.NbMesures = 1;
        QString p = damaged;
        ASSERT_TRUE(SaveFileByExtension(p, r, set, {}, -1, -1));
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("not a measurement\r\n");
    }
    Frm_Principal w;
    w.set_device_probe([] { return device_table{}; });
    platform::dialog_prompt dialogs(&w);
    platform::set_prompt(&dialogs);
    QScreen* screen = QGuiApplication::primaryScreen();
    const auto frameOf = [](QWidget* win) {
        return win->windowHandle() ? win->windowHandle()->frameGeometry() : win->frameGeometry();
    };
    QList<QMessageBox*> seen;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || seen.contains(box))
            return;
        seen << box;
        // The main window and the box once the window manager has framed and
        // placed both (bounds that only catch a hang).
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.windowHandle() && w.windowHandle()->isExposed(); }, 120000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return frameOf(box) != box->geometry(); }, 120000));
        QRect last;
        (void)QTest::qWaitFor(
            [&] {
                const bool still = frameOf(box) == last && frameOf(&w) != w.geometry();
                last = frameOf(box);
                return still;
            },
            5000);
        QTest::qWait(100);
        EXPECT_EQ(box->text(), ResText(2514) + "\n" + ResText(2580));
        EXPECT_EQ(box->windowTitle(), ProgramTitle());
        EXPECT_EQ(box->parentWidget() ? box->parentWidget()->window() : nullptr, &w);
        const QRect main = frameOf(&w);
        const QRect placed = frameOf(box);
        EXPECT_TRUE(main.contains(placed.center())) << "box at " << placed.x() << "," << placed.y() << ", main at "
                                                    << main.x() << "," << main.y() << " " << main.width() << "x"
                                                    << main.height();
        EXPECT_LE((placed.center() - main.center()).manhattanLength(), 6)
            << "box at " << placed.x() << "," << placed.y() << " " << placed.width() << "x" << placed.height();
        const QString shots = qEnvironmentVariable("TESSALY_SCREEN_DIR");
        if (!shots.isEmpty())
            screen->grabWindow(0).save(
                QStringLiteral("%1/refused-file-%2-%3.png").arg(shots, size, french ? "fr" : "en"));
        box->done(QMessageBox::Ok);
    });
    watch.start(10);
    ASSERT_TRUE(w.Load("\"" + damaged + "\""));
    QTest::qWait(200);
    watch.stop();
    platform::set_prompt(&answers);
    EXPECT_EQ(seen.size(), 1);
    w.close();
}
