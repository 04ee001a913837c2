#include "core/Global_Data_Routines.h"

#include "platform/text_codec.h"

#include <QDate>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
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

void ClearMeasureArray(data_set& set)
{
    set.MeasureData.release();
}

void ClearEventArray(data_set& set)
{
    set.EventData.release();
}

void ClearLogArray(data_set& set)
{
    set.UsageLogData.release();
}

namespace {

std::size_t channelCount(const LoggerRecord& record)
{
    return std::min<std::size_t>(record.NbVoies, kMaxChannels);
}

struct channel_entry {
    double date;
    MeasureValue value;
};

// An unsigned key in the order of the dates: equal dates (0 and -0 too) give
// equal keys, NaN sorts last.
std::uint64_t orderKey(double d)
{
    if (std::isnan(d))
        return ~std::uint64_t{0};
    if (d == 0)
        d = 0;  // -0 sorts with 0
    std::uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    return (bits >> 63) ? ~bits : bits | (std::uint64_t{1} << 63);
}

// Stable least-significant-digit radix sort on the date keys, 16 bits a pass;
// passes where every key has the same digit are skipped (dates of one data set
// share their high bits).
void radixSortByDate(std::vector<channel_entry>& a, std::vector<channel_entry>& tmp)
{
    constexpr int kPasses = 4;
    constexpr std::size_t kBuckets = 1u << 16;
    std::vector<std::uint32_t> counts(kPasses * kBuckets, 0);
    for (const channel_entry& e : a) {
        const std::uint64_t key = orderKey(e.date);
        for (int p = 0; p < kPasses; ++p)
            ++counts[p * kBuckets + ((key >> (16 * p)) & 0xFFFF)];
    }
    tmp.resize(a.size());
    for (int p = 0; p < kPasses; ++p) {
        std::uint32_t* c = counts.data() + p * kBuckets;
        const std::uint64_t first = (orderKey(a.front().date) >> (16 * p)) & 0xFFFF;
        if (c[first] == a.size())
            continue;
        std::uint32_t sum = 0;
        for (std::size_t b = 0; b < kBuckets; ++b) {
            const std::uint32_t n = c[b];
            c[b] = sum;
            sum += n;
        }
        for (const channel_entry& e : a)
            tmp[c[(orderKey(e.date) >> (16 * p)) & 0xFFFF]++] = e;
        a.swap(tmp);
    }
}

void sortChannel(MeasureRecord* records, std::size_t n, std::size_t k, std::vector<channel_entry>& column,
                 std::vector<channel_entry>& scratch)
{
    bool sorted = true;
    for (std::size_t i = 1; i < n && sorted; ++i)
        sorted = orderKey(records[i].DateVoie.items[k]) >= orderKey(records[i - 1].DateVoie.items[k]);
    if (sorted)
        return;
    // Only this channel's date and value move: sort a copy of the column, not the records.
    column.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        column[i] = {records[i].DateVoie.items[k], records[i].Valeurs.items[k]};
    radixSortByDate(column, scratch);
    for (std::size_t i = 0; i < n; ++i) {
        records[i].DateVoie.items[k] = column[i].date;
        records[i].Valeurs.items[k] = column[i].value;
    }
}

// 32-bit entries over bytes held by another array (memcpy: no type punning).
class word_view {
public:
    explicit word_view(void* bytes) : m_bytes(static_cast<unsigned char*>(bytes)) {}
    std::uint32_t operator[](std::size_t i) const
    {
        std::uint32_t v = 0;
        std::memcpy(&v, m_bytes + 4 * i, sizeof v);
        return v;
    }
    void set(std::size_t i, std::uint32_t v) { std::memcpy(m_bytes + 4 * i, &v, sizeof v); }

private:
    unsigned char* m_bytes;
};

// Moves the rows 0..n-1 into the stable order of their dates, in place. The
// (date key, row) pairs are sorted, the row number breaking ties; their room
// then holds, one after the other, from[i] (the row that goes to place i) and
// the cycles of that order (a walk through 4-byte entries), along which the
// rows move with one spare row. Each move reads a row far away, so the rows
// are fetched well ahead instead of waited for one by one. Nothing else is
// allocated: new pages cost more than the work on them.
void sortRowsByDate(MeasureRecord* records, std::size_t n)
{
    static_assert(kMaxMeasures < (1u << 31));
    struct keyed_row {
        std::uint32_t high;
        std::uint32_t low;
        std::uint32_t row;
        bool operator<(const keyed_row& o) const
        {
            return high != o.high ? high < o.high : low != o.low ? low < o.low : row < o.row;
        }
    };
    static_assert(sizeof(keyed_row) == 12);
    const std::unique_ptr<keyed_row[]> order(new keyed_row[n]);
    advise_large_pages(order.get(), n * sizeof(keyed_row));
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t key = orderKey(records[i].DateVoie.items[0]);
        order[i] = {static_cast<std::uint32_t>(key >> 32), static_cast<std::uint32_t>(key),
                    static_cast<std::uint32_t>(i)};
    }
    std::sort(order.get(), order.get() + n);
    // from[i] in bytes 0..4n, written behind the pairs still to be read.
    word_view from(order.get());
    for (std::size_t i = 0; i < n; ++i)
        from.set(i, order[i].row);
    word_view cycles(reinterpret_cast<unsigned char*>(order.get()) + 4 * n);
    constexpr std::uint32_t kCycleStart = 1u << 31;
    std::size_t moves = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (from[i] == i)
            continue;
        cycles.set(moves++, static_cast<std::uint32_t>(i) | kCycleStart);
        for (std::size_t to = i;;) {
            const std::uint32_t source = from[to];
            from.set(to, static_cast<std::uint32_t>(to)); // placed
            if (source == i)
                break;
            cycles.set(moves++, source);
            to = source;
        }
    }
    constexpr std::size_t kAhead = 16;
    MeasureRecord spare;
    std::size_t last = 0;
    for (std::size_t j = 0; j < moves; ++j) {
        if (j + kAhead < moves) {
            const char* p = reinterpret_cast<const char*>(records + (cycles[j + kAhead] & ~kCycleStart));
            for (std::size_t b = 0; b < sizeof(MeasureRecord); b += 64)
                __builtin_prefetch(p + b);
        }
        const std::size_t row = cycles[j] & ~kCycleStart;
        if (cycles[j] & kCycleStart) {
            if (j > 0)
                records[last] = spare; // the cycle before closes
            spare = records[row];
        } else {
            records[last] = records[row];
        }
        last = row;
    }
    if (moves > 0)
        records[last] = spare;
}

