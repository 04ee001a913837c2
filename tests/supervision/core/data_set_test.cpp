#include "core/Global_Data_Routines.h"
#include "core/data_set.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <iterator>
#include <ranges>
#include <stdexcept>
#include <vector>

using namespace tessaly;

namespace {

// A set whose channel k of row i holds date 1000 * k + i and value k + i / 10,
// with the alarm flag on every third row; channel k counts rows 1..counts[k - 1].
struct filled_set {
    data_set set;
    LoggerRecord record;

    explicit filled_set(const std::vector<int>& counts)
    {
        record.NbVoies = static_cast<std::uint8_t>(counts.size());
        for (int k = 1; k <= static_cast<int>(counts.size()); ++k) {
            record.Voies(k).NbMesuresVoie = static_cast<float>(counts[static_cast<std::size_t>(k - 1)]);
            for (int i = 1; i <= counts[static_cast<std::size_t>(k - 1)]; ++i) {
                set.MeasureData(i).DateVoie(k) = date(k, i);
                set.MeasureData(i).Valeurs(k) = {value(k, i), i % 3 == 0};
            }
        }
    }
    static double date(int k, int i) { return 1000.0 * k + i; }
    static float value(int k, int i) { return static_cast<float>(k) + static_cast<float>(i) / 10.0f; }
};

} // namespace

TEST(ColumnViews, ReadEveryChannelInPlaceAsTheArraysHoldIt)
{
    filled_set f({5, 0, 7, 3});
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE(k);
        const channel_column c = columnOf(f.set, f.record, k);
        const auto n = static_cast<std::size_t>(f.record.Voies(k).NbMesuresVoie);
        ASSERT_EQ(c.size(), n);
        EXPECT_EQ(c.empty(), n == 0);
        for (std::size_t row = 1; row <= n; ++row) {
            const MeasureRecord& r = f.set.MeasureData(static_cast<long long>(row));
            // The view reads the array's own storage: no copy.
            EXPECT_EQ(&c.dates[row - 1], &r.DateVoie(k));
            EXPECT_EQ(&c.values[row - 1], &r.Valeurs(k));
            EXPECT_EQ(c.date(row), r.DateVoie(k));
            EXPECT_EQ(c.value(row), r.Valeurs(k).Valeur);
            EXPECT_EQ(c.alarm(row), r.Valeurs(k).Alarme);
        }
        // Iterators walk the same entries, forwards and backwards.
        std::vector<double> forward(c.dates.begin(), c.dates.end());
        std::vector<double> expected;
        for (std::size_t row = 1; row <= n; ++row)
            expected.push_back(filled_set::date(k, static_cast<int>(row)));
        EXPECT_EQ(forward, expected);
        std::vector<double> backward(std::make_reverse_iterator(c.dates.end()),
                                     std::make_reverse_iterator(c.dates.begin()));
        std::reverse(backward.begin(), backward.end());
        EXPECT_EQ(backward, expected);
    }
}

TEST(ColumnViews, PointsServeStandardAlgorithmsAndAPlotContainer)
{
    filled_set f({6, 6});
    const column_points points = columnOf(f.set, f.record, 2).points();
    static_assert(std::random_access_iterator<column_points::iterator>);
    static_assert(std::random_access_iterator<strided_span<double>::iterator>);
    static_assert(std::ranges::random_access_range<column_points>);
    ASSERT_EQ(points.size(), 6u);
    EXPECT_EQ(points.end() - points.begin(), 6);
    EXPECT_EQ(points[3], (channel_point{filled_set::date(2, 4), filled_set::value(2, 4), false}));
    EXPECT_EQ(*(points.begin() + 2), (channel_point{filled_set::date(2, 3), filled_set::value(2, 3), true}));

    // A plot's container takes (key, value) pairs straight from the view.
    struct plot_point { double key; double value; };
    std::vector<plot_point> plot;
    std::ranges::transform(points, std::back_inserter(plot),
                           [](const channel_point& p) { return plot_point{p.date, p.value}; });
    ASSERT_EQ(plot.size(), 6u);
    EXPECT_EQ(plot.back().key, filled_set::date(2, 6));

    // Sorted dates can be searched in place.
    const strided_span<double> dates = columnOf(f.set, f.record, 1).dates;
    const auto found = std::lower_bound(dates.begin(), dates.end(), filled_set::date(1, 4));
    EXPECT_EQ(found - dates.begin(), 3);

    // Channel 2's values against channel 1's dates, as a model stamping both
    // channels with the first one's dates is drawn.
    const column_points shared(columnOf(f.set, f.record, 1).dates, columnOf(f.set, f.record, 2).values);
    EXPECT_EQ(shared[0], (channel_point{filled_set::date(1, 1), filled_set::value(2, 1), false}));
}

