/*
 * Builds the main window around one CTabulonView and its CTabulonDoc. It uses either a ShellState
 * from the caller or one it creates and owns, with its own profile and conversion UI. OnCreate
 * builds the menus, toolbar and status line, and registers each command's action by number in
 * m_commands so that Command and updateCommands can find it. After that, signals drive the window:
 * the view's commandStateChanged re-enables Save As, Export and the language list, and the
 * document's titleChanged and recentFilesChanged refresh the title and the recent-file entries. A
 * 250 ms timer keeps the key-state panes current, and the profile version is checked at creation
 * and written at close.
 */
#include "shell/CMainFrame.h"

#include "engine/engine_texts.h"
#include "shell/CAboutDlg.h"
#include "shell/CDlgLanguage.h"
#include "shell/CTabulonDoc.h"
#include "shell/command_prompts.h"
#include "shell/dialog_commands.h"
#include "shell/profile.h"
#include "shell/settings_registry.h"
#include "shell/tabulon_icon.h"
#include "shell/top_level.h"
#include "shell/window_texts.h"
#include "shell/window_ui.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace tabulon {

namespace {

// Written to the profile on close. At start, a profile whose stored version is lower than this is
// cleared.
constexpr int kProfileVersion = 65536;
const QString kSettings = QStringLiteral("Settings");
const QString kVersion = QStringLiteral("Version");

// A menu text of the string table without its shortcut part ("&Open...\tCtrl+O").
QString menuText(int id)
{
    // With no tab, the whole text is kept.
    return LoadText(id).section(QLatin1Char('\t'), 0, 0);
}

} // namespace

CMainFrame::CMainFrame(ShellState* state, QWidget* parent) : QMainWindow(parent), m_state(state)
{
    setObjectName(QStringLiteral("CMainFrame"));
    // The owned objects are wired into m_ownState before m_state points at it. The document and
    // view below read m_state->profile and m_state->ui.
    if (!m_state) {
        m_ownState = std::make_unique<ShellState>();
        m_ownProfile = std::make_unique<Profile>();
        m_ownUi = std::make_unique<WindowConversionUi>(this);
        m_ownState->storePath = SettingsStorePath();
        m_ownState->profile = m_ownProfile.get();
        m_ownState->ui = m_ownUi.get();
        m_state = m_ownState.get();
    }
    // The document comes first because the view holds a reference to it. OnCreate runs after both
    // because it connects their signals and actions.
    m_doc = new CTabulonDoc(m_state->profile, this);
    m_view = new CTabulonView(*m_state, *m_doc, this);
    setCentralWidget(m_view);
    setWindowTitle(LoadText(text::kAppTitle));
    // The program's icon, which the frame's dialogs and message boxes show too.
    setWindowIcon(TabulonIcon());
    OnCreate();
    resize(900, 600);
    PrepareTopLevel(this);
}

CMainFrame::~CMainFrame() = default;

QAction* CMainFrame::addCommand(QMenu* menu, int id, const QString& text, const QKeySequence& key)
{
    // The action is parented to the frame. Without a menu it is added to the window itself, so its
    // shortcut still works. A repeated id replaces the earlier entry in m_commands.
    auto* action = new QAction(text, this);
    if (!key.isEmpty())
        action->setShortcut(key);
    setPrompt(action, id);
    if (menu)
        menu->addAction(action);
    else
        addAction(action);
    m_commands.insert(id, action);
    return action;
}

// An unregistered id gives a null pointer.
QAction* CMainFrame::Command(int id) const { return m_commands.value(id); }

void CMainFrame::setPrompt(QAction* action, int id)
{
    const CommandPrompt prompt = CommandPromptOf(id);
    action->setStatusTip(prompt.status);
    // With no tooltip in the table, the action text without its ampersands is used, e.g.
    // "&Open..." becomes "Open...".
    action->setToolTip(prompt.tip.isEmpty() ? action->text().remove(QLatin1Char('&')) : prompt.tip);
}

