// The recorder model of the Pelion family, over REQ_PELION.
#include "core/Global_Texts.h"
#include "core/model_type.h"
#include "recorder_access/REQ_PELION.h"
#include "recorder_access/forwarding_model.h"

#include <algorithm>
#include <utility>

namespace tessaly {

namespace {

// The record's Type as it stands; measure_block_size switches on it.
ModelType modelOf(const LoggerRecord& r)
{
    return r.Type;
}

// One channel's writes of a configuration write.
ModbusStatus writeChannel(LoggerRecord& r, ChannelRecord& ch, std::uint8_t n)
{
    using namespace REQ_PELION;
    const std::uint8_t id = r.IdSlave;
    // Settings and alarm output go out for every channel; the record inhibit input only when the
    // version's high byte is 6, so 0x0605 sends it and 0x0702 does not.
    ModbusStatus st = WriteChannelConfig(id, ch, n);
    if (st == kMbOk)
        st = WriteAlarmOutput(id, ch.SortieAlarme, n);
    if (st == kMbOk && (static_cast<std::uint16_t>(r.Version) >> 8) == 6)
        st = WriteRecordInhibitInput(id, ch.EtorNeutEnreg, n);
    if (st != kMbOk)
        return st;
    // The source input, name and reminder writes take k, which is set back to n before each of
    // them, so a value one call changes does not carry into the next while n stays the channel.
    std::uint8_t k = n;
    // With neither OptPasserelle nor OptModbusMaitre set, source address and input are both
    // written as 0.
    if (!r.OptPasserelle && !r.OptModbusMaitre) {
        st = WriteChannelSourceAddress(id, 0, n);
        if (st == kMbOk)
            st = WriteChannelSourceInput(id, 0, k);
    } else if (r.AdressageModules == 1) {
        st = WriteChannelSourceAddress(id, ch.AdrSource, n);
        if (st == kMbOk)
            st = WriteChannelSourceInput(id, ch.EntreeSource, k);
    } else {
        // Otherwise the sensor kind picks the fields: 5 to 8 send IdSource, the input, then slave
        // code 1 at entry n; 9 to 11 send AdrSource and the input; any other kind sends no source
        // at all.
        switch (ch.NatureCapteur) {
        case 5:
        case 6:
        case 7:
        case 8:
            st = WriteChannelSourceId(id, ch.IdSource, n);
            if (st == kMbOk)
                st = WriteChannelSourceInput(id, ch.EntreeSource, k);
            if (st == kMbOk)
                st = WriteSlaveCode(id, 1, n);
            break;
        case 9:
        case 10:
        case 11:
            st = WriteChannelSourceAddress(id, ch.AdrSource, n);
            if (st == kMbOk)
                st = WriteChannelSourceInput(id, ch.EntreeSource, k);
            break;
        default:
            break;
        }
    }
    if (st != kMbOk)
        return st;
    k = n;
    st = WriteChannelName(id, ch.Nom, k);
    if (st != kMbOk)
        return st;
    k = n;
    // Without OptRappelAlarme the channel's TempoRappel is ignored and 60 is sent instead.
    if (r.OptRappelAlarme)
        return WriteReminderDelay(id, ch.TempoRappel, k);
    std::int16_t standard = 60;
    return WriteReminderDelay(id, standard, k);
}

// Reads its configuration through ReadPelionConfig with the Pelion tables. It writes in the order
// given below, and reads measures and events by index, one record or a block at a time depending
// on the model.
class pelion final : public forwarding_model {
public:
    pelion()
        : forwarding_model({.set_clock = REQ_PELION::WriteClock,
                            .read_measure_count = REQ_PELION::ReadMeasureCount,
                            .read_event_count = REQ_PELION::ReadEventCount,
                            .erase = REQ_PELION::EraseData,
                            .acknowledge_alarms = REQ_PELION::AcknowledgeAlarms,
                            .read_channel_value = REQ_PELION::ReadChannelValue,
                            .read_channel_state = REQ_PELION::ReadChannelState})
    {
    }

    ModbusStatus read_config(LoggerRecord& record, pelion_tables& tables) override
    {
        // id starts at 0 and is not looked at afterwards; the edit variant differs only by its
        // trailing true.
        std::uint8_t id = 0;
        return ReadPelionConfig(record, id, tables);
    }

