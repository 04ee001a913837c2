/*
 * Converts between the recorder's holding-register bytes and the program's records: dates, clock
 * settings, values in tenths, two-line headers, names, measures, events and channel settings. Text
 * goes through Windows-1252, values are big-endian signed 16-bit tenths, and years are stored as
 * an offset from 2000. The decoders that return a bool give false on short input or an impossible
 * date, and write their output only after the checks pass. The encoders give false when a value
 * does not fit its field.
 */
#include "recorder_access/holding_codec.h"

#include "core/Global_Records.h"
#include "core/Global_Helpers.h"
#include "platform/clock.h"
#include "platform/shown_number.h"
#include "platform/text_codec.h"

#include <QByteArray>
#include <cmath>

namespace tessaly::holding_codec {

namespace {

QString textOf(std::span<const std::uint8_t> b)
{
    return platform::fromWindows1252(QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size())));
}

std::vector<std::uint8_t> bytesOf(const QString& text)
{
    const QByteArray raw = platform::toWindows1252(text);
    return std::vector<std::uint8_t>(raw.begin(), raw.end());
}

// Trimmed of blanks only (NUL and other characters stay).
QString trimBlanks(const QString& s)
{
    qsizetype a = 0, e = s.size();
    while (a < e && s[a] == QLatin1Char(' '))
        ++a;
    while (e > a && s[e - 1] == QLatin1Char(' '))
        --e;
    return s.mid(a, e - a);
}

// The year byte counts from 2000, so 0 to 255 covers 2000 to 2255. QDate rejects impossible days
// such as 31 April. The time parts are checked here because the byte values are not limited. out
// is written only on success.
bool dateOf(int year2000, int month, int day, int hour, int minute, int second, double& out)
{
    const QDate d(2000 + year2000, month, day);
    if (!d.isValid() || hour > 23 || minute > 59 || second > 59)
        return false;
    out = platform::toOleDate(d, QTime(hour, minute, second));
    return true;
}

} // namespace

// The two bytes form a signed 16-bit count of tenths. For example, 0xFF 0x9C gives 0xFF9C, which
// is -100, which gives -10.0.
float tenths(std::uint8_t high, std::uint8_t low)
{
    return static_cast<float>(static_cast<std::int16_t>(static_cast<std::uint16_t>(high << 8 | low))) / 10.0f;
}

// Any tenths count outside -32768..32767 fails, because it cannot fill two bytes.
bool toTenths(float value, std::int16_t& out)
{
    const std::optional<std::int64_t> t = platform::tenths_as_shown(static_cast<double>(value));
    if (!t || *t < -32768 || *t > 32767)
        return false;
    out = static_cast<std::int16_t>(*t);
    return true;
}

std::array<std::uint8_t, 2> be16(std::int16_t v)
{
    const auto u = static_cast<std::uint16_t>(v);
    return {static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u & 0xFF)};
}

// Byte order is minute, hour, day, month, year; the seconds are always 0.
bool decodeDate5(std::span<const std::uint8_t> b, double& out)
{
    if (b.size() < 5)
        return false;
    return dateOf(b[4], b[3], b[2], b[1], b[0], 0, out);
}

// Same order as decodeDate5, with a weekday byte between hour and day. That byte is passed back as
// it is, without being checked.
bool decodeClock(std::span<const std::uint8_t> b, double& date, std::uint8_t& weekdayByte)
{
    if (b.size() < 6)
        return false;
    double d = 0;
    if (!dateOf(b[5], b[4], b[3], b[1], b[0], 0, d))
        return false;
    date = d;
    weekdayByte = b[2];
    return true;
}

// Years are limited to 2000..2255 because only year - 2000 fits the byte. fromSunday gives Sunday
// 0 to Saturday 6, and sundayIs shifts it. For example, with sundayIs 1 a Wednesday (Qt 3) is
// stored as 4.
bool encodeClock(double date, int sundayIs, std::array<std::uint8_t, 6>& out)
{
    const QDateTime t = platform::fromOleDate(date);
    if (!t.isValid() || t.date().year() < 2000 || t.date().year() > 2255)
        return false;
    // Qt counts Monday 1 to Sunday 7.
    const int fromSunday = t.date().dayOfWeek() % 7;
    out = {static_cast<std::uint8_t>(t.time().minute()), static_cast<std::uint8_t>(t.time().hour()),
           static_cast<std::uint8_t>(fromSunday + sundayIs), static_cast<std::uint8_t>(t.date().day()),
           static_cast<std::uint8_t>(t.date().month()), static_cast<std::uint8_t>(t.date().year() - 2000)};
    return true;
}

