/*
 * Turns the configuration report into a printed document and gives the window's Print command its
 * behaviour. PrintConfiguration builds the report lines, fits the font to the widest one, and
 * sends the lines one at a time to a line printer on a landscape job. PrintConfigurationReport
 * asks for a printer, logs the attempt, prints with the app clock's time, and shows the job's
 * error if it fails. InstallConfigReport puts that function in the report slot, which
 * update_commands reads to enable Print.
 */
#include "config_editor/Frm_UpLoad_print.h"

#include "config_editor/config_report.h"
#include "config_editor/config_report_slot.h"
#include "core/Global_Log.h"
#include "core/Global_Texts.h"
#include "core/Program_Info.h"
#include "platform/clock.h"
#include "platform/prompt.h"
#include "views/Dlg_Print_Cfg.h"

#include <algorithm>

namespace tessaly {

namespace {

const QString kReportFont = QStringLiteral("Liberation Mono");
constexpr double kReportPoints = 8;

} // namespace

bool PrintConfiguration(const LoggerRecord& record, const editor_tables& tables, const platform::print_target& target,
                        const QDateTime& at, QString* error)
{
    const QStringList lines = ConfigReportLines(record, tables, at);
    // The longest line, in characters, is passed to set_font as the width the font must fit.
    qsizetype widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, line.size());
    platform::print_job job(target, ProgramTitle() + QStringLiteral(" - ") + ResText(2518));
    job.set_orientation(platform::page_orientation::landscape);
    platform::line_printer out(job);
    out.set_font(kReportFont, kReportPoints, 0, static_cast<int>(widest));
    bool ok = true;
    for (const QString& line : lines)
        if (!(ok = out.line(line)))
            break;
    if (ok && out.end())
        return true;
    // A refused line and a failing end both lead here, and the reason returned is the job's own
    // error text.
    out.abort();
    if (error)
        *error = job.error();
    return false;
}

void PrintConfigurationReport(QWidget* owner, const LoggerRecord& record, const editor_tables& tables)
{
    const std::optional<platform::print_target> target = ChoosePrinter(owner);
    if (!target)
        return;
    WriteLog(QStringLiteral("Programmation de l'enregistreur : Impression"));
    QString error;
    if (PrintConfiguration(record, tables, *target, platform::app_clock().now(), &error))
        return;
    WriteLog(QStringLiteral("Programmation de l'enregistreur : échec de l'impression : ") + error);
    platform::prompt().message(ResText(503) + error, ProgramTitle(), platform::prompt_icon::Critical,
                               platform::prompt_buttons::Ok);
}

void InstallConfigReport()
{
    set_config_report(&PrintConfigurationReport);
}

} // namespace tessaly
