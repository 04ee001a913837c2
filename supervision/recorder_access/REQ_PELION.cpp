// Pelion family: link firmware, configuration, clock, counts and live values.
#include "recorder_access/REQ_PELION_map.h"

#include "core/Global_Records.h"
#include "core/Global_Connected_Devices.h"
#include "core/Global_Helpers.h"
#include "platform/clock.h"
#include "platform/text_codec.h"
#include "recorder_access/A_ETAGE_COMM.h"
#include "recorder_access/holding_codec.h"

#include <QLoggingCategory>
#include <array>
#include <cmath>

Q_LOGGING_CATEGORY(lcPelion, "tessaly.recorder.pelion")

namespace tessaly {

std::int16_t ToInt16(std::uint8_t high, std::uint8_t low)
{
    // The high byte goes into the top of a 16-bit word, which is then read as signed: bytes 0xFF
    // and 0xFE give 0xFFFE, that is -2.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>((high << 8) | low));
}

namespace REQ_PELION {

namespace {

bool sameLink(const DeviceRecord& a, const DeviceRecord& b)
{
    // IpAddress is compared trimmed, so surrounding blanks do not make a different link; any
    // change of slave, interface, port or MODBUS address does.
    return a.IdSlave == b.IdSlave && a.IfType == b.IfType && a.ComPort == b.ComPort
        && a.IpAddress.trimmed() == b.IpAddress.trimmed() && a.ModbusAddress == b.ModbusAddress;
}

// Tenths of a value as the configuration window shows it; false when they
// do not fit 16 bits.
using holding_codec::toTenths;

bool validNumber(int n)
{
    return n >= 1 && n <= 16;
}

void correct(std::uint8_t& n)
{
    // Rewrites the caller's variable: 0 or 17 becomes 1, while 1..16 stay as they are.
    if (n == 0 || n > 16)
        n = 1;
}

// Channel names keep letters, digits, blank, "-", "+", backspace and NUL.
QString filterName(const QString& s)
{
    QString out = s;
    for (QChar& ch : out) {
        const ushort u = ch.unicode();
        // Any other character becomes a blank, so the length is kept: "T°1" reads "T 1". NUL
        // survives here, and registerText later turns it into a blank.
        const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == ' '
            || u == '-' || u == '+' || u == 8 || u == 0;
        if (!ok)
            ch = QLatin1Char(' ');
    }
    return out;
}

// The channel configuration registers, in reading (and writing) order.
constexpr std::array<const register_entry*, 10> kChannelConfig{
    &map::HighThreshold, &map::LowThreshold,      &map::ChannelEnabled, &map::AlarmEnabled, &map::ScaleLow,
    &map::ScaleHigh,     &map::AlarmInhibitInput, &map::AlarmDelay,     &map::SensorType,   &map::UnitCode};

} // namespace

// --- Shared helpers ---

const firmware_of& firmware()
{
    // Built once, but each call asks LinkFirmwareVersion at that moment, so a version read later
    // is seen.
    static const firmware_of f = [](std::uint8_t idSlave) { return LinkFirmwareVersion(idSlave); };
    return f;
}

bool below(std::uint8_t idSlave, std::int16_t threshold)
{
    // Strictly lower: with a threshold of 259, version 258 is below and 259 is not.
    return LinkFirmwareVersion(idSlave) < threshold;
}

void setWaitCaption(const QString& text)
{
    session().report_caption(text);
}

void reportProgress(float percent)
{
    session().report_percent(percent);
}

QString bytesText(const transaction_reply& r, int first, int count)
{
    // Copies count bytes of the reply from index first and decodes them as Windows-1252; callers
    // start at 3, the same index ReadChannelConfig takes a register's high byte from.
    QByteArray b;
    for (int i = 0; i < count; ++i)
        b.append(static_cast<char>(r.at(first + i)));
    return platform::fromWindows1252(b);
}

QString registerText(QString s)
{
    // Cut to 16 characters before anything else; then NULs become blanks and the ends are trimmed,
    // so "AB" followed by NULs gives "AB".
    s.truncate(16);
    s.replace(QChar(0), QLatin1Char(' '));
    return s.trimmed();
}

std::vector<std::uint8_t> textBytes(const QString& text, int width)
{
    // Trimmed, encoded as Windows-1252, cut to width bytes and padded with zeros: "Room 1" at
    // width 12 gives its 6 bytes followed by 6 zeros.
    QByteArray b = platform::toWindows1252(text.trimmed());
    b = b.left(width);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width), 0);
    for (qsizetype i = 0; i < b.size(); ++i)
        out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(b[i]);
    return out;
}

