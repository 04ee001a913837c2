#pragma once
#include "live/live_table.h"
#include "platform/printing.h"

#include <QMainWindow>
#include <QTimer>
#include <array>
#include <functional>
#include <optional>

class QAction;
class QFrame;
class QLabel;
class QProgressBar;

namespace tessaly {

class supervision_driver;

// What the live table asks of the rest of the program.
struct live_table_hooks {
    // The common window style.
    std::function<void(QWidget*)> apply_style;
    // The owner window is disabled while the live table is open (false) and
    // enabled again when it closes (true).
    std::function<void(bool enabled)> set_owner_enabled;
    // The printer choice; by default the printer dialog (ChoosePrinter).
    std::function<std::optional<platform::print_target>(QWidget* owner)> choose_printer;
    // The wait box (text 123): shown (true) while the window loads and while
    // it takes another recorder, closed (false) once the rows are laid out.
    std::function<void(bool shown)> wait_box;
};

// The live measures of one recorder: 16 channel rows (name, value, unit,
// thresholds, alarm state) and, for a recorder with the radio network, 16
// module rows (battery gauge, communication lamp, alarm text), refreshed one
// row per tick from what supervision last read; alarms blink. Its menus
// close it, print the table and acknowledge the recorder's alarms.
class Frm_Mesures : public QMainWindow {
    Q_OBJECT
public:
    Frm_Mesures(QWidget* owner, supervision_driver& driver, live_table_hooks hooks = {});
    ~Frm_Mesures() override;

    // Shows recorder slot index (1..20); any other index changes nothing.
    void ChangeCurrentLogger(int index);
    int CurLogger() const { return m_slot; }

    void MnuQuitter_Click();
    void MnuPrint_Click();
    // Asks for confirmation; on Yes the recorder's alarms are acknowledged
    // as a job of the recorder session, then the pop-ups close and
    // supervision restarts 3 s later. No closes the pop-ups and restarts
    // supervision 3 s later all the same, without asking the recorder.
    void Mnu_Acq_Click();

    // The timers' ticks, callable directly.
    void Tmr_Mesures_Timer();
    void Tmr_Blink_Timer();

    struct channel_widgets {
        QLabel* Lbl_NomVoie = nullptr;
        QLabel* Lbl_Mesure = nullptr;
        QLabel* Lbl_Unit = nullptr;
        QLabel* Lbl_SeuilBas = nullptr;
        QLabel* Lbl_SeuilHaut = nullptr;
        QLabel* Lbl_TextAlarm = nullptr;
    };
    struct module_widgets {
        QLabel* Lbl_Module_RF = nullptr;
        QProgressBar* CW_Perc_V_Batt = nullptr;
        QLabel* Voyant_Comm = nullptr;
        QLabel* Lbl_Etat_Alarme_Mod_RF = nullptr;
    };
    std::array<channel_widgets, kMaxChannels> Rows{};
    std::array<module_widgets, kMaxRfModules> ModuleRows{};
    QFrame* Frame_Voie = nullptr;
    QFrame* Frame_Module_RF = nullptr;
    std::array<QLabel*, 3> StatusBar_Mesures{};
    QAction* MnuQuitter = nullptr;
    QAction* MnuPrint = nullptr;
    QAction* Mnu_Acq = nullptr;
    QTimer Tmr_Mesures;
    QTimer Tmr_Blink;
    std::int32_t BlinkColor() const { return m_blink; }
    // Whether module row m's lamp is lit.
    bool lamp_lit(int module) const;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    const LoggerRecord& record() const;
    const pelion_tables& tables() const;
    void ResetView();
    void ShowChannelRows();
    void ShowModuleRows(bool reset);
    void show_channel(int c);
    void show_module(int m);
    void set_lamp(int m, bool lit);
    // Sizes the window to its table, up to the screen's available area.
    void fit_to_content();

    supervision_driver& m_driver;
    live_table_hooks m_hooks;
    live_refresh m_refresh;
    int m_slot = 1;
    std::int32_t m_blink = kLiveRed;
    std::array<bool, kMaxRfModules> m_lit{};
    bool m_unloaded = false;
};

// The live table of a recorder printed line by line (Liberation Mono 10 pt)
// on a target; false with the reason when the document was not delivered.
bool PrintLiveTable(const LoggerRecord& record, const pelion_tables& tables, const platform::print_target& target,
                    const QDateTime& at, QString* error = nullptr);

// Colour of the program's colour value (red in the low byte).
QColor LiveColour(std::int32_t value);

} // namespace tessaly
