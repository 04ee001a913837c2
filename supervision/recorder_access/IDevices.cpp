// The operation set: each operation finds the record's family model and
// hands the work to it; the downloads by index (date window, search by date,
// filling of the arrays, progress) are done here for every family.
#include "recorder_access/IDevices.h"

#include "core/Global_Log.h"
#include "core/IDevices_Models.h"
#include "core/Global_Helpers.h"
#include "recorder_access/recorder_session.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tessaly {

namespace {

constexpr double kOpenBound = -1.0;

recorder_model* modelOf(const LoggerRecord& record)
{
    return recorder_model_for(record.Type);
}

bool insideWindow(double date, double start, double end)
{
    return (start == kOpenBound || date >= start) && (end == kOpenBound || date <= end);
}

void showPercent(bool show, long long done, long long total)
{
    if (show && total > 0)
        session().report_percent(static_cast<float>(static_cast<double>(done) / static_cast<double>(total) * 100.0));
}

// A count kept in a float, as a whole number (halves to even).
long long wholeCount(float count)
{
    if (!std::isfinite(count))
        return 0;
    return std::llround(std::nearbyint(static_cast<double>(count)));
}

void logCut(const char* what, long long capacity)
{
    WriteLog(QStringLiteral("%1 : tableau plein (%2), la suite reste dans l'enregistreur").arg(QLatin1String(what)).arg(capacity));
}

// Middle of lo and hi, a half going to the even number.
std::int32_t middle(std::int32_t lo, std::int32_t hi)
{
    const std::int64_t sum = static_cast<std::int64_t>(lo) + hi;
    std::int64_t m = sum / 2;
    if (sum % 2 != 0 && m % 2 != 0)
        ++m;
    return static_cast<std::int32_t>(m);
}

// A record that could not be decoded (or whose index the recorder refused:
// exception 3): the downloads pass over it, and so does the search.
constexpr int kUndecodable = 3;

// The bisection over records 0..count-1 in ascending date order, reading
// dates through dateAt. Kind 1: the first record at or after h; kind 2: the
// last at or before h. A record that cannot be decoded is passed over: the
// search works on the records around it that can (the first and last of
// those bound it), and the downloads then read it, find it undecodable and
// count it. Records at either end that cannot be decoded belong to the
// range of an open-ended side, so that the download says it could not read
// them.
template <typename Count, typename DateAt>
int bisect(double h, std::int32_t& index, std::uint8_t kind, Count readCount, DateAt dateAt)
{
    long long count = 0;
    int st = readCount(count);
    if (st != 0)
        return st;
    if (count <= 0) {
        // An empty recorder: nothing lies at or before any date.
        index = kind == IDevices::kStartBound ? 0 : -1;
        return 0;
    }
    const std::int32_t top = static_cast<std::int32_t>(std::min<long long>(count - 1, INT32_MAX));
    // The nearest decodable record from i towards `to` (step +1 or -1), its
    // index in found and its date in d; found = -1 when none lies there.
    const auto decodable = [&dateAt](std::int32_t i, std::int32_t to, std::int32_t& found, double& d) {
        const std::int32_t step = to >= i ? 1 : -1;
        for (;; i += step) {
            const int r = dateAt(i, d);
            if (r == 0) {
                found = i;
                return 0;
            }
            if (r != kUndecodable)
                return r;
            if (i == to) {
                found = -1;
                return 0;
            }
        }
    };
    std::int32_t lo = 0;
    std::int32_t hi = top;
    double d0 = 0;
    double dl = 0;
    if ((st = decodable(0, top, lo, d0)) != 0)
        return st;
    if (lo < 0) {
        // Nothing the recorder holds can be decoded: every record is read,
        // and each one counted.
        index = kind == IDevices::kStartBound ? 0 : top;
        return 0;
    }
    if ((st = decodable(top, lo, hi, dl)) != 0)
        return st;
    if (kind == IDevices::kStartBound && h <= d0) {
        index = 0;
        return 0;
    }
    if (kind != IDevices::kStartBound && h >= dl) {
        index = top;
        return 0;
    }
    // Records from `ceiling` to hi-1 are known to be undecodable: the
    // middles are taken below it, so that a run of such records is read once
    // in a search, not at every step that lands in it. When nothing between
    // lo and the ceiling is left, the bound lies among the undecodable
    // records, at the side the kind keeps.
    std::int32_t ceiling = hi;
    while (ceiling - lo > 1) {
        const std::int32_t m = middle(lo, ceiling);
        double t = 0;
        // An undecodable middle: the nearest decodable record above it.
        std::int32_t found = -1;
        if ((st = decodable(m, ceiling - 1, found, t)) != 0)
            return st;
        if (found < 0) {
            ceiling = m;
            continue;
        }
        if (t > h || (t == h && kind == IDevices::kStartBound)) {
            hi = found;
            ceiling = m;
        } else {
            lo = found;
        }
    }
    index = kind == IDevices::kStartBound ? hi : lo;
    return 0;
}

} // namespace