QString versionText(std::uint8_t high, std::uint8_t low)
{
    return (QString::number(high) + QLatin1Char('.') + QString::number(low)).trimmed();
}

bool decodeDate(int day, int month, int year2000, int hour, int minute, int second, double& out)
{
    const QDate d(2000 + year2000, month, day);
    // QDate rejects impossible days: day 29, month 2, year 23 (2023-02-29) fails, and so does
    // month 0 or 13.
    if (!d.isValid() || hour > 23 || minute > 59 || second > 59)
        return false;
    out = platform::toOleDate(d, QTime(hour, minute, second));
    return true;
}

// --- Link firmware and report sinks ---

std::int16_t LinkFirmwareVersion(std::uint8_t idSlave)
{
    const DeviceRecord link = FindDevice(session_links(), idSlave);
    const auto& versions = session().link_firmwares();
    const auto it = versions.find(idSlave);
    // The version kept for this slot counts only while the slot still holds the same link;
    // otherwise the VersionNumber carried by the link's record is used.
    if (it != versions.end() && sameLink(it->second.link, link))
        return it->second.version;
    return link.VersionNumber;
}

void SetLinkFirmwareVersion(std::uint8_t idSlave, std::int16_t version)
{
    // Stores the slot's current link beside the version; LinkFirmwareVersion compares it later to
    // tell that the slot was reassigned.
    session().link_firmwares()[idSlave] = link_firmware{FindDevice(session_links(), idSlave), version};
}

void ClearLinkFirmwareVersions()
{
    session().link_firmwares().clear();
}

ModbusStatus ReadLinkFirmwareVersion(std::uint8_t idSlave, QString& versionText, std::int16_t& version)
{
    const ModbusStatus st = ReadFirmwareVersion(idSlave, versionText, version);
    // Only a successful read replaces the kept version; a failure leaves the earlier one.
    if (st == kMbOk)
        SetLinkFirmwareVersion(idSlave, version);
    return st;
}

void SetWaitCaptionSink(std::function<void(const QString&)> sink)
{
    // Reads the current sinks and replaces just one, so setting the caption sink keeps the percent
    // sink, and the reverse.
    progress_sinks sinks = session().progress();
    sinks.caption = std::move(sink);
    session().set_progress(std::move(sinks));
}

void SetProgressSink(std::function<void(float)> sink)
{
    progress_sinks sinks = session().progress();
    sinks.percent = std::move(sink);
    session().set_progress(std::move(sinks));
}

// --- Configuration, clock, counts and live values ---

ModbusStatus ReadChannelValue(std::uint8_t idSlave, float& value, std::uint8_t& channel)
{
    return get(idSlave, map::ChannelValue, value, channel);
}

ModbusStatus ReadChannelState(std::uint8_t idSlave, std::uint8_t& state, std::uint8_t& channel)
{
    return get(idSlave, map::ChannelState, state, channel);
}

ModbusStatus ReadPeriod(std::uint8_t idSlave, std::uint8_t& periode)
{
    return get(idSlave, map::Period, periode);
}

ModbusStatus ReadChannelConfig(std::uint8_t idSlave, ChannelRecord& ch, std::uint8_t& channel)
{
    // The caller's channel is corrected before it is used as the register index n.
    correct(channel);
    const int n = channel;
    std::array<std::int16_t, 10> value{};
    std::array<std::uint8_t, 10> low{};
    for (std::size_t i = 0; i < kChannelConfig.size(); ++i) {
        // One exchange per register, in kChannelConfig order. The first failure clears the whole
        // record and stops, so the later registers are not read.
        const transaction_reply r = get_raw(idSlave, *kChannelConfig[i], n);
        if (!r.ok()) {
            ClearChannelConfig(ch);
            return r.status;
        }
        // Each register's two bytes give its signed value; the two flags, the alarm input and the
        // alarm delay use only the low byte.
        value[i] = ToInt16(r.at(3), r.at(4));
        low[i] = r.at(4);
    }
    // Type and unit are sent plus 1: a register holding 0 names no code, nor
    // one above 255 (code 255 would be saved as 256, which no file can hold).
    // Such a channel was never set up: it takes the defaults, and the rest of
    // the recorder reads on.
    const auto code = [](std::int16_t v) { return v >= 1 && v <= 255; };
    // Index 8 is the sensor type and 9 the unit, the last two entries of kChannelConfig. A
    // register of 0 or 256 is refused, while 1..255 map to codes 0..254.
    if (!code(value[8]) || !code(value[9])) {
        qCWarning(lcPelion) << "channel" << n << "not set up, type and unit registers:" << value[8] << value[9];
        ClearChannelConfig(ch);
        return kMbOk;
    }
    // Thresholds and scales are held in tenths: a register of 235 reads 23.5, and -15 reads -1.5.
    ch.SeuilHaut = value[0] / 10.0f;
    ch.SeuilBas = value[1] / 10.0f;
    ch.Valide = low[2] != 0;
    ch.AlarmeValide = low[3] != 0;
    ch.EchelleBasse = value[4] / 10.0f;
    ch.EchelleHaute = value[5] / 10.0f;
    ch.EtorNeutAlarme = low[6];
    ch.TempoAlarme = low[7];
    ch.NatureCapteur = static_cast<std::uint8_t>(value[8] - 1);
    ch.CodeUnite = static_cast<std::uint8_t>(value[9] - 1);
    return kMbOk;
}

