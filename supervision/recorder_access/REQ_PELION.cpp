#include "recorder_access/REQ_PELION.h"

#include "config_editor/Global_MB_Slaves.h"
#include "core/Global_Connected_Devices.h"
#include "core/Global_Helpers.h"
#include "core/Global_Log.h"
#include "core/Global_Texts.h"
#include "core/global_data.h"
#include "platform/clock.h"
#include "platform/text_codec.h"
#include "recorder_access/A_ETAGE_COMM.h"

#include <QLoggingCategory>
#include <array>
#include <cmath>
#include <map>
#include <vector>

Q_LOGGING_CATEGORY(lcPelion, "tessaly.recorder.pelion")

namespace tessaly {

std::int16_t ToInt16(std::uint8_t high, std::uint8_t low)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>((high << 8) | low));
}

namespace REQ_PELION {

namespace {

// Firmware thresholds of the registers (major * 256 + minor).
constexpr std::int16_t kFw1_2 = 258;
constexpr std::int16_t kFw1_3 = 259;
constexpr std::int16_t kFw1_4 = 260;
constexpr std::int16_t kFw2_0 = 512;
constexpr std::int16_t kFw2_4 = 516;
constexpr std::int16_t kFw7_0 = 1792;
constexpr std::int16_t kFw8_0 = 2048;

// Start of the record data of a one-record function-20 answer.
constexpr int kRecordData = 5;

// A version read on a link, with the link's address then: a slot that was
// given another link (same IdSlave, another port, address or slave) no longer uses it.
struct LinkVersion {
    DeviceRecord link;
    std::int16_t version = 0;
};

bool sameLink(const DeviceRecord& a, const DeviceRecord& b)
{
    return a.IdSlave == b.IdSlave && a.IfType == b.IfType && a.ComPort == b.ComPort
        && a.IpAddress.trimmed() == b.IpAddress.trimmed() && a.ModbusAddress == b.ModbusAddress;
}

std::map<std::uint8_t, LinkVersion>& linkVersions()
{
    static std::map<std::uint8_t, LinkVersion> m;
    return m;
}

std::function<void(const QString&)>& waitCaptionSink()
{
    static std::function<void(const QString&)> s;
    return s;
}

std::function<void(float)>& progressSink()
{
    static std::function<void(float)> s;
    return s;
}

void setWaitCaption(const QString& text)
{
    if (waitCaptionSink())
        waitCaptionSink()(text);
}

bool below(std::uint8_t idSlave, std::int16_t threshold)
{
    return LinkFirmwareVersion(idSlave) < threshold;
}

std::uint8_t rx(int i)
{
    return (i >= 0 && i < kFrameBufferSize) ? comm().RxBuffer[static_cast<std::size_t>(i)] : 0;
}

// Data of register k (from 0) of a function-3 answer.
std::uint8_t regHigh(int k) { return rx(3 + 2 * k); }
std::uint8_t regLow(int k) { return rx(4 + 2 * k); }
std::int16_t regValue(int k) { return ToInt16(regHigh(k), regLow(k)); }
bool regFlag(int k) { return regLow(k) != 0; }
bool regFlagOne(int k) { return regLow(k) == 1; }
// Registers k and k + 1 as one unsigned value, high register first.
std::uint32_t regPair(int k)
{
    return static_cast<std::uint32_t>(static_cast<std::uint16_t>(regValue(k))) << 16
        | static_cast<std::uint16_t>(regValue(k + 1));
}

ModbusStatus writeRegs(std::uint8_t idSlave, std::uint16_t start, std::span<const std::uint8_t> bytes, std::int16_t timeoutMs)
{
    return WriteMultipleRegisters(idSlave, start, static_cast<std::uint16_t>(bytes.size() / 2), bytes,
                                  static_cast<std::uint8_t>(bytes.size()), timeoutMs);
}

// A byte setting written as one register: 0 and the value.
ModbusStatus writeByte(std::uint8_t idSlave, std::uint16_t reg, std::uint8_t value, std::int16_t timeoutMs)
{
    const std::array<std::uint8_t, 2> b{0, value};
    return writeRegs(idSlave, reg, b, timeoutMs);
}

// A signed value written as one register, high byte first.
ModbusStatus writeSigned(std::uint8_t idSlave, std::uint16_t reg, std::int16_t value, std::int16_t timeoutMs)
{
    const auto u = static_cast<std::uint16_t>(value);
    const std::array<std::uint8_t, 2> b{static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u & 0xFF)};
    return writeRegs(idSlave, reg, b, timeoutMs);
}

// One register: its low byte, its signed value, or its low byte as a flag;
// failValue (false for a flag) when the read fails.
ModbusStatus readLowByte(std::uint8_t idSlave, int reg, std::uint8_t& out, std::uint8_t failValue, std::int16_t timeoutMs)
{
    const ModbusStatus st = ReadHoldingRegisters(idSlave, static_cast<std::uint16_t>(reg), 1, timeoutMs);
    out = st == kMbOk ? regLow(0) : failValue;
    return st;
}

ModbusStatus readValue(std::uint8_t idSlave, int reg, std::int16_t& out, std::int16_t failValue, std::int16_t timeoutMs)
{
    const ModbusStatus st = ReadHoldingRegisters(idSlave, static_cast<std::uint16_t>(reg), 1, timeoutMs);
    out = st == kMbOk ? regValue(0) : failValue;
    return st;
}

ModbusStatus readFlag(std::uint8_t idSlave, int reg, bool& out, std::int16_t timeoutMs)
{
    const ModbusStatus st = ReadHoldingRegisters(idSlave, static_cast<std::uint16_t>(reg), 1, timeoutMs);
    out = st == kMbOk && regFlag(0);
    return st;
}

ModbusStatus read32(std::uint8_t idSlave, int reg, std::int32_t& out)
{
    out = 0;
    const ModbusStatus st = ReadHoldingRegisters(idSlave, static_cast<std::uint16_t>(reg), 2, 2000);
    if (st == kMbOk)
        out = static_cast<std::int32_t>(regPair(0));
    return st;
}

ModbusStatus write32(std::uint8_t idSlave, int reg, std::int32_t value)
{
    const auto u = static_cast<std::uint32_t>(value);
    const std::array<std::uint8_t, 4> b{static_cast<std::uint8_t>(u >> 24), static_cast<std::uint8_t>(u >> 16),
                                        static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u)};
    return writeRegs(idSlave, static_cast<std::uint16_t>(reg), b, 2000);
}

// Tenths of a value, rounded halves to even; false when they do not fit 16 bits.
bool toTenths(float value, std::int16_t& out)
{
    const double t = RoundHalfEven(static_cast<double>(value) * 10.0);
    if (!std::isfinite(t) || t < -32768.0 || t > 32767.0)
        return false;
    out = static_cast<std::int16_t>(t);
    return true;
}

bool validNumber(int n) { return n >= 1 && n <= 16; }
void correct(std::uint8_t& n)
{
    if (n == 0 || n > 16)
        n = 1;
}
bool validGateway(int g) { return g >= 1 && g <= kMaxRfGateways; }

