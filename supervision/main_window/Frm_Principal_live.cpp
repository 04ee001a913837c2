// The main window's live table command and the supervision start.
#include "main_window/Frm_Principal.h"

#include "core/Global_Texts.h"
#include "core/Program_Info.h"
#include "live/Frm_Mesures.h"
#include "main_window/Form_Style.h"
#include "platform/prompt.h"
#include "program_state/global_data.h"

#include <QMenuBar>

namespace tessaly {

void Frm_Principal::mnu_TabMesDevices_Click(int index)
{
    if (index < 1 || index > kMaxLoggers)
        return;
    m_flows.CurrentLoggerIndex = index;
    if (gd().LoggerList(index).Etat != kEtatPresent) {
        platform::prompt().message(ResText(113) + QLatin1Char('\n') + ResText(114), ProgramTitle(),
                                   platform::prompt_icon::Information, platform::prompt_buttons::Ok);
        return;
    }
    if (GetMonitoringState() == MONSTATE_READCONFIGLOGGER) {
        Tmr_Launch_Monitor_Timer();
    } else {
        Init_Monitoring();
        Resume_Monitoring(2);
        // Steps run from now on also when the start never launched them
        // (a file was opened at start).
        Tmr_Launch_Monitor_Timer();
    }
    // A new window for each command: the one open closes first.
    if (m_liveTable) {
        m_liveTable->close();
        m_liveTable = nullptr;
    }
    ShowLiveTable(index);
}

Frm_Mesures* Frm_Principal::ShowLiveTable(int index)
{
    if (index < 1 || index > kMaxLoggers)
        return m_liveTable;
    if (!m_liveTable) {
        live_table_hooks hooks;
        hooks.apply_style = [](QWidget* w) { ApplyFormStyle(w); };
        // The main window takes no command while the live table is open.
        hooks.set_owner_enabled = [this](bool enabled) {
            menuBar()->setEnabled(enabled);
            if (centralWidget())
                centralWidget()->setEnabled(enabled);
            if (enabled)
                activateWindow();
        };
        hooks.choose_printer = [this](QWidget* owner) { return choose_printer(owner); };
        m_liveTable = new Frm_Mesures(this, m_supervision, std::move(hooks));
    }
    m_liveTable->ChangeCurrentLogger(index);
    m_liveTable->show();
    m_liveTable->raise();
    return m_liveTable;
}

} // namespace tessaly