TEST(ColumnViews, CountsAndChannelsFromOutsideAreBounded)
{
    filled_set f({4, 4});
    // A count above what is stored reads only the stored rows; a fraction rounds.
    f.record.Voies(1).NbMesuresVoie = 9;
    EXPECT_EQ(columnOf(f.set, f.record, 1).size(), 4u);
    f.record.Voies(1).NbMesuresVoie = 2.5f;  // half to even
    EXPECT_EQ(columnOf(f.set, f.record, 1).size(), 2u);
    f.record.Voies(1).NbMesuresVoie = -3;
    EXPECT_TRUE(columnOf(f.set, f.record, 1).empty());
    f.record.Voies(1).NbMesuresVoie = std::nanf("");
    EXPECT_TRUE(columnOf(f.set, f.record, 1).empty());
    for (const int channel : {0, -1, 17, 1000}) {
        EXPECT_TRUE(columnOf(f.set, f.record, channel).empty()) << channel;
        EXPECT_TRUE(columnOf(f.set, channel, 4).empty()) << channel;
    }
    // Every stored row of a channel, whatever the record says.
    EXPECT_EQ(columnOf(f.set, 2, f.set.MeasureData.stored()).size(), 4u);
    // An empty set gives empty columns and allocates nothing.
    const data_set empty;
    EXPECT_TRUE(columnOf(empty, 1, kMaxMeasures).empty());
    EXPECT_EQ(empty.allocatedBytes(), 0u);
}