// Text of count data bytes from answer byte first: ANSI characters.
QString bytesText(int first, int count)
{
    QByteArray b;
    for (int i = 0; i < count; ++i)
        b.append(static_cast<char>(rx(first + i)));
    return platform::fromWindows1252(b);
}

// The register text rules: at most 16 characters, NUL as blank, trimmed.
QString registerText(QString s)
{
    s.truncate(16);
    s.replace(QChar(0), QLatin1Char(' '));
    return s.trimmed();
}

// Channel names keep letters, digits, blank, "-", "+", backspace and NUL.
QString filterName(const QString& s)
{
    QString out = s;
    for (QChar& ch : out) {
        const ushort u = ch.unicode();
        const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == ' '
            || u == '-' || u == '+' || u == 8 || u == 0;
        if (!ok)
            ch = QLatin1Char(' ');
    }
    return out;
}

// A text written: trimmed, padded with NUL to width, cut to width.
std::vector<std::uint8_t> textBytes(const QString& text, int width)
{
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

QString hex4(std::uint16_t v)
{
    return QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0')).toUpper();
}

// A pair of hexadecimal characters; a pair that is not hexadecimal counts as 0.
std::uint8_t hexPair(const QString& text, int at)
{
    bool ok = false;
    const uint v = text.mid(at, 2).toUInt(&ok, 16);
    return ok ? static_cast<std::uint8_t>(v) : 0;
}

// The date of a record or of the clock; false when the bytes are no date.
bool decodeDate(int day, int month, int year2000, int hour, int minute, int second, double& out)
{
    const QDate d(2000 + year2000, month, day);
    if (!d.isValid() || hour > 23 || minute > 59 || second > 59)
        return false;
    out = platform::toOleDate(QDateTime(d, QTime(hour, minute, second)));
    return true;
}

bool indexValid(std::int32_t index)
{
    return index >= 0 && index / 10000 <= 0xFFFF - 192;
}

// Decodes the measurement record whose data begin at answer byte `at`.
bool decodeMeasure(int at, int dataEnd, std::uint8_t channels, MeasureRecord& out)
{
    const bool sixteen = channels == 16;
    const int valuesAt = sixteen ? 8 : 7;
    if (at + valuesAt + 2 * channels > dataEnd)
        return false;
    double date = 0;
    if (!decodeDate(rx(at), rx(at + 1), rx(at + 2), rx(at + 3), rx(at + 4), 0, date))
        return false;
    const unsigned mask = sixteen ? (unsigned(rx(at + 6)) << 8) | rx(at + 7) : rx(at + 6);
    const int flagged = sixteen ? 16 : channels;
    MeasureRecord r = out;
    for (int k = 1; k <= channels; ++k) {
        r.DateVoie(k) = date;
        const int v = at + valuesAt + 2 * (k - 1);
        r.Valeurs(k).Valeur = ToInt16(rx(v), rx(v + 1)) / 10.0f;
    }
    for (int k = 1; k <= flagged; ++k)
        r.Valeurs(k).Alarme = (mask >> (k - 1)) & 1u;
    out = r;
    return true;
}

// End of the received data of a function-20 answer (exclusive), CRC left out.
int fileAnswerEnd()
{
    return 3 + rx(2);
}

ModbusStatus readOneRecord(std::uint8_t idSlave, FileAddress a, std::uint8_t length)
{
    const std::array<std::uint16_t, 1> files{a.file};
    const std::array<std::uint16_t, 1> records{a.record};
    return ReadFileRecord(idSlave, files, records, length, 2000, 1);
}

} // namespace

// --- Link firmware and report sinks ---

std::int16_t LinkFirmwareVersion(std::uint8_t idSlave)
{
    const DeviceRecord link = FindDevice(idSlave);
    const auto it = linkVersions().find(idSlave);
    if (it != linkVersions().end() && sameLink(it->second.link, link))
        return it->second.version;
    return link.VersionNumber;
}

void SetLinkFirmwareVersion(std::uint8_t idSlave, std::int16_t version)
{
    linkVersions()[idSlave] = LinkVersion{FindDevice(idSlave), version};
}

void ClearLinkFirmwareVersions()
{
    linkVersions().clear();
}

ModbusStatus ReadLinkFirmwareVersion(std::uint8_t idSlave, QString& versionText, std::int16_t& version)
{
    const ModbusStatus st = ReadFirmwareVersion(idSlave, versionText, version);
    if (st == kMbOk)
        SetLinkFirmwareVersion(idSlave, version);
    return st;
}

void SetWaitCaptionSink(std::function<void(const QString&)> sink)
{
    waitCaptionSink() = std::move(sink);
}

void SetProgressSink(std::function<void(float)> sink)
{
    progressSink() = std::move(sink);
}

// --- Configuration, clock, counts and live values ---

ModbusStatus ReadChannelValue(std::uint8_t idSlave, float& value, std::uint8_t& channel)
{
    correct(channel);
    const ModbusStatus st = ReadHoldingRegisters(idSlave, channel, 1, 3000);
    value = st == kMbOk ? regValue(0) / 10.0f : -100.0f;
    return st;
}

ModbusStatus ReadChannelState(std::uint8_t idSlave, std::uint8_t& state, std::uint8_t& channel)
{
    correct(channel);
    return readLowByte(idSlave, 16 + channel, state, 0, 3000);
}

ModbusStatus ReadPeriod(std::uint8_t idSlave, std::uint8_t& periode)
{
    return readLowByte(idSlave, 33, periode, 30, 2000);
}

ModbusStatus ReadChannelConfig(std::uint8_t idSlave, ChannelRecord& ch, std::uint8_t& channel)
{
    correct(channel);
    const int n = channel;
    // Registers in reading order.
    const std::array<std::uint16_t, 10> regs{
        static_cast<std::uint16_t>(145 + n), static_cast<std::uint16_t>(161 + n), static_cast<std::uint16_t>(49 + n),
        static_cast<std::uint16_t>(129 + n), static_cast<std::uint16_t>(97 + n),  static_cast<std::uint16_t>(81 + n),
        static_cast<std::uint16_t>(193 + n), static_cast<std::uint16_t>(177 + n), static_cast<std::uint16_t>(65 + n),
        static_cast<std::uint16_t>(225 + n)};
    std::array<std::int16_t, 10> value{};
    std::array<std::uint8_t, 10> low{};
    for (std::size_t i = 0; i < regs.size(); ++i) {
        const ModbusStatus st = ReadHoldingRegisters(idSlave, regs[i], 1, 2000);
        if (st != kMbOk) {
            ch.SeuilHaut = 250;
            ch.SeuilBas = -100;
            ch.Valide = false;
            ch.AlarmeValide = false;
            ch.EchelleBasse = -100;
            ch.EchelleHaute = 250;
            ch.EtorNeutAlarme = 0;
            ch.TempoAlarme = 30;
            ch.NatureCapteur = 0;
            ch.CodeUnite = 0;
            return st;
        }
        value[i] = regValue(0);
        low[i] = regLow(0);
    }
    ch.SeuilHaut = value[0] / 10.0f;
    ch.SeuilBas = value[1] / 10.0f;
    ch.Valide = low[2] != 0;
    ch.AlarmeValide = low[3] != 0;
    ch.EchelleBasse = value[4] / 10.0f;
    ch.EchelleHaute = value[5] / 10.0f;
    ch.EtorNeutAlarme = low[6];
    ch.TempoAlarme = low[7];
    // Type and unit are sent plus 1: a register holding 0 names no code.
    bool decoded = true;
    if (value[8] >= 1 && value[8] <= 256)
        ch.NatureCapteur = static_cast<std::uint8_t>(value[8] - 1);
    else
        decoded = false;
    if (value[9] >= 1 && value[9] <= 256)
        ch.CodeUnite = static_cast<std::uint8_t>(value[9] - 1);
    else
        decoded = false;
    if (!decoded)
        qCWarning(lcPelion) << "channel" << n << "type or unit register holds no code:" << value[8] << value[9];
    return decoded ? kMbOk : kPelionRefused;
}

