#pragma once
#include "config_editor/config_files.h"
#include "core/records.h"
#include "platform/printing.h"

#include <QDateTime>
#include <QString>

class QWidget;

namespace tessaly {

// Prints the configuration report of the record and tables on the target:
// one document, landscape, Liberation Mono 8 pt (smaller only when a line
// would not fit the page's width), one report line per printed line. False,
// with the reason in error, when the document was not delivered whole.
[[nodiscard]] bool PrintConfiguration(const LoggerRecord& record, const editor_tables& tables,
                                      const platform::print_target& target, const QDateTime& at, QString* error);

// The configuration window's Print command: the printer choice, then the
// report; a failure is shown. Installed by the program at start.
void PrintConfigurationReport(QWidget* owner, const LoggerRecord& record, const editor_tables& tables);
void InstallConfigReport();

} // namespace tessaly
