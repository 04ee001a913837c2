#pragma once
// The main window of the windowed program: menu strip, one toolbar with the
// event-log language box, the status line, around the single view.
#include "shell/CTabulonView.h"
#include "shell/key_locks.h"

#include <QMainWindow>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QTimer;
class QMenu;
class QToolBar;

namespace tabulon {

class CTabulonDoc;
class Profile;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    // The shared state of the windows; none: the frame makes its own from the
    // settings store and the profile.
    explicit CMainFrame(ShellState* state = nullptr, QWidget* parent = nullptr);
    ~CMainFrame() override;

    CTabulonView& View() const { return *m_view; }
    CTabulonDoc& Doc() const { return *m_doc; }
    QComboBox* LanguageBox() const { return m_language; }
    QToolBar* ToolBar() const { return m_toolBar; }
    // The action of a command number (57601 Open, 57604 Save As, 32773 Multi-File,
    // 32774 Export, 32796 Excel to Log, 32794 Preferences, 57667 Help...), or none.
    QAction* Command(int id) const;
    // The recent-file entries of the File menu, as shown.
    QStringList RecentFileEntries() const;

    // The key-state panes show the lock keys read by keyLocks (every 250 ms).
    std::function<KeyLocks()> keyLocks;
    void RefreshKeyPanes();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void OnCreate();
    void OnAppAbout();
    void updateCommands();
    void rebuildRecentFiles();
    QAction* addCommand(QMenu* menu, int id, const QString& text, const QKeySequence& key = {});
    // The command's status-line text and tooltip, from the string table.
    static void setPrompt(QAction* action, int id);

    std::unique_ptr<ShellState> m_ownState;
    std::unique_ptr<ConversionUi> m_ownUi;
    std::unique_ptr<Profile> m_ownProfile;
    ShellState* m_state;
    CTabulonDoc* m_doc;
    CTabulonView* m_view;
    QToolBar* m_toolBar = nullptr;
    QComboBox* m_language = nullptr;
    QMenu* m_fileMenu = nullptr;
    QAction* m_recentAnchor = nullptr;
    QList<QAction*> m_recentActions;
    QHash<int, QAction*> m_commands;
    QList<QLabel*> m_keyPanes;
    QTimer* m_keyTimer = nullptr;
};

} // namespace tabulon