// The in-place sort of whole rows, for sets whose rows each carry one date
// on all their channels: the last date slot of every row (a copy of the
// first, or an empty slot) holds the row's place in the file's order while
// the rows are sorted, so that equal dates keep that order, and it is written
// back as it was once the row has reached its place. Rows are moved by a
// most-significant-digit radix sort, in place: each pass moves a row once,
// straight into the share of its digit, and only the share counts are held
// beside the array (no copy, no array of keys).
class row_radix_sort {
public:
    explicit row_radix_sort(bool lastSlotIsDate) : m_lastSlotIsDate(lastSlotIsDate) {}

    // Sorts the n rows whose date keys lie in lo..hi.
    void sort(MeasureRecord* rows, std::size_t n, std::uint64_t lo, std::uint64_t hi)
    {
        sortRange<12>(rows, n, lo, hi, false, true);
    }

private:
    static std::uint64_t key(const MeasureRecord& m) { return orderKey(m.DateVoie.items[0]); }
    static std::uint64_t place(const MeasureRecord& m)
    {
        std::uint64_t v = 0;
        std::memcpy(&v, &m.DateVoie.items[kMaxChannels - 1], sizeof v);
        return v;
    }
    static void setPlace(MeasureRecord& m, std::uint64_t v)
    {
        std::memcpy(&m.DateVoie.items[kMaxChannels - 1], &v, sizeof v);
    }
    void restore(MeasureRecord& m) const
    {
        m.DateVoie.items[kMaxChannels - 1] = m_lastSlotIsDate ? m.DateVoie.items[0] : 0.0;
    }
    static bool before(const MeasureRecord& a, const MeasureRecord& b)
    {
        const std::uint64_t ka = key(a);
        const std::uint64_t kb = key(b);
        return ka != kb ? ka < kb : place(a) < place(b);
    }