namespace IDevices {

int MeasureBlockSize(const LoggerRecord& record)
{
    recorder_model* m = modelOf(record);
    return m ? std::clamp(m->measure_block_size(record), 1, 6) : 1;
}

int ReadLoggerConfig(LoggerRecord& record, pelion_tables& tables)
{
    recorder_model* m = modelOf(record);
    return m ? m->read_config(record, tables) : 0;
}

int ReadLoggerConfigToEdit(LoggerRecord& record, pelion_tables& tables)
{
    recorder_model* m = modelOf(record);
    return m ? m->read_config_to_edit(record, tables) : 0;
}

int ReadLoggerConfig(LoggerRecord& record)
{
    pelion_tables unused;
    return ReadLoggerConfig(record, unused);
}

int SetLoggerClock(LoggerRecord& record, double date)
{
    recorder_model* m = modelOf(record);
    if (!m || !m->has_clock_write())
        return kNoClockOperation;
    return m->set_clock(record, date);
}

int ReadMeasureRecord(LoggerRecord& record, MeasureRecord& out, std::int32_t index)
{
    recorder_model* m = modelOf(record);
    return m ? m->read_measure(record, out, index) : 0;
}

int ReadMeasureRecords(LoggerRecord& record, std::span<MeasureRecord> out, std::int32_t first, std::int16_t count,
                       std::int16_t& read)
{
    read = 0;
    recorder_model* m = modelOf(record);
    return m ? m->read_measures(record, out, first, count, read) : 0;
}

int ReadEventRecord(LoggerRecord& record, EventRecord& out, std::int32_t index)
{
    recorder_model* m = modelOf(record);
    return m ? m->read_event(record, out, index) : 0;
}

int ReadMeasureCount(LoggerRecord& record, float& count)
{
    recorder_model* m = modelOf(record);
    return m ? m->read_measure_count(record, count) : 0;
}

int ReadEventCount(LoggerRecord& record, std::int16_t& count)
{
    recorder_model* m = modelOf(record);
    return m ? m->read_event_count(record, count) : 0;
}

int AcknowledgeAlarms(LoggerRecord& record)
{
    recorder_model* m = modelOf(record);
    return m ? m->acknowledge_alarms(record) : 0;
}

int EraseLoggerData(LoggerRecord& record)
{
    WriteLog(QStringLiteral("Effacement mémoire ") + LoggerDisplayName(record, true));
    recorder_model* m = modelOf(record);
    return m ? m->erase(record) : 0;
}

int ReadChannelValue(LoggerRecord& record, float& value, std::uint8_t& channel)
{
    recorder_model* m = modelOf(record);
    return m ? m->read_channel_value(record, value, channel) : 0;
}

int ReadChannelState(LoggerRecord& record, std::uint8_t& state, std::uint8_t& channel)
{
    recorder_model* m = modelOf(record);
    return m ? m->read_channel_state(record, state, channel) : 0;
}

int SearchMeasureByDate(double date, std::int32_t& index, std::uint8_t kind, LoggerRecord& record)
{
    return bisect(
        date, index, kind,
        [&](long long& count) {
            float c = 0;
            const int st = ReadMeasureCount(record, c);
            count = wholeCount(c);
            return st;
        },
        [&](std::int32_t i, double& d) {
            MeasureRecord r;
            const int st = ReadMeasureRecord(record, r, i);
            d = r.DateVoie(1);
            return st;
        });
}

int SearchEventByDate(double date, std::int32_t& index, std::uint8_t kind, LoggerRecord& record)
{
    return bisect(
        date, index, kind,
        [&](long long& count) {
            std::int16_t c = 0;
            const int st = ReadEventCount(record, c);
            count = c;
            return st;
        },
        [&](std::int32_t i, double& d) {
            EventRecord e;
            const int st = ReadEventRecord(record, e, i);
            d = e.DateEvt;
            return st;
        });
}

int MeasureIndexForDate(double date, std::int32_t& index, std::uint8_t kind, LoggerRecord& record)
{
    if (date != kOpenBound && GetLoggerFeatures(record).MeasuresByDate)
        return SearchMeasureByDate(date, index, kind, record);
    if (kind == kStartBound) {
        index = 0;
        return 0;
    }
    float count = 0;
    const int st = ReadMeasureCount(record, count);
    if (st == 0)
        index = static_cast<std::int32_t>(std::clamp<long long>(wholeCount(count), 0, INT32_MAX) - 1);
    return st;
}

int EventIndexForDate(double date, std::int32_t& index, std::uint8_t kind, LoggerRecord& record)
{
    if (date != kOpenBound && GetLoggerFeatures(record).EventsByDate)
        return SearchEventByDate(date, index, kind, record);
    if (kind == kStartBound) {
        index = 0;
        return 0;
    }
    std::int16_t count = 0;
    const int st = ReadEventCount(record, count);
    if (st == 0)
        index = std::max<std::int32_t>(count, 0) - 1;
    return st;
}

int ReadMeasures(LoggerRecord& record, data_set& set, double start, double end, bool showProgress,
                 download_report* report)
{
    download_report local;
    download_report& rep = report ? *report : local;
    rep = download_report{};
    rep.capacity = static_cast<long long>(set.MeasureData.capacity());
    recorder_model* m = modelOf(record);
    if (!m) {
        record.NbMesures = 0;
        return 0;
    }
    if (std::optional<int> own = m->download_measures(record, set, start, end, showProgress, &rep))
        return *own;

    std::int32_t first = 0;
    std::int32_t last = -1;
    int st = MeasureIndexForDate(start, first, kStartBound, record);
    if (st == 0)
        st = MeasureIndexForDate(end, last, kEndBound, record);
    if (st != 0) {
        WriteLog(QStringLiteral("Recherche des mesures impossible : erreur ") + QString::number(st));
        return st;
    }
    const long long wanted = std::max<long long>(static_cast<long long>(last) - first + 1, 0);
    WriteLog(QStringLiteral("Nombre de mesures à récupérer : ") + QString::number(wanted));
    // The records searched are those of the dates, unless a bound is one the
    // recorder cannot search: all of them are then read and sorted out.
    const bool byDate = GetLoggerFeatures(record).MeasuresByDate;
    if ((start == kOpenBound || byDate) && (end == kOpenBound || byDate))
        rep.wanted = wanted;

    const int block = MeasureBlockSize(record);
    std::array<MeasureRecord, 6> buffer{};
    long long stored = 0;
    record.NbMesures = 0;
    // Records before this index are read one at a time: a block of them
    // held one that cannot be decoded, which costs no other record.
    std::int64_t singly = -1;
    for (std::int64_t cur = first; cur <= last;) {
        if (stored >= rep.capacity) {
            rep.cut = true;
            logCut("Mesures", rep.capacity);
            break;
        }
        showPercent(showProgress, cur - first, wanted);
        const auto n = static_cast<std::int16_t>(cur >= singly && last - cur > block ? block : 1);
        std::int16_t got = 0;
        st = ReadMeasureRecords(record, std::span<MeasureRecord>(buffer.data(), static_cast<std::size_t>(n)),
                                static_cast<std::int32_t>(cur), n, got);
        if (st == kUndecodable) {
            if (n > 1) {
                singly = cur + n;
            } else {
                // Passed over, and said with the download.
                ++set.LeftOut.rows;
                ++cur;
            }
            continue;
        }
        if (st != 0)
            return st;
        for (std::int16_t i = 0; i < n; ++i) {
            if (!insideWindow(buffer[static_cast<std::size_t>(i)].DateVoie(1), start, end))
                continue;
            if (stored >= rep.capacity) {
                rep.cut = true;
                logCut("Mesures", rep.capacity);
                break;
            }
            set.MeasureData(++stored) = buffer[static_cast<std::size_t>(i)];
        }
        record.NbMesures = static_cast<float>(stored);
        rep.stored = stored;
        if (rep.cut)
            break;
        cur += n;
    }
    record.NbMesures = static_cast<float>(stored);
    rep.stored = stored;
    return 0;
}

int ReadEvents(LoggerRecord& record, data_set& set, double start, double end, bool showProgress, download_report* report)
{
    download_report local;
    download_report& rep = report ? *report : local;
    rep = download_report{};
    rep.capacity = static_cast<long long>(set.EventData.capacity());
    recorder_model* m = modelOf(record);
    if (!m) {
        record.NbAlarmes = 0;
        return 0;
    }
    if (std::optional<int> own = m->download_events(record, set, start, end, showProgress, &rep))
        return *own;

    std::int32_t first = 0;
    std::int32_t last = -1;
    int st = EventIndexForDate(start, first, kStartBound, record);
    if (st == 0)
        st = EventIndexForDate(end, last, kEndBound, record);
    if (st != 0) {
        WriteLog(QStringLiteral("Recherche des évènements impossible : erreur ") + QString::number(st));
        return st;
    }
    const long long wanted = std::max<long long>(static_cast<long long>(last) - first + 1, 0);
    WriteLog(QStringLiteral("Nombre d'évènements à récupérer : ") + QString::number(wanted));
    rep.wanted = wanted;

    const long long capacity = std::min<long long>(rep.capacity, INT16_MAX);
    long long stored = 0;
    record.NbAlarmes = 0;
    for (std::int64_t i = first; i <= last; ++i) {
        if (stored >= capacity) {
            rep.cut = true;
            logCut("Evènements", capacity);
            break;
        }
        showPercent(showProgress, i - first, wanted);
        EventRecord e;
        st = ReadEventRecord(record, e, static_cast<std::int32_t>(i));
        if (st == kUndecodable) {
            ++set.LeftOut.events;
            continue;
        }
        if (st != 0)
            return st;
        if (insideWindow(e.DateEvt, start, end))
            set.EventData(++stored) = e;
        record.NbAlarmes = static_cast<std::int16_t>(stored);
        rep.stored = stored;
    }
    record.NbAlarmes = static_cast<std::int16_t>(stored);
    rep.stored = stored;
    return 0;
}

int ReadNewEvents(LoggerRecord& record, std::span<EventRecord> events, std::uint8_t maximum, std::int16_t& count)
{
    count = 0;
    recorder_model* m = modelOf(record);
    if (!m)
        return 0;
    const int most = static_cast<int>(std::min<std::size_t>(maximum, events.size()));

    one_based_vector<EventRecord> all(kMaxEvents);
    std::int16_t n = 0;
    if (std::optional<int> own = m->download_all_events(record, all, n)) {
        if (*own != 0)
            return *own;
        if (n != record.NbAlarmes) {
            record.NbAlarmes = n;
            const int take = std::min<int>(n, most);
            const int from = n < most ? 1 : n - most + 1;
            for (int k = 0; k < take; ++k)
                events[static_cast<std::size_t>(count++)] = all(from + k);
        }
        return 0;
    }

    int st = ReadEventCount(record, n);
    if (st != 0)
        return st;
    if (n == record.NbAlarmes)
        return 0;
    record.NbAlarmes = n;
    if (m->reads_in_sequence()) {
        // The window hands the events out in order: the older ones are read and dropped.
        for (int i = 1; i <= n - most; ++i) {
            EventRecord dropped;
            if ((st = ReadEventRecord(record, dropped, i)) != 0)
                return st;
        }
    }
    const int take = std::min<int>(std::max<int>(n, 0), most);
    for (int d = 0; d < take; ++d) {
        const int index = (most > n || m->reads_in_sequence()) ? d : n - most + d;
        EventRecord e;
        st = ReadEventRecord(record, e, index);
        if (st == kUndecodable)
            continue;
        if (st != 0)
            return st;
        events[static_cast<std::size_t>(count++)] = e;
    }
    return 0;
}

int ReadUsageLog(LoggerRecord& record, data_set& set, bool showProgress, download_report* report)
{
    download_report local;
    download_report& rep = report ? *report : local;
    rep = download_report{};
    rep.capacity = static_cast<long long>(set.UsageLogData.capacity());
    WriteLog(QStringLiteral("Téléchargement du log - Début"));
    int st = 0;
    recorder_model* m = modelOf(record);
    if (m && GetLoggerFeatures(record).UsageLog) {
        // Lines append after NbLogs: never after entries this set does not hold.
        record.NbLogs = static_cast<std::int16_t>(
            std::clamp<long long>(record.NbLogs, 0, static_cast<long long>(set.UsageLogData.stored())));
        if (std::optional<int> own = m->download_usage_log(record, set, showProgress)) {
            st = *own;
            rep.stored = record.NbLogs;
        } else {
            st = m->read_usage_log(record, showProgress, set.UsageLogData, record.NbLogs, &rep);
            set.LeftOut.logs += rep.unreadable;
        }
    }
    WriteLog(QStringLiteral("Téléchargement du log - Fin"));
    return st;
}

} // namespace IDevices

} // namespace tessaly
