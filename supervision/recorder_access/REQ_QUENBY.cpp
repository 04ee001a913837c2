// Operator-panel recorder: register map, configuration read and writes.
#include "recorder_access/REQ_QUENBY.h"

#include "core/Global_Records.h"
#include "core/Global_Helpers.h"
#include "core/Global_Log.h"
#include "core/Global_Texts.h"
#include "platform/clock.h"
#include "platform/shown_number.h"
#include "recorder_access/recorder_session.h"
#include "recorder_access/register_table.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <cmath>
#include <vector>

Q_LOGGING_CATEGORY(lcQuenby, "tessaly.recorder.quenby")

namespace tessaly::REQ_QUENBY {

namespace {

// A resource text that ReadRecorderConfig shows, followed by the channel number, while it loads
// each channel.
constexpr int kLoadingChannelText = 2600;

using enum reg_kind;
constexpr index_check corrected = index_check::corrected;
constexpr index_check checked = index_check::checked;

// Index n of an entry is at address + stride * n.
namespace map {
inline constexpr register_entry Version{.address = 10679, .kind = value, .timeout_ms = 3000};
// The live value and channel status interleave. Channel n's value is at 11228 + 2n and its status
// at 11229 + 2n.
inline constexpr register_entry LiveValue{.address = 11228, .stride = 2, .kind = tenths, .timeout_ms = 5000, .fail = -100, .check = corrected};
inline constexpr register_entry ChannelStatus{.address = 11229, .stride = 2, .kind = raw, .timeout_ms = 5000, .check = corrected};
inline constexpr register_entry Offset{.address = 10308, .kind = tenths, .timeout_ms = 3000, .check = corrected};
// Each channel name is ten registers, which is twenty characters, matching what TextToRegisters
// produces.
inline constexpr register_entry Name{.address = 10123, .stride = 10, .count = 10, .kind = raw, .timeout_ms = 3000, .check = corrected};
inline constexpr register_entry AlarmOutput{.address = 10404, .kind = low_byte, .timeout_ms = 3000, .fail = 2, .limit = 255, .write_function = 6};
inline constexpr register_entry Header1{.address = 10112, .count = 10, .kind = raw, .timeout_ms = 5000};
inline constexpr register_entry Header2{.address = 10122, .count = 10, .kind = raw, .timeout_ms = 5000};
// The clock is seven registers, fourteen bytes, read and written as a whole by ReadClock and
// WriteClock.
inline constexpr register_entry clock_source{.address = 9017, .count = 7, .kind = raw, .timeout_ms = 3000};
inline constexpr register_entry Relay1{.address = 10517, .kind = value, .timeout_ms = 3000, .write_function = 6};
inline constexpr register_entry Relay2{.address = 10518, .kind = value, .timeout_ms = 3000, .write_function = 6};
inline constexpr register_entry ChannelCount{.address = 10132, .kind = low_byte, .timeout_ms = 3000};
inline constexpr register_entry Buzzer{.address = 10699, .kind = low_byte, .timeout_ms = 3000, .write_function = 6};

// The channel configuration, one register each (function 3 to read, 6 to write).
inline constexpr register_entry Valid{.address = 9998, .kind = low_byte, .timeout_ms = 3000, .write_function = 6};
inline constexpr register_entry AlarmValid{.address = 10014, .kind = low_byte, .timeout_ms = 3000, .write_function = 6};
// The thresholds pair up per channel: the low one at 10339 + 2n and the high one at 10340 + 2n.
// ScaleLow and ScaleHigh pair the same way.
inline constexpr register_entry HighThreshold{.address = 10340, .stride = 2, .kind = tenths, .timeout_ms = 3000, .write_function = 6};
inline constexpr register_entry LowThreshold{.address = 10339, .stride = 2, .kind = tenths, .timeout_ms = 3000, .write_function = 6};
inline constexpr register_entry Period{.address = 10437, .kind = low_byte, .timeout_ms = 3000, .write_function = 6};
inline constexpr register_entry ScaleLow{.address = 10046, .stride = 2, .kind = tenths, .timeout_ms = 3000, .write_function = 6};
inline constexpr register_entry ScaleHigh{.address = 10047, .stride = 2, .kind = tenths, .timeout_ms = 3000, .write_function = 6};
inline constexpr register_entry AlarmDelay{.address = 10421, .kind = low_byte, .timeout_ms = 3000, .write_function = 6};
inline constexpr register_entry Unit{.address = 10469, .kind = low_byte, .timeout_ms = 3000, .write_function = 6};
inline constexpr register_entry InputType{.address = 10453, .kind = low_byte, .timeout_ms = 3000, .write_function = 6};
inline constexpr register_entry InputVariant{.address = 10030, .kind = low_byte, .timeout_ms = 3000, .write_function = 6};
inline constexpr register_entry AlarmInhibit{.address = 10292, .kind = low_byte, .timeout_ms = 3000, .write_function = 6};
inline constexpr register_entry RecordInhibit{.address = 11099, .kind = low_byte, .timeout_ms = 3000, .write_function = 6};
} // namespace map

// The panel's registers have no firmware gate.
const firmware_of& noGate()
{
    // A single empty firmware_of is shared by every call, so no register is gated on the panel's
    // version.
    static const firmware_of none;
    return none;
}

template <typename T>
ModbusStatus get(std::uint8_t id, const register_entry& e, T& out, int index = 0)
{
    return register_table::read(id, e, out, index, noGate());
}

ModbusStatus put(std::uint8_t id, const register_entry& e, std::int64_t value, int index = 0)
{
    return register_table::write(id, e, value, index, noGate());
}

// Signed tenths as sent: the value in tenths as the configuration window
// shows it (a half away from zero), kept within 16 bits.
std::int64_t tenthsWord(float value)
{
    // For example, -2.5 gives -25, which is sent as the 16-bit pattern 65511. An input of 4000
    // gives 40000, which is too large, so it is logged and sent as 32767. NaN is sent as 0.
    const double v = static_cast<double>(value);
    const std::optional<std::int64_t> shown = platform::tenths_as_shown(v);
    if (shown && *shown >= -32768 && *shown <= 32767)
        return static_cast<std::uint16_t>(static_cast<std::int16_t>(*shown));
    WriteLog(QStringLiteral("Valeur hors limites écrite saturée : %1").arg(v));
    const std::int16_t t = std::isnan(v) ? 0 : (v > 0 ? 32767 : -32768);
    return static_cast<std::uint16_t>(t);
}

std::uint8_t correctedChannel(std::uint8_t& ch)
{
    // An out-of-range channel becomes 1 and is written back through the reference, so the caller
    // sees the channel actually used.
    if (ch < 1 || ch > kMaxChannels)
        ch = 1;
    return ch;
}

// The data bytes of a function-3 reply.
std::span<const std::uint8_t> replyData(const transaction_reply& r, int registers)
{
    // A failed reply, or one shorter than the header plus 2 * registers bytes, gives an empty
    // span.
    if (!r.ok() || r.size() < 3 + 2 * registers)
        return {};
    return std::span<const std::uint8_t>(r.frame).subspan(3, static_cast<std::size_t>(2 * registers));
}

ModbusStatus readText(std::uint8_t id, const register_entry& e, QString& text, int index = 0)
{
    const transaction_reply r = register_table::read_raw(id, e, index, noGate());
    const auto data = replyData(r, e.count);
    // A reply that succeeded but was too short is refused. A failed one clears the text.
    if (r.ok() && data.empty())
        return kRegisterRefused;
    text = r.ok() ? TextFromRegisters(data) : QString();
    return r.status;
}

ModbusStatus writeText(std::uint8_t id, const register_entry& e, const QString& text, int index = 0)
{
    const auto bytes = TextToRegisters(text);
    return register_table::write_bytes(id, e, bytes, index, noGate());
}

void setChannelDefaults(ChannelRecord& c)
{
    ClearChannelConfig(c);
    c.PeriodeVoie = 30;
    c.EtorNeutEnreg = 0;
}

ModbusStatus writeCoil(std::uint8_t id, std::uint16_t coil, std::int16_t timeoutMs)
{
    const std::uint8_t on[1] = {1};
    // Sets one coil to on.
    return WriteMultipleCoils(id, coil, 1, on, 1, timeoutMs);
}

} // namespace

QString TextFromRegisters(std::span<const std::uint8_t> data)
{
    QByteArray bytes;
    // Each register holds its two characters low byte first. Register bytes 'B','A' give "AB". An
    // odd trailing byte is dropped.
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
        bytes.append(static_cast<char>(data[i + 1]));
        bytes.append(static_cast<char>(data[i]));
    }
    bytes.replace('\0', ' ');
    return QString::fromLatin1(bytes).trimmed();
}

