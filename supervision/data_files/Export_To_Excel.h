#pragma once
// The ";"-separated text of the current data set that a spreadsheet opens:
// settings, channel table, comment, alarm log and measurements, labelled in
// the user's language.
#include "data_files/file_common.h"

namespace tessaly {

// Writes the export; the file is replaced only when written whole.
[[nodiscard]] file_result Export_To_Excel(const QString& path, const LoggerRecord& record, const data_set& set);
// The settings lines and the channel table. The small model's interval is
// written in seconds (none when not known), its rows without thresholds.
void WriteExportSettings(text_writer& out, const LoggerRecord& record);

} // namespace tessaly
