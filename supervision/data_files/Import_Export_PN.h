#pragma once
// Files of the radio-capable family: configuration ".pnc", data ".pnd"
// (configuration, comment, alarm events, measurements, usage log) and usage
// log ".pnl". Events and measurements are hexadecimal lines with a checksum.
//
// Readers fill a copy of the record and a fresh data set and hand them over
// only when the file was read whole; writers replace the file only when it
// was written whole. The radio and MODBUS tables are the caller's.
#include "data_files/file_common.h"

#include <string>

namespace tessaly {

[[nodiscard]] file_result SavePelionDataFile(const QString& path, const LoggerRecord& record, const data_set& set,
                                             const pelion_tables& tables, double start, double end);
[[nodiscard]] file_result SavePelionLogFile(const QString& path, const LoggerRecord& record, const data_set& set,
                                            const pelion_tables& tables);
[[nodiscard]] file_result SavePelionConfigFile(const QString& path, const LoggerRecord& record,
                                               const pelion_tables& tables);

[[nodiscard]] file_result OpenPelionDataFile(const QString& path, LoggerRecord& record, data_set& set,
                                             pelion_tables& tables);
[[nodiscard]] file_result OpenPelionLogFile(const QString& path, LoggerRecord& record, data_set& set,
                                            pelion_tables& tables);
[[nodiscard]] file_result OpenPelionConfigFile(const QString& path, LoggerRecord& record, pelion_tables& tables);

// Line codecs.
[[nodiscard]] bool ParseEventLine(const QString& line, EventRecord& event);
// parts: 0 date, 1 mask, 2..channels+1 the values, as hexadecimal texts.
[[nodiscard]] bool ParseMeasureLine(const QString& line, int channels, QStringList& parts);
bool IsUsageLogLine(const QString& line);

// The event line of an event; empty when its date cannot be packed.
std::string EncodeEventLine(const EventRecord& event);
// The measure line of a record; empty when its date cannot be packed. Values
// beyond +/-3276.7 are written as that limit and counted in saturated.
std::string EncodeMeasureLine(const MeasureRecord& record, int channels, int* saturated = nullptr);
// Decodes a measure line of the given channel count into out (channels
// 1..channels); false when the line is not one.
[[nodiscard]] bool DecodeMeasureLine(std::string_view line, int channels, MeasureRecord& out);

} // namespace tessaly