std::array<std::uint8_t, 20> TextToRegisters(const QString& text)
{
    // The text is trimmed, then padded or cut to exactly 20 characters.
    const QString padded = text.trimmed().leftJustified(20, QLatin1Char(' '), true);
    std::array<std::uint8_t, 20> out{};
    for (int i = 0; i < 20; i += 2) {
        const QChar first = padded.at(i);
        const QChar second = padded.at(i + 1);
        // Characters above 255 are sent as '?'.
        auto ansi = [](QChar c) { return static_cast<std::uint8_t>(c.unicode() < 256 ? c.unicode() : '?'); };
        out[static_cast<std::size_t>(i)] = ansi(second);     // high byte
        out[static_cast<std::size_t>(i + 1)] = ansi(first);  // low byte
    }
    return out;
}

ModbusStatus ReadVersion(std::uint8_t idSlave, QString& versionText, std::int16_t& versionNumber)
{
    std::int16_t v = 0;
    const ModbusStatus st = get(idSlave, map::Version, v);
    if (st != kMbOk)
        return st;
    // Hundreds are the major number. 312 gives "V 3.12" and 3 * 256 + 12 = 780. The minor part is
    // not padded, so 305 shows as "V 3.5".
    const int q = v / 100;
    const int m = v % 100;
    versionText = QStringLiteral("V %1.%2").arg(q).arg(m);
    versionNumber = static_cast<std::int16_t>(q * 256 + m);
    return st;
}

