#include "core/Global_Data_Routines.h"
#include "program_state/global_data.h"
#include "platform/clock.h"

#include <QBuffer>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>
#include <gtest/gtest.h>

using namespace tessaly;

namespace {

double at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return platform::toOleDate(QDate(y, mo, d), QTime(h, mi, s));
}

QDateTime dt(double date)
{
    return platform::fromOleDate(date);
}

// Measurement and event arrays back to zero with a record naming n channels.
class DataArrays : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearEventArray(gd().DataSet);
        rec = LoggerRecord{};
        rec.NbVoies = 2;
    }
    // Clears only the entries a test used, to keep the tests quick.
    void TearDown() override
    {
        for (long long i = 1; i <= used; ++i)
            gd().DataSet.MeasureData(i) = MeasureRecord{};
    }
    void setMeasure(int k, long long i, double date, float value, bool alarm = false)
    {
        gd().DataSet.MeasureData(i).DateVoie(k) = date;
        gd().DataSet.MeasureData(i).Valeurs(k) = {value, alarm};
        used = std::max(used, i);
    }
    void setEvent(long long i, double date, std::uint8_t voie, std::uint8_t code, const char* text = "")
    {
        gd().DataSet.EventData(i) = {date, voie, code, QString::fromUtf8(text)};
    }
    LoggerRecord rec;
    long long used = 0;
};

} // namespace

TEST(PackedDate, ExamplesAndCarries)
{
    bool ok = false;
    EXPECT_EQ(dt(DecodePackedDate(QStringLiteral("00000000"), &ok)),
        platform::calendar_date_time(QDate(1979, 11, 30), QTime(0, 0)));
    EXPECT_TRUE(ok);
    EXPECT_EQ(dt(DecodePackedDate(QStringLiteral("5C4D7A20"))),
        platform::calendar_date_time(QDate(2026, 2, 13), QTime(15, 17)));
    EXPECT_EQ(dt(DecodePackedDate(QStringLiteral("5c4d7a3f"))),
        platform::calendar_date_time(QDate(2026, 2, 13), QTime(15, 17)));
    // Top bit set: year 2107, month 15 (March of the year after), day 31, 31:63.
    EXPECT_EQ(
        dt(DecodePackedDate(QStringLiteral("FFFFFFFF"))), platform::calendar_date_time(QDate(2108, 4, 1), QTime(8, 3)));

    EXPECT_EQ(EncodePackedDate(at(2026, 2, 13, 15, 17, 45)), QStringLiteral("5C4D7A20"));
    EXPECT_EQ(EncodePackedDate(at(1980, 1, 1)), QStringLiteral("00210000"));
    EXPECT_EQ(EncodePackedDate(at(2107, 12, 31, 23, 59)), QStringLiteral("FF9FBF60"));
    EXPECT_EQ(dt(DecodePackedDate(EncodePackedDate(at(2107, 12, 31, 23, 59)))),
        platform::calendar_date_time(QDate(2107, 12, 31), QTime(23, 59)));
    // An exact minute is not lost to rounding.
    for (int m = 0; m < 60; ++m)
        EXPECT_EQ(dt(DecodePackedDate(EncodePackedDate(at(2031, 7, 9, 23, m)))).time().minute(), m);

    EXPECT_EQ(EncodePackedDate(at(1979, 12, 31, 23, 59)), QString());
    EXPECT_EQ(EncodePackedDate(at(2108, 1, 1)), QString());
    for (const char* bad : {"", "12345678A", "12 4", "0x12", "-1", "G0000000"}) {
        DecodePackedDate(QString::fromUtf8(bad), &ok);
        EXPECT_FALSE(ok) << bad;
    }
}

