#include "shell/CMainFrame.h"

#include "shell/CAboutDlg.h"
#include "engine/engine_texts.h"

#include <QMenuBar>
#include <QStatusBar>

namespace tabulon {

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("CMainFrame"));
    setWindowTitle(LoadText(text::kAppTitle));
    QMenu* file = menuBar()->addMenu(tr("&File"));
    QAction* exit = file->addAction(LoadText(57665).section(QLatin1Char('\t'), 0, 0));
    connect(exit, &QAction::triggered, this, &QWidget::close);
    QMenu* help = menuBar()->addMenu(tr("&Help"));
    QAction* about = help->addAction(LoadText(57664));
    connect(about, &QAction::triggered, this, &CMainFrame::OnAppAbout);
    statusBar()->showMessage(LoadText(57345));
    resize(800, 600);
}

void CMainFrame::OnAppAbout()
{
    CAboutDlg dlg(this);
    dlg.exec();
}

} // namespace tabulon