void CMainFrame::OnCreate()
{
    QStyle* st = style();
    // Menu strip.
    m_fileMenu = menuBar()->addMenu(WindowText("&File"));
    QAction* open = addCommand(m_fileMenu, 57601, menuText(57601), QKeySequence(Qt::CTRL | Qt::Key_O));
    open->setIcon(st->standardIcon(QStyle::SP_DialogOpenButton));
    connect(open, &QAction::triggered, m_view, &CTabulonView::OnFileOpen);
    QAction* saveAs = addCommand(m_fileMenu, 57604, menuText(57604), QKeySequence(Qt::CTRL | Qt::Key_S));
    saveAs->setIcon(st->standardIcon(QStyle::SP_DialogSaveButton));
    connect(saveAs, &QAction::triggered, m_view, &CTabulonView::OnFileSaveAs);
    m_fileMenu->addSeparator();
    QAction* multi = addCommand(m_fileMenu, 32773, menuText(32773), QKeySequence(Qt::CTRL | Qt::Key_M));
    multi->setIcon(st->standardIcon(QStyle::SP_FileDialogDetailedView));
    connect(multi, &QAction::triggered, this, [this] { OnMultiFile(*m_view); });
    QAction* exportXl = addCommand(m_fileMenu, 32774, menuText(32774), QKeySequence(Qt::CTRL | Qt::Key_E));
    exportXl->setIcon(st->standardIcon(QStyle::SP_ArrowRight));
    connect(exportXl, &QAction::triggered, m_view, &CTabulonView::OnExportToExcel);
    // Excel to Log: the command exists, but no menu item, button or shortcut offers it.
    QAction* excelToLog = addCommand(nullptr, 32796, menuText(32796));
    excelToLog->setVisible(false);
    connect(excelToLog, &QAction::triggered, this, [this] { OnExcelToLog(*m_view); });
    m_fileMenu->addSeparator();
    // Recent-file entries are inserted before this separator, between the two separators.
    m_recentAnchor = m_fileMenu->addSeparator();
    QAction* exit = addCommand(m_fileMenu, 57665, menuText(57665));
    connect(exit, &QAction::triggered, this, &QWidget::close);
    // The recent-file entries are rebuilt each time the File menu opens, so they follow the
    // profile's current list.
    connect(m_fileMenu, &QMenu::aboutToShow, this, &CMainFrame::rebuildRecentFiles);

    QMenu* edit = menuBar()->addMenu(WindowText("&Edit"));
    QAction* copy = addCommand(edit, 57634, menuText(57634));
    copy->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)});
    copy->setIcon(st->standardIcon(QStyle::SP_FileIcon));
    connect(copy, &QAction::triggered, m_view, &QPlainTextEdit::copy);
    QAction* prefs = addCommand(edit, 32794, menuText(32794));
    connect(prefs, &QAction::triggered, m_view, &CTabulonView::OnPreferences);
    // Time Format: kept, never enabled.
    QAction* timeFormat = addCommand(nullptr, 32800, QStringLiteral("Time Format"));
    timeFormat->setEnabled(false);

    // Toolbar.
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("toolbar"));
    m_toolBar->setIconSize(QSize(16, 16));
    m_toolBar->addAction(open);
    m_toolBar->addAction(saveAs);
    m_toolBar->addAction(multi);
    m_toolBar->addAction(exportXl);
    // The Excel-to-log button's place holds a plain button without a command.
    auto* blank = new QToolButton(m_toolBar);
    blank->setObjectName(QStringLiteral("blank"));
    blank->setAutoRaise(true);
    blank->setEnabled(false);
    m_toolBar->addWidget(blank);
    m_toolBar->addSeparator();
    m_toolBar->addAction(copy);
    m_toolBar->addSeparator();
    QAction* about = addCommand(nullptr, 57664, menuText(57664));
    about->setIcon(st->standardIcon(QStyle::SP_MessageBoxQuestion));
    connect(about, &QAction::triggered, this, &CMainFrame::OnAppAbout);
    m_toolBar->addAction(about);
    m_language = new QComboBox(m_toolBar);
    m_language->setObjectName(QStringLiteral("language"));
    m_language->addItems(LanguageItems());
    const int language = m_state->settings.nLanguage;
    // The settings store languages 1 to 8 and the list uses indices 0 to 7, so language 3 selects
    // index 2. Any other value selects nothing.
    m_language->setCurrentIndex(language >= 1 && language <= 8 ? language - 1 : -1);
    const CommandPrompt languagePrompt = CommandPromptOf(32791);
    m_language->setStatusTip(languagePrompt.status);
    m_language->setToolTip(languagePrompt.tip);
    m_toolBar->addWidget(m_language);
    addToolBar(Qt::TopToolBarArea, m_toolBar);
    // activated fires only on a user choice. The view reports the index back through
    // languageIndexChanged, and setCurrentIndex does not emit activated, so the two do not loop.
    connect(m_language, &QComboBox::activated, m_view, &CTabulonView::OnLanguageSelChange);
    connect(m_view, &CTabulonView::languageIndexChanged, m_language, &QComboBox::setCurrentIndex);

    QMenu* viewMenu = menuBar()->addMenu(WindowText("&View"));
    // The toolbar owns its toggle action, so it is registered directly rather than through
    // addCommand, which would make a new action.
    QAction* showBar = m_toolBar->toggleViewAction();
    showBar->setText(menuText(59392));
    setPrompt(showBar, 59392);
    viewMenu->addAction(showBar);
    m_commands.insert(59392, showBar);
    QAction* showStatus = addCommand(viewMenu, 59393, menuText(59393));
    showStatus->setCheckable(true);
    showStatus->setChecked(true);
    connect(showStatus, &QAction::toggled, statusBar(), &QWidget::setVisible);

    QMenu* help = menuBar()->addMenu(WindowText("&Help"));
    QAction* topics = addCommand(help, 57667, menuText(57667), QKeySequence(Qt::Key_F1));
    connect(topics, &QAction::triggered, m_view, &CTabulonView::OnHelpTopics);
    help->addAction(about);

    // Status line: the message pane ("Ready" whenever no command's text is shown) and
    // the three key-state panes, each as wide as its text, blank while its key is off
    // or its state unknown.
    statusBar()->showMessage(LoadText(57345));
    // Whenever the message is cleared, e.g. after a status tip goes away, text 57345 is shown
    // again.
    connect(statusBar(), &QStatusBar::messageChanged, this, [this](const QString& message) {
        if (message.isEmpty())
            statusBar()->showMessage(LoadText(57345));
    });
    for (int id : {59137, 59138, 59139}) {
        auto* pane = new QLabel(statusBar());
        pane->setObjectName(QStringLiteral("pane%1").arg(id));
        pane->setAlignment(Qt::AlignCenter);
        // The width of the pane's text plus 8 pixels is reserved, so the pane does not resize when
        // it switches between blank and text.
        pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(LoadText(id)) + 8);
        statusBar()->addPermanentWidget(pane);
        m_keyPanes.push_back(pane);
    }
    // keyLocks is public and can be replaced. The immediate refresh shows the panes correctly
    // before the first tick.
    keyLocks = &ReadKeyLocks;
    m_keyTimer = new QTimer(this);
    m_keyTimer->setInterval(250);
    connect(m_keyTimer, &QTimer::timeout, this, &CMainFrame::RefreshKeyPanes);
    m_keyTimer->start();
    RefreshKeyPanes();

    connect(m_doc, &CTabulonDoc::titleChanged, this, [this](const QString& title) {
        // An empty title shows only the program title; otherwise the window shows "title - program
        // title".
        setWindowTitle(title.isEmpty() ? LoadText(text::kAppTitle) : title + QStringLiteral(" - ") + LoadText(text::kAppTitle));
    });
    connect(m_doc, &CTabulonDoc::recentFilesChanged, this, &CMainFrame::rebuildRecentFiles);
    connect(m_view, &CTabulonView::commandStateChanged, this, &CMainFrame::updateCommands);

    // A profile written by an older version is cleared once; the recent-file
    // list loaded at start stays in the running program and is written back.
    if (Profile* profile = m_state->profile) {
        // The default passed is the current version, so a profile with no stored version is not
        // cleared.
        if (profile->GetProfileInt(kSettings, kVersion, kProfileVersion) < kProfileVersion) {
            const QStringList recent = profile->RecentFiles();
            profile->Clear();
            profile->SetRecentFiles(recent);
        }
    }
    // Fills the recent-file entries and the enabled states once before anything is shown.
    rebuildRecentFiles();
    updateCommands();
}