    // A share of a few rows: sorted one by one, then given back their slot.
    void sortFew(MeasureRecord* rows, std::size_t n) const
    {
        for (std::size_t i = 1; i < n; ++i) {
            if (!before(rows[i], rows[i - 1]))
                continue;
            const MeasureRecord spare = rows[i];
            std::size_t j = i;
            for (; j > 0 && before(spare, rows[j - 1]); --j)
                rows[j] = rows[j - 1];
            rows[j] = spare;
        }
        for (std::size_t i = 0; i < n; ++i)
            restore(rows[i]);
    }

    // A share of up to kSome rows (it fits the cache): its (key, place)
    // pairs sorted beside it, then each row moved once along the cycles of
    // that order, and given back its slot.
    static constexpr std::size_t kSome = 512;
    void sortSome(MeasureRecord* rows, std::size_t n) const
    {
        struct entry {
            std::uint64_t key;
            std::uint64_t place;
        };
        std::array<entry, kSome> order;
        std::array<std::uint16_t, kSome> from;
        for (std::size_t i = 0; i < n; ++i)
            order[i] = {key(rows[i]), place(rows[i])};
        std::array<std::uint16_t, kSome> index;
        for (std::size_t i = 0; i < n; ++i)
            index[i] = static_cast<std::uint16_t>(i);
        std::sort(index.begin(), index.begin() + static_cast<std::ptrdiff_t>(n), [&](std::uint16_t a, std::uint16_t b) {
            return order[a].key != order[b].key ? order[a].key < order[b].key : order[a].place < order[b].place;
        });
        std::copy_n(index.begin(), n, from.begin());
        for (std::size_t i = 0; i < n; ++i) {
            if (from[i] == i)
                continue;
            const MeasureRecord spare = rows[i];
            std::size_t to = i;
            while (from[to] != i) {
                const std::size_t source = from[to];
                rows[to] = rows[source];
                from[to] = static_cast<std::uint16_t>(to);
                to = source;
            }
            rows[to] = spare;
            from[to] = static_cast<std::uint16_t>(to);
        }
        for (std::size_t i = 0; i < n; ++i)
            restore(rows[i]);
    }