ModbusStatus ReadAlarmOutput(std::uint8_t idSlave, std::uint8_t& output, int channel)
{
    if (!validNumber(channel))
        return kPelionRefused;
    return readLowByte(idSlave, 337 + channel, output, 2, 2000);
}

ModbusStatus ReadRecordInhibitInput(std::uint8_t idSlave, std::uint8_t& input, int channel)
{
    if (!validNumber(channel))
        return kPelionRefused;
    return readLowByte(idSlave, 823 + channel, input, 0, 2000);
}

ModbusStatus ReadChannelOffset(std::uint8_t idSlave, float& offset, int channel)
{
    if (!validNumber(channel))
        return kPelionRefused;
    const ModbusStatus st = ReadHoldingRegisters(idSlave, static_cast<std::uint16_t>(113 + channel), 1, 2000);
    offset = st == kMbOk ? regValue(0) / 10.0f : 0.0f;
    return st;
}

ModbusStatus ReadChannelName(std::uint8_t idSlave, QString& name, std::uint8_t& channel)
{
    correct(channel);
    const ModbusStatus st = ReadHoldingRegisters(idSlave, static_cast<std::uint16_t>(33 + channel), 6, 2000);
    if (st == kMbOk)
        name = registerText(filterName(bytesText(3, 12)));
    return st;
}

ModbusStatus ReadReminderDelay(std::uint8_t idSlave, std::int16_t& delay, std::uint8_t& channel)
{
    correct(channel);
    return readValue(idSlave, 209 + channel, delay, 60, 2000);
}

ModbusStatus ReadHeader(std::uint8_t idSlave, QString& header1, QString& header2)
{
    const ModbusStatus first = ReadHoldingRegisters(idSlave, 354, 8, 3000);
    header1 = first == kMbOk ? registerText(bytesText(3, 16)) : QString();
    const ModbusStatus second = ReadHoldingRegisters(idSlave, 355, 8, 3000);
    header2 = second == kMbOk ? registerText(bytesText(3, 16)) : QString();
    // A failed first line is not hidden by a good second one.
    return first != kMbOk ? first : second;
}

ModbusStatus ReadClock(std::uint8_t idSlave, double& date, std::uint8_t& weekday)
{
    const ModbusStatus st = ReadHoldingRegisters(idSlave, 356, 4, 2000);
    if (st != kMbOk)
        return st;
    double d = 0;
    if (!decodeDate(rx(4), rx(5), rx(6), rx(7), rx(8), rx(9), d))
        return kPelionRefused;
    date = d;
    weekday = rx(3);
    return kMbOk;
}

ModbusStatus ReadMeasureCount(std::uint8_t idSlave, float& count)
{
    const ModbusStatus st = ReadHoldingRegisters(idSlave, 358, 2, 1000);
    count = st == kMbOk ? static_cast<float>(regPair(0)) : 0.0f;
    return st;
}

ModbusStatus ReadEventCount(std::uint8_t idSlave, std::int16_t& count)
{
    return readValue(idSlave, 359, count, 0, 1000);
}

ModbusStatus ReadUsageLogCount(std::uint8_t idSlave, std::int16_t& count)
{
    return readValue(idSlave, 371, count, 0, 2000);
}

ModbusStatus ReadSerialNumber(std::uint8_t idSlave, QString& serial)
{
    serial.clear();
    const ModbusStatus st = ReadHoldingRegisters(idSlave, 382, 9, 3000);
    if (st != kMbOk)
        return st;
    serial = bytesText(3, 18).left(18).trimmed();
    return kMbOk;
}

ModbusStatus ReadOptions(std::uint8_t idSlave, std::uint8_t& nbVoies, OneBased<std::uint8_t, kMaxChannels>& relais,
                         bool& printerFitted, std::uint8_t& optionCode)
{
    ModbusStatus st = ReadHoldingRegisters(idSlave, 374, 1, 1000);
    if (st == kMbOk) {
        nbVoies = std::min<std::uint8_t>(regLow(0), 16);
        st = ReadHoldingRegisters(idSlave, 373, 1, 1000);
    }
    if (st == kMbOk) {
        optionCode = regLow(0);
        st = ReadHoldingRegisters(idSlave, 258, 2, 1000);
    }
    if (st == kMbOk) {
        relais(1) = regLow(0);
        relais(2) = regLow(1);
    } else {
        nbVoies = 16;
        relais(1) = 0;
        relais(2) = 0;
        optionCode = 1;
    }
    printerFitted = optionCode == 2;
    return st;
}

ModbusStatus ReadReminderOption(std::uint8_t idSlave, bool& option)
{
    return readFlag(idSlave, 375, option, 1000);
}

ModbusStatus ReadLivePrint(std::uint8_t idSlave, bool& printOnTheFly)
{
    const ModbusStatus st = ReadHoldingRegisters(idSlave, 380, 1, 1000);
    printOnTheFly = st == kMbOk && regFlagOne(0);
    return st;
}

ModbusStatus ReadBuzzer(std::uint8_t idSlave, bool& buzzer)
{
    if (below(idSlave, kFw1_2)) {
        buzzer = true;
        return kPelionNotSupported;
    }
    const ModbusStatus st = ReadHoldingRegisters(idSlave, 383, 1, 1000);
    buzzer = st != kMbOk || regFlagOne(0);
    return st;
}

FileAddress MeasureFileAddress(std::int32_t index)
{
    return {static_cast<std::uint16_t>(index / 10000), static_cast<std::uint16_t>(index % 10000)};
}

FileAddress EventFileAddress(std::int32_t index)
{
    return {static_cast<std::uint16_t>(160 + index / 10000), static_cast<std::uint16_t>(index % 10000)};
}

FileAddress UsageLogFileAddress(std::int32_t index)
{
    return {static_cast<std::uint16_t>(192 + index / 10000), static_cast<std::uint16_t>(index % 10000)};
}

std::uint8_t MeasureRecordLength(std::uint8_t channels)
{
    switch (channels) {
    case 1: return 5;
    case 2: return 6;
    case 5: return 9;
    case 8: return 12;
    case 16: return 20;
    default: return 5;
    }
}