TEST(LineChecksum, ExampleAndChecks)
{
    EXPECT_EQ(LineChecksum(QStringLiteral("abc")), 0xDA);
    EXPECT_EQ(LineChecksum(QString()), 0);
    EXPECT_EQ(LineChecksum(QStringLiteral("é")), 256 - 233);  // Windows-1252 code 233

    const struct {
        const char* text;
        bool ok;
    } cases[] = {
        {"abcDA", true}, {"abcda", true}, {"abcDB", false}, {"DA", false}, {"00", true},
        {"a", false},    {"", false},     {"\x9fzz", false}, {"abc+A", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsLineChecksumOk(QString::fromLatin1(c.text)), c.ok) << c.text;
    const QString line = QStringLiteral("01;5C4D7A20;Température;€");
    EXPECT_TRUE(IsLineChecksumOk(line + QStringLiteral("%1").arg(LineChecksum(line), 2, 16, QLatin1Char('0')).toUpper()));
}

TEST(BoolWords, ParseAndWrite)
{
    for (const char* t : {"1", "vrai", "VRAI", "Vrai", "true", "TRUE"})
        EXPECT_TRUE(ParseBoolText(QString::fromUtf8(t))) << t;
    for (const char* t : {"0", "Faux", "FALSE", "oui", "", " 1", "-1"})
        EXPECT_FALSE(ParseBoolText(QString::fromUtf8(t))) << t;
    EXPECT_EQ(BoolToText(true), QStringLiteral("Vrai"));
    EXPECT_EQ(BoolToText(false), QStringLiteral("Faux"));
}

TEST(ReadLineToCR, LineEnds)
{
    QByteArray bytes("ab\r\nc\x80" "d\r\n", 9);
    QBuffer crlf(&bytes);
    crlf.open(QIODevice::ReadOnly);
    QString line;
    ASSERT_TRUE(ReadLineToCR(crlf, line));
    EXPECT_EQ(line, QStringLiteral("ab"));
    ASSERT_TRUE(ReadLineToCR(crlf, line));
    EXPECT_EQ(line, QStringLiteral("c€d"));
    ASSERT_TRUE(ReadLineToCR(crlf, line));  // the LF of the last CR LF
    EXPECT_EQ(line, QString());
    EXPECT_FALSE(ReadLineToCR(crlf, line));

    QByteArray lfOnly("one\ntwo\nthree\n");
    QBuffer lf(&lfOnly);
    lf.open(QIODevice::ReadOnly);
    ASSERT_TRUE(ReadLineToCR(lf, line));
    EXPECT_EQ(line, QStringLiteral("onetwo\nthree\n"));

    QByteArray nul("a\0b\r", 4);
    QBuffer n(&nul);
    n.open(QIODevice::ReadOnly);
    ASSERT_TRUE(ReadLineToCR(n, line));
    EXPECT_EQ(line, QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b")));
}

TEST(ClearArrays, EveryEntryIncludingTheLast)
{
    global_data& g = gd();
    g.DataSet.MeasureData(kMaxMeasures).DateVoie(16) = 5;
    g.DataSet.MeasureData(kMaxMeasures).Valeurs(16) = {1.5f, true};
    g.DataSet.EventData(kMaxEvents) = {3.0, 2, 1, QStringLiteral("x")};
    g.DataSet.UsageLogData(kMaxUsageLogs) = {4.0, QStringLiteral("y")};
    ClearMeasureArray(gd().DataSet);
    ClearEventArray(gd().DataSet);
    ClearLogArray(gd().DataSet);
    EXPECT_EQ(g.DataSet.MeasureData(kMaxMeasures), MeasureRecord{});
    EXPECT_EQ(g.DataSet.EventData(kMaxEvents), EventRecord{});
    EXPECT_EQ(g.DataSet.UsageLogData(kMaxUsageLogs), UsageLogRecord{});
}

TEST_F(DataArrays, SortMovesEachChannelOnItsOwnAndKeepsTiesInOrder)
{
    // Channel 1: 3, 1, 2 (with a tie on 2); channel 2 already in order.
    setMeasure(1, 1, 3.0, 30);
    setMeasure(1, 2, 2.0, 21);
    setMeasure(1, 3, 1.0, 10);
    setMeasure(1, 4, 2.0, 22);
    for (int i = 1; i <= 4; ++i)
        setMeasure(2, i, 100.0 + i, float(i));
    rec.Voies(1).NbMesuresVoie = 4;
    rec.Voies(2).NbMesuresVoie = 4;
    setEvent(1, 5.0, 1, 1, "late");
    setEvent(2, 2.0, 1, 2, "first of tie");
    setEvent(3, 2.0, 1, 3, "second of tie");
    setEvent(4, 1.0, 0, 4, "early");
    rec.NbAlarmes = 4;

    SortLoadedData(rec, gd().DataSet);
    const auto& m = gd().DataSet.MeasureData;
    const double dates[] = {1.0, 2.0, 2.0, 3.0};
    const float values[] = {10, 21, 22, 30};
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(m(i).DateVoie(1), dates[i - 1]);
        EXPECT_EQ(m(i).Valeurs(1).Valeur, values[i - 1]);
        EXPECT_EQ(m(i).DateVoie(2), 100.0 + i);
    }
    const auto& e = gd().DataSet.EventData;
    EXPECT_EQ(e(1).Texte, QStringLiteral("early"));
    EXPECT_EQ(e(2).Texte, QStringLiteral("first of tie"));
    EXPECT_EQ(e(3).Texte, QStringLiteral("second of tie"));
    EXPECT_EQ(e(4).Texte, QStringLiteral("late"));
}

TEST_F(DataArrays, EmptyAndOutOfRangeCountsAreHarmless)
{
    rec.NbVoies = 40;  // more channels than a record has
    rec.Voies(1).NbMesuresVoie = -3;
    rec.NbAlarmes = -7;
    SortLoadedData(rec, gd().DataSet);
    RemoveDuplicateEvents(rec, gd().DataSet);
    RemoveDuplicateMeasures(rec, gd().DataSet);
    EXPECT_EQ(rec.NbAlarmes, 0);
    EXPECT_EQ(rec.Voies(1).NbMesuresVoie, 0);
    EXPECT_EQ(rec.NbMesures, 0);
}

TEST_F(DataArrays, EventDuplicates)
{
    // Three equal, then two differing only by code, then a run of 40 equal.
    setEvent(1, 1.0, 1, 7, "kept");
    setEvent(2, 1.0, 1, 7, "dropped");
    setEvent(3, 1.0, 1, 7, "dropped");
    setEvent(4, 2.0, 1, 7);
    setEvent(5, 2.0, 1, 8);
    for (int i = 6; i < 46; ++i)
        setEvent(i, 3.0, 2, 9, i == 6 ? "run" : "");
    setEvent(46, 3.0, 3, 9);  // other channel
    rec.NbAlarmes = 46;
    RemoveDuplicateEvents(rec, gd().DataSet);
    ASSERT_EQ(rec.NbAlarmes, 5);
    const auto& e = gd().DataSet.EventData;
    EXPECT_EQ(e(1).Texte, QStringLiteral("kept"));
    EXPECT_EQ(e(2).Code, 7);
    EXPECT_EQ(e(3).Code, 8);
    EXPECT_EQ(e(4).Texte, QStringLiteral("run"));
    EXPECT_EQ(e(5).Voie, 3);
    EXPECT_EQ(e(6), EventRecord{});
}

TEST_F(DataArrays, MeasureDuplicates)
{
    // Channel 1: same date with different values both stay; a run of 40 ends as one.
    setMeasure(1, 1, 1.0, 5);
    setMeasure(1, 2, 1.0, 6);
    for (int i = 3; i <= 42; ++i)
        setMeasure(1, i, 2.0, 7, true);
    setMeasure(1, 43, 2.0, 7, false);  // differs by its alarm flag
    rec.Voies(1).NbMesuresVoie = 43;
    // Channel 2: nothing to drop.
    setMeasure(2, 1, 1.0, 1);
    setMeasure(2, 2, 2.0, 1);
    rec.Voies(2).NbMesuresVoie = 2;
    rec.NbMesures = 43;

    RemoveDuplicateMeasures(rec, gd().DataSet);
    EXPECT_EQ(rec.Voies(1).NbMesuresVoie, 4);
    EXPECT_EQ(rec.Voies(2).NbMesuresVoie, 2);
    EXPECT_EQ(rec.NbMesures, 43);  // never lowered here
    const auto& m = gd().DataSet.MeasureData;
    EXPECT_EQ(m(2).Valeurs(1).Valeur, 6);
    EXPECT_TRUE(m(3).Valeurs(1).Alarme);
    EXPECT_FALSE(m(4).Valeurs(1).Alarme);
    // The freed places of channel 1 are empty, channel 2 untouched.
    EXPECT_EQ(m(5).DateVoie(1), 0);
    EXPECT_EQ(m(43).DateVoie(1), 0);
    EXPECT_EQ(m(2).DateVoie(2), 2.0);
}

TEST_F(DataArrays, CountRaisedToTheLargestChannel)
{
    rec.NbMesures = 500;
    for (int i = 1; i <= 480; ++i)
        setMeasure(1, i, i, 0);
    rec.Voies(1).NbMesuresVoie = 480;
    RemoveDuplicateMeasures(rec, gd().DataSet);
    EXPECT_EQ(rec.NbMesures, 500);
    rec.NbMesures = 10;
    RemoveDuplicateMeasures(rec, gd().DataSet);
    EXPECT_EQ(rec.NbMesures, 480);
}

TEST_F(DataArrays, FullArrayReversedWithDuplicatesAndAnOversizedCount)
{
    // Channel 2 covers the whole array, in reverse, each date twice.
    const long long n = kMaxMeasures;
    for (long long i = 1; i <= n; ++i)
        setMeasure(2, i, double((n - i) / 2), 1.0f);
    rec.Voies(2).NbMesuresVoie = float(n) + 1000;  // beyond the array: held to it
    SortLoadedData(rec, gd().DataSet);
    RemoveDuplicateMeasures(rec, gd().DataSet);
    EXPECT_EQ(rec.Voies(2).NbMesuresVoie, float(n / 2));
    const auto& m = gd().DataSet.MeasureData;
    for (long long i = 1; i <= n / 2; ++i)
        ASSERT_EQ(m(i).DateVoie(2), double(i - 1)) << i;
    EXPECT_EQ(m(n).DateVoie(2), 0);
}

TEST_F(DataArrays, SortOrdersNegativeZeroAndNaNDates)
{
    const double nan = std::nan("");
    const double dates[] = {3.0, nan, 0.0, -1.5, -0.0, 2.0};
    for (int i = 1; i <= 6; ++i)
        setMeasure(1, i, dates[i - 1], float(i));
    rec.Voies(1).NbMesuresVoie = 6;
    SortLoadedData(rec, gd().DataSet);
    // 0 and -0 are the same date and keep their order of arrival; NaN goes last.
    const float expected[] = {4, 3, 5, 6, 1, 2};
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(gd().DataSet.MeasureData(i).Valeurs(1).Valeur, expected[i - 1]) << i;
}

TEST_F(DataArrays, WholeRowsSortWithNegativeZeroNaNAndFarDates)
{
    // Rows of 16 channels sharing dates that span everything a double holds:
    // the stable order by date (0 and -0 alike, NaN last), every date's own
    // bits kept in every column.
    constexpr int kRows = 3000;
    const double nan = std::nan("");
    const double dates[] = {-1.0e300, -1.0e6, -1.5, -0.0, 0.0, 2.0, 45000.0, 45000.5, 1.0e6, 1.0e300, nan};
    struct row {
        double date;
        float value;
    };
    std::vector<row> want;
    unsigned seed = 3;
    for (int i = 1; i <= kRows; ++i) {
        seed = seed * 1103515245u + 12345u;
        const double date = (seed >> 8) % 4 == 0 ? dates[(seed >> 12) % std::size(dates)] : 45000.0 + double(seed % 9000) / 1440.0;
        for (int k = 1; k <= kMaxChannels; ++k)
            setMeasure(k, i, date, float(i));
        want.push_back({date, float(i)});
    }
    rec.NbVoies = kMaxChannels;
    for (int k = 1; k <= kMaxChannels; ++k)
        rec.Voies(k).NbMesuresVoie = kRows;
    SortLoadedData(rec, gd().DataSet);
    std::stable_sort(want.begin(), want.end(), [](const row& a, const row& b) {
        return !std::isnan(a.date) && (std::isnan(b.date) || a.date < b.date);
    });
    for (int i = 1; i <= kRows; ++i) {
        const MeasureRecord& m = gd().DataSet.MeasureData(i);
        for (int k = 1; k <= kMaxChannels; ++k) {
            ASSERT_EQ(std::bit_cast<std::uint64_t>(m.DateVoie(k)), std::bit_cast<std::uint64_t>(want[std::size_t(i - 1)].date))
                << "row " << i << " channel " << k;
            ASSERT_EQ(m.Valeurs(k).Valeur, want[std::size_t(i - 1)].value) << "row " << i << " channel " << k;
        }
    }
}

TEST_F(DataArrays, RowsSharingTheirDatesSortAsEachChannelOnItsOwn)
{
    // Shuffled rows with repeated dates: whole rows move when every channel
    // carries the row's date (with all 16 channels, with 4 and the others
    // empty, with 4 and a stray date in the last column), each channel moves
    // alone when one does not; all give every channel's own stable order by
    // date, and the columns past the channels keep what they held.
    constexpr int kRows = 3000;
    struct sort_case {
        const char* name;
        int channels;
        bool shared;
        bool strayLast;
        unsigned dates; // distinct dates among the rows
    };
    const sort_case cases[] = {
        {"4 channels, shared dates", 4, true, false, 700},
        {"16 channels, shared dates", 16, true, false, 700},
        {"16 channels, three dates for all rows", 16, true, false, 3},
        {"16 channels, fifty dates for all rows", 16, true, false, 50},
        {"4 channels, shared dates, a stray date in the last column", 4, true, true, 700},
        {"4 channels, one with its own dates", 4, false, false, 700},
    };
    for (const sort_case& c : cases) {
        SCOPED_TRACE(c.name);
        const int kChannels = c.channels;
        std::vector<std::vector<channel_point>> expected(kChannels);
        std::vector<std::pair<double, double>> stray; // (date, last column) of each row
        unsigned seed = 7;
        for (int i = 1; i <= kRows; ++i) {
            seed = seed * 1103515245u + 12345u;
            const double date = 45000.0 + double((seed >> 8) % c.dates) / 1440.0;
            for (int k = 1; k <= kChannels; ++k) {
                const double own = !c.shared && k == 3 ? date + double(i % 5) : date;
                setMeasure(k, i, own, float(i * 10 + k), (i + k) % 3 == 0);
                expected[k - 1].push_back({own, float(i * 10 + k), (i + k) % 3 == 0});
            }
            if (c.strayLast) {
                gd().DataSet.MeasureData(i).DateVoie(kMaxChannels) = double(i);
                stray.push_back({date, double(i)});
            }
        }
        rec.NbVoies = kChannels;
        for (int k = 1; k <= kChannels; ++k)
            rec.Voies(k).NbMesuresVoie = kRows;
        SortLoadedData(rec, gd().DataSet);
        for (int k = 1; k <= kChannels; ++k) {
            std::vector<channel_point>& want = expected[k - 1];
            std::stable_sort(want.begin(), want.end(), [](auto& a, auto& b) { return a.date < b.date; });
            const channel_column got = columnOf(gd().DataSet, rec, k);
            ASSERT_EQ(got.size(), std::size_t(kRows));
            for (int i = 1; i <= kRows; ++i)
                ASSERT_EQ(got.points()[std::size_t(i - 1)], want[std::size_t(i - 1)]) << "channel " << k << " row " << i;
        }
        std::stable_sort(stray.begin(), stray.end(), [](auto& a, auto& b) { return a.first < b.first; });
        for (int i = 1; i <= kRows && kChannels < kMaxChannels; ++i) {
            const MeasureRecord& m = gd().DataSet.MeasureData(i);
            ASSERT_EQ(m.DateVoie(kChannels + 1), 0) << i;
            ASSERT_EQ(m.DateVoie(kMaxChannels), c.strayLast ? stray[std::size_t(i - 1)].second : 0.0) << i;
        }
        for (int i = 1; i <= kRows; ++i)
            gd().DataSet.MeasureData(i) = MeasureRecord{};
    }
}

TEST_F(DataArrays, RepeatsDroppedPerChannelWhetherTheChannelsKeepInStepOrNot)
{
    // Equal counts on every channel, runs of repeats on all channels, and
    // rows that repeat on some channels only (from there the channels keep
    // different rows); a NaN date never repeats.
    constexpr int kRows = 4000;
    constexpr int kChannels = 5;
    std::vector<std::vector<channel_point>> expected(kChannels);
    unsigned seed = 26;
    double date = 45000.0;
    for (int i = 1; i <= kRows; ++i) {
        seed = seed * 1103515245u + 12345u;
        const unsigned pick = (seed >> 8) % 10;
        if (pick >= 4 || i == 1)
            date += 1.0 / 1440.0; // a new row; else a repeat of the date
        for (int k = 1; k <= kChannels; ++k) {
            // From row 2500 on, channel 2 sometimes differs within a repeat.
            const float value = i > 2500 && k == 2 && pick == 1 ? float(i) : float(std::floor(date * 1440.0)) + k;
            double d = date;
            if (i == 3000 && k == 4)
                d = std::nan("");
            setMeasure(k, i, d, value, k == 3 && pick == 2 && i < 100);
            expected[k - 1].push_back({d, value, k == 3 && pick == 2 && i < 100});
        }
    }
    rec.NbVoies = kChannels;
    for (int k = 1; k <= kChannels; ++k)
        rec.Voies(k).NbMesuresVoie = kRows;
    rec.NbMesures = kRows;
    RemoveDuplicateMeasures(rec, gd().DataSet);
    for (int k = 1; k <= kChannels; ++k) {
        // Each channel on its own: a point equal (by ==) to the last one kept goes.
        std::vector<channel_point> want;
        for (const channel_point& p : expected[k - 1])
            if (want.empty() || !(want.back().date == p.date && want.back().value == p.value
                                  && want.back().alarm == p.alarm))
                want.push_back(p);
        const channel_column got = columnOf(gd().DataSet, rec, k);
        ASSERT_EQ(got.size(), want.size()) << "channel " << k;
        for (std::size_t i = 0; i < want.size(); ++i) {
            const channel_point g = got.points()[i];
            ASSERT_TRUE(std::bit_cast<std::uint64_t>(g.date) == std::bit_cast<std::uint64_t>(want[i].date)
                        && g.value == want[i].value && g.alarm == want[i].alarm)
                << "channel " << k << " point " << i;
        }
        // The freed places are empty.
        for (std::size_t i = want.size() + 1; i <= std::size_t(kRows); ++i)
            ASSERT_EQ(gd().DataSet.MeasureData(static_cast<long long>(i)).DateVoie(k), 0) << k << ' ' << i;
    }
    EXPECT_NE(rec.Voies(2).NbMesuresVoie, rec.Voies(1).NbMesuresVoie);
}

TEST_F(DataArrays, DroppingRepeatsFindsWhichChannelsKeepTheirDatesInOrder)
{
    // Each case's dates on channel 1 (a repeat drops a row); every channel
    // holds them alike (one write place for all), or channel 2 holds one row
    // more, dated past every number (each channel its own write place). The count of rows known in order is the
    // kept rows (every row read) or all the channel's rows (the freed ones
    // are empty and rows dated 0 are passed over), or 0: a date below the
    // one before it, or not a number.
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        std::vector<double> dates;
        std::size_t rows;
        std::size_t skippingEmpty;
    } cases[] = {
        {"in order, one repeat", {1, 1, 2, 3}, 3, 4},
        {"equal dates, other values", {1, 2, 2, 2}, 4, 4},
        {"going back", {1, 3, 2}, 0, 0},
        {"going back at the last row", {1, 2, 3, 4, 5, 1}, 0, 0},
        {"not a number inside", {1, nan, 2}, 0, 0},
        {"not a number first", {nan, 1}, 0, 0},
        {"empty rows first, as a sort leaves them", {0, 0, 5, 6}, 4, 4},
        {"an empty row inside", {5, 0, 6}, 0, 0},
        {"below zero, then past every number", {-2, -1, inf}, 3, 3},
    };
    for (const auto& c : cases) {
        for (const bool inStep : {true, false}) {
            SCOPED_TRACE(::testing::Message() << c.name << (inStep ? ", channels in step" : ", channels apart"));
            const auto n = static_cast<long long>(c.dates.size());
            for (long long i = 1; i <= n; ++i) {
                // A row dated 1 after one dated 1 repeats its value too (a
                // repeat, dropped); other equal dates keep values of their own.
                const double d = c.dates[std::size_t(i - 1)];
                const bool repeat = i > 1 && d == c.dates[std::size_t(i - 2)] && d == 1;
                for (int k = 1; k <= 2; ++k)
                    setMeasure(k, i, d, repeat ? float(i - 1) : float(i));
            }
            rec.Voies(1).NbMesuresVoie = float(n);
            rec.Voies(2).NbMesuresVoie = float(n);
            if (!inStep) {
                setMeasure(2, n + 1, inf, 1);
                rec.Voies(2).NbMesuresVoie = float(n + 1);
            }
            RemoveDuplicateMeasures(rec, gd().DataSet);
            EXPECT_EQ(gd().DataSet.orderedRows(1, false), c.rows);
            EXPECT_EQ(gd().DataSet.orderedRows(1, true), c.skippingEmpty);
            const std::size_t longer = c.skippingEmpty > 0 ? std::size_t(n) + 1 : 0;
            EXPECT_EQ(gd().DataSet.orderedRows(2, true), inStep ? c.skippingEmpty : longer);
            for (long long i = 1; i <= used; ++i)
                gd().DataSet.MeasureData(i) = MeasureRecord{};
        }
    }
}