    // The n rows whose keys (or, byPlace, whose places) lie in lo..hi, moved
    // into the shares of their next Bits-bit digit, each share then sorted.
    // The first call (stamp) writes every row's place as it counts the digits.
    template <int Bits>
    void sortRange(MeasureRecord* rows, std::size_t n, std::uint64_t lo, std::uint64_t hi, bool byPlace, bool stamp)
    {
        if (stamp && (n <= 16 || lo == hi)) {
            for (std::size_t i = 0; i < n; ++i)
                setPlace(rows[i], i);
            stamp = false;
        }
        if (n <= 16) {
            sortFew(rows, n);
            return;
        }
        if (lo == hi && !byPlace) {
            // One date: the places decide.
            lo = ~std::uint64_t{0};
            hi = 0;
            for (std::size_t i = 0; i < n; ++i) {
                lo = std::min(lo, place(rows[i]));
                hi = std::max(hi, place(rows[i]));
            }
            byPlace = true;
        }
        const int shift = std::max(0, static_cast<int>(std::bit_width(hi - lo)) - Bits);
        const std::size_t shares = static_cast<std::size_t>((hi - lo) >> shift) + 1;
        const auto digit = [&](const MeasureRecord& m) {
            return static_cast<std::size_t>(((byPlace ? place(m) : key(m)) - lo) >> shift);
        };
        std::array<std::uint32_t, (1u << Bits) + 1> start;
        std::array<std::uint32_t, (1u << Bits)> next;
        std::fill_n(start.begin(), shares + 1, 0u);
        if (stamp) {
            for (std::size_t i = 0; i < n; ++i) {
                setPlace(rows[i], i);
                ++start[digit(rows[i]) + 1];
            }
        } else {
            for (std::size_t i = 0; i < n; ++i)
                ++start[digit(rows[i]) + 1];
        }
        for (std::size_t b = 0; b < shares; ++b)
            start[b + 1] += start[b];
        std::copy_n(start.begin(), shares, next.begin());
        // A row out of its share goes straight to the next free place of its
        // own, and the row found there is taken on; the row at a share's next
        // free place is fetched ahead, as it is the next one met there.
        for (std::size_t b = 0; b < shares; ++b) {
            while (next[b] < start[b + 1]) {
                std::size_t d = digit(rows[next[b]]);
                if (d == b) {
                    ++next[b];
                    continue;
                }
                // Two rows in hand in turn: the one placed, the one found.
                MeasureRecord hand[2];
                int held = 0;
                hand[held] = rows[next[b]];
                do {
                    std::size_t to = next[d]++;
                    while (digit(rows[to]) == d)
                        to = next[d]++;
                    if (next[d] < start[d + 1]) {
                        const char* ahead = reinterpret_cast<const char*>(rows + next[d]);
                        for (std::size_t off = 0; off < sizeof(MeasureRecord); off += 64)
                            __builtin_prefetch(ahead + off);
                    }
                    hand[1 - held] = rows[to];
                    rows[to] = hand[held];
                    held = 1 - held;
                    d = digit(hand[held]);
                } while (d != b);
                rows[next[b]++] = hand[held];
            }
        }
        for (std::size_t b = 0; b < shares; ++b) {
            MeasureRecord* share = rows + start[b];
            const std::size_t count = start[b + 1] - start[b];
            if (count <= 16) {
                sortFew(share, count);
                continue;
            }
            if (count <= kSome) {
                sortSome(share, count);
                continue;
            }
            std::uint64_t shareLo = ~std::uint64_t{0};
            std::uint64_t shareHi = 0;
            for (std::size_t i = 0; i < count; ++i) {
                const std::uint64_t v = byPlace ? place(share[i]) : key(share[i]);
                shareLo = std::min(shareLo, v);
                shareHi = std::max(shareHi, v);
            }
            sortRange<8>(share, count, shareLo, shareHi, byPlace, false);
        }
    }

    bool m_lastSlotIsDate;
};

// When channels 0..channels-1 all hold the same rows and every row carries one
// date for all of them (the radio-capable, Sorvex and QV8 files), sorts the
// rows whole, stably, and returns true; false (nothing moved) otherwise. No
// second copy of the array is ever held.
bool sortSharedDateRows(MeasureRecord* records, const std::array<std::size_t, kMaxChannels>& counts,
                        std::size_t channels)
{
    const std::size_t n = counts[0];
    for (std::size_t k = 1; k < channels; ++k)
        if (counts[k] != n)
            return false;
    bool sorted = true;
    // The last date slot of every row is a copy of the first (all channels
    // used) or empty: the in-place sort may lend it.
    const bool lastIsDate = channels == kMaxChannels;
    bool lastSlotFree = true;
    std::uint64_t lo = ~std::uint64_t{0};
    std::uint64_t hi = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double* d = records[i].DateVoie.items.data();
        const std::uint64_t key = orderKey(d[0]);
        lo = std::min(lo, key);
        hi = std::max(hi, key);
        // The same bits give the same key; only rows whose bits differ look closer.
        std::uint64_t first = 0;
        std::memcpy(&first, d, sizeof first);
        bool same = true;
        for (std::size_t k = 1; k < channels; ++k) {
            std::uint64_t bits = 0;
            std::memcpy(&bits, d + k, sizeof bits);
            same &= bits == first;
        }
        for (std::size_t k = 1; k < channels && !same; ++k)
            if (orderKey(d[k]) != key)
                return false;
        std::uint64_t last = 0;
        std::memcpy(&last, d + kMaxChannels - 1, sizeof last);
        lastSlotFree = lastSlotFree && last == (lastIsDate ? first : 0);
        sorted = sorted && (i == 0 || key >= orderKey(records[i - 1].DateVoie.items[0]));
    }
    if (sorted)
        return true;
    if (lastSlotFree)
        row_radix_sort(lastIsDate).sort(records, n, lo, hi);
    else
        sortRowsByDate(records, n);
    return true;
}

