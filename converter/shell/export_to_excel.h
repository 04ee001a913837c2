#pragma once
#include "shell/conversion_driver.h"

#include <QUrl>
#include <functional>

namespace tabulon {

// Opens a file with the desktop's default application.
using FileOpener = std::function<bool(const QUrl&)>;
FileOpener DesktopOpener();

// The workbook Export to Excel writes: beside the source, named after its title.
QString ExportWorkbookPath(const QString& source);

// Export to Excel: converts the source into its workbook and opens the
// workbook with the desktop's default application, only when it was written.
// A file that cannot be replaced, or a folder of that name, is reported
// (61218) and nothing is converted. True when the workbook was written.
bool ExportToExcel(ConversionDriver& driver, const QString& source, const ChannelSettings* channels,
                   const FileOpener& open = DesktopOpener());

// The same with the conversion given: convert(output) writes the workbook (true when
// it was written). The window's view passes the rows it keeps for SQLite logs.
bool ExportToExcelWith(ConversionUi& ui, const QString& source, const std::function<bool(const QString&)>& convert,
                       const FileOpener& open = DesktopOpener());

} // namespace tabulon