// Reads at most 32 bytes as two 16-character lines. NULs become blanks only after the first trim,
// and the second trim removes NUL padding at the ends. Input shorter than 32 bytes gives a short
// or empty second line.
void decodeHeader(std::span<const std::uint8_t> b, QString& line1, QString& line2)
{
    const QString all = textOf(b.first(std::min<std::size_t>(b.size(), 32)));
    const auto line = [](QString s) {
        s = trimBlanks(s);
        s.replace(QChar(0), QLatin1Char(' '));
        return trimBlanks(s);
    };
    line1 = line(all.left(16));
    line2 = line(all.mid(16, 16));
}

// Both lines are padded or cut to 16 places, and the resize makes the result exactly 32 bytes
// whatever the conversion returns.
std::vector<std::uint8_t> encodeHeader(const QString& line1, const QString& line2)
{
    // Each line keeps its own 16 places: a long first line never pushes the second.
    const auto field = [](const QString& s) { return s.trimmed().left(16).leftJustified(16, QLatin1Char(' ')); };
    std::vector<std::uint8_t> out = bytesOf(field(line1) + field(line2));
    out.resize(32, ' ');
    return out;
}

// The name is trimmed, then padded or cut to 12 places; the resize keeps exactly 12 bytes.
std::vector<std::uint8_t> encodeName(const QString& name)
{
    std::vector<std::uint8_t> out = bytesOf(name.trimmed().leftJustified(12, QLatin1Char(' ')).left(12));
    out.resize(12, ' ');
    return out;
}

// Bytes that IsAllowedKey refuses become blanks before the text conversion, and the result is
// fully trimmed. decodeQv8Name, in contrast, strips only blanks and keeps NULs.
QString decodeSorvexName(std::span<const std::uint8_t> b)
{
    QByteArray raw;
    for (std::uint8_t c : b)
        raw.append(static_cast<char>(IsAllowedKey(c, true) ? c : ' '));
    QString s = platform::fromWindows1252(raw);
    s.replace(QChar(0), QLatin1Char(' '));
    return s.trimmed();
}

QString decodeQv8Name(std::span<const std::uint8_t> b)
{
    return trimBlanks(textOf(b));
}

// QV8 uses 5 date bytes, 1 alarm byte and 5 values of 2 bytes each, which is 16. The 8-channel
// layout is 5 + 1 + 8 × 2 = 22.
int measureBytes(model_family family, int channels)
{
    if (family == model_family::QV8)
        return 16;
    return channels == 16 ? 40 : 22;
}

// Alarm bits are read from the high bit down: channel k takes bit topBit - (k - 1). For example,
// with 8 channels and an alarm byte of 0x80, only channel 1 is alarmed. Channels beyond the number
// taken keep the values of a fresh MeasureRecord.
bool decodeMeasure(model_family family, int channels, std::span<const std::uint8_t> b, MeasureRecord& record)
{
    if (static_cast<int>(b.size()) < measureBytes(family, channels) || channels < 1 || channels > kMaxChannels)
        return false;
    double date = 0;
    if (!decodeDate5(b, date))
        return false;
    MeasureRecord r;
    int taken = 0;
    std::uint16_t alarms = 0;
    int first = 0;
    int topBit = 0;
    if (family == model_family::QV8) {
        taken = 5;
        alarms = b[5];
        first = 6;
        topBit = 4;
    } else if (channels == 16) {
        taken = 16;
        alarms = static_cast<std::uint16_t>(b[5] << 8 | b[6]);
        first = 7;
        topBit = 15;
    } else {
        taken = std::min(channels, 8);
        alarms = b[5];
        first = 6;
        topBit = 7;
    }
    for (int k = 1; k <= taken; ++k) {
        const auto at = static_cast<std::size_t>(first + 2 * (k - 1));
        r.DateVoie(k) = date;
        r.Valeurs(k).Valeur = tenths(b[at], b[at + 1]);
        r.Valeurs(k).Alarme = (alarms >> (topBit - (k - 1))) & 1;
    }
    record = r;
    return true;
}

