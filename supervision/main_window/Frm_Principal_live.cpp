// The main window's live table command and the supervision start.
#include "main_window/Frm_Principal.h"

#include "core/Global_Texts.h"
#include "core/Program_Info.h"
#include "live/Frm_Mesures.h"
#include "main_window/Form_Style.h"
#include "main_window/Frm_Patientez.h"
#include "platform/prompt.h"
#include "platform/window_owner.h"
#include "program_state/global_data.h"


namespace tessaly {

void Frm_Principal::mnu_TabMesDevices_Click(int index)
{
    // The menu item's command: an absent recorder gets texts 113/114, the
    // supervision starts or resumes, then the table opens.
    m_commands.run(command_id::live_table, index);
}

Frm_Mesures* Frm_Principal::ShowLiveTable(int index)
{
    if (index < 1 || index > kMaxLoggers)
        return m_liveTable;
    if (!m_liveTable) {
        live_table_hooks hooks;
        hooks.apply_style = [](QWidget* w) { ApplyFormStyle(w); };
        // The main window takes no command while the live table (or the
        // synoptic) is open.
        // The hold goes with the table at the latest.
        auto* holder = new QObject(this);
        hooks.set_owner_enabled = [this, holder](bool enabled) {
            if (platform::hold_owner_input(this, holder, !enabled) && enabled)
                activateWindow();
        };
        hooks.choose_printer = [this](QWidget* owner) { return choose_printer(owner); };
        // The wait box while the table lays out its rows.
        hooks.wait_box = [this, box = QPointer<Frm_Patientez>()](bool shown) mutable {
            if (shown) {
                if (!box)
                    box = new Frm_Patientez(this, 123);
                box->show();
                box->repaint();
            } else if (box) {
                box->close();
                box->deleteLater();
                box = nullptr;
            }
        };
        m_liveTable = new Frm_Mesures(this, m_supervision, std::move(hooks));
        holder->setParent(m_liveTable);
    }
    m_liveTable->ChangeCurrentLogger(index);
    if (!m_liveTable->isVisible())
        platform::place_over_owner(m_liveTable);
    m_liveTable->show();
    m_liveTable->raise();
    return m_liveTable;
}

} // namespace tessaly
