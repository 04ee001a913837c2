// The live table's Print command.
#include "live/Frm_Mesures.h"

#include "core/Global_Log.h"
#include "core/Global_Texts.h"
#include "core/Program_Info.h"
#include "platform/clock.h"
#include "platform/prompt.h"
#include "views/Dlg_Print_Cfg.h"

#include <algorithm>

namespace tessaly {

// The widest line's length goes to the line printer together with the font, so the printed width
// follows the longest line; with no lines it stays 0.
bool PrintLiveTable(const LoggerRecord& record, const pelion_tables& tables, const platform::print_target& target,
                    const QDateTime& at, QString* error)
{
    const QStringList lines = LiveTableLines(record, tables, at);
    qsizetype widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, line.size());
    // Landscape: the table's 109 columns fit whole at 10 pt.
    platform::print_job job(target, ProgramTitle() + ResText(1115));
    job.set_orientation(platform::page_orientation::landscape);
    platform::line_printer out(job);
    out.set_font(QStringLiteral("Liberation Mono"), 10, 0, static_cast<int>(widest));
    bool ok = true;
    // Printing stops at the first line the printer refuses; ok is then false, so the job is
    // aborted instead of ended.
    for (const QString& line : lines)
        if (!(ok = out.line(line)))
            break;
    if (ok && out.end())
        return true;
    // Reached when a line or the final end() failed; the job's error text is copied out only when
    // the caller gave somewhere to put it.
    out.abort();
    if (error)
        *error = job.error();
    return false;
}

void Frm_Mesures::MnuPrint_Click()
{
    // A choose_printer hook takes the place of the printer dialog; with no target nothing is
    // logged or printed.
    const std::optional<platform::print_target> target =
        m_hooks.choose_printer ? m_hooks.choose_printer(this) : ChoosePrinter(this, m_hooks.apply_style);
    if (!target)
        return;
    WriteLog(QStringLiteral("Tableau Temps-réel : Impression des mesures temps-réel"));
    QString error;
    // The table is built and printed as it stands at the program clock's current time.
    if (PrintLiveTable(record(), tables(), *target, platform::app_clock().now(), &error))
        return;
    WriteLog(QStringLiteral("Tableau Temps-réel : échec de l'impression : ") + error);
    platform::prompt().message(ResText(503) + error, ProgramTitle(), platform::prompt_icon::Critical,
                               platform::prompt_buttons::Ok);
}

} // namespace tessaly
