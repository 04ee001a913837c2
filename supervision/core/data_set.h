#pragma once
#include "core/column_view.h"
#include "core/records.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

// The data downloaded from one recorder or read from one file: measurements,
// alarm log and usage log. Their counts live in the recorder record that goes
// with the set (NbMesures, NbMesuresVoie, NbAlarmes, NbLogs). A download or a
// file read fills a fresh set and swaps it in only when it succeeded, so a
// failure never leaves a half-filled set in place of the one shown.
namespace tessaly {

// Which entries a data set holds, one storage number per array (see
// one_based_vector::storage_id): any load or release changes it, and no later
// set has it again. What a view compares, never the arrays' addresses.
struct data_set_identity {
    std::uint64_t measures = 0;
    std::uint64_t events = 0;
    std::uint64_t usage_log = 0;
    bool operator==(const data_set_identity&) const = default;
};

// Per channel, a count of leading rows whose dates are known never to go
// back (each a number at least the one before it), counting every row, and
// counting only rows whose date is not 0 (0: nothing known); found by the
// pass that drops repeated rows, for the measures of one storage number. A
// view that needs the order takes it here rather than reading every date again.
struct measure_order {
    std::uint64_t measures = 0; // storage number of the measures; 0: nothing known
    std::uint64_t writes = 0;   // their write count then
    std::array<std::size_t, kMaxChannels> rows{};
    std::array<std::size_t, kMaxChannels> rowsSkippingEmpty{};
};

// What a reader or a download left out of its source, by kind: entries that
// are none of its rows (unreadable), and rows past what the arrays hold.
struct left_out_entries {
    long long rows = 0;
    long long events = 0;
    long long logs = 0;
    long long rowsPast = 0;
    long long eventsPast = 0;
    long long logsPast = 0;
    bool any() const { return rows || events || logs || rowsPast || eventsPast || logsPast; }
};

struct data_set {
    one_based_vector<MeasureRecord> MeasureData{kMaxMeasures};
    one_based_vector<EventRecord> EventData{kMaxEvents};
    one_based_vector<UsageLogRecord> UsageLogData{kMaxUsageLogs};
    // Holds only while MeasureData's storage number and write count are the
    // ones it names (any load, release or access for writing changes them);
    // moves with the measures when they are swapped.
    measure_order KnownOrder;
    // What the download that filled this fresh set left out of the recorder's
    // logs (the panel's, read from its files), for the flow that started it to
    // tell the user; it does not move when the arrays are swapped.
    left_out_entries LeftOut;

    // Leading rows of channel 1..16 known in order (rows dated 0 passed over
    // when skipEmpty); 0 when nothing is known.
    std::size_t orderedRows(int channel, bool skipEmpty) const
    {
        if (KnownOrder.measures != MeasureData.storage_id() || KnownOrder.writes != MeasureData.write_count() ||
            channel < 1 || channel > kMaxChannels)
            return 0;
        const auto k = static_cast<std::size_t>(channel - 1);
        return skipEmpty ? KnownOrder.rowsSkippingEmpty[k] : KnownOrder.rows[k];
    }

    // Drops every entry and releases the memory.
    void release()
    {
        MeasureData.release();
        EventData.release();
        UsageLogData.release();
    }
    data_set_identity identity() const
    {
        return {MeasureData.storage_id(), EventData.storage_id(), UsageLogData.storage_id()};
    }
    // Bytes held by the three arrays (see one_based_vector::allocatedBytes).
    std::size_t allocatedBytes() const
    {
        return MeasureData.allocatedBytes() + EventData.allocatedBytes() + UsageLogData.allocatedBytes();
    }
    // Swaps every array with other's (swapParts with all of them).
    void swap(data_set& other) noexcept;
};

// A count kept in a float (NbMesuresVoie, NbMesures...), rounded half to even
// and held within 0..cap.
std::size_t countInArray(double count, std::size_t cap);

// One reading of a channel: its time stamp and its value.
struct channel_point {
    double date = 0;
    float value = 0;
    bool alarm = false;
    bool operator==(const channel_point&) const = default;
};

// Dates of one channel beside values of a channel (the same one, or another
// when a model stamps two channels with the first one's dates), read in place
// and walked as channel_point. The length is the shorter of the two.
class column_points {
public:
    class iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using iterator_concept = std::random_access_iterator_tag;
        using value_type = channel_point;
        using difference_type = std::ptrdiff_t;
        using reference = channel_point;

        iterator() = default;
        iterator(strided_span<double>::iterator d, strided_span<MeasureValue>::iterator v) : m_date(d), m_value(v) {}

