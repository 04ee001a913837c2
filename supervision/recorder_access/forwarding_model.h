#pragma once
#include "recorder_access/recorder_model.h"

#include <utility>

// The operations every family answers with one request addressed by the
// link's slave number alone. A family's model names its requests once in a
// slave_requests and forwards those operations through forwarding_model.
namespace tessaly {

// An entry left empty: the family has no such request; the operation does
// nothing (its outputs untouched) and returns 0.
struct slave_requests {
    ModbusStatus (*set_clock)(std::uint8_t idSlave, double date) = nullptr;
    ModbusStatus (*read_measure_count)(std::uint8_t idSlave, float& count) = nullptr;
    ModbusStatus (*read_event_count)(std::uint8_t idSlave, std::int16_t& count) = nullptr;
    ModbusStatus (*erase)(std::uint8_t idSlave) = nullptr;
    ModbusStatus (*acknowledge_alarms)(std::uint8_t idSlave) = nullptr;
    ModbusStatus (*read_channel_value)(std::uint8_t idSlave, float& value, std::uint8_t& channel) = nullptr;
    ModbusStatus (*read_channel_state)(std::uint8_t idSlave, std::uint8_t& state, std::uint8_t& channel) = nullptr;
};

class forwarding_model : public recorder_model {
public:
    explicit forwarding_model(const slave_requests& requests) : m_requests(requests) {}

    [[nodiscard]] ModbusStatus set_clock(const LoggerRecord& r, double date) override { return forward(m_requests.set_clock, r, date); }
    [[nodiscard]] ModbusStatus read_measure_count(const LoggerRecord& r, float& count) override
    {
        return forward(m_requests.read_measure_count, r, count);
    }
    [[nodiscard]] ModbusStatus read_event_count(const LoggerRecord& r, std::int16_t& count) override
    {
        return forward(m_requests.read_event_count, r, count);
    }
    [[nodiscard]] ModbusStatus erase(const LoggerRecord& r) override { return forward(m_requests.erase, r); }
    [[nodiscard]] ModbusStatus acknowledge_alarms(const LoggerRecord& r) override { return forward(m_requests.acknowledge_alarms, r); }
    [[nodiscard]] ModbusStatus read_channel_value(const LoggerRecord& r, float& value, std::uint8_t& channel) override
    {
        return forward(m_requests.read_channel_value, r, value, channel);
    }
    [[nodiscard]] ModbusStatus read_channel_state(const LoggerRecord& r, std::uint8_t& state, std::uint8_t& channel) override
    {
        return forward(m_requests.read_channel_state, r, state, channel);
    }

private:
    template <typename Request, typename... Args>
    [[nodiscard]] static ModbusStatus forward(Request request, const LoggerRecord& r, Args&&... args)
    {
        return request ? request(r.IdSlave, std::forward<Args>(args)...) : kMbOk;
    }

    slave_requests m_requests;
};

// A family whose logs come whole (the download_ operations of
// recorder_model): it holds no record index, so the reads by index do nothing
// and return 0.
class whole_log_model : public forwarding_model {
public:
    using forwarding_model::forwarding_model;

    int measure_block_size(const LoggerRecord&) const override { return 1; }
    [[nodiscard]] ModbusStatus read_measures(const LoggerRecord&, std::span<MeasureRecord>, std::int32_t, std::int16_t,
                               std::int16_t& read) override
    {
        read = 0;
        return kMbOk;
    }
    [[nodiscard]] ModbusStatus read_event(const LoggerRecord&, EventRecord&, std::int32_t) override { return kMbOk; }
};

} // namespace tessaly
