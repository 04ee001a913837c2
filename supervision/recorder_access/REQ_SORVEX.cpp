// Sorvex recorders: holding-register requests and their register table.
#include "recorder_access/REQ_SORVEX_map.h"

#include "core/Global_Log.h"
#include "core/Global_Texts.h"
#include "core/model_type.h"
#include "recorder_access/holding_codec.h"
#include "recorder_access/holding_requests.h"
#include "recorder_access/recorder_session.h"

#include <QLoggingCategory>
#include <array>

// Logging category used only for the channel-count warning in ReadConfig.
Q_LOGGING_CATEGORY(lcSorvex, "tessaly.recorder.sorvex")

namespace tessaly::REQ_SORVEX {

namespace codec = holding_codec;

namespace {

const firmware_of kNoGate{};

ModbusStatus put(std::uint8_t idSlave, const register_entry& e, std::int64_t value, int index = 0)
{
    return register_table::write(idSlave, e, value, index, kNoGate);
}

std::int64_t tenthsValue(float v)
{
    std::int16_t t = 0;
    codec::toTenths(v, t);
    return t;
}

// Channel 0, or one above the record's channel count or above kMaxChannels, becomes 1. For
// example, with NbVoies 8, channel 12 gives 1; with NbVoies 0, every channel gives 1.
void correctChannel(std::uint8_t& n, int limit)
{
    if (n == 0 || n > limit || n > kMaxChannels)
        n = 1;
}

} // namespace

std::int16_t ModuleVersion(std::uint8_t idSlave)
{
    return session().module_firmware(static_cast<int>(model_family::Sorvex), idSlave);
}

void SetModuleVersion(std::uint8_t idSlave, std::int16_t version)
{
    session().set_module_firmware(static_cast<int>(model_family::Sorvex), idSlave, version);
}

ModbusStatus ReadVersion(std::uint8_t idSlave, QString& versionText, std::int16_t& version)
{
    return holding_requests::read_version(idSlave, model_family::Sorvex, map::Version, versionText, version);
}

ModbusStatus ReadVersionText(std::uint8_t idSlave, QString& versionText)
{
    std::int16_t version = 0;
    return ReadVersion(idSlave, versionText, version);
}

ModbusStatus ReadChannelValue(std::uint8_t idSlave, float& value, std::uint8_t& channel)
{
    return register_table::read(idSlave, map::ChannelValue, value, channel, kNoGate);
}

ModbusStatus ReadChannelState(std::uint8_t idSlave, std::uint8_t& state, std::uint8_t& channel)
{
    return register_table::read(idSlave, map::ChannelState, state, channel, kNoGate);
}

ModbusStatus ReadPeriod(std::uint8_t idSlave, std::uint8_t& periode)
{
    return register_table::read(idSlave, map::Period, periode, 0, kNoGate);
}

// The optional delay is only corrected in the caller's variable and is never sent; the register
// receives the period alone, with values outside 1..240 sent as 30.
ModbusStatus WritePeriod(std::uint8_t idSlave, std::uint8_t periode, std::uint8_t* tempoAlarmeGenerale)
{
    if (tempoAlarmeGenerale && (*tempoAlarmeGenerale < 1 || *tempoAlarmeGenerale > 240))
        *tempoAlarmeGenerale = 30;
    return put(idSlave, map::Period, (periode < 1 || periode > 240) ? 30 : periode);
}

// The layout is chosen by comparing the session's module version with kOptionsMoved. On failure
// the record gets 16 channels, relay 1 code 0, buzzer on, and printer fitted only in the moved
// layout.
ModbusStatus ReadOptions(std::uint8_t idSlave, LoggerRecord& record)
{
    QString text;
    (void)ReadVersionText(idSlave, text); // only learns the version; the options read says whether the link answers
    const bool moved = ModuleVersion(idSlave) >= kOptionsMoved;
    const transaction_reply r = register_table::read_raw(idSlave, moved ? map::OptionsNew : map::OptionsOld, 0, kNoGate);
    if (!r.ok()) {
        record.NbVoies = 16;
        record.Relais(1) = 0;
        record.Buzzer = true;
        if (moved)
            record.PrinterFitted = true;
        return r.status;
    }
    // Byte 3 is the channel count. In byte 4, bit 3 is the buzzer, bit 4 the printer, and bits
    // 0..1 the relay 1 code (old layout only). For example, 0x1A gives buzzer on, printer fitted
    // and relay code 2.
    const std::uint8_t low = r.at(4);
    record.NbVoies = r.at(3);
    record.Buzzer = (low & 0x08) != 0;
    record.PrinterFitted = (low & 0x10) != 0;
    if (!moved)
        record.Relais(1) = low & 0x03;
    return kMbOk;
}

// The caller's nbVoies is forced to 8 or 16 (anything else becomes 16), and relay1 to 0..3 even
// where it is not sent. For example, 8 channels with buzzer on and relay 2 in the old layout send
// 2048 + 8 + 2 = 2058. Bit 4 is never set by this write.
ModbusStatus WriteOptions(std::uint8_t idSlave, std::uint8_t& nbVoies, std::uint8_t& relay1, bool buzzer)
{
    if (nbVoies != 8 && nbVoies != 16)
        nbVoies = 16;
    if (relay1 > 3)
        relay1 = 0;
    const bool moved = ModuleVersion(idSlave) >= kOptionsMoved;
    int value = nbVoies * 256 + (buzzer ? 8 : 0);
    if (!moved)
        value += relay1;
    return put(idSlave, moved ? map::OptionsNew : map::OptionsOld, value);
}

ModbusStatus ReadLivePrint(std::uint8_t idSlave, bool& printOnTheFly)
{
    return register_table::read(idSlave, map::LivePrint, printOnTheFly, 0, kNoGate);
}

ModbusStatus WriteLivePrint(std::uint8_t idSlave, bool printOnTheFly)
{
    return put(idSlave, map::LivePrint, printOnTheFly ? 1 : 0);
}

// The channel is corrected in the caller's variable, and the layout comes from record.Version. The
// block layout decodes straight into c, so setChannelDefaults runs on both a failed read and a
// failed decoding; the latter returns kRegisterRefused.
ModbusStatus ReadChannelConfig(std::uint8_t idSlave, LoggerRecord& record, std::uint8_t& channel)
{
    correctChannel(channel, record.NbVoies);
    ChannelRecord& c = record.Voies(channel);
    const int n = channel;
    if (record.Version <= kLastBlockLayout) {
        const transaction_reply r = register_table::read_raw(idSlave, map::ChannelBlock, n, kNoGate);
        if (!r.ok() || !codec::decodeSorvexChannelBlock(holding_requests::reply_data(r, 16), c)) {
            codec::setChannelDefaults(c);
            return r.ok() ? kRegisterRefused : r.status;
        }
        return kMbOk;
    }
    // Single-register layout: eleven reads into a copy, stopping at the first failure, after which
    // c gets the defaults instead of a partial result.
    ChannelRecord got = c;
    ModbusStatus st = kMbOk;
    const auto step = [&](const register_entry& e, auto& field) {
        if (st == kMbOk)
            st = register_table::read(idSlave, e, field, n, kNoGate);
    };
    step(map::HighThreshold, got.SeuilHaut);
    step(map::LowThreshold, got.SeuilBas);
    step(map::ChannelEnabled, got.Valide);
    step(map::AlarmEnabled, got.AlarmeValide);
    step(map::ScaleLow, got.EchelleBasse);
    step(map::ScaleHigh, got.EchelleHaute);
    step(map::AlarmDelay, got.TempoAlarme);
    step(map::UnitCode, got.CodeUnite);
    step(map::SensorType, got.NatureCapteur);
    step(map::AlarmInhibitInput, got.EtorNeutAlarme);
    step(map::RecordInhibitInput, got.EtorNeutEnreg);
    if (st != kMbOk) {
        codec::setChannelDefaults(c);
        return st;
    }
    // An inhibit input above the channel count becomes 0. For example, with NbVoies 8, an
    // EtorNeutAlarme of 12 is stored as 0.
    if (got.EtorNeutAlarme > record.NbVoies)
        got.EtorNeutAlarme = 0;
    if (got.EtorNeutEnreg > record.NbVoies)
        got.EtorNeutEnreg = 0;
    c = got;
    return kMbOk;
}

ModbusStatus WriteChannelConfig(std::uint8_t idSlave, const LoggerRecord& record, std::uint8_t& channel)
{
    correctChannel(channel, record.NbVoies);
    const ChannelRecord& c = record.Voies(channel);
    const int n = channel;
    if (record.Version <= kLastBlockLayout) {
        std::array<std::uint8_t, 16> block{};
        if (!codec::encodeSorvexChannelBlock(c, block))
            return kRegisterRefused;
        return register_table::write_bytes(idSlave, map::ChannelBlock, block, n, kNoGate);
    }
    // Thresholds and scales are sent in tenths, flags as 0 or 1, and the other fields as their
    // integer values. SensorType is written before UnitCode, the reverse of the read order.
    const std::pair<const register_entry*, std::int64_t> writes[] = {
        {&map::HighThreshold, tenthsValue(c.SeuilHaut)},   {&map::LowThreshold, tenthsValue(c.SeuilBas)},
        {&map::ChannelEnabled, c.Valide ? 1 : 0},           {&map::AlarmEnabled, c.AlarmeValide ? 1 : 0},
        {&map::ScaleLow, tenthsValue(c.EchelleBasse)},     {&map::ScaleHigh, tenthsValue(c.EchelleHaute)},
        {&map::AlarmDelay, c.TempoAlarme},                  {&map::SensorType, c.NatureCapteur},
        {&map::UnitCode, c.CodeUnite},                      {&map::AlarmInhibitInput, c.EtorNeutAlarme},
        {&map::RecordInhibitInput, c.EtorNeutEnreg},
    };
    ModbusStatus st = kMbOk;
    // The writes stop at the first failure, and registers already written keep their new values.
    for (const auto& [entry, value] : writes) {
        st = put(idSlave, *entry, value, n);
        if (st != kMbOk)
            break;
    }
    return st;
}

ModbusStatus ReadChannelOffset(std::uint8_t idSlave, float& offset, std::uint8_t& channel)
{
    return register_table::read(idSlave, map::ChannelOffset, offset, channel, kNoGate);
}

ModbusStatus ReadChannelName(std::uint8_t idSlave, QString& name, std::uint8_t& channel)
{
    int n = channel;
    register_table::check_index(map::ChannelName, n);
    channel = static_cast<std::uint8_t>(n);
    const transaction_reply r = register_table::read_raw(idSlave, map::ChannelName, n, kNoGate);
    // The length is the smaller of the reply's byte count and its size less five, as in
    // REQ_QV8::ReadChannelName.
    name = r.ok() ? codec::decodeSorvexName(holding_requests::reply_data(r, std::min<int>(r.at(2), r.size() - 5))) : QString();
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
    // Passes 1 as the weekday argument where REQ_QV8 passes 0.
    return holding_requests::read_clock(idSlave, map::clock_source, date, weekday, 1, unset);
}

ModbusStatus WriteClock(std::uint8_t idSlave, double date)
{
    std::array<std::uint8_t, 6> b{};
    // The date is encoded with argument 0 where REQ_QV8 uses 1; a refused date returns
    // kRegisterRefused before anything is sent.
    if (!codec::encodeClock(date, 0, b))
        return kRegisterRefused;
    return register_table::write_bytes(idSlave, map::clock_source, b, 0, kNoGate);
}

ModbusStatus EraseData(std::uint8_t idSlave)
{
    return put(idSlave, map::Erase, 1);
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

ModbusStatus ReadMeasureRecord(std::uint8_t idSlave, MeasureRecord& record, std::uint8_t channels)
{
    // Sixteen channels use a 20-register window, and any other count uses 11; the decoder gets 2
    // bytes per register, that is 40 or 22.
    const int registers = channels == 16 ? 20 : 11;
    const transaction_reply r = ReadWindowOnce(idSlave, map::MeasureWindow.address, static_cast<std::uint16_t>(registers),
                                               map::MeasureWindow.timeout_ms);
    if (!r.ok())
        return r.status;
    if (!codec::decodeMeasure(model_family::Sorvex, channels, holding_requests::reply_data(r, 2 * registers), record))
        return kRegisterRefused;
    return kMbOk;
}

ModbusStatus ReadEventRecord(std::uint8_t idSlave, EventRecord& event)
{
    return holding_requests::read_event_record(idSlave, model_family::Sorvex, map::EventWindow, event);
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

// The options read decides the outcome, and its failure returns at once. A channel count above
// kMaxChannels is cut down, with a warning and a log line. Each channel's settings, offset, name
// and (for SorvexN) relay output are read, then the header, clock and live print flag; the first
// failure among these returns its status. Reaching the end returns kMbOk, since ReadRelayConfig
// always does.
ModbusStatus ReadConfig(LoggerRecord& r)
{
    const std::uint8_t id = r.IdSlave;
    const bool withRelays = r.Type == ModelType::SorvexN;
    (void)ReadPeriod(id, r.Periode); // a failed read gives the default period; the options read decides
    ModbusStatus st = ReadOptions(id, r);
    if (st != kMbOk)
        return st;
    if (r.NbVoies > kMaxChannels) {
        qCWarning(lcSorvex) << "channel count" << r.NbVoies << "cut to" << kMaxChannels;
        WriteLog(QStringLiteral("Nombre de voies %1 limité à %2").arg(r.NbVoies).arg(kMaxChannels), 0);
        r.NbVoies = kMaxChannels;
    }
    for (std::uint8_t n = 1; n <= r.NbVoies; ++n) {
        session().report_caption(ResText(2600) + QString::number(n));
        std::uint8_t ch = n;
        ChannelRecord& c = r.Voies(n);
        // ch goes through ReadChannelConfig, which may correct it, before the offset and name
        // reads use it.
        if ((st = ReadChannelConfig(id, r, ch)) != kMbOk || (st = ReadChannelOffset(id, c.Offset, ch)) != kMbOk
            || (st = ReadChannelName(id, c.Nom, ch)) != kMbOk)
            return st;
        if (withRelays) {
            if ((st = ReadAlarmRelay(id, c.SortieAlarme, n)) != kMbOk)
                return st;
        } else {
            c.SortieAlarme = 2;
        }
    }
    if ((st = ReadHeader(id, r.Entete1, r.Entete2)) != kMbOk || (st = ReadClock(id, r.DateConfig, r.JourSemaine, &r.clock_unset)) != kMbOk
        || (st = ReadLivePrint(id, r.PrintOnTheFly)) != kMbOk)
        return st;
    if (withRelays) {
        (void)ReadRelayConfig(id, 1, r.Relais(1)); // always 0: a failed read gives code 3
        st = ReadRelayConfig(id, 2, r.Relais(2));
    }
    return st;
}

ModbusStatus DownloadMeasures(std::uint8_t idSlave, LoggerRecord& record, data_set& set, window_download& report)
{
    float count = 0;
    const ModbusStatus st = ReadMeasureCount(idSlave, count);
    if (st != kMbOk)
        return st;
    // The channel count is 16 when NbVoies is 16, and otherwise NbVoies capped at 8; a count of 0
    // is read as 8 in the lambda. For example, NbVoies 12 gives 8 and NbVoies 5 gives 5, both with
    // 11-register windows.
    const std::uint8_t channels = record.NbVoies == 16 ? 16 : std::min<std::uint8_t>(record.NbVoies, 8);
    const ModbusStatus result = DownloadWindow<MeasureRecord>(
        static_cast<long long>(count), set.MeasureData, report,
        [&](MeasureRecord& m) { return ReadMeasureRecord(idSlave, m, channels == 0 ? 8 : channels); },
        QStringLiteral("Mesures Sorvex"));
    // NbMesures comes from report.stored even when the download returns a failure.
    record.NbMesures = static_cast<float>(report.stored);
    return result;
}

ModbusStatus DownloadEvents(std::uint8_t idSlave, LoggerRecord& record, data_set& set, window_download& report)
{
    // Counting and record reads come from this file's ReadEventCount and ReadEventRecord;
    // holding_requests::download_events drives the loop.
    return holding_requests::download_events(idSlave, record, set, report, ReadEventCount, ReadEventRecord,
                                             QStringLiteral("Alarmes Sorvex"));
}

} // namespace tessaly::REQ_SORVEX