ModbusStatus ReadMeasureRecord(std::uint8_t idSlave, MeasureRecord& record, std::int32_t index, std::uint8_t channels)
{
    if (!indexValid(index) || !validNumber(channels))
        return kPelionRefused;
    const ModbusStatus st = readOneRecord(idSlave, MeasureFileAddress(index), MeasureRecordLength(channels));
    if (st != kMbOk)
        return st;
    return decodeMeasure(kRecordData, fileAnswerEnd(), channels, record) ? kMbOk : kPelionRefused;
}

ModbusStatus ReadMeasureBlock(std::uint8_t idSlave, std::span<MeasureRecord> out, std::int32_t first,
                              std::uint8_t channels, std::int16_t count)
{
    if (count < 1 || count > 10 || static_cast<std::size_t>(count) > out.size() || !validNumber(channels)
        || !indexValid(first) || !indexValid(first + count - 1))
        return kPelionRefused;
    const std::uint8_t length = MeasureRecordLength(channels);
    std::array<std::uint16_t, 10> files{};
    std::array<std::uint16_t, 10> records{};
    for (int j = 0; j < count; ++j) {
        const FileAddress a = MeasureFileAddress(first + j);
        files[static_cast<std::size_t>(j)] = a.file;
        records[static_cast<std::size_t>(j)] = a.record;
    }
    const ModbusStatus st = ReadFileRecord(idSlave, std::span(files.data(), static_cast<std::size_t>(count)),
                                           std::span(records.data(), static_cast<std::size_t>(count)), length, 2000, count);
    if (st != kMbOk)
        return st;
    // The recorder sends the records one after the other behind one header.
    const int end = std::min(fileAnswerEnd(), kMaxLinkReply);
    for (int j = 0; j < count; ++j) {
        const int at = kRecordData + 2 * length * j;
        if (at + 2 * length > end)
            return kPelionRefused;
        if (!decodeMeasure(at, at + 2 * length, channels, out[static_cast<std::size_t>(j)]))
            return kPelionRefused;
    }
    return kMbOk;
}

ModbusStatus ReadEventRecord(std::uint8_t idSlave, EventRecord& event, std::int32_t index)
{
    if (!indexValid(index))
        return kPelionRefused;
    const ModbusStatus st = readOneRecord(idSlave, EventFileAddress(index), 0);
    if (st != kMbOk)
        return st;
    double date = 0;
    if (kRecordData + 8 > fileAnswerEnd()
        || !decodeDate(rx(kRecordData), rx(kRecordData + 1), rx(kRecordData + 2), rx(kRecordData + 3),
                       rx(kRecordData + 4), 0, date))
        return kPelionRefused;
    event.DateEvt = date;
    event.Voie = rx(kRecordData + 6);
    event.Code = rx(kRecordData + 7);
    return kMbOk;
}

ModbusStatus ReadUsageLogRecord(std::uint8_t idSlave, UsageLogRecord& line, std::int32_t index)
{
    if (!indexValid(index))
        return kPelionRefused;
    const ModbusStatus st = readOneRecord(idSlave, UsageLogFileAddress(index), 19);
    if (st != kMbOk)
        return st;
    double date = 0;
    const int textLength = rx(2) - 8;
    if (textLength < 0 || kRecordData + 6 + textLength > std::min(fileAnswerEnd(), kMaxLinkReply)
        || !decodeDate(rx(kRecordData), rx(kRecordData + 1), rx(kRecordData + 2), rx(kRecordData + 3),
                       rx(kRecordData + 4), 0, date))
        return kPelionRefused;
    QString text = bytesText(kRecordData + 6, textLength);
    text.replace(QChar(0), QLatin1Char(' '));
    text.truncate(40);
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    line.DateLog = date;
    line.Texte = text;
    return kMbOk;
}

ModbusStatus WritePeriod(std::uint8_t idSlave, std::uint8_t periode)
{
    const std::uint8_t sent = (periode == 0 || periode > 240) ? 30 : periode;
    return WriteSingleRegister(idSlave, 33, sent, 2000);
}

ModbusStatus WriteChannelConfig(std::uint8_t idSlave, const ChannelRecord& ch, int channel)
{
    if (!validNumber(channel))
        return kPelionRefused;
    const int n = channel;
    std::int16_t high = 0, low = 0, scaleLow = 0, scaleHigh = 0;
    if (!toTenths(ch.SeuilHaut, high) || !toTenths(ch.SeuilBas, low) || !toTenths(ch.EchelleBasse, scaleLow)
        || !toTenths(ch.EchelleHaute, scaleHigh))
        return kPelionRefused;
    struct Item {
        int reg;
        std::int16_t value;
    };
    const std::array<Item, 10> items{{
        {145 + n, high},
        {161 + n, low},
        {49 + n, std::int16_t(ch.Valide ? 1 : 0)},
        {129 + n, std::int16_t(ch.AlarmeValide ? 1 : 0)},
        {97 + n, scaleLow},
        {81 + n, scaleHigh},
        {193 + n, ch.EtorNeutAlarme},
        {177 + n, ch.TempoAlarme},
        {65 + n, std::int16_t(ch.NatureCapteur + 1)},
        {225 + n, std::int16_t(ch.CodeUnite + 1)},
    }};
    for (const Item& it : items) {
        const ModbusStatus st = writeSigned(idSlave, static_cast<std::uint16_t>(it.reg), it.value, 2000);
        if (st != kMbOk)
            return st;
    }
    return kMbOk;
}

ModbusStatus WriteAlarmOutput(std::uint8_t idSlave, std::uint8_t output, int channel)
{
    if (!validNumber(channel))
        return kPelionRefused;
    return writeByte(idSlave, static_cast<std::uint16_t>(337 + channel), output, 2000);
}

ModbusStatus WriteRecordInhibitInput(std::uint8_t idSlave, std::uint8_t input, int channel)
{
    if (!validNumber(channel) || input > 16)
        return kPelionRefused;
    return writeByte(idSlave, static_cast<std::uint16_t>(823 + channel), input, 2000);
}

ModbusStatus WriteReminderDelay(std::uint8_t idSlave, std::int16_t& delay, std::uint8_t& channel)
{
    correct(channel);
    if (delay < 1 || delay > 360)
        delay = 60;
    return writeSigned(idSlave, static_cast<std::uint16_t>(209 + channel), delay, 2000);
}

ModbusStatus WriteChannelName(std::uint8_t idSlave, const QString& name, std::uint8_t& channel)
{
    correct(channel);
    const std::vector<std::uint8_t> b = textBytes(name, 12);
    return writeRegs(idSlave, static_cast<std::uint16_t>(33 + channel), b, 2000);
}

ModbusStatus WriteHeader(std::uint8_t idSlave, const QString& header1, const QString& header2)
{
    const ModbusStatus st = writeRegs(idSlave, 354, textBytes(header1, 16), 3000);
    if (st != kMbOk)
        return st;
    return writeRegs(idSlave, 355, textBytes(header2, 16), 3000);
}

