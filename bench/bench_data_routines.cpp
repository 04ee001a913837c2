// Sorting and de-duplicating a full data set: 530000 records of 16 channels,
// each channel shuffled on its own with 1 % duplicated entries, and 13000
// alarm-log events likewise, timed beside std::sort of the same date keys alone.
#include "core/Global_Data_Routines.h"
#include "program_state/global_data.h"
#include "bench_report.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <sys/resource.h>
#include <vector>

using namespace tessaly;

namespace {

using clock_source = std::chrono::steady_clock;

double msSince(clock_source::time_point t0)
{
    // Returns the milliseconds elapsed since t0 as a double. It reads the steady clock, so changes
    // to the wall clock do not shift the figure.
    return std::chrono::duration<double, std::milli>(clock_source::now() - t0).count();
}

long peakRssMiB()
{
    // On Linux ru_maxrss is the process's peak resident size in kibibytes, so dividing by 1024
    // gives whole mebibytes, rounded down. It is a peak, so it never falls between two calls.
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

// One channel as two parallel vectors of equal length. Entry i of dates goes with entry i of
// values.
struct Column {
    std::vector<double> dates;
    std::vector<MeasureValue> values;
};

// n entries: distinct minutes, 1 % of them replaced by copies of others, shuffled.
Column makeColumn(std::size_t n, std::mt19937_64& rng)
{
    Column c;
    c.dates.resize(n);
    c.values.resize(n);
    const double start = 46000.0;  // early 2025
    for (std::size_t i = 0; i < n; ++i) {
        // Dates step by one minute, 1/1440 of a day. For example, i = 1440 gives start + 1.0.
        c.dates[i] = start + static_cast<double>(i) / 1440.0;
        // The value cycles through 200 steps of 0.1, from 20.0 to 39.9. The flag is set at every
        // 97th entry, for example at i = 0 and i = 97.
        c.values[i] = {static_cast<float>(20.0 + (i % 200) * 0.1), (i % 97) == 0};
    }
    std::uniform_int_distribution<std::size_t> pick(0, n - 1);
    // Makes n/100 copies, 5300 for n = 530000. Source and target may be the same entry, and a
    // later copy can land on an earlier one, so there are at most n/100 duplicates.
    for (std::size_t k = 0; k < n / 100; ++k) {
        const std::size_t from = pick(rng);
        const std::size_t to = pick(rng);
        c.dates[to] = c.dates[from];
        c.values[to] = c.values[from];
    }
    // A single shuffled index order is applied to both vectors, so each date keeps its own value.
    // Shuffling the two vectors separately would break the pairs.
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), rng);
    Column s;
    s.dates.resize(n);
    s.values.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        s.dates[i] = c.dates[order[i]];
        s.values[i] = c.values[order[i]];
    }
    return s;
}

std::vector<EventRecord> makeEvents(std::size_t n, std::mt19937_64& rng)
{
    std::vector<EventRecord> e(n);
    for (std::size_t i = 0; i < n; ++i)
        e[i] = {46000.0 + static_cast<double>(i) / 96.0, static_cast<std::uint8_t>(i % 17),
                static_cast<std::uint8_t>(i % 9), QStringLiteral("Alarme %1").arg(i)};
    std::uniform_int_distribution<std::size_t> pick(0, n - 1);
    for (std::size_t k = 0; k < n / 100; ++k)
        e[pick(rng)] = e[pick(rng)];
    std::shuffle(e.begin(), e.end(), rng);
    return e;
}

// Writes each column into channel slot k of every record of the global measure array, through
// zero-based items. The array is viewed as its first kMaxMeasures records, so no column may be
// longer than that. Per-channel counts and the totals go into rec.
void load(const std::vector<Column>& columns, const std::vector<EventRecord>& events, LoggerRecord& rec)
{
    global_data& g = gd();
    MeasureRecord* m = g.DataSet.MeasureData.first(kMaxMeasures).data();
    for (std::size_t k = 0; k < columns.size(); ++k) {
        for (std::size_t i = 0; i < columns[k].dates.size(); ++i) {
            m[i].DateVoie.items[k] = columns[k].dates[i];
            m[i].Valeurs.items[k] = columns[k].values[i];
        }
        rec.Voies.items[k].NbMesuresVoie = static_cast<float>(columns[k].dates.size());
    }
    std::copy(events.begin(), events.end(), g.DataSet.EventData.first(events.size()).data());
    rec.NbVoies = static_cast<std::uint8_t>(columns.size());
    rec.NbAlarmes = static_cast<std::int16_t>(events.size());
    // The total is set to kMaxMeasures whatever the column lengths are. Every column built in main
    // has exactly that length.
    rec.NbMesures = static_cast<float>(kMaxMeasures);
}

} // namespace