ModbusStatus ReadAlarmOutput(std::uint8_t idSlave, std::uint8_t& output, int channel)
{
    return get(idSlave, map::AlarmOutput, output, channel);
}

ModbusStatus ReadRecordInhibitInput(std::uint8_t idSlave, std::uint8_t& input, int channel)
{
    return get(idSlave, map::RecordInhibitInput, input, channel);
}

ModbusStatus ReadChannelOffset(std::uint8_t idSlave, float& offset, int channel)
{
    return get(idSlave, map::ChannelOffset, offset, channel);
}

ModbusStatus ReadChannelName(std::uint8_t idSlave, QString& name, std::uint8_t& channel)
{
    correct(channel);
    const transaction_reply r = get_raw(idSlave, map::ChannelName, channel);
    if (r.ok())
        name = registerText(filterName(bytesText(r, 3, 12)));
    return r.status;
}

ModbusStatus ReadReminderDelay(std::uint8_t idSlave, std::int16_t& delay, std::uint8_t& channel)
{
    return get(idSlave, map::ReminderDelay, delay, channel);
}

ModbusStatus ReadHeader(std::uint8_t idSlave, QString& header1, QString& header2)
{
    const transaction_reply first = get_raw(idSlave, map::Header1);
    // The second line is read even when the first failed; a failed line becomes empty.
    header1 = first.ok() ? registerText(bytesText(first, 3, 16)) : QString();
    const transaction_reply second = get_raw(idSlave, map::Header2);
    header2 = second.ok() ? registerText(bytesText(second, 3, 16)) : QString();
    // A failed first line is not hidden by a good second one.
    return first.status != kMbOk ? first.status : second.status;
}

ModbusStatus ReadClock(std::uint8_t idSlave, double& date, std::uint8_t& weekday, bool* unset)
{
    const transaction_reply r = get_raw(idSlave, map::clock_source);
    if (!r.ok())
        return r.status;
    double d = 0;
    // Byte 3 is the weekday; bytes 4 to 9 are day, month, year from 2000, hour, minute and second.
    if (!decodeDate(r.at(4), r.at(5), r.at(6), r.at(7), r.at(8), r.at(9), d)) {
        // A reply that holds no valid date is judged by register_table::undated_clock; when it
        // returns kMbOk, the date is 0 and the weekday is still taken.
        const ModbusStatus st = register_table::undated_clock(r, 3, 8, unset);
        if (st == kMbOk) {
            date = 0;
            weekday = r.at(3);
        }
        return st;
    }
    // Reached only with a valid date, so unset reports false here.
    if (unset)
        *unset = false;
    date = d;
    weekday = r.at(3);
    return kMbOk;
}

ModbusStatus ReadMeasureCount(std::uint8_t idSlave, float& count)
{
    return get(idSlave, map::MeasureCount, count);
}

ModbusStatus ReadEventCount(std::uint8_t idSlave, std::int16_t& count)
{
    return get(idSlave, map::EventCount, count);
}

ModbusStatus ReadUsageLogCount(std::uint8_t idSlave, std::int16_t& count)
{
    return get(idSlave, map::UsageLogCount, count);
}