ModbusStatus WriteClock(std::uint8_t idSlave, double date)
{
    const QDateTime t = platform::fromOleDate(date);
    if (!t.isValid() || t.date().year() < 2000 || t.date().year() > 2255)
        return kPelionRefused;
    const QDate d = t.date();
    const QTime tm = t.time();
    const std::array<std::uint8_t, 8> b{
        static_cast<std::uint8_t>(d.dayOfWeek()), // Monday 1 .. Sunday 7
        static_cast<std::uint8_t>(d.day()),
        static_cast<std::uint8_t>(d.month()),
        static_cast<std::uint8_t>(d.year() - 2000),
        static_cast<std::uint8_t>(tm.hour()),
        static_cast<std::uint8_t>(tm.minute()),
        static_cast<std::uint8_t>(tm.second()),
        0};
    return writeRegs(idSlave, 356, b, 2000);
}

ModbusStatus WriteOptions(std::uint8_t idSlave, std::uint8_t& nbVoies, OneBased<std::uint8_t, kMaxChannels>& relais)
{
    if (nbVoies != 1 && nbVoies != 2 && nbVoies != 5 && nbVoies != 8 && nbVoies != 16)
        nbVoies = 16;
    const ModbusStatus st = WriteSingleRegister(idSlave, 374, nbVoies, 1000);
    for (int k = 1; k <= 2; ++k)
        if (relais(k) > 3)
            relais(k) = 0;
    if (st != kMbOk)
        return st;
    const std::array<std::uint8_t, 4> b{0, relais(1), 0, relais(2)};
    return writeRegs(idSlave, 258, b, 1000);
}

ModbusStatus WriteReminderOption(std::uint8_t idSlave, bool option)
{
    return WriteSingleRegister(idSlave, 375, option ? 1 : 0, 2000);
}

ModbusStatus WriteLivePrint(std::uint8_t idSlave, bool printOnTheFly)
{
    return WriteSingleRegister(idSlave, 380, printOnTheFly ? 1 : 0, 1000);
}

ModbusStatus WriteBuzzer(std::uint8_t idSlave, bool buzzer)
{
    if (below(idSlave, kFw1_2))
        return kPelionNotSupported;
    return WriteSingleRegister(idSlave, 383, buzzer ? 1 : 0, 1000);
}

ModbusStatus EraseData(std::uint8_t idSlave)
{
    return WriteSingleRegister(idSlave, 357, 1, 1000);
}

ModbusStatus AcknowledgeAlarms(std::uint8_t idSlave)
{
    return WriteSingleRegister(idSlave, 362, 1, 3000);
}

// --- Radio network ---

ModbusStatus ReadWirelessOption(std::uint8_t idSlave, bool& option)
{
    return readFlag(idSlave, 471, option, 1000);
}

ModbusStatus ReadSensorCount(std::uint8_t idSlave, std::uint8_t& count)
{
    return readLowByte(idSlave, 470, count, 0, 2000);
}

ModbusStatus ReadSensorBattery(std::uint8_t idSlave, float& millivolts, std::uint8_t& module)
{
    correct(module);
    const ModbusStatus st = ReadHoldingRegisters(idSlave, static_cast<std::uint16_t>(453 + module), 1, 3000);
    millivolts = st == kMbOk ? static_cast<float>(regValue(0)) : 0.0f;
    return st;
}

ModbusStatus ReadSensorModel(std::uint8_t idSlave, std::uint8_t& model, int module)
{
    if (!validNumber(module))
        return kPelionRefused;
    return readLowByte(idSlave, 437 + module, model, 0, 2000);
}

ModbusStatus ReadSensorAddress(std::uint8_t idSlave, std::uint8_t& address, std::uint8_t& module)
{
    correct(module);
    return readLowByte(idSlave, 471 + module, address, 0, 2000);
}

ModbusStatus ReadSensorVersion(std::uint8_t idSlave, QString& version, int module)
{
    if (!validNumber(module))
        return kPelionRefused;
    const ModbusStatus st = ReadHoldingRegisters(idSlave, static_cast<std::uint16_t>(507 + module), 1, 2000);
    version = st == kMbOk ? versionText(regHigh(0), regLow(0)) : QString();
    return st;
}

ModbusStatus ReadSensorCommState(std::uint8_t idSlave, bool& communicating, int module)
{
    if (!validNumber(module))
        return kPelionRefused;
    return readFlag(idSlave, 523 + module, communicating, 2000);
}

ModbusStatus ReadSensorAlarm539(std::uint8_t idSlave, std::uint8_t& alarm2, int module)
{
    if (!validNumber(module))
        return kPelionRefused;
    return readLowByte(idSlave, 539 + module, alarm2, 0, 2000);
}

ModbusStatus ReadSensorAlarm555(std::uint8_t idSlave, std::uint8_t& alarm1, int module)
{
    if (!validNumber(module))
        return kPelionRefused;
    return readLowByte(idSlave, 555 + module, alarm1, 0, 2000);
}

ModbusStatus ReadSensorSetting571(std::uint8_t idSlave, std::uint8_t& alarmOutput, int module)
{
    if (!validNumber(module))
        return kPelionRefused;
    return readLowByte(idSlave, 571 + module, alarmOutput, 2, 2000);
}

ModbusStatus WriteSensorAlarmOutput(std::uint8_t idSlave, std::uint8_t alarmOutput, int module)
{
    if (!validNumber(module))
        return kPelionRefused;
    return writeByte(idSlave, static_cast<std::uint16_t>(571 + module), alarmOutput, 2000);
}

ModbusStatus ReadSensorSignal(std::uint8_t idSlave, float& signal, int module, std::uint8_t& adressageModules)
{
    if (!validNumber(module))
        return kPelionRefused;
    signal = 0;
    if (below(idSlave, kFw1_2))
        return kPelionNotSupported;
    const ModbusStatus st = ReadHoldingRegisters(idSlave, static_cast<std::uint16_t>(629 + module), 1, 2000);
    if (st != kMbOk)
        return st;
    if (!below(idSlave, kFw8_0))
        signal = regValue(0);
    else if (adressageModules == 1)
        signal = static_cast<float>(regLow(0)) - 100.0f;
    else
        signal = -static_cast<float>(regLow(0));
    return kMbOk;
}

ModbusStatus ReadSensorGateway(std::uint8_t idSlave, std::uint8_t& gateway, int module)
{
    if (!validNumber(module))
        return kPelionRefused;
    if (below(idSlave, kFw1_3)) {
        gateway = 0;
        return kPelionNotSupported;
    }
    return readLowByte(idSlave, 661 + module, gateway, 0, 2000);
}

ModbusStatus ReadSensorIdentifier(std::uint8_t idSlave, std::int32_t& identifier, int module)
{
    if (!validNumber(module))
        return kPelionRefused;
    if (below(idSlave, kFw2_4)) {
        identifier = 0;
        return kPelionNotSupported;
    }
    return read32(idSlave, 790 + 2 * module, identifier);
}

namespace {
// Firmware 1.0 and older have one gateway, at registers 504 to 507.
bool singleGateway(std::uint8_t idSlave)
{
    return LinkFirmwareVersion(idSlave) <= 256;
}
} // namespace

ModbusStatus ReadGatewayChannel(std::uint8_t idSlave, std::uint8_t& canal, int gateway)
{
    if (!validGateway(gateway))
        return kPelionRefused;
    if (singleGateway(idSlave)) {
        if (gateway != 1) {
            canal = 0;
            return kPelionNotSupported;
        }
        return readLowByte(idSlave, 504, canal, 0, 2000);
    }
    return readLowByte(idSlave, 587 + gateway, canal, 0, 2000);
}

