/*
 * Provides the program's live_recorder. Channel and event reads and the acknowledgement are passed
 * on to IDevices, and the five reads of a wireless module go to REQ_PELION. device_live_recorder
 * hands out a new instance behind a shared pointer. A record passed as const is copied into a
 * local before the call, so any change the call makes stays in that copy and never reaches the
 * caller.
 */
#include "live/live_recorder.h"

#include "recorder_access/IDevices.h"
#include "recorder_access/REQ_PELION.h"
#include "recorder_access/recorder_session.h"

namespace tessaly {

namespace {
class device_reads final : public live_recorder {
public:
    int read_config(LoggerRecord& record, pelion_tables& tables) override
    {
        return IDevices::ReadLoggerConfig(record, tables);
    }
    int read_value(const LoggerRecord& record, float& value, std::uint8_t channel) override
    {
        LoggerRecord r = record;
        return IDevices::ReadChannelValue(r, value, channel);
    }
    int read_state(const LoggerRecord& record, std::uint8_t& state, std::uint8_t channel) override
    {
        LoggerRecord r = record;
        return IDevices::ReadChannelState(r, state, channel);
    }
    module_reading read_module(const LoggerRecord& record, int module) override
    {
        module_reading m;
        const std::uint8_t id = record.IdSlave;
        // The battery read takes the module as an 8-bit index, while the other module reads take
        // the int. Only the signal read gets the recorder's module layout.
        auto index = static_cast<std::uint8_t>(module);
        std::uint8_t layout = record.AdressageModules;
        // Each status slot gets the result code of its own read, in the order of
        // module_reading::status. A failed read does not stop the later ones.
        m.status[0] = REQ_PELION::ReadSensorCommState(id, m.communicating, module);
        m.status[1] = REQ_PELION::ReadSensorBattery(id, m.battery, index);
        m.status[2] = REQ_PELION::ReadSensorAlarm555(id, m.alarm1, module);
        m.status[3] = REQ_PELION::ReadSensorAlarm539(id, m.alarm2, module);
        m.status[4] = REQ_PELION::ReadSensorSignal(id, m.signal, module, layout);
        return m;
    }
    int read_new_events(LoggerRecord& record, std::span<EventRecord> events, std::int16_t& count) override
    {
        // The span's size, narrowed to 8 bits, is passed as the number of events that may be
        // written.
        return IDevices::ReadNewEvents(record, events, static_cast<std::uint8_t>(events.size()), count);
    }
    int acknowledge(const LoggerRecord& record) override
    {
        LoggerRecord r = record;
        return IDevices::AcknowledgeAlarms(r);
    }
    // The flag lives in session().data(), not in this object.
    void set_single_attempt(bool once) override { session().data().SingleAttempt = once; }
};
} // namespace

std::shared_ptr<live_recorder> device_live_recorder()
{
    return std::make_shared<device_reads>();
}

} // namespace tessaly
