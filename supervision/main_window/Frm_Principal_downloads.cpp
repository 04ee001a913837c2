// What the download flows ask of the main window, and the recorder
// operations they call, each run as a job of the recorder session.
#include "main_window/Frm_Principal.h"

#include "core/Global_Texts.h"
#include "program_state/global_data.h"
#include "live/Monitoring.h"
#include "main_window/Frm_Choix_Date.h"
#include "recorder_access/IDevices.h"
#include "views/Frm_Graph.h"
#include "views/Frm_Outils.h"
#include "views/Graphique.h"

#include <QLabel>

namespace tessaly {

void Frm_Principal::set_download_operations(download_operations ops)
{
    m_flows.set_operations(std::move(ops));
}

void Frm_Principal::pauseMonitoring()
{
    // Supervision comes back 25 s after a download, also when a window's
    // restart is due by then.
    m_flowPause.emplace(25);
}

void Frm_Principal::resumeMonitoring()
{
    m_flowPause.reset();
    // Supervision restarts from reading the configurations once the resume's
    // 25 s have run out, unless another pause is still held.
    if (MonitoringPauseCount() == 0)
        start_monitoring_after_wait();
}

void Frm_Principal::showWait(bool shown)
{
    if (shown) {
        if (!m_wait)
            m_wait = new Frm_Patientez(this);
        m_wait->Label1->setText(ResText(123));
        m_wait->show();
        m_wait->repaint();
    } else if (m_wait) {
        m_wait->hide();
    }
}

void Frm_Principal::progressPhase(bool remainingVisible, bool barShown, int captionId)
{
    m_download->Load();
    m_download->setRemainingTimeVisible(remainingVisible);
    m_download->Affiche_Progress_Bar(barShown);
    m_download->setCaptionText(ResText(captionId));
}

void Frm_Principal::progressClose()
{
    if (!m_download->loaded())
        return;
    m_download->Affiche_Progress_Bar(false);
    m_download->Unload();
}

std::optional<std::pair<double, double>> Frm_Principal::chooseDates()
{
    if (m_dateChooser)
        return m_dateChooser();
    return Frm_Choix_Date::choose(this);
}

void Frm_Principal::plot()
{
    m_graph->graph().PlotDataSet(gd().CurrentLogger);
    repaint();
}

void Frm_Principal::showInfo()
{
    ShowCurrentLoggerInfo(gd().CurrentLogger);
    record_shown();
}

void Frm_Principal::refreshOpenTools()
{
    if (m_tools->window())
        Mnu_Tools_Click();
}

void Frm_Principal::showLogRange(double first, double last)
{
    m_graph->graph().show_log_range(first, last);
    m_graph->replot();
    // The tools window's dates are the axis' always.
    m_tools->rangeChanged();
}

void Frm_Principal::armEraseOffer(bool armed)
{
    if (armed) {
        Tmr_Ask_Erase_Data.setInterval(2000);
        Tmr_Ask_Erase_Data.start();
    } else {
        Tmr_Ask_Erase_Data.stop();
    }
}

} // namespace tessaly
