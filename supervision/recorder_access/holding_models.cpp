// The recorder models of the Sorvex and QV8 families, over REQ_SORVEX and REQ_QV8.
#include "core/Global_Texts.h"
#include "core/model_type.h"
#include "recorder_access/REQ_QV8.h"
#include "recorder_access/REQ_SORVEX.h"
#include "recorder_access/recorder_model.h"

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

class sorvex final : public recorder_model {
public:
    ModbusStatus read_config(LoggerRecord& r, pelion_tables&) override { return REQ_SORVEX::ReadConfig(r); }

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

    ModbusStatus set_clock(const LoggerRecord& r, double date) override { return REQ_SORVEX::WriteClock(r.IdSlave, date); }
    ModbusStatus read_measure_count(const LoggerRecord& r, float& count) override
    {
        return REQ_SORVEX::ReadMeasureCount(r.IdSlave, count);
    }
    ModbusStatus read_event_count(const LoggerRecord& r, std::int16_t& count) override
    {
        return REQ_SORVEX::ReadEventCount(r.IdSlave, count);
    }
    int measure_block_size(const LoggerRecord&) const override { return 1; }
    bool reads_in_sequence() const override { return true; }
    ModbusStatus read_measures(const LoggerRecord& r, std::span<MeasureRecord> out, std::int32_t, std::int16_t count,
                               std::int16_t& read) override
    {
        return readWindow(out, count, read, [&](MeasureRecord& m) { return REQ_SORVEX::ReadMeasureRecord(r.IdSlave, m, r.NbVoies); });
    }
    ModbusStatus read_event(const LoggerRecord& r, EventRecord& event, std::int32_t) override
    {
        return REQ_SORVEX::ReadEventRecord(r.IdSlave, event);
    }
    ModbusStatus read_usage_log(const LoggerRecord&, bool, one_based_vector<UsageLogRecord>&, std::int16_t& nbLogs, download_report*) override
    {
        nbLogs = 0; // the family keeps no usage log
        return kMbOk;
    }
    ModbusStatus erase(const LoggerRecord& r) override { return REQ_SORVEX::EraseData(r.IdSlave); }
    ModbusStatus acknowledge_alarms(const LoggerRecord& r) override { return REQ_SORVEX::AcknowledgeAlarms(r.IdSlave); }
    ModbusStatus read_channel_value(const LoggerRecord& r, float& value, std::uint8_t& channel) override
    {
        return REQ_SORVEX::ReadChannelValue(r.IdSlave, value, channel);
    }
    ModbusStatus read_channel_state(const LoggerRecord& r, std::uint8_t& state, std::uint8_t& channel) override
    {
        return REQ_SORVEX::ReadChannelState(r.IdSlave, state, channel);
    }
};

class qv8 final : public recorder_model {
public:
    ModbusStatus read_config(LoggerRecord& r, pelion_tables&) override { return REQ_QV8::ReadConfig(r); }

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

    ModbusStatus set_clock(const LoggerRecord& r, double date) override { return REQ_QV8::WriteClock(r.IdSlave, date); }
    ModbusStatus read_measure_count(const LoggerRecord& r, float& count) override
    {
        return REQ_QV8::ReadMeasureCount(r.IdSlave, count);
    }
    ModbusStatus read_event_count(const LoggerRecord& r, std::int16_t& count) override
    {
        return REQ_QV8::ReadEventCount(r.IdSlave, count);
    }
    int measure_block_size(const LoggerRecord&) const override { return 1; }
    bool reads_in_sequence() const override { return true; }
    ModbusStatus read_measures(const LoggerRecord& r, std::span<MeasureRecord> out, std::int32_t, std::int16_t count,
                               std::int16_t& read) override
    {
        return readWindow(out, count, read, [&](MeasureRecord& m) { return REQ_QV8::ReadMeasureRecord(r.IdSlave, m); });
    }
    ModbusStatus read_event(const LoggerRecord& r, EventRecord& event, std::int32_t) override
    {
        return REQ_QV8::ReadEventRecord(r.IdSlave, event);
    }
    ModbusStatus read_usage_log(const LoggerRecord&, bool, one_based_vector<UsageLogRecord>&, std::int16_t& nbLogs, download_report*) override
    {
        nbLogs = 0;
        return kMbOk;
    }
    ModbusStatus erase(const LoggerRecord& r) override { return REQ_QV8::EraseData(r.IdSlave); }
    // A configuration write that erased tells the recorder to start again
    // (command 25).
    ModbusStatus after_config_erase(const LoggerRecord& r) override { return REQ_QV8::SendCommand25(r.IdSlave); }
    ModbusStatus acknowledge_alarms(const LoggerRecord& r) override { return REQ_QV8::AcknowledgeAlarms(r.IdSlave); }
    ModbusStatus read_channel_value(const LoggerRecord& r, float& value, std::uint8_t& channel) override
    {
        return REQ_QV8::ReadChannelValue(r.IdSlave, value, channel);
    }
    ModbusStatus read_channel_state(const LoggerRecord& r, std::uint8_t& state, std::uint8_t& channel) override
    {
        return REQ_QV8::ReadChannelState(r.IdSlave, state, channel);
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