    ModbusStatus read_config_to_edit(LoggerRecord& record, pelion_tables& tables) override
    {
        std::uint8_t id = 0;
        return ReadPelionConfig(record, id, tables, true);
    }

    // Options, period, then per channel its settings, alarm output, record
    // inhibit input (firmware 6.x), source, name and reminder delay; then the
    // wireless modules' and MODBUS slaves' alarm outputs and the header. A
    // setting the recorder's firmware lacks is not sent and the rest goes on
    // (the writes below their firmware return 0).
    ModbusStatus write_config(LoggerRecord& r, const config_write_context& context) override
    {
        using namespace REQ_PELION;
        const std::uint8_t id = r.IdSlave;
        context.show(ResText(123));
        context.show(ResText(2503));
        // The record's own channels: a count the write corrects (3 becomes
        // 16) adds none, so a channel the record does not hold is never written.
        const std::uint8_t held = std::min<std::uint8_t>(r.NbVoies, kMaxChannels);
        // WriteOptions receives NbVoies and may correct it, which is why held was taken before
        // this call.
        ModbusStatus st = WriteOptions(id, r.NbVoies, r.Relais);
        if (st == kMbOk)
            st = WriteLivePrint(id, r.PrintOnTheFly);
        if (st == kMbOk)
            st = WriteBuzzer(id, r.Buzzer);
        if (st == kMbOk)
            st = WriteReminderOption(id, r.OptRappelAlarme);
        if (st == kMbOk)
            st = WritePeriod(id, r.Periode);
        // The smaller of the counts before and after the options write: 3 corrected to 16 gives 3,
        // and a count the write lowers lowers the loop too.
        const std::uint8_t channels = std::min<std::uint8_t>(held, r.NbVoies);
        for (std::uint8_t n = 1; st == kMbOk && n <= channels; ++n) {
            ChannelRecord& ch = r.Voies(n);
            // Thresholds are swapped in the record itself, so the caller's record keeps the
            // ordered pair after the write.
            if (ch.SeuilBas > ch.SeuilHaut)
                std::swap(ch.SeuilBas, ch.SeuilHaut);
            context.show(ResText(2504) + QString::number(n));
            // A failing channel ends the loop through the st test in its condition, and everything
            // after it is skipped.
            st = writeChannel(r, ch, n);
        }
        if (st != kMbOk)
            return st;
        context.show(ResText(2505));
        if (r.OptPasserelle) {
            // Bounded by both the record's NbModulesRf and the modules the context holds; the
            // entries are numbered from 1.
            const std::size_t modules = std::min<std::size_t>(r.NbModulesRf, context.rfModules.size());
            for (std::size_t i = 0; st == kMbOk && i < modules; ++i)
                st = WriteSensorAlarmOutput(id, context.rfModules[i].SortieAlarme, static_cast<int>(i + 1));
        }
        if (st == kMbOk && r.OptModbusMaitre) {
            // At most kMaxMbSlaves entries, each written as address, code, then alarm output at
            // entry i + 1.
            const std::size_t slaves = std::min<std::size_t>(context.mbSlaves.size(), kMaxMbSlaves);
            for (std::size_t i = 0; st == kMbOk && i < slaves; ++i) {
                const MbSlave& s = context.mbSlaves[i];
                const int entry = static_cast<int>(i + 1);
                st = WriteSlaveAddress(id, s.Adresse, entry);
                if (st == kMbOk)
                    st = WriteSlaveCode(id, s.CodeEsclave, entry);
                if (st == kMbOk)
                    st = WriteSlaveAlarmOutput(id, s.SortieAlarme, entry);
            }
        }
        if (st != kMbOk)
            return st;
        context.show(ResText(2506));
        return WriteHeader(id, r.Entete1, r.Entete2);
    }

    // Tells the caller that a change of channel count erases on this family; written_channel_count
    // gives the count the write sends, through WrittenChannelCount.
    bool channel_count_change_erases() const override { return true; }
    std::uint8_t written_channel_count(const LoggerRecord& r) const override
    {
        return REQ_PELION::WrittenChannelCount(r.NbVoies);
    }

