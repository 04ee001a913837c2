#pragma once
#include "live/Monitoring.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The main window's commands as one table: every menu item that opens a
// window or runs an action names a command here. A command has a handler
// (settable: wiring a window is one set_handler line), an enabled rule, and
// for the commands that talk to a recorder through their window, a pause of
// supervision that lasts as long as that window is shown.
namespace tessaly {

enum class command_id : int {
    open_data, // Mnu_Ouvrir
    open_folder, // Mnu_OpenOSTData
    clear, // Mnu_Clear
    save_all, // Mnu_Save_All
    save_selection, // Mnu_Save_Select
    export_excel, // Mnu_Export_Excel
    quit, // Mnu_Quitter
    comm, // Mnu_Comm
    backup_wizard, // Mnu_Conf_Backup
    numeric_table, // Mnu_Num_Data
    tools, // Mnu_Tools
    print, // Mnu_Print
    synoptic, // Mnu_Syno
    live_table, // mnu_TabMesDevices(i)
    firmware, // mnu_UpdateFirmwareDevice(i)
    configuration, // ss_Menu_Cfg(i), ss_Menu_Cfg_dummy: picks the record, then one of the two editors
    config_editor, // the general configuration editor (reached through configuration)
    small_model_editor, // the small model's programming dialog (reached through configuration)
    network_analysis, // Mnu_Sniffer_Reseau
    manual, // Mnu_Doc
    about, // Mnu_Propos
    tray_minimize, // mPopMinimize
    tray_restore, // mPopRestore
    tray_exit, // mPopExit
};
inline constexpr int kCommandCount = static_cast<int>(command_id::tray_exit) + 1;

// The name of a command's menu item (its object name), for logs and tests.
const char* CommandName(command_id id);

class main_commands {
public:
    // Opens the command's window, or runs its action. Returns the window it
    // opened (the command's pause lasts while it is shown), or nullptr when
    // the command has ended (the pause ends with it).
    using handler = std::function<QObject*(int index)>;
    // True when the command may run for the index now.
    using rule = std::function<bool(int index)>;
    // Runs first (after the pause is taken); false ends the command there.
    using prepare = std::function<bool(int index)>;

    main_commands();
    ~main_commands();
    main_commands(const main_commands&) = delete;
    main_commands& operator=(const main_commands&) = delete;

    void set_handler(command_id id, handler fn);
    bool has_handler(command_id id) const;
    // Enabled when it has a handler and this rule (when set) says yes; reason
    // is the text id shown while the rule says no.
    void set_enabled_rule(command_id id, rule fn, int reasonId = 0);
    void set_prepare(command_id id, prepare fn);
    // Whether the command holds a pause of supervision while it runs (and
    // while its window is shown).
    void set_pauses(command_id id, bool pauses);
    bool pauses(command_id id) const;

    bool enabled(command_id id, int index = 0) const;
    // Why the command is disabled: "not in this version yet" without a
    // handler, else the rule's reason; empty while enabled.
    QString disabled_reason(command_id id, int index = 0) const;

    // Runs the command: false when it is disabled. A pausing command takes a
    // pause first, unless one is handed in.
    bool run(command_id id, int index = 0, std::optional<monitoring_pause> pause = std::nullopt);
    // Runs the command's first step and handler without a pause of its own
    // (for a command that hands over to another): the window it opened, or
    // nullptr when it ended or is disabled.
    QObject* call(command_id id, int index = 0);

    // For a handler whose window holds and ends the pause itself: the pause
    // of the command being run (none outside run). The command then holds
    // nothing more.
    std::optional<monitoring_pause> take_pause();

    // The window supervision waits for: the newest window still shown that a
    // pausing command opened (the communication window, which holds its own
    // pause, included) or that was handed to hold_window, or nullptr. A
    // window that holds a pause only during its own exchanges (its
    // kHoldsPauseProperty) counts only while it holds one.
    QObject* pausing_window() const;
    // The line that names the window supervision waits for (empty for
    // none): "paused while it is open", or, for a window that pauses only
    // during its own exchanges, "paused during its exchange".
    QString pausing_notice() const;
    // A window that holds a pause of its own and was opened outside the
    // table (the configuration window of a file opened or handed over).
    void hold_window(QObject* window);
    // Called whenever the window supervision waits for may have changed (one
    // of them shown, hidden, renamed or gone).
    void set_waiting_observer(std::function<void()> fn) { m_waitingObserver = std::move(fn); }

    // Called after each set_handler / set_enabled_rule, to refresh the menus.
    void set_observer(std::function<void()> fn) { m_observer = std::move(fn); }

private:
    struct entry {
        handler run;
        rule enabled;
        int reasonId = 0;
        prepare before;
        bool pauses = false;
        // Its window holds a pause of its own.
        bool ownPause = false;
    };
    entry& at(command_id id) { return m_entries[static_cast<std::size_t>(id)]; }
    const entry& at(command_id id) const { return m_entries[static_cast<std::size_t>(id)]; }
    void changed();

    std::array<entry, kCommandCount> m_entries {};
    std::optional<monitoring_pause> m_running;
    std::vector<QPointer<QObject>> m_pausingWindows;
    std::function<void()> m_observer;
    std::function<void()> m_waitingObserver;
    // Sees the pausing windows shown, hidden, renamed and gone.
    std::unique_ptr<QObject> m_watch;
};

} // namespace tessaly
