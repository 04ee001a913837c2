#include "core/Global_Data_Routines.h"

#include "core/global_data.h"
#include "platform/text_codec.h"

#include <QDate>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace tessaly {

bool ReadLineToCR(QIODevice& file, QString& line)
{
    line.clear();
    if (file.atEnd())
        return false;
    QByteArray bytes;
    char c = 0;
    while (file.getChar(&c)) {
        bytes.append(c);
        if (c == '\r')
            break;
    }
    line = platform::fromWindows1252(bytes);
    const qsizetype lf = line.indexOf(QLatin1Char('\n'));
    if (lf >= 0)
        line.remove(lf, 1);
    const qsizetype cr = line.indexOf(QLatin1Char('\r'));
    if (cr >= 0)
        line.remove(cr, 1);
    return true;
}

void ClearMeasureArray()
{
    auto& data = gd().MeasureData;
    std::fill(data.data(), data.data() + data.capacity(), MeasureRecord{});
}

void ClearEventArray()
{
    auto& data = gd().EventData;
    std::fill(data.data(), data.data() + data.capacity(), EventRecord{});
}

void ClearLogArray()
{
    auto& data = gd().UsageLogData;
    std::fill(data.data(), data.data() + data.capacity(), UsageLogRecord{});
}

namespace {

// A count kept in a float, rounded (half to even) and held within 0..cap.
std::size_t countOf(double value, std::size_t cap)
{
    if (!(value > 0))
        return 0;
    const double n = std::nearbyint(value);
    return n >= static_cast<double>(cap) ? cap : static_cast<std::size_t>(n);
}

std::size_t channelCount(const LoggerRecord& record)
{
    return std::min<std::size_t>(record.NbVoies, kMaxChannels);
}

// Dates compare as numbers; a NaN date sorts after every other so the order stays strict.
double dateKey(double d)
{
    return std::isnan(d) ? std::numeric_limits<double>::infinity() : d;
}

struct ChannelEntry {
    double date;
    MeasureValue value;
};

void sortChannel(MeasureRecord* records, std::size_t n, std::size_t k, std::vector<ChannelEntry>& column)
{
    bool sorted = true;
    for (std::size_t i = 1; i < n && sorted; ++i)
        sorted = !(dateKey(records[i].DateVoie.items[k]) < dateKey(records[i - 1].DateVoie.items[k]));
    if (sorted)
        return;
    // Only this channel's date and value move: sort a copy of the column, not the records.
    column.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        column[i] = {records[i].DateVoie.items[k], records[i].Valeurs.items[k]};
    std::stable_sort(column.begin(), column.end(), [](const ChannelEntry& a, const ChannelEntry& b) {
        return dateKey(a.date) < dateKey(b.date);
    });
    for (std::size_t i = 0; i < n; ++i) {
        records[i].DateVoie.items[k] = column[i].date;
        records[i].Valeurs.items[k] = column[i].value;
    }
}

} // namespace

void SortLoadedData(LoggerRecord& record)
{
    GlobalData& g = gd();
    MeasureRecord* records = g.MeasureData.data();
    std::vector<ChannelEntry> column;
    for (std::size_t k = 0; k < channelCount(record); ++k) {
        const std::size_t n = countOf(record.Voies.items[k].NbMesuresVoie, g.MeasureData.capacity());
        sortChannel(records, n, k, column);
    }

    EventRecord* events = g.EventData.data();
    const std::size_t nEvents = countOf(record.NbAlarmes, g.EventData.capacity());
    std::stable_sort(events, events + nEvents, [](const EventRecord& a, const EventRecord& b) {
        return dateKey(a.DateEvt) < dateKey(b.DateEvt);
    });
}

void RemoveDuplicateEvents(LoggerRecord& record)
{
    GlobalData& g = gd();
    EventRecord* events = g.EventData.data();
    const std::size_t n = countOf(record.NbAlarmes, g.EventData.capacity());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (kept > 0) {
            const EventRecord& last = events[kept - 1];
            if (last.DateEvt == events[i].DateEvt && last.Voie == events[i].Voie && last.Code == events[i].Code)
                continue;
        }
        if (kept != i)
            events[kept] = std::move(events[i]);
        ++kept;
    }
    for (std::size_t i = kept; i < n; ++i)
        events[i] = EventRecord{};
    record.NbAlarmes = static_cast<std::int16_t>(kept);
}

