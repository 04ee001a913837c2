/*
 * Carries out Export to Excel. ExportToExcel wraps the driver's conversion in a callback and hands
 * it to ExportToExcelWith. That function checks the target workbook, runs the conversion, then
 * asks the opener to show the result.
 */
#include "shell/export_to_excel.h"

#include "engine/conversion_helpers.h"
#include "engine/conversion_ui.h"
#include "engine/engine_texts.h"
#include "shell/path_helpers.h"

#include <QDesktopServices>

namespace tabulon {

FileOpener DesktopOpener()
{
    return [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

QString ExportWorkbookPath(const QString& source)
{
    return DirectoryOfPath(source) + QLatin1Char('/') + FileTitleFromPath(source) + QStringLiteral(".xlsx");
}

bool ExportToExcel(ConversionDriver& driver, const QString& source, const ChannelSettings* channels,
                   const FileOpener& open)
{
    return ExportToExcelWith(
        driver.Ui(), source,
        [&](const QString& output) {
            return driver.ConvertFiles(source, channels, kOutputWorkbook, 0, output, 255, kModeExport);
        },
        open);
}

bool ExportToExcelWith(ConversionUi& ui, const QString& source, const std::function<bool(const QString&)>& convert,
                       const FileOpener& open)
{
    const QString output = ExportWorkbookPath(source);
    // A workbook held elsewhere, or a folder at that path, stops the export before any conversion;
    // the message goes through a context set to export mode.
    if (!IsFileFreeOrAbsent(output)) {
        ConversionOptions options;
        options.mode = kModeExport;
        ConversionContext(ui, options).Message(text::kFileInUse);
        return false;
    }
    if (!convert(output))
        return false;
    // Without an application for workbooks the user still learns where it lies.
    if (open && !open(QUrl::fromLocalFile(output)))
        ui.DetailText(LoadText(text::kWorkbookNotOpened).replace(QLatin1String("%s"), output), false);
    // True once the workbook is written, even when the opener failed or none was given.
    return true;
}

} // namespace tabulon
