#pragma once
// Files of the Sorvex recorders: configuration ".soc", data ".sod" (text
// rows) and the read-only hexadecimal data ".so2". Readers hand over a copy of
// the record and a fresh data set only when the file was read whole; writers
// replace the file only when it was written whole.
#include "data_files/file_common.h"

namespace tessaly {

[[nodiscard]] file_result SaveSorvexDataFile(const QString& path, const LoggerRecord& record, const data_set& set, double start,
                               double end);
[[nodiscard]] file_result OpenSorvexDataFile(const QString& path, LoggerRecord& record, data_set& set);
[[nodiscard]] file_result SaveSorvexConfigFile(const QString& path, const LoggerRecord& record);
[[nodiscard]] file_result OpenSorvexConfigFile(const QString& path, LoggerRecord& record);

void WriteSorvexConfigSections(text_writer& out, const LoggerRecord& record);
// Reads up to and including "[Nombre d'alarme]", or to the end of a
// configuration file that ends where one may end.
[[nodiscard]] file_result ReadSorvexConfigSections(line_reader& in, LoggerRecord& record);

bool IsSorvexEventRow(const QString& line);
// Rows of channels 1..channels. The date is read by the file's date reader
// (none: the row alone, read in the user's day/month order when its date does
// not tell).
[[nodiscard]] bool ParseSorvexTextRow(const QString& line, int channels, MeasureRecord& out,
                                      file_date_reader* dates = nullptr);
[[nodiscard]] bool ParseSorvexHexRow(const QString& line, int channels, MeasureRecord& out);

// The mark of a missing value.
constexpr float kMissingValue = -9992.0f / 10.0f;

} // namespace tessaly