    ModbusStatus read_channel_count(const LoggerRecord& r, std::uint8_t& count) override
    {
        // Only count is wanted: relais, printer, option and shown are locals dropped on return,
        // and count is filled through the last argument.
        one_based<std::uint8_t, kMaxChannels> relais{};
        bool printer = false;
        std::uint8_t option = 0;
        std::uint8_t shown = 0;
        return REQ_PELION::ReadOptions(r.IdSlave, shown, relais, printer, option, &count);
    }

    int measure_block_size(const LoggerRecord& r) const override
    {
        // Records per request: 6 for PelionDunmarkN, 5 for PelionSorvexN with 8 channels and 3
        // with any other count, and 1 for every other model, which read_measures takes as one
        // record per request.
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
        // count is clamped to 0 .. out.size(): a negative count reads nothing, and 50 against a
        // span of 20 reads 20.
        count = static_cast<std::int16_t>(std::min<std::size_t>(static_cast<std::size_t>(std::max<std::int16_t>(count, 0)), out.size()));
        if (measure_block_size(r) == 1) {
            for (std::int16_t i = 0; i < count; ++i) {
                // Records are addressed by index first + i, so first 100 and count 3 asks 100,
                // 101, 102; read counts those that arrived before a failure.
                const ModbusStatus st = REQ_PELION::ReadMeasureRecord(r.IdSlave, out[static_cast<std::size_t>(i)], first + i, r.NbVoies);
                if (st != kMbOk)
                    return st;
                ++read;
            }
            return kMbOk;
        }
        // One call fills the span; read stays 0 unless it returns kMbOk, and then becomes the
        // clamped count.
        const ModbusStatus st = REQ_PELION::ReadMeasureBlock(r.IdSlave, out, first, r.NbVoies, count);
        if (st == kMbOk)
            read = count;
        return st;
    }

    // A single record is always read as one, whatever the block size.
    ModbusStatus read_measure(const LoggerRecord& r, MeasureRecord& out, std::int32_t index) override
    {
        return REQ_PELION::ReadMeasureRecord(r.IdSlave, out, index, r.NbVoies);
    }

    ModbusStatus read_event(const LoggerRecord& r, EventRecord& event, std::int32_t index) override
    {
        // Events are read by index here, unlike the window the holding-register families read in
        // sequence.
        return REQ_PELION::ReadEventRecord(r.IdSlave, event, index);
    }

    ModbusStatus read_usage_log(const LoggerRecord& r, bool showProgress, one_based_vector<UsageLogRecord>& into,
                                std::int16_t& nbLogs, download_report* report) override
    {
        long long cut = 0;
        // total starts at -1, and wanted reports -1 when the reader leaves it as it is.
        long long total = -1;
        long long unreadable = 0;
        const ModbusStatus st = ReadPelionUsageLog(r.IdSlave, nbLogs, showProgress, into, &cut, &total, &unreadable);
        // The report is optional and is filled even when st is an error; cut becomes a flag, true
        // for any positive count.
        if (report) {
            report->unreadable = unreadable;
            report->stored = nbLogs;
            report->capacity = static_cast<long long>(into.capacity());
            report->cut = cut > 0;
            report->wanted = total;
        }
        return st;
    }

};

} // namespace

recorder_model& pelion_model()
{
    static pelion model;
    return model;
}

// Maps a model type to the static model of its family; any family not listed gives nullptr, which
// the caller has to check.
recorder_model* recorder_model_for(ModelType type)
{
    switch (FamilyOf(type)) {
    case model_family::Pelion:
        return &pelion_model();
    case model_family::Sorvex:
        return &sorvex_model();
    case model_family::QV8:
        return &qv8_model();
    case model_family::Talvo:
        return &talvo_model();
    case model_family::Quenby:
        return &quenby_model();
    default:
        return nullptr;
    }
}

recorder_model* recorder_model_for(std::uint8_t typeCode)
{
    // The code is turned into a ModelType by ModelTypeFromCode and resolved as above.
    return recorder_model_for(ModelTypeFromCode(typeCode));
}

} // namespace tessaly
