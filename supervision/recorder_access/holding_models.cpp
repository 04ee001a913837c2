// The recorder models of the Sorvex and QV8 families, over REQ_SORVEX and REQ_QV8.
#include "core/Global_Texts.h"
#include "core/model_type.h"
#include "recorder_access/REQ_QV8.h"
#include "recorder_access/REQ_SORVEX.h"
#include "recorder_access/forwarding_model.h"

#include <algorithm>
#include <utility>

namespace tessaly {

namespace {

// A configuration write sends the thresholds in order.
void orderThresholds(ChannelRecord& c)
{
    if (c.SeuilBas > c.SeuilHaut)
        std::swap(c.SeuilBas, c.SeuilHaut);
}

// The window registers hand out the next record on each read: first is not
// sent. A lost reply ends the read with kWindowReplyLost, so that the
// caller knows a record may be missing rather than shifted.
template <typename ReadOne>
ModbusStatus readWindow(std::span<MeasureRecord> out, std::int16_t count, std::int16_t& read, ReadOne readOne)
{
    read = 0;
    const auto n = static_cast<std::size_t>(std::clamp<int>(count, 0, static_cast<int>(out.size())));
    for (std::size_t i = 0; i < n; ++i) {
        const ModbusStatus st = readOne(out[i]);
        if (st != kMbOk)
            return st;
        ++read;
    }
    return kMbOk;
}

// What the two holding-register families share beside their write
// sequences: the single-request operations, records handed out one at a time
// through the window registers, and no usage log.
class holding_model : public forwarding_model {
public:
    holding_model(const slave_requests& requests, ModbusStatus (*readConfig)(LoggerRecord&),
                  ModbusStatus (*readEvent)(std::uint8_t, EventRecord&))
        : forwarding_model(requests), m_readConfig(readConfig), m_readEvent(readEvent)
    {
    }

    ModbusStatus read_config(LoggerRecord& r, pelion_tables&) override { return m_readConfig(r); }
    int measure_block_size(const LoggerRecord&) const override { return 1; }
    bool reads_in_sequence() const override { return true; }
    ModbusStatus read_measures(const LoggerRecord& r, std::span<MeasureRecord> out, std::int32_t, std::int16_t count,
                               std::int16_t& read) override
    {
        return readWindow(out, count, read, [&](MeasureRecord& m) { return read_next_measure(r, m); });
    }
    ModbusStatus read_event(const LoggerRecord& r, EventRecord& event, std::int32_t) override
    {
        return m_readEvent(r.IdSlave, event);
    }
    ModbusStatus read_usage_log(const LoggerRecord&, bool, one_based_vector<UsageLogRecord>&, std::int16_t& nbLogs,
                                download_report*) override
    {
        nbLogs = 0; // the families keep no usage log
        return kMbOk;
    }

protected:
    // The next record of the measurement window.
    virtual ModbusStatus read_next_measure(const LoggerRecord& r, MeasureRecord& m) = 0;

private:
    ModbusStatus (*m_readConfig)(LoggerRecord&);
    ModbusStatus (*m_readEvent)(std::uint8_t, EventRecord&);
};

class sorvex final : public holding_model {
public:
    sorvex()
        : holding_model({.set_clock = REQ_SORVEX::WriteClock,
                         .read_measure_count = REQ_SORVEX::ReadMeasureCount,
                         .read_event_count = REQ_SORVEX::ReadEventCount,
                         .erase = REQ_SORVEX::EraseData,
                         .acknowledge_alarms = REQ_SORVEX::AcknowledgeAlarms,
                         .read_channel_value = REQ_SORVEX::ReadChannelValue,
                         .read_channel_state = REQ_SORVEX::ReadChannelState},
                        REQ_SORVEX::ReadConfig, REQ_SORVEX::ReadEventRecord)
    {
    }

