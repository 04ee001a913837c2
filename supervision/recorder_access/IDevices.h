#pragma once
#include "core/data_set.h"
#include "core/records.h"
#include "recorder_access/B_FONCTIONS_MODBUS.h"
#include "recorder_access/recorder_model.h"

#include "core/Global_Connected_Devices.h"
#include <cstdint>
#include <functional>
#include <span>

// The operation set: what the rest of the program asks of a recorder without
// knowing its model. Each operation looks at the record's Type, hands the
// work to that family's recorder model (recorder_model_for) and returns the
// result code of its last exchange (0 success, 15 no answer, 68 no link or
// aborted, 10..14 frame faults, a slave's exception code; the panel's FTP jobs
// return their own codes). A type without a family does nothing and returns
// 0 (SetLoggerClock: kNoClockOperation).
//
// Every operation runs inside a job of the recorder session (it blocks on its
// exchanges): a window hands the work to recorder_session::submit or to a
// sequence of the step engine, on copies of the record and a fresh data set,
// and applies the returned values on its own thread. The operations never
// touch the program's data.
//
// Downloads write into the data set they are given, from entry 1, and set the
// counts of the record (NbMesures, NbAlarmes, NbLogs). Callers give a fresh
// set (data_set_load) and swap it in when the result is 0, so a failed
// download never replaces the set on screen.
namespace tessaly {

// The result of SetLoggerClock for a model without a clock write.
constexpr int kNoClockOperation = -1;

// What WriteLoggerConfig ended with.
enum class config_write_outcome {
    written,   // every write (and the erase when chosen) succeeded; also a type that has nothing to write
    failed,    // a request failed: status holds its code; the wait caption is left for the caller to clear
    cancelled, // the user declined the change of channel count: nothing was written
};

struct config_write_result {
    config_write_outcome outcome = config_write_outcome::written;
    int status = 0;      // the failing request's code when failed
    bool erased = false; // the recorder's data were erased at the end
};

namespace IDevices {

// Block of measurement records asked in one request by ReadMeasures.
int MeasureBlockSize(const LoggerRecord& record);

// The configuration into the record and, for the radio-capable family, its
// tables (the first form drops them).
[[nodiscard]] int ReadLoggerConfig(LoggerRecord& record);
[[nodiscard]] int ReadLoggerConfig(LoggerRecord& record, pelion_tables& tables);
// The same for the configuration window: a channel count the recorder's model
// cannot have is read as the count a write back sends, with all its channels.
[[nodiscard]] int ReadLoggerConfigToEdit(LoggerRecord& record, pelion_tables& tables);
[[nodiscard]] int SetLoggerClock(LoggerRecord& record, double date);

// Measurements dated inside [start, end] (-1.0: open bound) into set.MeasureData.
[[nodiscard]] int ReadMeasures(LoggerRecord& record, data_set& set, double start, double end, bool showProgress,
                 download_report* report = nullptr);
[[nodiscard]] int ReadMeasureRecord(LoggerRecord& record, MeasureRecord& out, std::int32_t index);
// count records from first into out[0..]; read: the records filled.
[[nodiscard]] int ReadMeasureRecords(LoggerRecord& record, std::span<MeasureRecord> out, std::int32_t first, std::int16_t count,
                       std::int16_t& read);

// Alarm-log entries dated inside [start, end] into set.EventData.
[[nodiscard]] int ReadEvents(LoggerRecord& record, data_set& set, double start, double end, bool showProgress,
               download_report* report = nullptr);
[[nodiscard]] int ReadEventRecord(LoggerRecord& record, EventRecord& out, std::int32_t index);
// The latest alarm-log entries (at most maximum, at most events.size()) into
// events[0..count-1] when the recorder's event count differs from NbAlarmes,
// which then takes the recorder's count.
[[nodiscard]] int ReadNewEvents(LoggerRecord& record, std::span<EventRecord> events, std::uint8_t maximum, std::int16_t& count);

// The usage log into set.UsageLogData (the panel appends after NbLogs).
[[nodiscard]] int ReadUsageLog(LoggerRecord& record, data_set& set, bool showProgress, download_report* report = nullptr);

[[nodiscard]] int AcknowledgeAlarms(LoggerRecord& record);
[[nodiscard]] int EraseLoggerData(LoggerRecord& record);
[[nodiscard]] int ReadChannelValue(LoggerRecord& record, float& value, std::uint8_t& channel);
[[nodiscard]] int ReadChannelState(LoggerRecord& record, std::uint8_t& state, std::uint8_t& channel);
[[nodiscard]] int ReadMeasureCount(LoggerRecord& record, float& count);
[[nodiscard]] int ReadEventCount(LoggerRecord& record, std::int16_t& count);

// Index (from 0) of the first record at or after date (kind 1) or the last
// at or before it (kind 2). An open bound (-1.0), or a model without the
// search by date, gives 0 (kind 1) or count - 1 (kind 2). Non-zero: the
// count or a record could not be read (the failing code; index unchanged).
constexpr std::uint8_t kStartBound = 1;
constexpr std::uint8_t kEndBound = 2;
[[nodiscard]] int MeasureIndexForDate(double date, std::int32_t& index, std::uint8_t kind, LoggerRecord& record);
[[nodiscard]] int EventIndexForDate(double date, std::int32_t& index, std::uint8_t kind, LoggerRecord& record);
// The bisection itself (records in ascending date order).
[[nodiscard]] int SearchMeasureByDate(double date, std::int32_t& index, std::uint8_t kind, LoggerRecord& record);
[[nodiscard]] int SearchEventByDate(double date, std::int32_t& index, std::uint8_t kind, LoggerRecord& record);

// Programs the recorder from the record and, for the radio-capable family,
// the wireless-module and MODBUS-slave tables given, then offers the erase.
config_write_result WriteLoggerConfig(LoggerRecord& record, const pelion_tables& tables);
// A family without tables (the radio-capable family writes empty ones).
config_write_result WriteLoggerConfig(LoggerRecord& record);

} // namespace IDevices

} // namespace tessaly