void CMainFrame::RefreshKeyPanes()
{
    // Without a reader, every lock state is unknown and every pane is blank.
    const KeyLocks locks = keyLocks ? keyLocks() : KeyLocks{};
    const std::optional<bool> states[] = {locks.caps, locks.num, locks.scroll};
    const int ids[] = {59137, 59138, 59139};
    for (int i = 0; i < 3; ++i)
        m_keyPanes[i]->setText(states[i].value_or(false) ? LoadText(ids[i]) : QString());
}

void CMainFrame::updateCommands()
{
    // This relies on OnCreate having registered 57604 and 32774; otherwise value() gives a null
    // pointer.
    m_commands.value(57604)->setEnabled(m_view->SaveAsEnabled());
    m_commands.value(32774)->setEnabled(m_view->ExportEnabled());
    // OnUpdateLanguage is called for its side effect too: it may reset the language when an event
    // database stops being shown.
    m_language->setEnabled(m_view->OnUpdateLanguage());
}

void CMainFrame::rebuildRecentFiles()
{
    // Rebuilding can run while the menu is handling an event, so old actions are removed now and
    // deleted later.
    for (QAction* a : m_recentActions) {
        m_fileMenu->removeAction(a);
        a->deleteLater();
    }
    m_recentActions.clear();
    const QStringList files = m_state->profile ? m_state->profile->RecentFiles() : QStringList();
    if (files.isEmpty()) {
        // The disabled placeholder is kept in m_recentActions so that the next rebuild removes it.
        // RecentFileEntries skips it.
        auto* none = new QAction(LoadText(57616), this);
        none->setEnabled(false);
        m_fileMenu->insertAction(m_recentAnchor, none);
        m_recentActions << none;
        return;
    }
    for (int i = 0; i < files.size(); ++i) {
        // Entry i gets the label "&(i+1) path" and prompt id 57616 + i, so the third file reads
        // "&3 ..." with id 57618. The view reopens the file by index from the profile when the
        // entry is triggered.
        auto* a = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(files[i]), this);
        setPrompt(a, 57616 + i);
        connect(a, &QAction::triggered, this, [this, i] { m_view->OnRecentFile(i); });
        m_fileMenu->insertAction(m_recentAnchor, a);
        m_recentActions << a;
    }
}

QStringList CMainFrame::RecentFileEntries() const
{
    QStringList entries;
    // Only enabled actions count, so the placeholder gives an empty list.
    for (QAction* a : m_recentActions)
        if (a->isEnabled())
            entries << a->text();
    return entries;
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // The version is written on every close, before the base class handles the event.
    if (m_state->profile)
        m_state->profile->WriteProfileInt(kSettings, kVersion, kProfileVersion);
    QMainWindow::closeEvent(event);
}

void CMainFrame::OnAppAbout()
{
    // Runs modally and returns when the dialog is closed.
    CAboutDlg dlg(this);
    dlg.exec();
}

} // namespace tabulon