ModbusStatus ReadLiveValue(std::uint8_t idSlave, float& value, std::uint8_t& ch)
{
    return get(idSlave, map::LiveValue, value, correctedChannel(ch));
}

ModbusStatus ReadChannelStatus(std::uint8_t idSlave, std::uint8_t& status, std::uint8_t& ch)
{
    const transaction_reply r = register_table::read_raw(idSlave, map::ChannelStatus, correctedChannel(ch), noGate());
    // The low two bits of each byte are packed into one value, the high byte's bits in the upper
    // nibble. Bytes 0x02 and 0x01 give 2 * 16 + 1 = 33.
    status = r.ok() ? static_cast<std::uint8_t>((r.at(3) & 3) * 16 + (r.at(4) & 3)) : 0;
    return r.status;
}

ModbusStatus ReadChannelOffset(std::uint8_t idSlave, float& offset, std::uint8_t& ch)
{
    return get(idSlave, map::Offset, offset, correctedChannel(ch));
}

ModbusStatus ReadChannelName(std::uint8_t idSlave, QString& name, std::uint8_t& ch)
{
    return readText(idSlave, map::Name, name, correctedChannel(ch));
}

ModbusStatus WriteChannelName(std::uint8_t idSlave, const QString& name, std::uint8_t& ch)
{
    return writeText(idSlave, map::Name, name, correctedChannel(ch));
}

ModbusStatus ReadAlarmOutput(std::uint8_t idSlave, std::uint8_t& output, std::uint8_t ch)
{
    return get(idSlave, map::AlarmOutput, output, ch);
}