ModbusStatus WriteGatewayChannel(std::uint8_t idSlave, std::uint8_t canal, int gateway)
{
    if (!validGateway(gateway))
        return kPelionRefused;
    if (below(idSlave, kFw1_3))
        return kPelionNotSupported;
    return WriteSingleRegister(idSlave, static_cast<std::uint16_t>(587 + gateway), canal, 3000);
}

ModbusStatus ReadGatewayPanId(std::uint8_t idSlave, QString& panId, int gateway)
{
    if (!validGateway(gateway))
        return kPelionRefused;
    const int reg = singleGateway(idSlave) ? 505 : 594 + gateway;
    const ModbusStatus st = ReadHoldingRegisters(idSlave, static_cast<std::uint16_t>(reg), 1, 2000);
    panId = st == kMbOk ? ByteToHex2(regHigh(0)) + ByteToHex2(regLow(0)) : QString();
    return st;
}

ModbusStatus WriteGatewayPanId(std::uint8_t idSlave, const QString& panId, int gateway)
{
    if (!validGateway(gateway) || panId.size() != 4)
        return kPelionRefused;
    if (below(idSlave, kFw1_3))
        return kPelionNotSupported;
    const std::int32_t value = hexPair(panId, 0) * 256 + hexPair(panId, 2);
    return WriteSingleRegister(idSlave, static_cast<std::uint16_t>(594 + gateway), value, 3000);
}

ModbusStatus ReadGatewayExtPanId(std::uint8_t idSlave, QString& extPanId, int gateway)
{
    if (!validGateway(gateway))
        return kPelionRefused;
    const int reg = singleGateway(idSlave) ? 506 : 601 + gateway;
    const ModbusStatus st = ReadHoldingRegisters(idSlave, static_cast<std::uint16_t>(reg), 4, 2000);
    if (st == kMbOk) {
        QString s;
        for (int i = 0; i < 8; ++i)
            s += ByteToHex2(rx(3 + i));
        extPanId = s;
    }
    return st;
}

ModbusStatus WriteGatewayExtPanId(std::uint8_t idSlave, const QString& extPanId, int gateway)
{
    if (!validGateway(gateway) || extPanId.size() != 16)
        return kPelionRefused;
    if (below(idSlave, kFw1_3))
        return kPelionNotSupported;
    std::array<std::uint8_t, 8> b{};
    for (int i = 0; i < 8; ++i)
        b[static_cast<std::size_t>(i)] = hexPair(extPanId, 2 * i);
    return writeRegs(idSlave, static_cast<std::uint16_t>(601 + gateway), b, 3000);
}

ModbusStatus ReadGatewayVersion(std::uint8_t idSlave, QString& version, int gateway)
{
    if (!validGateway(gateway))
        return kPelionRefused;
    const int reg = singleGateway(idSlave) ? 507 : 608 + gateway;
    const ModbusStatus st = ReadHoldingRegisters(idSlave, static_cast<std::uint16_t>(reg), 1, 2000);
    version = st == kMbOk ? versionText(regHigh(0), regLow(0)) : QString();
    return st;
}

ModbusStatus ReadGatewayStatus(std::uint8_t idSlave, std::uint8_t& status, int gateway)
{
    if (!validGateway(gateway))
        return kPelionRefused;
    if (below(idSlave, kFw1_2)) {
        status = 0;
        return kPelionNotSupported;
    }
    return readLowByte(idSlave, 622 + gateway, status, 0, 3000);
}

std::uint16_t RepeaterRegister(int gateway, int repeater)
{
    return static_cast<std::uint16_t>(988 + 1536 * (gateway - 1) + 12 * repeater);
}

ModbusStatus ReadRepeaterRecord(std::uint8_t idSlave, RfRepeater& record, int gateway, int repeater)
{
    record = RfRepeater{};
    if (!validGateway(gateway) || repeater < 1 || repeater > kMaxRepeaters)
        return kPelionRefused;
    if (below(idSlave, kFw1_2))
        return kPelionNotSupported;
    const ModbusStatus st = ReadHoldingRegisters(idSlave, RepeaterRegister(gateway, repeater), 12, 3000);
    if (st != kMbOk)
        return st;
    record.State = regLow(0);
    record.Model = static_cast<std::uint8_t>(regValue(1));
    record.Version = versionText(regHigh(2), regLow(2));
    record.Mac = hex4(static_cast<std::uint16_t>(regValue(4))) + QLatin1Char(' ') + hex4(static_cast<std::uint16_t>(regValue(3)));
    record.ShortId = hex4(static_cast<std::uint16_t>(regValue(5)));
    record.Hops = regLow(6);
    record.Signal = static_cast<float>(regValue(7)) - 100.0f;
    record.NeighbourRouters = regLow(8);
    record.GoodNeighbourRouters = regLow(9);
    record.SensorsConnected = regLow(10);
    record.KeepAlives = regHigh(11) * 256 + regLow(11);
    return kMbOk;
}

ModbusStatus OpenWirelessNetwork(std::uint8_t idSlave)
{
    return WriteSingleRegister(idSlave, 646, 1, 3000);
}

ModbusStatus CloseWirelessNetwork(std::uint8_t idSlave)
{
    return WriteSingleRegister(idSlave, 647, 1, 3000);
}

ModbusStatus ApplyGatewaySettings(std::uint8_t idSlave, int gateway)
{
    if (!validGateway(gateway))
        return kPelionRefused;
    if (below(idSlave, kFw1_3))
        return kPelionNotSupported;
    return WriteSingleRegister(idSlave, static_cast<std::uint16_t>(647 + gateway), 1, 10000);
}

ModbusStatus DissociateGateway(std::uint8_t idSlave, int gateway)
{
    if (!validGateway(gateway))
        return kPelionRefused;
    if (below(idSlave, kFw1_3))
        return kPelionNotSupported;
    return WriteSingleRegister(idSlave, static_cast<std::uint16_t>(654 + gateway), 1, 3000);
}

ModbusStatus RebootRecorder(std::uint8_t idSlave)
{
    if (below(idSlave, kFw1_3))
        return kPelionNotSupported;
    return WriteSingleRegister(idSlave, 678, 1, 10000);
}

// --- Channel sources ---

ModbusStatus ReadChannelSourceAddress(std::uint8_t idSlave, std::uint8_t& address, std::uint8_t& channel)
{
    correct(channel);
    return readLowByte(idSlave, 405 + channel, address, 0, 2000);
}

ModbusStatus WriteChannelSourceAddress(std::uint8_t idSlave, std::uint8_t address, int channel)
{
    if (!validNumber(channel))
        return kPelionRefused;
    return writeByte(idSlave, static_cast<std::uint16_t>(405 + channel), address, 2000);
}

ModbusStatus ReadChannelSourceInput(std::uint8_t idSlave, std::uint8_t& input, std::uint8_t& channel)
{
    correct(channel);
    return readLowByte(idSlave, 421 + channel, input, 0, 2000);
}

