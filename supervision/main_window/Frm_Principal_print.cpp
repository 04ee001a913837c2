// The main window's Table and Print commands: the numeric table window and
// the graph printout.
#include "main_window/Frm_Principal.h"

#include "core/Global_Log.h"
#include "core/Global_Texts.h"
#include "core/Program_Info.h"
#include "program_state/global_data.h"
#include "main_window/Form_Style.h"
#include "platform/printing.h"
#include "platform/prompt.h"
#include "views/Dlg_Print_Cfg.h"
#include "views/Frm_Graph.h"
#include "views/Frm_Graph_print.h"
#include "views/Frm_Num_Data.h"
#include "views/Graphique.h"

#include <QLabel>
#include <QLineEdit>

namespace tessaly {

std::optional<platform::print_target> Frm_Principal::choose_printer(QWidget* owner)
{
    if (m_printerChooser)
        return m_printerChooser(owner);
    return ChoosePrinter(owner, [](QWidget* w) { ApplyFormStyle(w); });
}

// With a usage log's range the table's time range stays fixed at that log's dates; without one,
// the hook reads the graph's time axis each time it is called, so the table follows the axis as it
// is then.
void Frm_Principal::show_numeric_table(std::optional<std::pair<double, double>> log)
{
    numeric_table_hooks hooks;
    if (log)
        hooks.x_range = [range = log_time_range(log->first, log->second)] { return range; };
    else
        hooks.x_range = [g = m_graph] { return std::pair{g->axisMin(graph_axis::time), g->axisMax(graph_axis::time)}; };
    hooks.apply_style = [](QWidget* w) { ApplyFormStyle(w); };
    hooks.wait = [this](bool shown) { showWait(shown); };
    hooks.choose_printer = [this](QWidget* owner) { return choose_printer(owner); };
    ShowNumericTable(this, CurrentLoggerIndex(), hooks);
}

// Only direct children are searched, so a table parented elsewhere is not found; null when no
// table is open, which Mnu_Clear relies on before closing and deleting it.
Frm_Num_Data* Frm_Principal::numeric_table_window() const
{
    return findChild<Frm_Num_Data*>(QString(), Qt::FindDirectChildrenOnly);
}

void Frm_Principal::Mnu_Print_Click()
{
    // An empty result means the printer choice gave no target, and nothing is printed or logged.
    const std::optional<platform::print_target> target = choose_printer(this);
    if (!target)
        return;
    WriteLog(QStringLiteral("Imprimer_Courbe"));
    platform::print_job job(*target, ProgramTitle());
    graph_print_parts parts;
    // The printout gets a hook rather than a flag, so the graph's cursors are switched off on the
    // graph itself when printing asks for it.
    parts.cursors_off = [this] { m_graph->graph().SetCursorMode(false); };
    parts.caption = Lbl_Caption->text();
    parts.captionFont = Lbl_Caption->font();
    parts.comment = Txt_Commentaire->text();
    parts.commentFont = Txt_Commentaire->font();
    // A true result ends the command; on failure the job's own error text goes both to the log and
    // after text 503 in the box.
    if (PrintGraph(*m_graph, gd().CurrentLogger, parts, job))
        return;
    WriteLog(QStringLiteral("Imprimer_Courbe : échec : ") + job.error());
    platform::prompt().message(ResText(503) + job.error(), ProgramTitle(), platform::prompt_icon::Critical,
                               platform::prompt_buttons::Ok);
}

} // namespace tessaly