    // Period, channel settings, names (and alarm relays), relay codes,
    // header, options and print-out flag, in the order the recorder takes them.
    ModbusStatus write_config(LoggerRecord& r, const config_write_context& context) override
    {
        using namespace REQ_SORVEX;
        const std::uint8_t id = r.IdSlave;
        const bool withRelays = r.Type == ModelType::SorvexN;
        context.show(ResText(123));
        ModbusStatus st = withRelays ? WritePeriod(id, r.Periode) : WritePeriod(id, r.Periode, &r.TempoAlarmeGenerale);
        const std::uint8_t channels = std::min<std::uint8_t>(r.NbVoies, kMaxChannels);
        for (std::uint8_t n = 1; st == kMbOk && n <= channels; ++n) {
            ChannelRecord& c = r.Voies(n);
            orderThresholds(c);
            context.show(ResText(2504) + QString::number(n));
            std::uint8_t k = n;
            st = WriteChannelConfig(id, r, k);
            k = n;
            if (st == kMbOk)
                st = WriteChannelName(id, c.Nom, k);
            if (st == kMbOk && withRelays)
                st = WriteAlarmRelay(id, n, c.SortieAlarme);
        }
        if (st == kMbOk && withRelays) {
            st = WriteRelayConfig(id, 1, r.Relais(1));
            if (st == kMbOk)
                st = WriteRelayConfig(id, 2, r.Relais(2));
        }
        if (st != kMbOk)
            return st;
        context.show(ResText(2506));
        st = WriteHeader(id, r.Entete1, r.Entete2);
        if (st != kMbOk)
            return st;
        context.show(ResText(2503));
        st = WriteOptions(id, r.NbVoies, r.Relais(1), r.Buzzer);
        if (st == kMbOk)
            st = WriteLivePrint(id, r.PrintOnTheFly);
        return st;
    }

protected:
    ModbusStatus read_next_measure(const LoggerRecord& r, MeasureRecord& m) override
    {
        return REQ_SORVEX::ReadMeasureRecord(r.IdSlave, m, r.NbVoies);
    }
};

class qv8 final : public holding_model {
public:
    qv8()
        : holding_model({.set_clock = REQ_QV8::WriteClock,
                         .read_measure_count = REQ_QV8::ReadMeasureCount,
                         .read_event_count = REQ_QV8::ReadEventCount,
                         .erase = REQ_QV8::EraseData,
                         .acknowledge_alarms = REQ_QV8::AcknowledgeAlarms,
                         .read_channel_value = REQ_QV8::ReadChannelValue,
                         .read_channel_state = REQ_QV8::ReadChannelState},
                        REQ_QV8::ReadConfig, REQ_QV8::ReadEventRecord)
    {
    }

    // Period and general delay, channel settings, names (alarm relays and
    // delays), relay codes, header.
    ModbusStatus write_config(LoggerRecord& r, const config_write_context& context) override
    {
        using namespace REQ_QV8;
        const std::uint8_t id = r.IdSlave;
        const bool fullModel = r.Type == ModelType::DunmarkN;
        context.show(ResText(123));
        ModbusStatus st = WritePeriod(id, r.Periode, r.TempoAlarmeGenerale);
        for (std::uint8_t n = 1; st == kMbOk && n <= 5; ++n) {
            ChannelRecord& c = r.Voies(n);
            orderThresholds(c);
            context.show(ResText(2504) + QString::number(n));
            std::uint8_t k = n;
            st = WriteChannelConfig(id, r, n);
            if (st == kMbOk)
                st = WriteChannelName(id, c.Nom, k);
            if (st == kMbOk && fullModel)
                st = WriteAlarmRelay(id, n, c.SortieAlarme);
            if (st == kMbOk && fullModel)
                st = WriteChannelDelay(id, n, c.TempoAlarme);
        }
        if (st == kMbOk && fullModel) {
            st = WriteRelayConfig(id, 1, r.Relais(1));
            if (st == kMbOk)
                st = WriteRelayConfig(id, 2, r.Relais(2));
        }
        if (st != kMbOk)
            return st;
        context.show(ResText(2506));
        return WriteHeader(id, r.Entete1, r.Entete2);
    }

    // The question comes without an icon on this family.
    bool erase_question_has_icon() const override { return false; }

    // A configuration write that erased tells the recorder to start again
    // (command 25).
    ModbusStatus after_config_erase(const LoggerRecord& r) override { return REQ_QV8::SendCommand25(r.IdSlave); }

protected:
    ModbusStatus read_next_measure(const LoggerRecord& r, MeasureRecord& m) override
    {
        return REQ_QV8::ReadMeasureRecord(r.IdSlave, m);
    }
};

} // namespace

recorder_model& sorvex_model()
{
    static sorvex model;
    return model;
}

recorder_model& qv8_model()
{
    static qv8 model;
    return model;
}

} // namespace tessaly