int main()
{
    constexpr int kRuns = 3;
    // A fixed seed, so every run of the program builds the same data.
    std::mt19937_64 rng(20260213);
    std::vector<Column> columns;
    for (int k = 0; k < kMaxChannels; ++k)
        columns.push_back(makeColumn(kMaxMeasures, rng));
    const std::vector<EventRecord> events = makeEvents(kMaxEvents, rng);

    // Each best figure starts far above any real time, so the first run's time replaces it.
    double best = 1e300;
    double bestSort = 1e300;
    double bestMeasureDedup = 1e300;
    double bestEvents = 1e300;
    long rssBefore = 0;
    long rssAfter = 0;
    LoggerRecord rec;
    for (int run = 0; run < kRuns; ++run) {
        // The record and the data set are reset and reloaded before every run. The routines sort
        // and de-duplicate in place and lower the counts, so a second pass without reloading would
        // time already sorted data.
        rec = LoggerRecord{};
        load(columns, events, rec);
        // Taken after the load, so this peak already includes the filled data set.
        rssBefore = peakRssMiB();
        auto t0 = clock_source::now();
        SortLoadedData(rec, gd().DataSet);
        const double sortMs = msSince(t0);
        auto t1 = clock_source::now();
        RemoveDuplicateEvents(rec, gd().DataSet);
        const double eventsMs = msSince(t1);
        auto t2 = clock_source::now();
        RemoveDuplicateMeasures(rec, gd().DataSet);
        const double dedupMs = msSince(t2);
        // Measured from t0, so the total covers all three stages and the gaps between them.
        const double total = msSince(t0);
        rssAfter = peakRssMiB();
        best = std::min(best, total);
        bestSort = std::min(bestSort, sortMs);
        bestEvents = std::min(bestEvents, eventsMs);
        bestMeasureDedup = std::min(bestMeasureDedup, dedupMs);
    }

    // The peer: std::sort of the same keys alone (16 date columns and the event dates).
    double bestKeys = 1e300;
    for (int run = 0; run < kRuns; ++run) {
        // The keys are copied outside the timed span, and copied afresh each run because std::sort
        // reorders them in place.
        std::vector<std::vector<double>> keys;
        for (const Column& c : columns)
            keys.push_back(c.dates);
        std::vector<double> eventKeys;
        for (const EventRecord& e : events)
            eventKeys.push_back(e.DateEvt);
        auto t0 = clock_source::now();
        for (auto& k : keys)
            std::sort(k.begin(), k.end());
        std::sort(eventKeys.begin(), eventKeys.end());
        bestKeys = std::min(bestKeys, msSince(t0));
    }

    std::printf("data routines: %d records x %d channels, %d events, shuffled, 1 %% duplicates (best of %d)\n",
                kMaxMeasures, kMaxChannels, kMaxEvents, kRuns);
    std::printf("  SortLoadedData                 %9.1f ms\n", bestSort);
    std::printf("  RemoveDuplicateEvents          %9.2f ms\n", bestEvents);
    std::printf("  RemoveDuplicateMeasures        %9.1f ms\n", bestMeasureDedup);
    std::printf("  sort + de-duplicate, total     %9.1f ms\n", best);
    std::printf("  std::sort of the keys alone    %9.1f ms\n", bestKeys);
    std::printf("  ratio                          %9.2f\n", best / bestKeys);
    // rec holds the counts left by the last run.
    std::printf("  kept: %.0f records in channel 1, %d events; peak memory %ld MiB before, %ld MiB after\n",
                static_cast<double>(rec.Voies(1).NbMesuresVoie), rec.NbAlarmes, rssBefore, rssAfter);
    bench::report_row("sort + de-duplication ms / std::sort of the keys", best, bestKeys, 3.0);
    return 0;
}
