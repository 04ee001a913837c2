/*
 * Runs the window's Multi-File and Excel-to-log commands. Each command first runs its modal dialog
 * and returns nothing on Cancel. It then hands what the dialog gathered to an engine operation. A
 * multi-file conversion gets options built from the registry settings and the millisecond switch,
 * and it runs on the calling thread with an optional progress dialog. The Excel-to-log command
 * shows each message of the result through the given ConversionUi. It returns the written log only
 * when the user confirms opening it.
 */
#include "shell/conversion_commands.h"

#include "engine/engine_texts.h"
#include "engine/excel_to_log.h"
#include "shell/CDlgExceltoLog.h"
#include "shell/CDlgMultiFile.h"
#include "shell/conversion_driver.h"
#include "shell/data_series_rules.h"
#include "shell/profile.h"

#include <QDateTime>

namespace tabulon {

ConversionOptions MultiFileOptions(const RegistrySettings& settings)
{
    ConversionOptions options;
    options.mode = kModeMultiFile;
    // The switch is read when the options are built, so a later click in the data-series dialog
    // does not affect a conversion already under way.
    options.millisecondSetting = OutputMillisecond();
    options.eventColumns = EventColumnsOf(settings);
    options.eventLanguage = settings.nLanguage;
    options.eventAskDialog = settings.nAskDialog;
    if (settings.bExportTime)
        options.exportTime = ExportTimeText(QDateTime::currentDateTime());
    return options;
}

MultiFileResult RunMultiFileRequest(const MultiFileRequest& request, ConversionUi& ui, Profile& profile,
                                    const RegistrySettings& settings, ProgressDialog* progress)
{
    ConversionContext ctx(ui, MultiFileOptions(settings), progress);
    MultiFileResult result = ConvertFileList(ctx, request);
    // The merge name is stored whenever a merge was attempted, whether or not the merge succeeded.
    if (result.mergeAttempted)
        profile.WriteProfileString(QStringLiteral("Settings"), QStringLiteral("MERGE FILE NAME"),
                                   request.mergeFileName);
    return result;
}

std::optional<MultiFileRequest> AskMultiFileRequest(QWidget* parent, ConversionUi& ui, Profile& profile)
{
    CDlgMultiFile dlg(ui, profile, parent);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    MultiFileRequest request;
    request.files = dlg.GetFileList();
    const ChannelSettings channels = dlg.GetChannels();
    // An empty channel list leaves request.channels at its default, so the chosen settings are
    // passed on only when there are some.
    if (!channels.empty())
        request.channels = channels;
    request.combine = dlg.IsCombineToFile();
    request.singleSheet = dlg.IsMergeIntoSingleSheet();
    request.mergeFileName = dlg.GetMergeFileName();
    return request;
}

QString RunExcelToLogDialog(QWidget* parent, ConversionUi& ui)
{
    ExcelToLogParams params;
    {
        CDlgExceltoLog dlg(ui, parent);
        if (dlg.exec() != QDialog::Accepted)
            return {};
        params.LogType = dlg.GetLogKind();
        params.ImportKind = dlg.GetImportKind();
        params.TemplatePath = dlg.GetTemplatePath();
        params.ImportPath = dlg.GetImportPath();
        params.ExportName = dlg.GetExportName();
        params.Channels = dlg.GetColumnDefinitions();
    }
    const ExcelToLogResult result = ExcelToLogCommand(params);
    // A message without details becomes a box. A skipped-blank-lines message shows only its detail
    // lines, which already hold the count. Any other message shows its table text followed by the
    // detail lines.
    for (const ExcelToLogMessage& m : result.messages) {
        if (m.details.isEmpty())
            ui.MessageBox(m.textId);
        else if (m.textId == text::kBlankLinesSkipped)
            ui.DetailText(m.details.join(QLatin1Char('\n')), false);  // the count is in the line
        else
            ui.DetailText(LoadText(m.textId) + QLatin1Char('\n') + m.details.join(QLatin1Char('\n')), false);
    }
    if (!result.written)
        return {};
    // Anything but Ok, Cancel included, returns empty, so the caller opens the log only on Ok.
    if (ui.MessageBox(text::kConversionFinished, MessageButtons::OkCancel) != MessageAnswer::Ok)
        return {};
    return result.outputPath;
}

} // namespace tabulon