TEST(DataSetLoad, SuccessSwapsTheFreshSetAndRecordIn)
{
    filled_set shown({3});
    shown.set.EventData(1).Texte = QStringLiteral("old event");
    shown.record.Entete1 = QStringLiteral("old");
    const bool ok = fillAndSwap(shown.record, shown.set, [](LoggerRecord& r, data_set& s) {
        EXPECT_EQ(s.allocatedBytes(), 0u);  // fresh: nothing allocated, nothing of the old set
        EXPECT_EQ(r.Entete1, QStringLiteral("old"));  // a copy of the shown record
        s.MeasureData(2).DateVoie(1) = 77;
        r.Voies(1).NbMesuresVoie = 2;
        r.NbAlarmes = 0;
        r.Entete1 = QStringLiteral("new");
        return true;
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(shown.record.Entete1, QStringLiteral("new"));
    EXPECT_EQ(shown.set.MeasureData.stored(), 2u);
    EXPECT_EQ(columnOf(shown.set, shown.record, 1).date(2), 77);
    EXPECT_EQ(columnOf(shown.set, shown.record, 1).date(1), 0);
    EXPECT_EQ(shown.set.EventData.stored(), 0u);  // the old alarm log went with its set
}

TEST(DataSetLoad, FailureCancelAndExceptionLeaveTheShownSetAsItWas)
{
    filled_set shown({5, 2});
    shown.set.UsageLogData(3).Texte = QStringLiteral("kept");
    const LoggerRecord recordBefore = shown.record;
    const auto storedBefore = shown.set.MeasureData.stored();

    // The work fails half way.
    EXPECT_FALSE(fillAndSwap(shown.record, shown.set, [](LoggerRecord& r, data_set& s) {
        s.MeasureData(100).DateVoie(1) = 1;
        r.Voies(1).NbMesuresVoie = 100;
        return false;
    }));
    // The work throws.
    EXPECT_THROW((void)fillAndSwap(shown.record, shown.set,
                             [](LoggerRecord& r, data_set& s) -> bool {
                                 s.EventData(1).Code = 9;
                                 r.NbAlarmes = 1;
                                 throw std::runtime_error("link lost");
                             }),
                 std::runtime_error);
    // A load never committed (cancelled).
    {
        data_set_load load(shown.record, shown.set);
        load.set().MeasureData(1).DateVoie(2) = 5;
        load.record().NbVoies = 9;
        EXPECT_FALSE(load.committed());
    }
    EXPECT_EQ(shown.record, recordBefore);
    EXPECT_EQ(shown.set.MeasureData.stored(), storedBefore);
    for (int k = 1; k <= 2; ++k) {
        const channel_column c = columnOf(shown.set, shown.record, k);
        for (std::size_t row = 1; row <= c.size(); ++row)
            EXPECT_EQ(c.date(row), filled_set::date(k, static_cast<int>(row)));
    }
    EXPECT_EQ(shown.set.UsageLogData(3).Texte, QStringLiteral("kept"));
}

TEST(DataSetLoad, AnAlarmOnlyLoadKeepsTheShownMeasurements)
{
    filled_set shown({4});
    data_set_load load(shown.record, shown.set);
    load.set().EventData(1) = {45000.5, 1, 2, QStringLiteral("new")};
    load.record().NbAlarmes = 1;
    load.commit(data_parts::events);
    EXPECT_TRUE(load.committed());
    EXPECT_EQ(shown.record.NbAlarmes, 1);
    EXPECT_EQ(shown.set.EventData(1).Texte, QStringLiteral("new"));
    // Measurements and their counts stay as they were shown.
    ASSERT_EQ(columnOf(shown.set, shown.record, 1).size(), 4u);
    EXPECT_EQ(columnOf(shown.set, shown.record, 1).date(4), filled_set::date(1, 4));
    // The replaced alarm log is released at once; a second commit changes nothing.
    EXPECT_EQ(load.set().allocatedBytes(), 0u);
    load.commit();
    EXPECT_EQ(columnOf(shown.set, shown.record, 1).size(), 4u);
}

TEST(ColumnViews, SeeTheRoutinesWorkInPlace)
{
    // Channel 1 written backwards with a repeated entry; channel 2 in order.
    data_set set;
    LoggerRecord record;
    record.NbVoies = 2;
    const double dates[] = {5, 4, 4, 3, 2, 1};
    for (int i = 1; i <= 6; ++i) {
        set.MeasureData(i).DateVoie(1) = dates[i - 1];
        set.MeasureData(i).Valeurs(1) = {static_cast<float>(dates[i - 1]), false};
        set.MeasureData(i).DateVoie(2) = 10 + i;
    }
    record.Voies(1).NbMesuresVoie = 6;
    record.Voies(2).NbMesuresVoie = 6;
    const channel_column before = columnOf(set, record, 1);
    EXPECT_FALSE(std::is_sorted(before.dates.begin(), before.dates.end()));

    SortLoadedData(record, set);
    RemoveDuplicateMeasures(record, set);
    const channel_column one = columnOf(set, record, 1);
    ASSERT_EQ(one.size(), 5u);
    EXPECT_EQ(std::vector<double>(one.dates.begin(), one.dates.end()), (std::vector<double>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(std::ranges::all_of(one.points(), [](const channel_point& p) { return p.value == p.date; }));
    // The same storage as before the routines: the views were not copies.
    EXPECT_EQ(&one.dates[0], &before.dates[0]);
    EXPECT_EQ(columnOf(set, record, 2).date(6), 16);
}

TEST(DataSetMemory, AFullArrayStartsOnALargePageBoundary)
{
    // Large pages can back a full array from its first row; a small one comes
    // from the ordinary allocator. Both hold what is written and give it back.
    one_based_vector<MeasureRecord> full(kMaxMeasures);
    full.reserve(kMaxMeasures);
    MeasureRecord row;
    row.DateVoie(1) = 45000.5;
    ASSERT_TRUE(full.append(row));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&full(1)) % kLargePageBytes, 0u);
    EXPECT_EQ(full(1).DateVoie(1), 45000.5);
    one_based_vector<EventRecord> small(kMaxEvents);
    small(3).Code = 7;
    EXPECT_EQ(small(3).Code, 7);
    EXPECT_LT(small.allocatedBytes(), kLargeBlockBytes);
    full.release();
    small.release();
    EXPECT_EQ(full.allocatedBytes() + small.allocatedBytes(), 0u);
}