// Byte 5 holds the channel in its high nibble and the code in its low nibble. On QV8, channels
// outside 1..5 become 1 and codes outside 1..6 become 6. Other families store channel - 1 and the
// raw code, so 0x23 gives channel 3, code 3.
bool decodeEvent(model_family family, std::span<const std::uint8_t> b, EventRecord& event)
{
    if (b.size() < 6)
        return false;
    double date = 0;
    if (!decodeDate5(b, date))
        return false;
    const int high = b[5] >> 4;
    const int low = b[5] & 0x0F;
    int voie = 0;
    int code = 0;
    if (family == model_family::QV8) {
        voie = (high == 0 || high > 5) ? 1 : high;
        code = (low == 0 || low > 6) ? 6 : low;
    } else {
        voie = high + 1;
        if (voie < 1 || voie > 16)
            voie = 1;
        code = low;
    }
    event.DateEvt = date;
    event.Voie = static_cast<std::uint8_t>(voie);
    event.Code = static_cast<std::uint8_t>(code);
    return true;
}

// Bytes 10 and 12 are not read. Byte 15 holds the sensor nature in bits 0-1 and the unit code in
// bits 2-3.
bool decodeSorvexChannelBlock(std::span<const std::uint8_t> b, ChannelRecord& c)
{
    if (b.size() < 16)
        return false;
    c.SeuilHaut = tenths(b[0], b[1]);
    c.SeuilBas = tenths(b[2], b[3]);
    c.Valide = b[4] != 0;
    c.AlarmeValide = b[5] != 0;
    c.EchelleBasse = tenths(b[6], b[7]);
    c.EchelleHaute = tenths(b[8], b[9]);
    c.EtorNeutAlarme = b[11];
    c.EtorNeutEnreg = b[13];
    c.TempoAlarme = b[14];
    c.NatureCapteur = b[15] & 0x03;
    c.CodeUnite = (b[15] >> 2) & 0x03;
    return true;
}

// Fails if a threshold or scale end does not fit in tenths, or if the nature or unit exceeds 2
// bits. Bytes 10 and 12 are written as 0.
bool encodeSorvexChannelBlock(const ChannelRecord& c, std::array<std::uint8_t, 16>& out)
{
    std::int16_t high = 0, low = 0, scaleLow = 0, scaleHigh = 0;
    if (!toTenths(c.SeuilHaut, high) || !toTenths(c.SeuilBas, low) || !toTenths(c.EchelleBasse, scaleLow)
        || !toTenths(c.EchelleHaute, scaleHigh) || c.NatureCapteur > 3 || c.CodeUnite > 3)
        return false;
    const auto h = be16(high), l = be16(low), sl = be16(scaleLow), sh = be16(scaleHigh);
    out = {h[0], h[1], l[0], l[1], static_cast<std::uint8_t>(c.Valide ? 1 : 0), static_cast<std::uint8_t>(c.AlarmeValide ? 1 : 0),
           sl[0], sl[1], sh[0], sh[1], 0, c.EtorNeutAlarme, 0, c.EtorNeutEnreg, c.TempoAlarme,
           static_cast<std::uint8_t>(c.CodeUnite * 4 + c.NatureCapteur)};
    return true;
}

bool decodeQv8ChannelBlock(std::span<const std::uint8_t> b, ChannelRecord& c)
{
    if (b.size() < 6)
        return false;
    c.SeuilHaut = tenths(b[0], b[1]);
    c.SeuilBas = tenths(b[2], b[3]);
    c.Valide = b[4] != 0;
    c.AlarmeValide = b[5] != 0;
    return true;
}

bool encodeQv8ChannelBlock(const ChannelRecord& c, std::array<std::uint8_t, 6>& out)
{
    std::int16_t high = 0, low = 0;
    if (!toTenths(c.SeuilHaut, high) || !toTenths(c.SeuilBas, low))
        return false;
    const auto h = be16(high), l = be16(low);
    out = {h[0], h[1], l[0], l[1], static_cast<std::uint8_t>(c.Valide ? 1 : 0), static_cast<std::uint8_t>(c.AlarmeValide ? 1 : 0)};
    return true;
}

// EtorNeutEnreg is set to 0 after ClearChannelConfig, whatever that call left in it.
void setChannelDefaults(ChannelRecord& c)
{
    ClearChannelConfig(c);
    c.EtorNeutEnreg = 0;
}

} // namespace tessaly::holding_codec