ModbusStatus ReadSerialNumber(std::uint8_t idSlave, QString& serial)
{
    // Cleared first, so a failed read leaves the serial empty.
    serial.clear();
    const transaction_reply r = get_raw(idSlave, map::SerialNumber);
    if (r.ok())
        serial = bytesText(r, 3, 18).left(18).trimmed();
    // An answer that does not carry the 18 bytes of the number is no answer
    // to this read.
    if (r.status == kMbWrongLength)
        return kMbNoAnswer;
    return r.status;
}

ModbusStatus ReadOptions(std::uint8_t idSlave, std::uint8_t& nbVoies, one_based<std::uint8_t, kMaxChannels>& relais,
                         bool& printerFitted, std::uint8_t& optionCode, std::uint8_t* held)
{
    std::uint8_t channels = 0;
    ModbusStatus st = get(idSlave, map::ChannelCount, channels);
    if (st == kMbOk) {
        // held gets the count as read, before the cap below: a count of 20 stays 20 in held and
        // becomes 16 in nbVoies.
        if (held)
            *held = channels;
        nbVoies = std::min<std::uint8_t>(channels, 16);
        st = get(idSlave, map::OptionCode, optionCode);
    }
    if (st == kMbOk) {
        const transaction_reply r = get_raw(idSlave, map::Relays);
        st = r.status;
        if (r.ok()) {
            // Each relay code is the low byte of its register, at bytes 4 and 6 of the reply.
            relais(1) = r.at(4);
            relais(2) = r.at(6);
        }
    }
    // A failure in any of the reads overwrites all four outputs with defaults, including a count
    // already read: 16 channels, no relay, option code 1.
    if (st != kMbOk) {
        nbVoies = 16;
        relais(1) = 0;
        relais(2) = 0;
        optionCode = 1;
    }
    // Worked out after the defaults too, so a failed read reports no printer.
    printerFitted = optionCode == 2;
    return st;
}

ModbusStatus ReadReminderOption(std::uint8_t idSlave, bool& option)
{
    return get(idSlave, map::ReminderOption, option);
}

ModbusStatus ReadLivePrint(std::uint8_t idSlave, bool& printOnTheFly)
{
    return get(idSlave, map::LivePrint, printOnTheFly);
}

ModbusStatus ReadBuzzer(std::uint8_t idSlave, bool& buzzer)
{
    return get(idSlave, map::Buzzer, buzzer);
}

ModbusStatus WritePeriod(std::uint8_t idSlave, std::uint8_t periode)
{
    // Out-of-range periods send 30, and the caller's value is passed by value so it keeps what it
    // was: 0 or 241 sends 30, while 240 is sent as is.
    const std::uint8_t sent = (periode == 0 || periode > 240) ? 30 : periode;
    return put(idSlave, map::Period, sent);
}

ModbusStatus WriteChannelConfig(std::uint8_t idSlave, const ChannelRecord& ch, int channel)
{
    // Both checks refuse before any register is written.
    if (!validNumber(channel))
        return kPelionRefused;
    std::int16_t high = 0, low = 0, scaleLow = 0, scaleHigh = 0;
    if (!toTenths(ch.SeuilHaut, high) || !toTenths(ch.SeuilBas, low) || !toTenths(ch.EchelleBasse, scaleLow)
        || !toTenths(ch.EchelleHaute, scaleHigh))
        return kPelionRefused;
    // Same order as kChannelConfig. Type and unit go up by one, undoing the minus one in
    // ReadChannelConfig: sensor code 0 is sent as 1.
    const std::array<std::int16_t, 10> values{high,
                                              low,
                                              std::int16_t(ch.Valide ? 1 : 0),
                                              std::int16_t(ch.AlarmeValide ? 1 : 0),
                                              scaleLow,
                                              scaleHigh,
                                              ch.EtorNeutAlarme,
                                              ch.TempoAlarme,
                                              std::int16_t(ch.NatureCapteur + 1),
                                              std::int16_t(ch.CodeUnite + 1)};
    for (std::size_t i = 0; i < kChannelConfig.size(); ++i) {
        // Stops at the first failed write; the registers written before it keep their new values.
        const ModbusStatus st = put(idSlave, *kChannelConfig[i], values[i], channel);
        if (st != kMbOk)
            return st;
    }
    return kMbOk;
}

ModbusStatus WriteAlarmOutput(std::uint8_t idSlave, std::uint8_t output, int channel)
{
    return put(idSlave, map::AlarmOutput, output, channel);
}

