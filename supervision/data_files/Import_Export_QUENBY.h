#pragma once
#include "core/data_set.h"
#include "core/records.h"
#include "data_files/file_common.h"
#include "recorder_access/quenby_jobs.h"

#include <QIODevice>
#include <QString>

// The operator-panel recorder's files: imports of the conversion program's CSV
// output, the storage-folder import and the ".qud" / ".quc" files.
namespace tessaly {

// ---- Converter CSV imports --------------------------------------------------
// Each reads a ".csv" file written by the conversion program (any of its three
// encodings), drops the header line and reads every further record. A row
// whose fields do not convert is skipped and logged; the import goes on.
// Arrays are filled up to their capacity; the rest is dropped and reported.

// A channel's data log: rows go after count; result.count is the new count.
csv_import_result OpenDataCsvFile(const QString& path, data_set& set, int channel, double start, double end,
                                  int count);
// The alarm log into entries 1, 2, ...; result.count is the number imported.
csv_import_result ImportAlarmCsv(const QString& path, one_based_vector<EventRecord>& events, double start, double end);
// Event-log rows of event number 0 and category 3 appended from entry first.
csv_import_result ImportEventCsv(const QString& path, data_set& set, int first);
// The configuration log into the record (first reset to the panel defaults).
csv_import_result ImportConfigCsv(const QString& path, LoggerRecord& record);

// The imports above behind the interface the download jobs take.
class quenby_csv_imports final : public converter_csv_imports {
public:
    csv_import_result dataCsv(const QString& path, data_set& set, int channel, double start, double end,
                              int count) override
    {
        return OpenDataCsvFile(path, set, channel, start, end, count);
    }
    csv_import_result alarmCsv(const QString& path, one_based_vector<EventRecord>& events, double start,
                               double end) override
    {
        return ImportAlarmCsv(path, events, start, end);
    }
    csv_import_result eventCsv(const QString& path, data_set& set, int first) override
    {
        return ImportEventCsv(path, set, first);
    }
};

// ---- Storage-folder import --------------------------------------------------
// Converts and imports a copied storage folder (datalog/config/config.dtl,
// datalog/Vnn/Vnn.dtl, datalog/Alarmes/Alarmes.dtl) through a private job
// folder removed at the end. The folder is read into a fresh panel record and
// a fresh set, which replace record and set only when every present log was
// converted and imported (0); otherwise both stay as they were and the first
// failure's code (logged) is returned.
[[nodiscard]] int ImportCopyFolder(const QString& path, LoggerRecord& record, data_set& set,
                     const converter_options& converter = {});

// ---- ".qud" and ".quc" files ------------------------------------------------
// Save routines write a temporary file beside the target and rename it into
// place: true when the file was written; on failure the old file stays whole.
// The data file's result (when given) carries the cause of a failure, or
// what the file left out (rows and events dated outside its packed dates).
[[nodiscard]] bool SaveQuenbyDataFile(const QString& path, const LoggerRecord& record, const data_set& set, double start,
                        double end, file_result* result = nullptr);
// The configuration file; error (when given) receives the system's reason of a failure.
[[nodiscard]] bool SaveQuenbyConfigFile(const QString& path, const LoggerRecord& record, QString* error = nullptr);
// Read routines, line by line through the reader's buffer (memory goes to the data
// kept): ok when the file was read. A damaged file (a missing section, a
// channel count outside 1..16, a line over 64 KiB) is reported with the
// "Corrupted file !" message through the prompt; a path that is missing, a
// folder, a device or a pipe, or a file larger than the format can hold, is
// refused with a result that says so (nothing is shown). A failure changes
// neither the record nor the set.
[[nodiscard]] file_result OpenQuenbyDataFile(const QString& path, LoggerRecord& record, data_set& set);
[[nodiscard]] file_result OpenQuenbyConfigFile(const QString& path, LoggerRecord& record);

[[nodiscard]] bool ParseJournalLine(const QString& line, EventRecord& event);
[[nodiscard]] bool ParseDataLine(const QString& line, double& date, float& value, bool& alarm);
// The 14- and 16-character lines; a value whose tenths do not fit 16 bits is
// saturated (and saturated set true).
QString JournalLineText(const EventRecord& event);
QString DataLineText(double date, const MeasureValue& value, bool* saturated = nullptr);

} // namespace tessaly
