#include "export_to_excel.h"

#include "conversion_helpers.h"
#include "conversion_ui.h"
#include "engine_texts.h"
#include "path_helpers.h"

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
    const QString output = ExportWorkbookPath(source);
    if (!IsFileFreeOrAbsent(output)) {
        ShowMessage(text::kFileInUse, kModeExport);
        return false;
    }
    if (!driver.ConvertFiles(source, channels, kOutputWorkbook, 0, output, 255, kModeExport))
        return false;
    if (open)
        open(QUrl::fromLocalFile(output));
    return true;
}

} // namespace tabulon
