#pragma once
#include "config_editor/config_files.h"
#include "core/records.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// The configuration report as text lines: a few recorder lines, the channel
// table (its columns by model), for a recorder with a radio network the
// gateway and module tables, then the relay, buzzer and print-out lines.
// Table lines are columns padded with blanks to fixed widths and separated
// by "|", for a fixed-pitch font; a text longer than its column is not cut.
// Pure functions of the record and tables; printing is the window's.
namespace tessaly {

// Width of every column of the module table.
constexpr int kModuleColumnWidth = 18;

QString PrintChannelTableHeader(const LoggerRecord& record);
QString PrintChannelTableRow(const LoggerRecord& record, int channel);
QString NetworkTableHeader();
QString NetworkTableRow(const RfGateway& gateway);
QString ModuleTableHeader(int width);
QString ModuleTableRow(const RfModule& module, int width, const LoggerRecord& record);
QString RelayLine(int relay, int mode);
QString BuzzerLine(const LoggerRecord& record);
// "" when the recorder has no print-out option.
QString AlarmPrintLine(const LoggerRecord& record);

// The whole report, printed at the given date and time.
QStringList ConfigReportLines(const LoggerRecord& record, const editor_tables& tables, const QDateTime& at);

} // namespace tessaly