TEST(MeasureOrder, HoldsForTheDatesItWasFoundOnAndGoesWithThem)
{
    // What the pass found answers while the measures are untouched and moves
    // with them; a write, a release or a copy leaves nothing known.
    const auto loaded = [](data_set& set) {
        LoggerRecord record;
        record.NbVoies = 1;
        for (int i = 1; i <= 3; ++i)
            set.MeasureData(i).DateVoie(1) = 45000 + i;
        record.Voies(1).NbMesuresVoie = 3;
        RemoveDuplicateMeasures(record, set);
        return set.orderedRows(1, false);
    };
    data_set a;
    ASSERT_EQ(loaded(a), 3u);
    EXPECT_EQ(a.orderedRows(0, false), 0u);
    EXPECT_EQ(a.orderedRows(2, false), 0u);
    EXPECT_EQ(std::as_const(a).MeasureData(2).DateVoie(1), 45002);
    EXPECT_EQ(a.orderedRows(1, true), 3u); // reading leaves it
    const data_set copy = a;
    EXPECT_EQ(copy.orderedRows(1, false), 0u);

    data_set b;
    a.swap(b);
    EXPECT_EQ(a.orderedRows(1, false), 0u);
    EXPECT_EQ(b.orderedRows(1, false), 3u);
    swapParts(a, b, data_parts::events | data_parts::usage_log);
    EXPECT_EQ(b.orderedRows(1, false), 3u);
    swapParts(a, b, data_parts::measures);
    EXPECT_EQ(a.orderedRows(1, false), 3u);
    EXPECT_EQ(b.orderedRows(1, false), 0u);

    a.MeasureData(2).DateVoie(1) = 1; // written: the dates go back now
    EXPECT_EQ(a.orderedRows(1, false), 0u);
    ASSERT_EQ(loaded(a), 3u);
    (void)a.MeasureData.first(3);
    EXPECT_EQ(a.orderedRows(1, false), 0u);
    ASSERT_EQ(loaded(a), 3u);
    a.release();
    EXPECT_EQ(a.orderedRows(1, false), 0u);
}

TEST(OneBasedVector, AppendWritesEachEntryOnceUpToTheCapacity)
{
    one_based_vector<MeasureRecord> rows(3);
    rows.reserve(100); // held to the capacity
    EXPECT_EQ(rows.stored(), 0u);
    MeasureRecord r;
    for (int i = 1; i <= 3; ++i) {
        r.DateVoie(1) = i;
        EXPECT_TRUE(rows.append(r));
    }
    EXPECT_FALSE(rows.append(r));
    ASSERT_EQ(rows.stored(), 3u);
    EXPECT_EQ(rows(2).DateVoie(1), 2);
    EXPECT_EQ(rows(3).DateVoie(1), 3);
    // Growing past what was reserved keeps what is stored.
    one_based_vector<int> small(5000);
    small.reserve(2);
    for (int i = 1; i <= 5000; ++i)
        ASSERT_TRUE(small.append(i));
    EXPECT_EQ(small(1), 1);
    EXPECT_EQ(small(5000), 5000);
}
