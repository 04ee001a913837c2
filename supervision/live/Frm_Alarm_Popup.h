#pragma once
#include "live/Alarm_Popups.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>

class QLabel;
class QPushButton;

namespace tessaly {

// What the pop-ups ask of the rest of the program.
struct alarm_popup_hooks {
    // The common window style.
    std::function<void(QWidget*)> apply_style;
    // True when the main window shows its synoptic menu: "back" then brings
    // the synoptic back (restore_synoptic), else it shows the live table of
    // the pop-up's recorder (show_live_table) when that recorder is present.
    std::function<bool()> synoptic_shown;
    std::function<void()> restore_synoptic;
    std::function<void(int slot)> show_live_table;
    // The window supervision waits for (the communication window, a
    // configuration window), or nullptr: "back" brings it forward instead,
    // since the synoptic and the live table would show readings that wait.
    std::function<QWidget*()> pausing_window;
};

// One alarm or communication pop-up: the recorder, the channel, the date,
// the value or message and the alarm state. Modeless; closing it
// acknowledges nothing.
class Frm_Alarm_Popup : public QDialog {
    Q_OBJECT
public:
    Frm_Alarm_Popup(QWidget* owner, const alarm_popup_hooks& hooks);

    // Fills the window from what the pop-up list decided.
    void SetMessageInfos(const popup_content& content);
    // The recorder's slot: where the list followed it (0: no longer listed).
    int slot() const { return m_slot; }
    void set_slot(int slot) { m_slot = slot; }

    QLabel* Lbl_Logger = nullptr;
    QLabel* Lbl_Channel_Name = nullptr;
    QLabel* Lbl_Ch_Name_Value = nullptr;
    QLabel* Lbl_Date = nullptr;
    QLabel* Lbl_Date_Value = nullptr;
    QLabel* Lbl_Value = nullptr;
    QLabel* Lbl_Meas_Value = nullptr;
    QLabel* Lbl_Alm_State = nullptr;
    QLabel* Lbl_Alm_State_Value = nullptr;
    QPushButton* Cmd_Back_Syno = nullptr;
    QPushButton* Cmd_OK = nullptr;

    void Cmd_Back_Syno_Click();

private:
    // Sizes the labels and the window to the texts (the font's metrics).
    void fit_texts(const popup_content& content);

    const alarm_popup_hooks& m_hooks;
    int m_slot = 1;
};

// The pop-up list's windows: one Frm_Alarm_Popup per open pop-up, none lying
// exactly on another. A window the user closes is taken off the list (and
// logged there).
class alarm_popup_windows final : public alarm_popup_view {
public:
    alarm_popup_windows(QWidget* owner, alarm_popup_list& list, alarm_popup_hooks hooks = {});
    ~alarm_popup_windows() override;

    // A new window, placed clear of the open ones (PopupPlace).
    void open(int id, const popup_content& content) override;
    void close(int id) override;
    void moved(int id, int slot) override;

    Frm_Alarm_Popup* window(int id) const;
    alarm_popup_hooks& hooks() { return m_hooks; }

    // Puts the open pop-ups back in front of the program's other windows,
    // and the windows that block the main window (the live table, the
    // synoptic, the firmware update) and the one supervision waits for in
    // front of the main window. Runs by itself when a pop-up opens (it takes
    // no keyboard), when the main window is shown, restored or activated,
    // when the live table or the synoptic (where "back" leads) is shown or
    // activated, and when a question (a modal dialog, which comes over the
    // pop-ups) that was open as a pop-up came is answered. Any other window
    // the user opens, restores or clicks comes over the pop-ups.
    void keep_in_front();

private:
    void restack();
    // The window manager published a new stacking: a window of the program
    // may have been raised by it alone (a click or a drag on the title bar of
    // the window already active), with no word to the program.
    void stacking_changed();
    void raise_popups();
    void raise_again_later();
    // The live table or the synoptic: where "back" leads.
    bool leads_to(const QWidget* w) const;
    // Those, and the windows that say they block the main window.
    bool blocks_owner(const QWidget* w) const;

    QPointer<QWidget> m_owner;
    alarm_popup_list& m_list;
    alarm_popup_hooks m_hooks;
    std::map<int, QPointer<Frm_Alarm_Popup>> m_windows;
    // Watches the program's windows (an application event filter).
    std::unique_ptr<QObject> m_watcher;
    // Watches the window manager's stacking; nullptr where it cannot be known.
    std::unique_ptr<QObject> m_stackingWatch;
    // Restacks made for the stacking within the last seconds: a window
    // manager that keeps another order is not fought without end.
    int m_stackingRestacks = 0;
    bool m_restackDue = false;
    bool m_ownerActivated = false;
    bool m_afterQuestion = false;
    // Counts the other windows activated: a raise due from an earlier round is dropped.
    unsigned m_raiseRound = 0;
    // The windows' destruction reaches this object only while it lives.
    QObject m_guard;
};

} // namespace tessaly