ModbusStatus WriteAlarmOutput(std::uint8_t idSlave, std::uint8_t output, std::uint8_t ch)
{
    // The write refuses a bad channel itself, while ReadAlarmOutput passes the channel through as
    // given.
    if (ch < 1 || ch > kMaxChannels)
        return kRegisterRefused;
    return put(idSlave, map::AlarmOutput, output, ch);
}

ModbusStatus ReadHeaderTexts(std::uint8_t idSlave, QString& line1, QString& line2)
{
    const ModbusStatus first = readText(idSlave, map::Header1, line1);
    const ModbusStatus second = readText(idSlave, map::Header2, line2);
    // Both lines are read even if the first fails, and the first failure is the one reported.
    return first != kMbOk ? first : second;
}

ModbusStatus WriteHeaderTexts(std::uint8_t idSlave, const QString& line1, const QString& line2)
{
    const ModbusStatus st = writeText(idSlave, map::Header1, line1);
    // The second line is written only if the first succeeded.
    return st != kMbOk ? st : writeText(idSlave, map::Header2, line2);
}

ModbusStatus ReadClock(std::uint8_t idSlave, double& date, std::uint8_t& weekday, bool* unset)
{
    const transaction_reply r = register_table::read_raw(idSlave, map::clock_source, 0, noGate());
    const auto data = replyData(r, 7);
    if (!r.ok())
        return r.status;
    if (data.empty())
        return kRegisterRefused;
    // The register layout used here is: register 1 minute, 2 hour, 3 day, 4 month, 5 the full
    // year, and 6 the weekday, taking low bytes except for the year. Register 0 is not read.
    auto reg = [&](int i) { return (data[static_cast<std::size_t>(2 * i)] << 8) | data[static_cast<std::size_t>(2 * i + 1)]; };
    auto low = [&](int i) { return data[static_cast<std::size_t>(2 * i + 1)]; };
    const QDate day(reg(5), low(4), low(3));
    const QTime time(low(2), low(1));
    // Date fields that do not form a valid date are passed to undated_clock over data bytes 3 to
    // 14. If it reports success, the date is 0 and the weekday is still read.
    if (!day.isValid() || !time.isValid()) {
        const ModbusStatus st = register_table::undated_clock(r, 3, 14, unset);
        if (st == kMbOk) {
            date = 0;
            weekday = low(6);
        }
        return st;
    }
    if (unset)
        *unset = false;
    date = platform::toOleDate(day, time);
    weekday = low(6);
    return r.status;
}

ModbusStatus WriteClock(std::uint8_t idSlave, double date)
{
    const QDateTime t = platform::fromOleDate(date);
    // Only years 2000 to 65535 can be written, as the year fills one whole register.
    if (!t.isValid() || t.date().year() < 2000 || t.date().year() > 65535)
        return kRegisterRefused;
    const int year = t.date().year();
    const std::array<std::uint8_t, 14> bytes{
        0, 0,
        0, static_cast<std::uint8_t>(t.time().minute()),
        0, static_cast<std::uint8_t>(t.time().hour()),
        0, static_cast<std::uint8_t>(t.date().day()),
        0, static_cast<std::uint8_t>(t.date().month()),
        static_cast<std::uint8_t>(year >> 8), static_cast<std::uint8_t>(year & 0xFF),
        0, static_cast<std::uint8_t>(t.date().dayOfWeek() % 7),
    };
    return register_table::write_bytes(idSlave, map::clock_source, bytes, 0, noGate());
}

ModbusStatus ReadRelayConfig(std::uint8_t idSlave, std::uint8_t& code, std::uint8_t relay)
{
    std::int16_t v = 0;
    // Every relay other than 1 reads the Relay2 register.
    const ModbusStatus st = get(idSlave, relay == 1 ? map::Relay1 : map::Relay2, v);
    if (st != kMbOk)
        return st; // a failed read is reported, and the code left as it was
    // Relay 0 still reads the Relay2 register but always reports code 0.
    if (relay == 0)
        code = 0;
    else
        code = v == 0 ? 3 : static_cast<std::uint8_t>(v - 1);
    return kMbOk;
}