ModbusStatus WriteChannelSourceInput(std::uint8_t idSlave, std::uint8_t input, std::uint8_t& channel)
{
    correct(channel);
    return writeByte(idSlave, static_cast<std::uint16_t>(421 + channel), input, 2000);
}

ModbusStatus ReadChannelSourceId(std::uint8_t idSlave, std::int32_t& identifier, int channel)
{
    if (!validNumber(channel))
        return kPelionRefused;
    if (below(idSlave, kFw2_4)) {
        identifier = 0;
        return kPelionNotSupported;
    }
    return read32(idSlave, 758 + 2 * channel, identifier);
}

ModbusStatus WriteChannelSourceId(std::uint8_t idSlave, std::int32_t identifier, int channel)
{
    if (!validNumber(channel))
        return kPelionRefused;
    if (below(idSlave, kFw2_4))
        return kPelionNotSupported;
    return write32(idSlave, 758 + 2 * channel, identifier);
}

// --- MODBUS controllers ---

ModbusStatus ReadModbusMasterOption(std::uint8_t idSlave, bool& option)
{
    if (below(idSlave, kFw1_4)) {
        option = false;
        return kPelionNotSupported;
    }
    return readFlag(idSlave, 679, option, 1000);
}

ModbusStatus ReadSlaveAddress(std::uint8_t idSlave, std::uint8_t& address, std::uint8_t& entry)
{
    correct(entry);
    if (below(idSlave, kFw1_4)) {
        address = 0;
        return kPelionNotSupported;
    }
    return readLowByte(idSlave, 679 + entry, address, 0, 2000);
}

ModbusStatus WriteSlaveAddress(std::uint8_t idSlave, std::uint8_t address, int entry)
{
    if (!validNumber(entry))
        return kPelionRefused;
    if (below(idSlave, kFw2_0))
        return kPelionNotSupported;
    return writeByte(idSlave, static_cast<std::uint16_t>(679 + entry), address, 2000);
}

ModbusStatus ReadSlaveCode(std::uint8_t idSlave, std::int16_t& code, int entry)
{
    if (!validNumber(entry))
        return kPelionRefused;
    if (below(idSlave, kFw1_4)) {
        code = 0;
        return kPelionNotSupported;
    }
    return readValue(idSlave, 695 + entry, code, 0, 2000);
}

ModbusStatus WriteSlaveCode(std::uint8_t idSlave, std::int16_t code, int entry)
{
    if (!validNumber(entry))
        return kPelionRefused;
    if (below(idSlave, kFw2_0))
        return kPelionNotSupported;
    const std::array<std::uint8_t, 2> b{SlaveMakerCode(code), SlaveModelCode(code)};
    return writeRegs(idSlave, static_cast<std::uint16_t>(695 + entry), b, 2000);
}

ModbusStatus ReadSlaveEnabled(std::uint8_t idSlave, bool& enabled, int entry)
{
    if (!validNumber(entry))
        return kPelionRefused;
    if (below(idSlave, kFw1_4)) {
        enabled = false;
        return kPelionNotSupported;
    }
    return readFlag(idSlave, 711 + entry, enabled, 2000);
}

ModbusStatus ReadSlaveAlarmOutput(std::uint8_t idSlave, std::uint8_t& output, int entry)
{
    if (!validNumber(entry))
        return kPelionRefused;
    if (below(idSlave, kFw1_4)) {
        output = 2;
        return kPelionNotSupported;
    }
    return readLowByte(idSlave, 743 + entry, output, 2, 2000);
}

ModbusStatus WriteSlaveAlarmOutput(std::uint8_t idSlave, std::uint8_t output, int entry)
{
    if (!validNumber(entry))
        return kPelionRefused;
    if (below(idSlave, kFw1_4))
        return kPelionNotSupported;
    return writeByte(idSlave, static_cast<std::uint16_t>(743 + entry), output, 2000);
}

// --- Firmware ---

ModbusStatus StartFirmwareUpdate(std::uint8_t idSlave)
{
    return WriteSingleRegister(idSlave, 405, 1, 1000);
}

ModbusStatus WriteFirmwareLine(std::uint8_t idSlave, const QString& line, std::int16_t& record)
{
    QByteArray b = platform::toWindows1252(line);
    if (b.size() % 2 != 0)
        b.append('\0');
    const int largest = FindDevice(idSlave).IfType == kIfModbusTcp ? kMaxFirmwareLineBytesTcp : kMaxFirmwareLineBytes;
    if (b.isEmpty() || b.size() > largest || record < 0) {
        qCWarning(lcPelion) << "firmware line refused:" << b.size() << "bytes, record" << record;
        return kPelionRefused;
    }
    const std::vector<std::uint8_t> data(b.begin(), b.end());
    return WriteFileRecord(idSlave, 200, static_cast<std::uint16_t>(record), data, static_cast<std::uint8_t>(data.size()),
                           1000);
}

} // namespace REQ_PELION

// --- Whole operations ---

