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
// exchanges); a window posts the work with recorder_session::post/run, or with
// download_and_swap below for a download. The operations never touch
// LoggerList: the caller copies the record back.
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

int ReadLoggerConfig(LoggerRecord& record);
int SetLoggerClock(LoggerRecord& record, double date);

// Measurements dated inside [start, end] (-1.0: open bound) into set.MeasureData.
int ReadMeasures(LoggerRecord& record, data_set& set, double start, double end, bool showProgress,
                 download_report* report = nullptr);
int ReadMeasureRecord(LoggerRecord& record, MeasureRecord& out, std::int32_t index);
// count records from first into out[0..]; read: the records filled.
int ReadMeasureRecords(LoggerRecord& record, std::span<MeasureRecord> out, std::int32_t first, std::int16_t count,
                       std::int16_t& read);

// Alarm-log entries dated inside [start, end] into set.EventData.
int ReadEvents(LoggerRecord& record, data_set& set, double start, double end, bool showProgress,
               download_report* report = nullptr);
int ReadEventRecord(LoggerRecord& record, EventRecord& out, std::int32_t index);
// The latest alarm-log entries (at most maximum, at most events.size()) into
// events[0..count-1] when the recorder's event count differs from NbAlarmes,
// which then takes the recorder's count.
int ReadNewEvents(LoggerRecord& record, std::span<EventRecord> events, std::uint8_t maximum, std::int16_t& count);

// The usage log into set.UsageLogData (the panel appends after NbLogs).
int ReadUsageLog(LoggerRecord& record, data_set& set, bool showProgress, download_report* report = nullptr);

int AcknowledgeAlarms(LoggerRecord& record);
int EraseLoggerData(LoggerRecord& record);
int ReadChannelValue(LoggerRecord& record, float& value, std::uint8_t& channel);
int ReadChannelState(LoggerRecord& record, std::uint8_t& state, std::uint8_t& channel);
int ReadMeasureCount(LoggerRecord& record, float& count);
int ReadEventCount(LoggerRecord& record, std::int16_t& count);

// Index (from 0) of the first record at or after date (kind 1) or the last
// at or before it (kind 2). An open bound (-1.0), or a model without the
// search by date, gives 0 (kind 1) or count - 1 (kind 2). Non-zero: the
// count or a record could not be read (the failing code; index unchanged).
constexpr std::uint8_t kStartBound = 1;
constexpr std::uint8_t kEndBound = 2;
int MeasureIndexForDate(double date, std::int32_t& index, std::uint8_t kind, LoggerRecord& record);
int EventIndexForDate(double date, std::int32_t& index, std::uint8_t kind, LoggerRecord& record);
// The bisection itself (records in ascending date order).
int SearchMeasureByDate(double date, std::int32_t& index, std::uint8_t kind, LoggerRecord& record);
int SearchEventByDate(double date, std::int32_t& index, std::uint8_t kind, LoggerRecord& record);

// Programs the recorder from the record (wireless-module table: Pelion family
// only; the MODBUS slaves come from gd().MbSlaves), then offers the erase.
config_write_result WriteLoggerConfig(LoggerRecord& record, std::span<const RfModule> rfModules);
config_write_result WriteLoggerConfig(LoggerRecord& record);

} // namespace IDevices

class recorder_session;

// Runs op as one job of the session (the caller's events keep running) on a
// fresh data set and a copy of the shown record, and swaps the parts into
// the shown set and record only when op returns 0. Returns op's result.
// Call it from the thread that owns the shown set, never from a job.
int download_and_swap(recorder_session& session, LoggerRecord& shownRecord, data_set& shownSet, data_parts parts,
                      const std::function<int(LoggerRecord&, data_set&)>& op);

} // namespace tessaly

// Finding the recorders the program can reach and learning who they are:
// the probe of one link, the probe of every configured link, and the search
// that rebuilds the connection list from what answers. Every routine runs
// inside a job of the recorder session (they reach recorders).
namespace tessaly {

// True for a MODBUS exception reply's status (the recorder answered).
constexpr bool IsExceptionReply(ModbusStatus st)
{
    return st >= 1 && st < kMbCrcError;
}

// Reads the firmware version into scratch by its Type ("V 1.0" and 16 when
// the read fails); a QV8 answering with firmware 6 becomes type 10.
ModbusStatus ReadDeviceVersion(const DeviceRecord& device, LoggerRecord& scratch);
// The two print-header lines by Type; a type without them reads nothing (0).
ModbusStatus ReadDeviceHeader(std::uint8_t idSlave, LoggerRecord& scratch);
// Decides the model of a recorder not yet identified and reads the Pelion
// serial number: the status of the last read, -1 when no read was made.
std::int16_t DetectModelType(const DeviceRecord& device, LoggerRecord& scratch);

// Probes one link. On success (0) the device is rewritten with what was
// learned, Connected set and IdSlave 255 (the caller restores or assigns it);
// on failure it is left as it was, except a panel link that did not answer,
// which is marked not connected.
ModbusStatus IdentifyDevice(DeviceRecord& device);

// Probes every configured link and marks each connected or not.
void ProbeDevices();

// Rebuilds the connection list from what answers on the serial ports, the
// converters of the network search and the panels of the UDP discovery,
// then writes Conf.ini. The wait window's captions go to the session's
// progress when show is true. Returns true.
bool SearchDevices(bool show);

} // namespace tessaly
