#pragma once
#include "core/model_type.h"
#include "core/records.h"
#include "recorder_access/B_FONCTIONS_MODBUS.h"

#include <cstdint>
#include <span>

// What the operation set asks of a recorder, whatever its family. Each
// family's request module implements it once; the operation set finds the
// implementation of a record's type through recorder_model_for and never
// looks at model numbers itself. Every operation runs inside a job of the
// recorder session and returns the result code of its last exchange.
namespace tessaly {

class recorder_model {
public:
    virtual ~recorder_model() = default;

    // Fills the record (and the family's own tables) from the recorder.
    virtual ModbusStatus read_config(LoggerRecord& record) = 0;
    // Writes the record's settings to the recorder.
    virtual ModbusStatus write_config(LoggerRecord& record) = 0;
    virtual ModbusStatus set_clock(const LoggerRecord& record, double date) = 0;

    virtual ModbusStatus read_measure_count(const LoggerRecord& record, float& count) = 0;
    virtual ModbusStatus read_event_count(const LoggerRecord& record, std::int16_t& count) = 0;
    // Records asked in one request by a download.
    virtual int measure_block_size(const LoggerRecord& record) const = 0;
    // count records from first (from 0) into out; read: the records filled.
    virtual ModbusStatus read_measures(const LoggerRecord& record, std::span<MeasureRecord> out, std::int32_t first,
                                       std::int16_t count, std::int16_t& read) = 0;
    virtual ModbusStatus read_event(const LoggerRecord& record, EventRecord& event, std::int32_t index) = 0;
    // The usage log into `into` (at most its capacity); nbLogs: the lines kept.
    virtual ModbusStatus read_usage_log(const LoggerRecord& record, bool showProgress, OneBasedVector<UsageLogRecord>& into,
                                        std::int16_t& nbLogs) = 0;
    virtual ModbusStatus erase(const LoggerRecord& record) = 0;
    virtual ModbusStatus acknowledge_alarms(const LoggerRecord& record) = 0;
    virtual ModbusStatus read_channel_value(const LoggerRecord& record, float& value, std::uint8_t& channel) = 0;
    virtual ModbusStatus read_channel_state(const LoggerRecord& record, std::uint8_t& state, std::uint8_t& channel) = 0;
};

// The model of a recorder's family; nullptr for a family without one yet
// (the operation set then does nothing and returns its default).
recorder_model* recorder_model_for(ModelType type);
// The same for a stored type code (LoggerRecord::Type).
recorder_model* recorder_model_for(std::uint8_t typeCode);

// The radio-capable family (ModelFamily::Pelion).
recorder_model& pelion_model();

} // namespace tessaly
