#pragma once
#include "config_editor/config_files.h"
#include "core/records.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// The configuration report as text lines: a few recorder lines, the channel
// table (its columns by model), for a recorder with a radio network the
// gateway and module tables, then the relay, buzzer and print-out lines.
// Table lines are columns padded with blanks and separated by "|", for a
// fixed-pitch font. Each column is as wide as the longest of its title and
// the texts under it (and at least its usual width), so every value stands
// under its title in either language.
// Pure functions of the record and tables; printing is the window's.
namespace tessaly {

// The channel table's header and the row of one channel, in the columns
// of the record's whole table; empty for a model without a report layout
// (and a row for a channel outside the record).
QString PrintChannelTableHeader(const LoggerRecord& record);
QString PrintChannelTableRow(const LoggerRecord& record, int channel);
QString RelayLine(int relay, int mode);
QString BuzzerLine(const LoggerRecord& record);
// "" when the recorder has no print-out option.
QString AlarmPrintLine(const LoggerRecord& record);

// The whole report, printed at the given date and time.
QStringList ConfigReportLines(const LoggerRecord& record, const editor_tables& tables, const QDateTime& at);

} // namespace tessaly
