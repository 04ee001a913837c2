#pragma once
#include "core/model_type.h"
#include "core/records.h"

#include <QString>
#include <cstdint>

namespace tessaly {

// Fixed texts of the channel table above the numeric table, of the alarm-log
// lines, of a value panel's tool-tip and of the export's event lines. A model
// type outside the lists gives the empty text.

QString ChannelTableHeader(ModelType type);
// One row of the channel table, without the number column.
QString ChannelTableRow(ModelType type, const ChannelRecord& channel);
QString ChannelTableLegend(ModelType type);
// Tool-tip of a channel.
QString ChannelAlarmSummary(const LoggerRecord& record, const ChannelRecord& channel);
// Fixed-width alarm-log line for a list.
QString AlarmLogLineText(const LoggerRecord& record, const EventRecord& event);
// ";"-separated alarm-log line for the spreadsheet export, beginning with the
// event's date as dateText gives it (none: the general date of the screens).
QString EventSourceText(const LoggerRecord& record, const EventRecord& event,
                        QString (*dateText)(double) = nullptr);

} // namespace tessaly