        channel_point operator*() const { return {*m_date, m_value->Valeur, m_value->Alarme}; }
        channel_point operator[](difference_type n) const { return *(*this + n); }
        iterator& operator++() { ++m_date; ++m_value; return *this; }
        iterator operator++(int) { iterator old = *this; ++*this; return old; }
        iterator& operator--() { --m_date; --m_value; return *this; }
        iterator operator--(int) { iterator old = *this; --*this; return old; }
        iterator& operator+=(difference_type n) { m_date += n; m_value += n; return *this; }
        iterator& operator-=(difference_type n) { m_date -= n; m_value -= n; return *this; }
        friend iterator operator+(iterator i, difference_type n) { return i += n; }
        friend iterator operator+(difference_type n, iterator i) { return i += n; }
        friend iterator operator-(iterator i, difference_type n) { return i -= n; }
        friend difference_type operator-(const iterator& a, const iterator& b) { return a.m_date - b.m_date; }
        friend bool operator==(const iterator& a, const iterator& b) { return a.m_date == b.m_date; }
        friend auto operator<=>(const iterator& a, const iterator& b) { return a.m_date <=> b.m_date; }

    private:
        strided_span<double>::iterator m_date;
        strided_span<MeasureValue>::iterator m_value;
    };

    column_points() = default;
    column_points(strided_span<double> dates, strided_span<MeasureValue> values)
        : m_dates(dates.first(values.size())), m_values(values.first(dates.size()))
    {
    }

    std::size_t size() const { return m_dates.size(); }
    bool empty() const { return m_dates.empty(); }
    channel_point operator[](std::size_t i) const { return {m_dates[i], m_values[i].Valeur, m_values[i].Alarme}; }
    iterator begin() const { return {m_dates.begin(), m_values.begin()}; }
    iterator end() const { return {m_dates.end(), m_values.end()}; }

private:
    strided_span<double> m_dates;
    strided_span<MeasureValue> m_values;
};

// Channel c of a data set, rows 1..n of MeasureData read in place (no copy):
// DateVoie(c) and Valeurs(c) of each row. Valid while the set is neither
// written nor swapped.
struct channel_column {
    strided_span<double> dates;
    strided_span<MeasureValue> values;

    std::size_t size() const { return dates.size(); }
    bool empty() const { return dates.empty(); }
    // Row 1..size(), as MeasureData numbers them.
    double date(std::size_t row) const { return dates[row - 1]; }
    float value(std::size_t row) const { return values[row - 1].Valeur; }
    bool alarm(std::size_t row) const { return values[row - 1].Alarme; }
    column_points points() const { return {dates, values}; }
};

// Rows 1..rows of channel 1..16; rows is clamped to the rows stored, and a
// channel outside 1..16 gives an empty column.
channel_column columnOf(const data_set& set, int channel, std::size_t rows);
// Rows 1..NbMesuresVoie of the channel in the record (rounded, clamped as above).
channel_column columnOf(const data_set& set, const LoggerRecord& record, int channel);

// Which arrays a load replaces.
enum class data_parts : unsigned {
    measures = 1,
    events = 2,
    usage_log = 4,
    all = 7,
};
constexpr data_parts operator|(data_parts a, data_parts b)
{
    return static_cast<data_parts>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool hasPart(data_parts set, data_parts part)
{
    return (static_cast<unsigned>(set) & static_cast<unsigned>(part)) != 0;
}

// Swaps the arrays named by parts between the two sets; the others stay.
void swapParts(data_set& a, data_set& b, data_parts parts) noexcept;

// A download or a file read into a fresh data set. The work fills set() (empty,
// nothing allocated) and record() (a copy of the shown record, whose counts it
// sets for what it fills); commit() then swaps the filled arrays into the shown
// set and copies the record over the shown one. Without commit() (a failure, a
// cancel, an exception) the shown record and set stay exactly as they were and
// the fresh arrays are released with this object.
// Construct and commit on the thread that owns the shown set; the filling may
// run on another thread in between.
class data_set_load {
public:
    data_set_load(LoggerRecord& shownRecord, data_set& shownSet)
        : m_shownRecord(shownRecord), m_shownSet(shownSet), m_record(shownRecord)
    {
    }
    data_set_load(const data_set_load&) = delete;
    data_set_load& operator=(const data_set_load&) = delete;

    LoggerRecord& record() { return m_record; }
    data_set& set() { return m_set; }
    bool committed() const { return m_committed; }

    // Swaps the arrays named by parts (the others stay shown, with the counts
    // the record copy still holds for them) and copies the record over the
    // shown one; the replaced arrays are released at once. Once only.
    void commit(data_parts parts = data_parts::all);

private:
    LoggerRecord& m_shownRecord;
    data_set& m_shownSet;
    LoggerRecord m_record;
    data_set m_set;
    bool m_committed = false;
};

// Runs fill(record, set) on a data_set_load of the shown record and set and
// commits the parts when fill returns true. Returns what fill returned.
template <typename Fill>
[[nodiscard]] bool fillAndSwap(LoggerRecord& shownRecord, data_set& shownSet, Fill&& fill, data_parts parts = data_parts::all)
{
    data_set_load load(shownRecord, shownSet);
    const bool ok = fill(load.record(), load.set());
    if (ok)
        load.commit(parts);
    return ok;
}

} // namespace tessaly
