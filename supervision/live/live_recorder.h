#pragma once
#include "core/records.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>

// What supervision asks of a recorder. Every call runs inside a job of the
// recorder session, on copies of the records, and returns the result code of
// its exchange (0 success). The program's reads go through the operation set
// (device_live_recorder); tests put a model of their own in its place.
namespace tessaly {

// The five reads of one wireless module, in the order they are made.
struct module_reading {
    std::array<int, 5> status{}; // comm state, battery, first alarm, second alarm, signal
    bool communicating = false;
    float battery = 0;
    std::uint8_t alarm1 = 0;
    std::uint8_t alarm2 = 0;
    float signal = 0;
};

class live_recorder {
public:
    virtual ~live_recorder() = default;
    virtual int read_config(LoggerRecord& record, pelion_tables& tables) = 0;
    virtual int read_value(const LoggerRecord& record, float& value, std::uint8_t channel) = 0;
    virtual int read_state(const LoggerRecord& record, std::uint8_t& state, std::uint8_t channel) = 0;
    virtual module_reading read_module(const LoggerRecord& record, int module) = 0;
    // The latest events when the recorder's event count differs from
    // record.NbAlarmes, which then takes that count; count: events given.
    virtual int read_new_events(LoggerRecord& record, std::span<EventRecord> events, std::int16_t& count) = 0;
    virtual int acknowledge(const LoggerRecord& record) = 0;
    // From now on each request is sent once (true) or with the usual
    // attempts (false).
    virtual void set_single_attempt(bool once) = 0;
};

// The reads of the operation set (IDevices) and the radio-module requests.
std::shared_ptr<live_recorder> device_live_recorder();

} // namespace tessaly
