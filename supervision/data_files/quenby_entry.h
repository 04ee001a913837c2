#pragma once
// Where the open and save dispatch reaches the operator-panel recorder's
// files and the storage-folder import, as file results.
#include "data_files/file_common.h"

namespace tessaly::quenby_entry {

[[nodiscard]] file_result OpenConfig(const QString& path, LoggerRecord& record);
[[nodiscard]] file_result OpenData(const QString& path, LoggerRecord& record, data_set& set);
[[nodiscard]] file_result SaveConfig(const QString& path, const LoggerRecord& record);
[[nodiscard]] file_result SaveData(const QString& path, const LoggerRecord& record, const data_set& set, double start, double end);
// A copied storage folder of the recorder. A path that is no folder is
// refused as missing, as a file of no kind the program opens, or as
// unreadable (a pipe, a device).
[[nodiscard]] file_result ImportFolder(const QString& path, LoggerRecord& record, data_set& set);

} // namespace tessaly::quenby_entry
