#pragma once
// Files of the QV8 recorders (always 5 channels): configuration ".qvc" and
// data ".qvd". Same design as the Sorvex files; flags are the Boolean words of
// the user's language.
#include "data_files/file_common.h"

namespace tessaly {

[[nodiscard]] file_result SaveQv8DataFile(const QString& path, const LoggerRecord& record, const data_set& set, double start,
                            double end);
[[nodiscard]] file_result OpenQv8DataFile(const QString& path, LoggerRecord& record, data_set& set);
[[nodiscard]] file_result SaveQv8ConfigFile(const QString& path, const LoggerRecord& record);
[[nodiscard]] file_result OpenQv8ConfigFile(const QString& path, LoggerRecord& record);

void WriteQv8ConfigSections(text_writer& out, const LoggerRecord& record);
[[nodiscard]] file_result ReadQv8ConfigSections(line_reader& in, LoggerRecord& record);

bool IsQv8EventRow(const QString& line);
// The date is read by the file's date reader (none: as ParseSorvexTextRow).
[[nodiscard]] bool ParseQv8Row(const QString& line, MeasureRecord& out, file_date_reader* dates = nullptr);

// "True"/"False", or "Vrai"/"Faux" with the French texts.
QString Qv8FlagText(bool value);
// Those words in any case, or a number (0 false); anything else does not convert.
[[nodiscard]] bool ParseQv8Flag(const QString& text, bool& out);

constexpr int kQv8Channels = 5;

} // namespace tessaly
