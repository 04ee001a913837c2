// The recorder model of the Pelion family, over REQ_PELION.
#include "core/model_type.h"
#include "recorder_access/REQ_PELION.h"
#include "recorder_access/recorder_model.h"

#include <algorithm>

namespace tessaly {

namespace {

ModelType modelOf(const LoggerRecord& r)
{
    return ModelTypeFromCode(r.Type);
}

class pelion final : public recorder_model {
public:
    ModbusStatus read_config(LoggerRecord& record) override
    {
        std::uint8_t id = 0;
        return ReadPelionConfig(record, id);
    }

    // The settings the family's writes carry, in the order a configuration
    // read takes them.
    ModbusStatus write_config(LoggerRecord& r) override
    {
        using namespace REQ_PELION;
        const std::uint8_t id = r.IdSlave;
        ModbusStatus st = WritePeriod(id, r.Periode);
        if (st == kMbOk)
            st = WriteOptions(id, r.NbVoies, r.Relais);
        if (st == kMbOk)
            st = WriteReminderOption(id, r.OptRappelAlarme);
        for (std::uint8_t n = 1; st == kMbOk && n <= r.NbVoies; ++n) {
            ChannelRecord& ch = r.Voies(n);
            std::uint8_t k = n;
            st = WriteChannelConfig(id, ch, n);
            if (st == kMbOk)
                st = WriteAlarmOutput(id, ch.SortieAlarme, n);
            if (st == kMbOk)
                st = WriteChannelName(id, ch.Nom, k);
            k = n;
            if (st == kMbOk && r.OptRappelAlarme)
                st = WriteReminderDelay(id, ch.TempoRappel, k);
        }
        if (st == kMbOk)
            st = WriteHeader(id, r.Entete1, r.Entete2);
        if (st == kMbOk)
            st = WriteLivePrint(id, r.PrintOnTheFly);
        return st;
    }

    ModbusStatus set_clock(const LoggerRecord& r, double date) override { return REQ_PELION::WriteClock(r.IdSlave, date); }

    ModbusStatus read_measure_count(const LoggerRecord& r, float& count) override
    {
        return REQ_PELION::ReadMeasureCount(r.IdSlave, count);
    }

    ModbusStatus read_event_count(const LoggerRecord& r, std::int16_t& count) override
    {
        return REQ_PELION::ReadEventCount(r.IdSlave, count);
    }

    int measure_block_size(const LoggerRecord& r) const override
    {
        switch (modelOf(r)) {
        case ModelType::PelionDunmarkN:
            return 6;
        case ModelType::PelionSorvexN:
            return r.NbVoies == 8 ? 5 : 3;
        default:
            return 1;
        }
    }

    ModbusStatus read_measures(const LoggerRecord& r, std::span<MeasureRecord> out, std::int32_t first, std::int16_t count,
                               std::int16_t& read) override
    {
        read = 0;
        count = static_cast<std::int16_t>(std::min<std::size_t>(static_cast<std::size_t>(std::max<std::int16_t>(count, 0)), out.size()));
        if (measure_block_size(r) == 1) {
            for (std::int16_t i = 0; i < count; ++i) {
                const ModbusStatus st = REQ_PELION::ReadMeasureRecord(r.IdSlave, out[static_cast<std::size_t>(i)], first + i, r.NbVoies);
                if (st != kMbOk)
                    return st;
                ++read;
            }
            return kMbOk;
        }
        const ModbusStatus st = REQ_PELION::ReadMeasureBlock(r.IdSlave, out, first, r.NbVoies, count);
        if (st == kMbOk)
            read = count;
        return st;
    }

    ModbusStatus read_event(const LoggerRecord& r, EventRecord& event, std::int32_t index) override
    {
        return REQ_PELION::ReadEventRecord(r.IdSlave, event, index);
    }

    ModbusStatus read_usage_log(const LoggerRecord& r, bool showProgress, OneBasedVector<UsageLogRecord>& into,
                                std::int16_t& nbLogs) override
    {
        return ReadPelionUsageLog(r.IdSlave, nbLogs, showProgress, into);
    }

    ModbusStatus erase(const LoggerRecord& r) override { return REQ_PELION::EraseData(r.IdSlave); }
    ModbusStatus acknowledge_alarms(const LoggerRecord& r) override { return REQ_PELION::AcknowledgeAlarms(r.IdSlave); }

    ModbusStatus read_channel_value(const LoggerRecord& r, float& value, std::uint8_t& channel) override
    {
        return REQ_PELION::ReadChannelValue(r.IdSlave, value, channel);
    }

    ModbusStatus read_channel_state(const LoggerRecord& r, std::uint8_t& state, std::uint8_t& channel) override
    {
        return REQ_PELION::ReadChannelState(r.IdSlave, state, channel);
    }
};

} // namespace

recorder_model& pelion_model()
{
    static pelion model;
    return model;
}

recorder_model* recorder_model_for(ModelType type)
{
    switch (FamilyOf(type)) {
    case ModelFamily::Pelion:
        return &pelion_model();
    default:
        return nullptr;
    }
}

recorder_model* recorder_model_for(std::uint8_t typeCode)
{
    return recorder_model_for(ModelTypeFromCode(typeCode));
}

} // namespace tessaly