// The order of each channel's kept dates, found as they are kept (see
// measure_order): a channel is out of order from the first kept date that is
// not a number at least the one kept before it. A run of rows in order keeps
// its rows dated 0 (empty) in order too, and a sorted channel has them first.
// A whole row's sixteen dates are taken at once, two a register.
class kept_order {
public:
    // Row in kept after last (nullptr: the first one kept).
    void keepRow(const MeasureRecord& in, const MeasureRecord* last)
    {
        for (std::size_t j = 0; j < kPairs; ++j) {
            dates2 x;
            dates2 before;
            std::memcpy(&x, in.DateVoie.items.data() + 2 * j, sizeof x);
            std::memcpy(&before, (last ? last : &in)->DateVoie.items.data() + 2 * j, sizeof before);
            m_broken[j] |= ~(x >= before);
        }
    }
    // Channel k's date kept after before (nullptr: its first one kept).
    void keep(std::size_t k, double date, const double* before)
    {
        if (!(date >= (before ? *before : date)))
            m_broken[k / 2][k % 2] = -1;
    }
    // What is known of the set's measures, channel k keeping kept[k] of its
    // count[k] rows, the places freed after them emptied (dated 0).
    measure_order known(const data_set& g, const std::array<std::size_t, kMaxChannels>& kept,
                        const std::array<std::size_t, kMaxChannels>& count, std::size_t channels) const
    {
        measure_order o;
        o.measures = g.MeasureData.storage_id();
        o.writes = g.MeasureData.write_count();
        for (std::size_t k = 0; k < channels; ++k) {
            const bool ordered = !m_broken[k / 2][k % 2];
            o.rows[k] = ordered ? kept[k] : 0;
            o.rowsSkippingEmpty[k] = ordered ? count[k] : 0;
        }
        return o;
    }

private:
    using dates2 = double __attribute__((vector_size(16)));
    using mask2 = std::int64_t __attribute__((vector_size(16)));
    static constexpr std::size_t kPairs = kMaxChannels / 2;
    mask2 m_broken[kPairs] = {};
};

// The largest channel count of the record, within the array.
std::size_t longestCount(const LoggerRecord& record, const data_set& g)
{
    std::size_t longest = 0;
    for (std::size_t k = 0; k < channelCount(record); ++k)
        longest = std::max(longest, countInArray(record.Voies.items[k].NbMesuresVoie, g.MeasureData.capacity()));
    return longest;
}

} // namespace

void SortLoadedData(LoggerRecord& record, data_set& g)
{
    MeasureRecord* records = g.MeasureData.first(longestCount(record, g)).data();
    const std::size_t channels = channelCount(record);
    std::array<std::size_t, kMaxChannels> counts{};
    for (std::size_t k = 0; k < channels; ++k)
        counts[k] = countInArray(record.Voies.items[k].NbMesuresVoie, g.MeasureData.capacity());
    if (channels == 0 || !sortSharedDateRows(records, counts, channels)) {
        std::vector<channel_entry> column;
        std::vector<channel_entry> scratch;
        for (std::size_t k = 0; k < channels; ++k)
            sortChannel(records, counts[k], k, column, scratch);
    }

    const std::size_t nEvents = countInArray(record.NbAlarmes, g.EventData.capacity());
    EventRecord* events = g.EventData.first(nEvents).data();
    std::stable_sort(events, events + nEvents, [](const EventRecord& a, const EventRecord& b) {
        return orderKey(a.DateEvt) < orderKey(b.DateEvt);
    });
}

