// QV8 recorders: holding-register requests and their register table.
#include "recorder_access/REQ_QV8_map.h"

#include "core/Global_Texts.h"
#include "core/model_type.h"
#include "recorder_access/holding_codec.h"
#include "recorder_access/holding_requests.h"
#include "recorder_access/recorder_session.h"

#include <array>

namespace tessaly::REQ_QV8 {

namespace codec = holding_codec;

namespace {

// A default-built firmware_of passed to every register_table call of this file; what it allows is
// decided inside register_table.
const firmware_of kNoGate{};

ModbusStatus put(std::uint8_t idSlave, const register_entry& e, std::int64_t value, int index = 0)
{
    return register_table::write(idSlave, e, value, index, kNoGate);
}

// t starts at 0 and holds whatever codec::toTenths leaves in it, widened to the int64_t that put
// takes.
std::int64_t tenthsValue(float v)
{
    std::int16_t t = 0;
    codec::toTenths(v, t);
    return t;
}

// Values 1..240 pass unchanged; 0 and 241..255 become 30. For example, 0 gives 30 and 240 stays
// 240.
std::uint8_t inRange(std::uint8_t v)
{
    return (v < 1 || v > 240) ? 30 : v;
}

} // namespace

// The QV8 firmware number the session keeps for this link; ReadChannelConfig compares it with
// kSingleRegisters to choose the register layout.
std::int16_t ModuleVersion(std::uint8_t idSlave)
{
    return session().module_firmware(static_cast<int>(model_family::QV8), idSlave);
}

void SetModuleVersion(std::uint8_t idSlave, std::int16_t version)
{
    session().set_module_firmware(static_cast<int>(model_family::QV8), idSlave, version);
}

ModbusStatus ReadVersion(std::uint8_t idSlave, QString& versionText, std::int16_t& version)
{
    return holding_requests::read_version(idSlave, model_family::QV8, map::Version, versionText, version);
}

ModbusStatus ReadChannelValue(std::uint8_t idSlave, float& value, std::uint8_t& channel)
{
    return register_table::read(idSlave, map::ChannelValue, value, channel, kNoGate);
}

ModbusStatus ReadChannelState(std::uint8_t idSlave, std::uint8_t& state, std::uint8_t& channel)
{
    return register_table::read(idSlave, map::ChannelState, state, channel, kNoGate);
}

ModbusStatus ReadPeriod(std::uint8_t idSlave, std::uint8_t& periode, std::uint8_t& tempoAlarmeGenerale)
{
    const transaction_reply r = register_table::read_raw(idSlave, map::Period, 0, kNoGate);
    // In the reply, byte 3 is the high byte of the register and holds the period; byte 4 is the
    // low byte and holds the general alarm delay. Both are 30 when the read fails.
    periode = r.ok() ? r.at(3) : 30;
    tempoAlarmeGenerale = r.ok() ? r.at(4) : 30;
    return r.status;
}

ModbusStatus WritePeriod(std::uint8_t idSlave, std::uint8_t periode, std::uint8_t& tempoAlarmeGenerale)
{
    // The delay is corrected first and the register carries period × 256 + delay. For example,
    // period 10 with delay 0 sends 10 × 256 + 30 = 2590, and the caller's delay becomes 30.
    tempoAlarmeGenerale = inRange(tempoAlarmeGenerale);
    return put(idSlave, map::Period, inRange(periode) * 256 + tempoAlarmeGenerale);
}

// The layout here follows ModuleVersion from the session, while WriteChannelConfig follows
// record.Version; ReadConfig stores record.Version as the module version before its reads, so the
// two agree there.
ModbusStatus ReadChannelConfig(std::uint8_t idSlave, ChannelRecord& c, int channel)
{
    ModbusStatus st = kMbOk;
    // Work is done on a copy, so c receives either every field read or the fixed defaults below,
    // never a partial mix.
    ChannelRecord got = c;
    if (ModuleVersion(idSlave) < kSingleRegisters) {
        const transaction_reply r = register_table::read_raw(idSlave, map::ChannelBlock, channel, kNoGate);
        st = r.status;
        // A reply that arrives but fails the block decoding is reported as kRegisterRefused, not
        // as the transport status.
        if (r.ok() && !codec::decodeQv8ChannelBlock(holding_requests::reply_data(r, 6), got))
            st = kRegisterRefused;
    } else {
        // Each step is skipped once a status is not kMbOk, so the first failing register stops the
        // sequence.
        const auto step = [&](const register_entry& e, auto& field) {
            if (st == kMbOk)
                st = register_table::read(idSlave, e, field, channel, kNoGate);
        };
        step(map::HighThreshold, got.SeuilHaut);
        step(map::LowThreshold, got.SeuilBas);
        step(map::ChannelEnabled, got.Valide);
        step(map::AlarmEnabled, got.AlarmeValide);
    }
    // On failure, only the four settings get defaults (250, -100, disabled, no alarm); Offset, Nom
    // and the other fields keep their values.
    if (st != kMbOk) {
        c.SeuilHaut = 250;
        c.SeuilBas = -100;
        c.Valide = false;
        c.AlarmeValide = false;
        return st;
    }
    c = got;
    return kMbOk;
}

ModbusStatus WriteChannelConfig(std::uint8_t idSlave, const LoggerRecord& record, int channel)
{
    // A channel outside 1..5 takes channel 1's settings, but the unchanged channel number is still
    // the index passed to the register writes.
    const ChannelRecord& c = record.Voies(channel >= 1 && channel <= kChannels ? channel : 1);
    if (record.Version < kSingleRegisters) {
        std::array<std::uint8_t, 6> block{};
        if (!codec::encodeQv8ChannelBlock(c, block))
            return kRegisterRefused;
        return register_table::write_bytes(idSlave, map::ChannelBlock, block, channel, kNoGate);
    }
    // The four writes run in order and stop at the first failure; registers written before it keep
    // their new values.
    ModbusStatus st = put(idSlave, map::HighThreshold, tenthsValue(c.SeuilHaut), channel);
    if (st == kMbOk)
        st = put(idSlave, map::LowThreshold, tenthsValue(c.SeuilBas), channel);
    if (st == kMbOk)
        st = put(idSlave, map::ChannelEnabled, c.Valide ? 1 : 0, channel);
    if (st == kMbOk)
        st = put(idSlave, map::AlarmEnabled, c.AlarmeValide ? 1 : 0, channel);
    return st;
}

ModbusStatus ReadChannelOffset(std::uint8_t idSlave, float& offset, std::uint8_t& channel)
{
    return register_table::read(idSlave, map::ChannelOffset, offset, channel, kNoGate);
}

ModbusStatus ReadChannelName(std::uint8_t idSlave, QString& name, std::uint8_t& channel)
{
    // check_index corrects n against ChannelName's limit of 5, and the corrected number is
    // returned in the caller's channel.
    int n = channel;
    register_table::check_index(map::ChannelName, n);
    channel = static_cast<std::uint8_t>(n);
    const transaction_reply r = register_table::read_raw(idSlave, map::ChannelName, n, kNoGate);
    // The decoded length is the smaller of the reply's byte count (byte 2) and its size less five.
    // For example, a count of 12 in a 15-byte reply decodes 10 bytes.
    name = r.ok() ? codec::decodeQv8Name(holding_requests::reply_data(r, std::min<int>(r.at(2), r.size() - 5))) : QString();
    return r.status;
}

ModbusStatus WriteChannelName(std::uint8_t idSlave, const QString& name, std::uint8_t& channel)
{
    return holding_requests::write_channel_name(idSlave, map::ChannelName, name, channel);
}

ModbusStatus ReadHeader(std::uint8_t idSlave, QString& header1, QString& header2)
{
    return holding_requests::read_header(idSlave, map::Header, header1, header2);
}

ModbusStatus WriteHeader(std::uint8_t idSlave, const QString& header1, const QString& header2)
{
    return register_table::write_bytes(idSlave, map::Header, codec::encodeHeader(header1, header2), 0, kNoGate);
}

ModbusStatus ReadClock(std::uint8_t idSlave, double& date, std::uint8_t& weekday, bool* unset)
{
    // Passes 0 as the weekday argument where REQ_SORVEX passes 1; read_clock decides how that
    // argument applies.
    return holding_requests::read_clock(idSlave, map::clock_source, date, weekday, 0, unset);
}

ModbusStatus WriteClock(std::uint8_t idSlave, double date)
{
    std::array<std::uint8_t, 6> b{};
    // A date that encodeClock refuses returns kRegisterRefused before anything is sent.
    if (!codec::encodeClock(date, 1, b))
        return kRegisterRefused;
    return register_table::write_bytes(idSlave, map::clock_source, b, 0, kNoGate);
}

ModbusStatus EraseData(std::uint8_t idSlave)
{
    return put(idSlave, map::Erase, 1);
}

ModbusStatus SendCommand25(std::uint8_t idSlave)
{
    return put(idSlave, map::Command25, 1);
}

ModbusStatus ReadMeasureCount(std::uint8_t idSlave, float& count)
{
    int n = 0;
    const ModbusStatus st = holding_requests::read_count(idSlave, map::MeasureCount, n);
    count = static_cast<float>(n);
    return st;
}

ModbusStatus ReadEventCount(std::uint8_t idSlave, std::int16_t& count)
{
    int n = 0;
    const ModbusStatus st = holding_requests::read_count(idSlave, map::EventCount, n);
    count = static_cast<std::int16_t>(n);
    return st;
}

ModbusStatus ReadMeasureRecord(std::uint8_t idSlave, MeasureRecord& record)
{
    // A single window read of MeasureWindow's 8 registers, whose 16 data bytes are decoded as the
    // 5 QV8 channels.
    const transaction_reply r =
        ReadWindowOnce(idSlave, map::MeasureWindow.address, map::MeasureWindow.count, map::MeasureWindow.timeout_ms);
    if (!r.ok())
        return r.status;
    if (!codec::decodeMeasure(model_family::QV8, kChannels, holding_requests::reply_data(r, 16), record))
        return kRegisterRefused;
    return kMbOk;
}

ModbusStatus ReadEventRecord(std::uint8_t idSlave, EventRecord& event)
{
    return holding_requests::read_event_record(idSlave, model_family::QV8, map::EventWindow, event);
}

ModbusStatus AcknowledgeAlarms(std::uint8_t idSlave)
{
    return put(idSlave, map::Acknowledge, 1);
}

ModbusStatus ReadAlarmRelay(std::uint8_t idSlave, std::uint8_t& output, int channel)
{
    return register_table::read(idSlave, map::AlarmRelay, output, channel, kNoGate);
}

ModbusStatus WriteAlarmRelay(std::uint8_t idSlave, int channel, std::uint8_t value)
{
    return put(idSlave, map::AlarmRelayWrite, value, channel);
}

ModbusStatus ReadRelayConfig(std::uint8_t idSlave, int relay, std::uint8_t& code)
{
    (void)register_table::read(idSlave, map::RelayConfig, code, relay, kNoGate); // a failed read gives code 3, status 0
    return kMbOk;
}

ModbusStatus WriteRelayConfig(std::uint8_t idSlave, int relay, std::uint8_t value)
{
    return put(idSlave, map::RelayConfig, value, relay);
}

ModbusStatus ReadChannelDelay(std::uint8_t idSlave, std::uint8_t& delay, int channel)
{
    return register_table::read(idSlave, map::ChannelDelay, delay, channel, kNoGate);
}

ModbusStatus WriteChannelDelay(std::uint8_t idSlave, int channel, std::uint8_t value)
{
    return put(idSlave, map::ChannelDelayWrite, value, channel);
}

// Reads the period, then each channel's settings, offset and name (plus relay output and delay for
// DunmarkN), then the header, clock and relays. The first failing read returns its status, and
// fields already read keep their values.
ModbusStatus ReadConfig(LoggerRecord& r)
{
    const std::uint8_t id = r.IdSlave;
    const bool fullModel = r.Type == ModelType::DunmarkN;
    r.NbVoies = kChannels;
    // The record's version is stored as the module version first, because ReadChannelConfig picks
    // its layout from ModuleVersion.
    SetModuleVersion(id, r.Version);
    ModbusStatus st = ReadPeriod(id, r.Periode, r.TempoAlarmeGenerale);
    if (st != kMbOk)
        return st;
    for (std::uint8_t n = 1; n <= kChannels; ++n) {
        session().report_caption(ResText(2600) + QString::number(n));
        ChannelRecord& c = r.Voies(n);
        std::uint8_t ch = n;
        // The || chain assigns st at each call and stops at the first status that is not kMbOk,
        // which is then returned.
        if ((st = ReadChannelConfig(id, c, n)) != kMbOk || (st = ReadChannelOffset(id, c.Offset, ch)) != kMbOk
            || (st = ReadChannelName(id, c.Nom, ch)) != kMbOk)
            return st;
        if (fullModel) {
            if ((st = ReadAlarmRelay(id, c.SortieAlarme, n)) != kMbOk || (st = ReadChannelDelay(id, c.TempoAlarme, n)) != kMbOk)
                return st;
        } else {
            // Models other than DunmarkN get alarm output 2 without any read.
            c.SortieAlarme = 2;
        }
    }
    if ((st = ReadHeader(id, r.Entete1, r.Entete2)) != kMbOk)
        return st;
    // The clock's status is kept and returned even on failure, after the relay fields have been
    // filled.
    st = ReadClock(id, r.DateConfig, r.JourSemaine, &r.clock_unset);
    if (fullModel) {
        // A failed relay read gives code 3 and status 0: the clock's status stands.
        (void)ReadRelayConfig(id, 1, r.Relais(1));
        (void)ReadRelayConfig(id, 2, r.Relais(2));
    } else {
        // Models other than DunmarkN get fixed relay codes 0 and 3.
        r.Relais(1) = 0;
        r.Relais(2) = 3;
    }
    return st;
}

// A failed count read returns before any window is read; otherwise NbMesures is set from
// report.stored whatever status the download ends with.
ModbusStatus DownloadMeasures(std::uint8_t idSlave, LoggerRecord& record, data_set& set, window_download& report)
{
    float count = 0;
    const ModbusStatus st = ReadMeasureCount(idSlave, count);
    if (st != kMbOk)
        return st;
    const ModbusStatus result = DownloadWindow<MeasureRecord>(
        static_cast<long long>(count), set.MeasureData, report, [&](MeasureRecord& m) { return ReadMeasureRecord(idSlave, m); },
        QStringLiteral("Mesures QV8"));
    record.NbMesures = static_cast<float>(report.stored);
    return result;
}

ModbusStatus DownloadEvents(std::uint8_t idSlave, LoggerRecord& record, data_set& set, window_download& report)
{
    return holding_requests::download_events(idSlave, record, set, report, ReadEventCount, ReadEventRecord,
                                             QStringLiteral("Alarmes QV8"));
}

} // namespace tessaly::REQ_QV8