ModbusStatus WriteRelayConfig(std::uint8_t idSlave, std::uint8_t code, std::uint8_t relay)
{
    if (code == 255)
        return kRegisterRefused;
    // Stored one above the code, as ReadRelayConfig reads it.
    return put(idSlave, relay == 1 ? map::Relay1 : map::Relay2, code + 1);
}

ModbusStatus ReadChannelCountAndFlag(std::uint8_t idSlave, std::uint8_t& count, bool& buzzer)
{
    std::uint8_t n = 0;
    ModbusStatus first = get(idSlave, map::ChannelCount, n);
    // An out-of-range count is logged and refused, and count then falls back to kMaxChannels.
    if (first == kMbOk && (n < 1 || n > kMaxChannels)) {
        WriteLog(QStringLiteral("Nombre de voies refusé : %1").arg(n));
        first = kRegisterRefused;
    }
    count = first == kMbOk ? n : kMaxChannels;
    std::uint8_t b = 0;
    const ModbusStatus second = get(idSlave, map::Buzzer, b);
    // A failed buzzer read reports the buzzer as on.
    buzzer = second != kMbOk || b != 0;
    return first != kMbOk ? first : second;
}

ModbusStatus WriteFlag10699(std::uint8_t idSlave, bool buzzer)
{
    return put(idSlave, map::Buzzer, buzzer ? 1 : 0);
}

ModbusStatus SetCoil139(std::uint8_t idSlave)
{
    // Coil 139 is written with a 3000 ms timeout and coil 100 with a 5000 ms one.
    return writeCoil(idSlave, 139, 3000);
}

ModbusStatus SetCoil100(std::uint8_t idSlave)
{
    return writeCoil(idSlave, 100, 5000);
}

ModbusStatus ReadChannelConfig(LoggerRecord& record, std::uint8_t& ch)
{
    // The channel falls back to 1 if it is 0 or above the recorder's count or kMaxChannels. The
    // corrected value is returned through ch.
    if (ch == 0 || ch > record.NbVoies || ch > kMaxChannels)
        ch = 1;
    const std::uint8_t id = record.IdSlave;
    ChannelRecord& c = record.Voies(ch);
    std::uint8_t valid = 0, alarmValid = 0, inputType = 0, variant = 0, alarmInhibit = 0, recordInhibit = 0;
    ModbusStatus st = kMbOk;
    // Once a read fails, step skips every later read, so the reads stop at the first error in the
    // order listed.
    auto step = [&](auto&& read) {
        if (st == kMbOk)
            st = read();
    };
    step([&] { return get(id, map::Valid, valid, ch); });
    step([&] { return get(id, map::AlarmValid, alarmValid, ch); });
    step([&] { return get(id, map::HighThreshold, c.SeuilHaut, ch); });
    step([&] { return get(id, map::LowThreshold, c.SeuilBas, ch); });
    step([&] { return get(id, map::Period, c.PeriodeVoie, ch); });
    step([&] { return get(id, map::ScaleLow, c.EchelleBasse, ch); });
    step([&] { return get(id, map::ScaleHigh, c.EchelleHaute, ch); });
    step([&] { return get(id, map::AlarmDelay, c.TempoAlarme, ch); });
    step([&] { return get(id, map::Unit, c.CodeUnite, ch); });
    step([&] { return get(id, map::InputType, inputType, ch); });
    step([&] { return get(id, map::InputVariant, variant, ch); });
    step([&] { return get(id, map::AlarmInhibit, alarmInhibit, ch); });
    step([&] { return get(id, map::RecordInhibit, recordInhibit, ch); });
    // On any failure the channel is reset to the defaults, which replace whatever the earlier
    // reads already filled in.
    if (st != kMbOk) {
        setChannelDefaults(c);
        return st;
    }
    c.Valide = (valid & 1) != 0;
    c.AlarmeValide = (alarmValid & 1) != 0;
    // Input type 2 splits on the variant: variant 0 gives 3 and any other gives 2.
    // WriteChannelConfig maps 0 to 3 back the same way.
    c.NatureCapteur = inputType == 2 ? (variant == 0 ? 3 : 2) : inputType;
    // An inhibiting channel number above the configured count is read as 0.
    c.EtorNeutAlarme = alarmInhibit > record.NbVoies ? 0 : alarmInhibit;
    c.EtorNeutEnreg = recordInhibit > record.NbVoies ? 0 : recordInhibit;
    return kMbOk;
}