void RemoveDuplicateEvents(LoggerRecord& record, data_set& g)
{
    const std::size_t n = countInArray(record.NbAlarmes, g.EventData.capacity());
    EventRecord* events = g.EventData.first(n).data();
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

void RemoveDuplicateMeasures(LoggerRecord& record, data_set& g)
{
    MeasureRecord* records = g.MeasureData.first(longestCount(record, g)).data();
    const std::size_t channels = channelCount(record);
    std::array<std::size_t, kMaxChannels> count{};
    std::array<std::size_t, kMaxChannels> kept{};
    std::size_t longest = 0;
    for (std::size_t k = 0; k < channels; ++k) {
        count[k] = countInArray(record.Voies.items[k].NbMesuresVoie, g.MeasureData.capacity());
        longest = std::max(longest, count[k]);
    }
    kept_order order;
    std::size_t d = 0;
    // While every channel holds the same rows and has kept the same ones (the
    // files whose lines carry all channels), a row that repeats the last one
    // kept on every channel, or on none, keeps them in step: one write place.
    if (channels > 0 && std::all_of(count.begin(), count.begin() + channels, [&](std::size_t c) { return c == longest; })) {
        std::size_t w = 0;
        for (; d < longest; ++d) {
            const MeasureRecord& in = records[d];
            if (w > 0) {
                const MeasureRecord& last = records[w - 1];
                bool all = true;
                bool any = false;
                for (std::size_t k = 0; k < channels; ++k) {
                    const bool same = last.DateVoie.items[k] == in.DateVoie.items[k]
                                      && last.Valeurs.items[k] == in.Valeurs.items[k];
                    all = all && same;
                    any = any || same;
                }
                if (all)
                    continue;
                if (any)
                    break; // the channels part ways: the sweep below goes on from this row
            }
            order.keepRow(in, w > 0 ? &records[w - 1] : nullptr);
            if (w != d) {
                std::copy_n(in.DateVoie.items.begin(), channels, records[w].DateVoie.items.begin());
                std::copy_n(in.Valeurs.items.begin(), channels, records[w].Valeurs.items.begin());
            }
            ++w;
        }
        std::fill_n(kept.begin(), channels, w);
    }
    // One sweep over the records for all channels; each channel keeps its own
    // write place, at or behind the read place.
    for (; d < longest; ++d) {
        const MeasureRecord& in = records[d];
        for (std::size_t k = 0; k < channels; ++k) {
            if (d >= count[k])
                continue;
            const double date = in.DateVoie.items[k];
            const MeasureValue value = in.Valeurs.items[k];
            std::size_t& w = kept[k];
            if (w > 0 && records[w - 1].DateVoie.items[k] == date && records[w - 1].Valeurs.items[k] == value)
                continue;
            order.keep(k, date, w > 0 ? &records[w - 1].DateVoie.items[k] : nullptr);
            if (w != d) {
                records[w].DateVoie.items[k] = date;
                records[w].Valeurs.items[k] = value;
            }
            ++w;
        }
    }
    float largest = record.NbMesures;
    for (std::size_t k = 0; k < channels; ++k) {
        // The freed places of the channel become empty, so nothing stale is
        // read back between the new count and NbMesures.
        for (std::size_t d = kept[k]; d < count[k]; ++d) {
            records[d].DateVoie.items[k] = 0;
            records[d].Valeurs.items[k] = MeasureValue{};
        }
        ChannelRecord& channel = record.Voies.items[k];
        channel.NbMesuresVoie = static_cast<float>(kept[k]);
        largest = std::max(largest, channel.NbMesuresVoie);
    }
    record.NbMesures = largest;
    g.KnownOrder = order.known(g, kept, count, channels);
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