void RemoveDuplicateMeasures(LoggerRecord& record)
{
    GlobalData& g = gd();
    MeasureRecord* records = g.MeasureData.data();
    float largest = record.NbMesures;
    for (std::size_t k = 0; k < channelCount(record); ++k) {
        ChannelRecord& channel = record.Voies.items[k];
        if (!(channel.NbMesuresVoie > 0)) {
            channel.NbMesuresVoie = 0;
            continue;
        }
        const std::size_t n = countOf(channel.NbMesuresVoie, g.MeasureData.capacity());
        std::size_t kept = 0;
        for (std::size_t d = 0; d < n; ++d) {
            const double date = records[d].DateVoie.items[k];
            const MeasureValue value = records[d].Valeurs.items[k];
            if (kept > 0 && records[kept - 1].DateVoie.items[k] == date
                && records[kept - 1].Valeurs.items[k] == value)
                continue;
            records[kept].DateVoie.items[k] = date;
            records[kept].Valeurs.items[k] = value;
            ++kept;
        }
        // The freed places of this channel become empty, so nothing stale is
        // read back between the new count and NbMesures.
        for (std::size_t d = kept; d < n; ++d) {
            records[d].DateVoie.items[k] = 0;
            records[d].Valeurs.items[k] = MeasureValue{};
        }
        channel.NbMesuresVoie = static_cast<float>(kept);
        largest = std::max(largest, channel.NbMesuresVoie);
    }
    record.NbMesures = largest;
}

bool ParseBoolText(const QString& text)
{
    const QString u = text.toUpper();
    return u == QLatin1String("1") || u == QLatin1String("VRAI") || u == QLatin1String("TRUE");
}

QString BoolToText(bool value)
{
    return value ? QStringLiteral("Vrai") : QStringLiteral("Faux");
}

namespace {
const QDate kDateEpoch(1899, 12, 30);

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f');
}

bool isHexText(const QString& text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isHexDigit);
}
} // namespace

double DecodePackedDate(const QString& text, bool* ok)
{
    bool good = false;
    std::uint32_t v = 0;
    if (isHexText(text) && text.size() <= 8)
        v = text.toUInt(&good, 16);
    if (ok)
        *ok = good;
    if (!good)
        v = 0;
    const int year = 1980 + static_cast<int>(v >> 25);
    const int month = static_cast<int>((v >> 21) & 0x0F);
    const int day = static_cast<int>((v >> 16) & 0x1F);
    const int hour = static_cast<int>((v >> 11) & 0x1F);
    const int minute = static_cast<int>((v >> 5) & 0x3F);
    // Calendar carry: month 0 is December of the year before, day 0 the last
    // day of the month before, hours and minutes past their range run on.
    const int m0 = month - 1;
    const int carryYears = m0 < 0 ? -1 : m0 / 12;
    const int monthOfYear = m0 - carryYears * 12 + 1;
    const QDate first(year + carryYears, monthOfYear, 1);
    const qint64 days = kDateEpoch.daysTo(first) + (day - 1);
    return static_cast<double>(days) + (hour * 60 + minute) / 1440.0;
}

QString EncodePackedDate(double date)
{
    if (!std::isfinite(date) || date < 0 || date > 1.0e6)
        return QString();
    double whole = std::floor(date);
    long long seconds = std::llround((date - whole) * 86400.0);
    if (seconds >= 86400) {
        seconds -= 86400;
        whole += 1;
    }
    const QDate day = kDateEpoch.addDays(static_cast<qint64>(whole));
    if (day.year() < 1980 || day.year() > 2107)
        return QString();
    const std::uint32_t v = (static_cast<std::uint32_t>(day.year() - 1980) << 25)
                            | (static_cast<std::uint32_t>(day.month()) << 21)
                            | (static_cast<std::uint32_t>(day.day()) << 16)
                            | (static_cast<std::uint32_t>(seconds / 3600) << 11)
                            | (static_cast<std::uint32_t>((seconds % 3600) / 60) << 5);
    return QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0')).toUpper();
}

namespace {
unsigned codeSum(const QString& text)
{
    unsigned sum = 0;
    for (const char c : platform::toWindows1252(text))
        sum += static_cast<unsigned char>(c);
    return sum;
}
} // namespace

std::uint8_t LineChecksum(const QString& text)
{
    return static_cast<std::uint8_t>(0u - codeSum(text));
}

bool IsLineChecksumOk(const QString& text)
{
    if (text.size() < 2)
        return false;
    const QString last = text.right(2);
    const unsigned given = isHexText(last) ? last.toUInt(nullptr, 16) : 0;
    return ((codeSum(text.left(text.size() - 2)) + given) & 0xFFu) == 0;
}

} // namespace tessaly
