#pragma once
#include "live/Monitoring.h"
#include "recorder_access/recorder_session.h"

#include <QWidget>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTableWidget;
class QTimer;

namespace tessaly {

class Dlg_Add_Edit_Device;

// What the communication window needs of the main window.
struct comm_window_hooks {
    // The common window style (called by the load of both windows).
    std::function<void(QWidget*)> apply_style;
    // Rebuilds the per-recorder menus after a change of the list.
    std::function<void()> apply_features;
    // Shows the connection dialog modally; true when it was confirmed. By
    // default exec().
    std::function<bool(Dlg_Add_Edit_Device&)> run_dialog;
    // The close button's restart, just before the window's own pause ends:
    // by default supervision starts again from reading the configurations
    // (init and start) when the last pause held by any window ends, at once
    // when that is this window's.
    std::function<void()> restart_supervision;
};

// The communication window: the connection list with its pop-up menu, the
// recorder search and the close button that saves Conf.ini. Modeless; every
// operation that reaches a recorder is a job of the session, during which
// the window's commands are disabled. A job's result does not go with the
// window: closed while the job runs, the window leaves it to be applied and
// saved when the job ends.
class Frm_Choix_Comm : public QWidget {
    Q_OBJECT
public:
    Frm_Choix_Comm(recorder_session& session, comm_window_hooks hooks, QWidget* parent = nullptr);

    // Refills the grid from the connection list.
    void FillGrid();

    void mnuAddDevice_Click();
    void mnuEditDevice_Click();
    void mnuSearchDevice_Click();
    void mnuDeleteDevice_Click();
    void Cmd_Scan_Click();
    // Stops the search under way: it ends at once and keeps what it found.
    void Cmd_Stop_Click();
    void Cmd_Ok_Click();

    // True while a job of the window runs.
    bool busy() const { return m_busy; }

    QTableWidget* FxGDevices = nullptr;
    QPushButton* Cmd_Scan = nullptr;
    // Shown while a search runs, with the line that says what it searches;
    // after it, the line says what it did to the list.
    QPushButton* Cmd_Stop = nullptr;
    QLabel* Lbl_Search = nullptr;
    QPushButton* Cmd_Ok = nullptr;
    QMenu* mPopMenuEditRow = nullptr;
    QAction* mnuAddDevice = nullptr;
    QAction* mnuSearchDevice = nullptr;
    QAction* mnuEditDevice = nullptr;
    QAction* mnuDeleteDevice = nullptr;

signals:
    // A job of the window has ended and the grid shows its result.
    void idle();
    // The close button has saved Conf.ini and closed the window.
    void closedByButton();

protected:
    bool event(QEvent* e) override;
    // Whichever way the window closes (its button, its title bar, Escape),
    // a change of the list made in it is saved in Conf.ini then.
    void closeEvent(QCloseEvent* e) override;

private:
    // The IdSlave of the selected row; 255 when none is selected.
    std::uint8_t selectedId() const;
    // When a job's change of the list goes to Conf.ini: when the window
    // closes, at once, or at once when work answered true (else the job
    // changed nothing).
    enum class save_rule { at_close, now, now_when_changed };
    // Hands the program's list to the session, runs work as a job on the
    // session's list, the wait window showing caption (none when empty) and
    // the wait cursor on, then, on the window's thread and whether or not
    // this window is still open: puts the session's list in the program's,
    // saves it (by saves, and at once when the window is gone), rebuilds the
    // menus, refills the grid of the open window and calls result (which
    // must not use the window) with work's answer.
    void runJob(const QString& name, const QString& caption, std::function<bool()> work,
                std::function<void(bool)> result, save_rule saves = save_rule::at_close);
    bool askSearch();
    void applyFeatures();
    void set_busy(bool busy);
    // Shows the step of the search under way, if any.
    void show_search_step();
    // The add and edit commands: the dialog, then the probe of what it stored.
    void editThroughDialog(std::uint8_t idSlave, bool adding);

    recorder_session& m_session;
    comm_window_hooks m_hooks;
    bool m_busy = false;
    // Reads the step of the search under way while one runs.
    QTimer* m_searchSteps = nullptr;
    // The list changed since this window last saved it.
    bool m_unsaved = false;
    // Supervision stays paused while the window lives: the close button
    // ends the pause and restarts it, any other close only ends the pause.
    monitoring_pause m_pause;
};

// The main window's menu command: shows the communication window (one for
// the program, made on first use, parented to parent; supervision paused
// while it lives) and brings it to the front without waiting for it.
Frm_Choix_Comm* OpenCommWindow(recorder_session& session, comm_window_hooks hooks, QWidget* parent);

} // namespace tessaly