ModbusStatus WriteRecordInhibitInput(std::uint8_t idSlave, std::uint8_t input, int channel)
{
    if (input > 16)
        return kPelionRefused;
    return put(idSlave, map::RecordInhibitInput, input, channel);
}

ModbusStatus WriteReminderDelay(std::uint8_t idSlave, std::int16_t& delay, std::uint8_t& channel)
{
    // The caller's field is rewritten: 0 or 361 becomes 60, and 60 is what is sent.
    if (delay < 1 || delay > 360)
        delay = 60;
    return put(idSlave, map::ReminderDelay, delay, channel);
}

ModbusStatus WriteChannelName(std::uint8_t idSlave, const QString& name, std::uint8_t& channel)
{
    correct(channel);
    // The channel is corrected in the caller's variable, and the name is sent as 12 bytes,
    // zero-padded or cut.
    return put_bytes(idSlave, map::ChannelName, textBytes(name, 12), channel);
}

ModbusStatus WriteHeader(std::uint8_t idSlave, const QString& header1, const QString& header2)
{
    // The second line is not sent when the first write fails.
    const ModbusStatus st = put_bytes(idSlave, map::Header1, textBytes(header1, 16));
    if (st != kMbOk)
        return st;
    return put_bytes(idSlave, map::Header2, textBytes(header2, 16));
}

ModbusStatus WriteClock(std::uint8_t idSlave, double date)
{
    const QDateTime t = platform::fromOleDate(date);
    // Years 2000..2255 keep year minus 2000 within one byte: 2255 sends 255.
    if (!t.isValid() || t.date().year() < 2000 || t.date().year() > 2255)
        return kPelionRefused;
    const QDate d = t.date();
    const QTime tm = t.time();
    // The same byte order ReadClock decodes from byte 3: weekday, day, month, year, hour, minute,
    // second, then a zero byte.
    const std::array<std::uint8_t, 8> b{
        static_cast<std::uint8_t>(d.dayOfWeek()), // Monday 1 .. Sunday 7
        static_cast<std::uint8_t>(d.day()),
        static_cast<std::uint8_t>(d.month()),
        static_cast<std::uint8_t>(d.year() - 2000),
        static_cast<std::uint8_t>(tm.hour()),
        static_cast<std::uint8_t>(tm.minute()),
        static_cast<std::uint8_t>(tm.second()),
        0};
    return put_bytes(idSlave, map::clock_source, b);
}

std::uint8_t WrittenChannelCount(std::uint8_t count)
{
    // Only the counts the model can have pass through: 3 or 0 becomes 16.
    return count == 1 || count == 2 || count == 5 || count == 8 || count == 16 ? count : 16;
}

ModbusStatus WriteOptions(std::uint8_t idSlave, std::uint8_t& nbVoies, one_based<std::uint8_t, kMaxChannels>& relais)
{
    nbVoies = WrittenChannelCount(nbVoies);
    const ModbusStatus st = put(idSlave, map::ChannelCount, nbVoies);
    // The relay codes are corrected in the caller's fields even when the count write failed.
    for (int k = 1; k <= 2; ++k)
        if (relais(k) > 3)
            relais(k) = 0;
    if (st != kMbOk)
        return st;
    // Each relay code goes in the low byte of its register with a high byte of 0, where
    // ReadOptions reads it back at bytes 4 and 6.
    const std::array<std::uint8_t, 4> b{0, relais(1), 0, relais(2)};
    return put_bytes(idSlave, map::Relays, b);
}

ModbusStatus WriteReminderOption(std::uint8_t idSlave, bool option)
{
    // Written through ReminderOptionWrite, a different register entry from the ReminderOption that
    // the read uses.
    return put(idSlave, map::ReminderOptionWrite, option ? 1 : 0);
}

ModbusStatus WriteLivePrint(std::uint8_t idSlave, bool printOnTheFly)
{
    return put(idSlave, map::LivePrint, printOnTheFly ? 1 : 0);
}

ModbusStatus WriteBuzzer(std::uint8_t idSlave, bool buzzer)
{
    return put(idSlave, map::Buzzer, buzzer ? 1 : 0);
}

ModbusStatus EraseData(std::uint8_t idSlave)
{
    return put(idSlave, map::EraseCommand, 1);
}

ModbusStatus AcknowledgeAlarms(std::uint8_t idSlave)
{
    return put(idSlave, map::AcknowledgeCommand, 1);
}

} // namespace REQ_PELION

} // namespace tessaly