namespace {

using namespace REQ_PELION;

// The wireless part of a configuration read.
ModbusStatus readWirelessPart(LoggerRecord& r, std::uint8_t id)
{
    GlobalData& g = gd();
    setWaitCaption(ResText(2601));
    if (r.Version >= 0x700) {
        for (int n = 1; n <= 16; ++n)
            ReadSensorIdentifier(id, g.RfModules(n).NumSerieRf, n);
        r.AdressageModules = 2;
    } else {
        for (int n = 1; n <= 16; ++n) {
            const ModbusStatus st = ReadSensorIdentifier(id, g.RfModules(n).NumSerieRf, n);
            if (st == kMbOk) {
                r.AdressageModules = 2;
                continue;
            }
            // A recorder without identifiers (exception 2, or a firmware
            // without them) names its modules by address.
            if (st == 2 || st == kPelionNotSupported) {
                r.AdressageModules = 1;
                break;
            }
            return st;
        }
    }

    r.NbPasserelles = 0;
    for (int gw = 1; gw <= kMaxRfGateways; ++gw) {
        RfGateway& e = g.RfGateways(gw);
        ModbusStatus st = ReadGatewayChannel(id, e.Canal, gw);
        if (st == kPelionNotSupported)
            continue;
        if (st != kMbOk)
            return st;
        if (e.Canal == 0)
            continue;
        e.Adresse = static_cast<std::uint8_t>(gw);
        if ((st = ReadGatewayPanId(id, e.PanId, gw)) != kMbOk)
            return st;
        if ((st = ReadGatewayExtPanId(id, e.ExtPanId, gw)) != kMbOk)
            return st;
        if ((st = ReadGatewayVersion(id, e.VersionPasserelle, gw)) != kMbOk)
            return st;
        st = ReadGatewayStatus(id, e.Etat, gw);
        if (st != kMbOk && st != kPelionNotSupported)
            return st;
        ++r.NbPasserelles;
    }

    for (std::uint8_t n = 1; n <= r.NbVoies; ++n) {
        ChannelRecord& ch = r.Voies(n);
        std::uint8_t k = n;
        const ModbusStatus st = r.AdressageModules == 2 ? ReadChannelSourceId(id, ch.IdSource, n)
                                                        : ReadChannelSourceAddress(id, ch.AdrSource, k);
        if (st != kMbOk)
            return st;
        k = n;
        ReadChannelSourceInput(id, ch.EntreeSource, k);
    }

    ModbusStatus st = ReadSensorCount(id, r.NbModulesRf);
    if (r.NbModulesRf > kMaxRfModules) {
        WriteLog(QStringLiteral("Nombre de modules sans-fil limité à %1 (lu : %2)").arg(kMaxRfModules).arg(r.NbModulesRf));
        r.NbModulesRf = kMaxRfModules;
    }
    g.RfGateways(1).NbModules = r.NbModulesRf;
    if (st != kMbOk)
        return st;
    for (std::uint8_t m = 1; m <= r.NbModulesRf; ++m) {
        RfModule& mod = g.RfModules(m);
        std::uint8_t k = m;
        if ((st = ReadSensorBattery(id, mod.Batterie, k)) != kMbOk)
            return st;
        if ((st = ReadSensorModel(id, mod.Modele, m)) != kMbOk)
            return st;
        k = m;
        if ((st = ReadSensorAddress(id, mod.Adresse, k)) != kMbOk)
            return st;
        if ((st = ReadSensorVersion(id, mod.Texte, m)) != kMbOk)
            return st;
        if ((st = ReadSensorSetting571(id, mod.SortieAlarme, m)) != kMbOk)
            return st;
    }
    return kMbOk;
}

ModbusStatus readControllerPart(LoggerRecord& r, std::uint8_t id)
{
    GlobalData& g = gd();
    setWaitCaption(ResText(2602));
    r.NbEsclavesMb = 0;
    for (std::uint8_t s = 1; s <= kMaxMbSlaves; ++s) {
        MbSlave& e = g.MbSlaves(s);
        std::uint8_t k = s;
        ModbusStatus st = ReadSlaveAddress(id, e.Adresse, k);
        if (st != kMbOk)
            return st;
        if (e.Adresse == 0)
            continue;
        if ((st = ReadSlaveCode(id, e.CodeEsclave, s)) != kMbOk)
            return st;
        if ((st = ReadSlaveEnabled(id, e.Actif, s)) != kMbOk)
            return st;
        if ((st = ReadSlaveAlarmOutput(id, e.SortieAlarme, s)) != kMbOk)
            return st;
        ++r.NbEsclavesMb;
    }
    ModbusStatus last = kMbOk;
    for (std::uint8_t n = 1; n <= r.NbVoies; ++n) {
        std::uint8_t k = n;
        const ModbusStatus st = ReadChannelSourceAddress(id, r.Voies(n).AdrSource, k);
        if (st != kMbOk)
            return st;
        k = n;
        last = ReadChannelSourceInput(id, r.Voies(n).EntreeSource, k);
    }
    return last;
}

} // namespace

ModbusStatus ReadPelionConfig(LoggerRecord& r, std::uint8_t& idSlave)
{
    idSlave = r.IdSlave;
    const std::uint8_t id = r.IdSlave;
    ModbusStatus st = ReadLinkFirmwareVersion(id, r.VersionText, r.Version);
    if (st != kMbOk)
        return st;
    if ((st = ReadSerialNumber(id, r.NumSerie)) != kMbOk)
        return st;
    if ((st = ReadPeriod(id, r.Periode)) != kMbOk)
        return st;
    if ((st = ReadOptions(id, r.NbVoies, r.Relais, r.PrinterFitted, r.OptionCode)) != kMbOk)
        return st;
    if ((st = ReadReminderOption(id, r.OptRappelAlarme)) != kMbOk)
        return st;

    const bool firmware6 = (static_cast<std::uint16_t>(r.Version) & 0xFF00) == 0x600;
    for (std::uint8_t n = 1; n <= r.NbVoies; ++n) {
        setWaitCaption(ResText(2600) + QString::number(n));
        ChannelRecord& ch = r.Voies(n);
        std::uint8_t k = n;
        if ((st = ReadChannelConfig(id, ch, k)) != kMbOk)
            return st;
        if ((st = ReadAlarmOutput(id, ch.SortieAlarme, n)) != kMbOk)
            return st;
        if (firmware6 && (st = ReadRecordInhibitInput(id, ch.EtorNeutEnreg, n)) != kMbOk)
            return st;
        if ((st = ReadChannelOffset(id, ch.Offset, n)) != kMbOk)
            return st;
        k = n;
        if ((st = ReadChannelName(id, ch.Nom, k)) != kMbOk)
            return st;
        k = n;
        if (r.OptRappelAlarme && (st = ReadReminderDelay(id, ch.TempoRappel, k)) != kMbOk)
            return st;
    }
    if ((st = ReadHeader(id, r.Entete1, r.Entete2)) != kMbOk)
        return st;
    if ((st = ReadClock(id, r.DateConfig, r.JourSemaine)) != kMbOk)
        return st;
    ReadLivePrint(id, r.PrintOnTheFly);
    ReadBuzzer(id, r.Buzzer);
    ReadWirelessOption(id, r.OptPasserelle);

    if (r.OptPasserelle && (st = readWirelessPart(r, id)) != kMbOk)
        return st;

    st = ReadModbusMasterOption(id, r.OptModbusMaitre);
    // A firmware without controllers has none: that is no failure.
    if (st == kPelionNotSupported)
        return kMbOk;
    if (!r.OptModbusMaitre)
        return st;
    return readControllerPart(r, id);
}

ModbusStatus ReadPelionUsageLog(std::uint8_t idSlave, std::int16_t& nbLogs, bool showProgress)
{
    return ReadPelionUsageLog(idSlave, nbLogs, showProgress, gd().DataSet.UsageLogData);
}

ModbusStatus ReadPelionUsageLog(std::uint8_t idSlave, std::int16_t& nbLogs, bool showProgress,
                                OneBasedVector<UsageLogRecord>& into)
{
    std::int16_t count = 0;
    nbLogs = 0;
    const ModbusStatus countStatus = ReadUsageLogCount(idSlave, count);
    if (countStatus != kMbOk) {
        WriteLog(QStringLiteral("Lecture du nombre de logs impossible : erreur ") + QString::number(countStatus));
        return countStatus;
    }
    WriteLog(QStringLiteral("Nombre de logs à récupérer : ") + QString::number(count));
    const int capacity = static_cast<int>(std::min<std::size_t>(into.capacity(), 32767));
    int n = std::max<int>(count, 0);
    if (n > capacity) {
        WriteLog(QStringLiteral("Nombre de logs limité à %1 : les %2 plus récents ne sont pas lus").arg(capacity).arg(n - capacity));
        n = capacity;
    }
    int stored = 0;
    for (int i = 0; i < n; ++i) {
        if (showProgress && progressSink())
            progressSink()(static_cast<float>(i) / static_cast<float>(n) * 100.0f);
        const ModbusStatus st = ReadUsageLogRecord(idSlave, into(stored + 1), i);
        if (st == kMbOk)
            ++stored;
        else if (st != kPelionRefused)
            return st;
        nbLogs = static_cast<std::int16_t>(stored);
    }
    return kMbOk;
}

} // namespace tessaly
