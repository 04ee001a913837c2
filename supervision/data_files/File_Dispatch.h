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

// True when the record counts measurement rows but none of them holds a date
// a file of the extension's kind can write (none at all once the screen was
// cleared; before 1980 or after 2107 in the packed dates of ".pnd" and
// ".qud"): such a save could hold no measurement.
[[nodiscard]] bool NoMeasureToDate(const QString& key, const LoggerRecord& record, const data_set& set);

// How a checked save ended.
enum class save_outcome { saved, not_written, not_read_back };

// The save of a data set that the main window's commands and the backup make:
// the file is written under a hidden name beside the target (in its folder,
// with its extension), read back from there into a scratch set, and renamed
// onto the target only when every part of it read back (and it holds
// measurements where the whole set had some). A file that was not written
// whole or does not read back never replaces what was at the path, and
// nothing of it stays. Neither the writer nor the reader shows anything: a
// failure's error is its reason in the user's language, for one message
// (SaveFailureText), the details are logged; the result's leftOut is what
// the format could not hold. path may change as SaveFileByExtension says.
// A set with nothing the format can date (NoMeasureToDate) is refused so,
// before anything is written.
[[nodiscard]] file_result SaveFileChecked(QString& path, const LoggerRecord& record, const data_set& set,
                                          const pelion_tables& tables, double start, double end,
                                          save_outcome* outcome = nullptr);

// The one message of a failed save: text 1590, the path and the reason.
QString SaveFailureText(const QString& path, const file_result& failed);

} // namespace tessaly
