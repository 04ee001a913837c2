#pragma once
// Where the open and save dispatch reaches the operator-panel recorder's
// files and the storage-folder import, as file results.
#include "data_files/file_common.h"

namespace tessaly::quenby_entry {

file_result OpenConfig(const QString& path, LoggerRecord& record);
file_result OpenData(const QString& path, LoggerRecord& record, data_set& set);
file_result SaveConfig(const QString& path, const LoggerRecord& record);
file_result SaveData(const QString& path, const LoggerRecord& record, const data_set& set, double start, double end);
// A copied storage folder of the recorder.
file_result ImportFolder(const QString& path, LoggerRecord& record, data_set& set);

} // namespace tessaly::quenby_entry
