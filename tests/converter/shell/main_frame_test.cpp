#include "shell/CAboutDlg.h"
#include "shell/CMainFrame.h"
#include "engine/engine_texts.h"
#include "shell/window_ui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tabulon;

TEST(MainFrame, TitleMenusAndStatusLine)
{
    CMainFrame frame;
    frame.show();
    EXPECT_TRUE(frame.isVisible());
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("Tabulon"));
    EXPECT_EQ(frame.statusBar()->currentMessage(), QStringLiteral("Ready"));
    QStringList actions;
    for (QAction* menu : frame.menuBar()->actions())
        for (QAction* a : menu->menu()->actions())
            actions << a->text();
    EXPECT_TRUE(actions.contains(QStringLiteral("&About Tabulon...")));
}

// The frame carries the program's own icon, at the sizes title bars and task bars
// take, and its dialogs show it through it.
TEST(MainFrame, FrameAndItsDialogsShowTheProgramsIcon)
{
    CMainFrame frame;
    const QIcon icon = frame.windowIcon();
    ASSERT_FALSE(icon.isNull());
    for (const QSize size : {QSize(16, 16), QSize(32, 32), QSize(48, 48)})
        EXPECT_TRUE(icon.availableSizes().contains(size)) << size.width();
    CAboutDlg about(&frame);
    EXPECT_EQ(about.windowIcon().cacheKey(), icon.cacheKey());
}

TEST(MainFrame, AboutBoxShowsTheVersionLine)
{
    CAboutDlg about;
    auto* version = about.findChild<QLabel*>(QStringLiteral("version"));
    ASSERT_TRUE(version);
    EXPECT_EQ(version->text(), QStringLiteral("Tabulon Version V1.13.1"));
}

TEST(MainFrame, ConverterMessagesBecomeMessageBoxes)
{
    CMainFrame frame;
    WindowConversionUi ui(&frame);
    QString shown;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                shown = box->text();
                box->button(QMessageBox::Cancel)->click();
            }
        }
    });
    EXPECT_EQ(ui.MessageBox(61212, MessageButtons::OkCancel), MessageAnswer::Cancel);
    EXPECT_EQ(shown, LoadText(61212));
}
