#pragma once
// The part after the configuration block that the Sorvex and QV8 data files
// share: comment, alarm count and rows, measurement count and rows, usage log.
#include "data_files/file_common.h"

#include <functional>

namespace tessaly::text_data_body {

// Writes from the comment line to the last usage-log line. Measurement rows
// hold channels 1..channels; flags are written with flagText.
void Write(text_writer& out, const LoggerRecord& record, const data_set& set, double start, double end,
           int channels, QString (*flagText)(bool), file_result& result);

// An alarm row: ";"-separated date, channel, code (also any line whose first field is empty).
bool IsEventRow(const QString& line);

// A measurement row, its date read by the file's date reader.
using row_parser = std::function<bool(const QString& line, file_date_reader& dates, MeasureRecord& out)>;

// Reads what follows the line "[Nombre d'alarme]" into the record's counts
// and a fresh data set. Alarm rows that do not convert, the end of the file
// before "[Nombre de mesure]" and, when requireLog, a file without "[LOG]"
// (cut short) fail. Rows past the capacities, and lines of each part that
// are none of its rows, are counted in the warnings and in left.
[[nodiscard]] file_result Read(line_reader& in, LoggerRecord& record, data_set& fresh, int channels,
                               const row_parser& parse, bool requireLog, float progressBase,
                               left_out_entries& left);

} // namespace tessaly::text_data_body
