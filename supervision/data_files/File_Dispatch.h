#pragma once
// Opens and saves every recorder file by its extension: the key is the last
// four characters of the path, lower-cased.
#include "data_files/file_common.h"

namespace tessaly {

QString FileKey(const QString& path);

// Reads the file (or, for an unknown extension, imports a copied storage
// folder) into the record and the data set (a data file into an empty record:
// it owes nothing to the one given), and the radio and MODBUS-slave
// tables of a radio-capable file into tables when given (a file without them
// leaves them as they were); after a data or usage-log file the measurements
// and events are sorted by date and de-duplicated. On failure the record, the
// data set and the tables are left as they were. The caller keeps the path
// and the tables where the program keeps them.
[[nodiscard]] file_result OpenFileByExtension(const QString& path, LoggerRecord& record, data_set& set,
                                pelion_tables* tables = nullptr);

// Writes the record and data set to the file the extension names, within the
// date window (-1.0 = bound not set), while the progress caption reads
// "Saving ...". After the configuration of the two "N" models a twin
// configuration of the radio-capable family is written beside it (same name,
// ".pnc"); path then holds that file's path. The files of the radio-capable
// family carry the tables given. An extension without a writer (".so2"
// included) writes nothing and fails.
[[nodiscard]] file_result SaveFileByExtension(QString& path, const LoggerRecord& record, const data_set& set,
                                const pelion_tables& tables, double start, double end);

} // namespace tessaly