ModbusStatus WriteChannelConfig(const LoggerRecord& record, std::uint8_t& ch)
{
    if (ch == 0 || ch > record.NbVoies || ch > kMaxChannels)
        ch = 1;
    const std::uint8_t id = record.IdSlave;
    const ChannelRecord& c = record.Voies(ch);
    // Kinds 0 and 1 go as they are. Kind 2 is sent as type 2 with variant 1, and kind 3 or above
    // as type 2 with variant 0.
    const std::uint8_t type = c.NatureCapteur <= 1 ? c.NatureCapteur : 2;
    const std::uint8_t variant = c.NatureCapteur == 2 ? 1 : 0;
    const std::vector<std::pair<const register_entry*, std::int64_t>> writes{
        {&map::Valid, c.Valide ? 1 : 0},
        {&map::AlarmValid, c.AlarmeValide ? 1 : 0},
        {&map::Period, c.PeriodeVoie},
        {&map::HighThreshold, tenthsWord(c.SeuilHaut)},
        {&map::LowThreshold, tenthsWord(c.SeuilBas)},
        {&map::ScaleLow, tenthsWord(c.EchelleBasse)},
        {&map::ScaleHigh, tenthsWord(c.EchelleHaute)},
        {&map::AlarmDelay, c.TempoAlarme},
        {&map::Unit, c.CodeUnite},
        {&map::InputType, type},
        {&map::InputVariant, variant},
        {&map::AlarmInhibit, c.EtorNeutAlarme},
        {&map::RecordInhibit, c.EtorNeutEnreg},
    };
    // The writes go in the listed order and stop at the first failure, so the registers written
    // before it keep their new values.
    for (const auto& [entry, value] : writes) {
        const ModbusStatus st = put(id, *entry, value, ch);
        if (st != kMbOk)
            return st;
    }
    return kMbOk;
}

ModbusStatus ReadRecorderConfig(LoggerRecord& record)
{
    const std::uint8_t id = record.IdSlave;
    // The count is read first, since the channel loop runs over NbVoies.
    ModbusStatus st = ReadChannelCountAndFlag(id, record.NbVoies, record.Buzzer);
    if (st != kMbOk)
        return st;
    for (std::uint8_t n = 1; n <= record.NbVoies; ++n) {
        session().report_caption(ResText(kLoadingChannelText) + QString::number(n));
        std::uint8_t ch = n;
        ChannelRecord& c = record.Voies(n);
        // ReadChannelConfig may correct ch, and the offset, name and output reads use the
        // corrected channel.
        if ((st = ReadChannelConfig(record, ch)) != kMbOk)
            return st;
        if ((st = ReadChannelOffset(id, c.Offset, ch)) != kMbOk)
            return st;
        if ((st = ReadChannelName(id, c.Nom, ch)) != kMbOk)
            return st;
        if ((st = ReadAlarmOutput(id, c.SortieAlarme, ch)) != kMbOk)
            return st;
    }
    if ((st = ReadHeaderTexts(id, record.Entete1, record.Entete2)) != kMbOk)
        return st;
    if ((st = ReadClock(id, record.DateConfig, record.JourSemaine, &record.clock_unset)) != kMbOk)
        return st;
    // Always cleared here, as the panel has no register for it.
    record.PrintOnTheFly = false;
    if ((st = ReadRelayConfig(id, record.Relais(1), 1)) != kMbOk)
        return st;
    return ReadRelayConfig(id, record.Relais(2), 2);
}

} // namespace tessaly::REQ_QUENBY
