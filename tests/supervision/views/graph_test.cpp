// The graph routines drawn on a recording chart: start state, what each model
// plots, threshold lines, visibility and legend, the time window and the
// scrollbar's arithmetic.
#include "graph_fixture.h"
#include "supervision_fixture.h"

#include "core/Global_Texts.h"
#include "views/Graphique.h"

#include <gtest/gtest.h>

namespace tessaly::testing {
namespace {

// Dates compared to the second.
constexpr double kSecond = 1.0 / 86400;

class GraphTest : public SupervisionTest {
protected:
    void TearDown() override
    {
        ResetTextLanguage();
        SupervisionTest::TearDown();
    }
    void plot() { graph.PlotDataSet(data.CurrentLogger); }
    // A radio-capable recorder's data from 1 March 00:00 to 30 March 12:00,
    // every 30 minutes.
    void plotMarch(int channels = 2)
    {
        FillDataSet(data, ModelType::Pelion, channels, Ole(2024, 3, 1), 29 * 48 + 25, 30);
        plot();
    }
    void expectView(double min, double max)
    {
        EXPECT_NEAR(canvas.axisMin(graph_axis::time), min, kSecond);
        EXPECT_NEAR(canvas.axisMax(graph_axis::time), max, kSecond);
    }

    global_data data;
    recording_canvas canvas;
    Graphique graph{canvas, data};
};

TEST_F(GraphTest, StartStateShowsTheWeekEndingTomorrowAtTheStoredScale)
{
    data.YScaleMin = -40;
    data.YScaleMax = 120;
    graph.InitGraph();

    expectView(Ole(2024, 2, 28), Ole(2024, 3, 6));
    EXPECT_EQ(canvas.axisMin(graph_axis::value), -40);
    EXPECT_EQ(canvas.axisMax(graph_axis::value), 120);
    EXPECT_FALSE(canvas.axes[graph_axis::second_value].visible);
    EXPECT_EQ(canvas.axes[graph_axis::value].caption, QString());
    EXPECT_EQ(canvas.mode(), graph_mode::zoom);
    EXPECT_TRUE(canvas.graphVisible);
    for (int i = 1; i <= 16; ++i)
        EXPECT_EQ(canvas.curve(i).axis, graph_axis::value) << i;
    EXPECT_EQ(canvas.scroll(), (scroll_state{1, 1, 1, 1, 1, true}));
}

TEST_F(GraphTest, AMonthOfDataOpensOnItsLastWeekAndScrollsByTheHour)
{
    plotMarch();
    EXPECT_EQ(graph.FirstDataDate(), Ole(2024, 3, 1));
    EXPECT_EQ(graph.LastDataDate(), Ole(2024, 3, 30));
    expectView(Ole(2024, 3, 24), Ole(2024, 3, 31));
    // 168 hours over 7 divisions: a small step of 24 hours.
    EXPECT_EQ(canvas.scroll(), (scroll_state{0, 696, 24, 168, 696, true}));

    canvas.scrollBar.value = 500;
    graph.ScrollTimeRange();
    expectView(Ole(2024, 3, 14, 20), Ole(2024, 3, 21, 20));

    // The scroll range ends at the last data day: a day before the first view.
    canvas.scrollBar.value = 696;
    graph.ScrollTimeRange();
    expectView(Ole(2024, 3, 23), Ole(2024, 3, 30));

    // A disabled scrollbar moves nothing.
    canvas.scrollBar.value = 100;
    canvas.scrollBar.enabled = false;
    graph.ScrollTimeRange();
    expectView(Ole(2024, 3, 23), Ole(2024, 3, 30));
}

TEST_F(GraphTest, ScrollbarFollowsTheTimeAxisAfterAZoom)
{
    plotMarch();
    struct Case {
        const char* what;
        double min, max;
        scroll_state expected;
    };
    const Case cases[] = {
        {"middle of the set", Ole(2024, 3, 10), Ole(2024, 3, 12, 12), {0, 696, 9, 60, 276, true}},
        {"from the first day", Ole(2024, 2, 28), Ole(2024, 3, 5), {0, 696, 21, 144, 0, true}},
        {"up to the last day", Ole(2024, 3, 29), Ole(2024, 3, 30), {0, 696, 3, 24, 696, true}},
        {"every data day", Ole(2024, 2, 20), Ole(2024, 4, 2), {1, 1, 1, 1, 1, true}},
        {"wider than the set on one side", Ole(2024, 2, 1), Ole(2024, 3, 30), {0, 696, 199, 32767, 0, true}},
        {"less than an hour", Ole(2024, 3, 10, 10), Ole(2024, 3, 10, 10, 30), {0, 696, 696, 32767, 226, true}},
    };
    for (const Case& c : cases) {
        canvas.setAxisRange(graph_axis::time, c.min, c.max);
        graph.SyncScrollToRange();
        EXPECT_EQ(canvas.scroll(), c.expected) << c.what;
    }
}

TEST_F(GraphTest, AShortSetGivesAFixedScrollbar)
{
    // Three days fit in the first week's view: nothing to scroll.
    FillDataSet(data, ModelType::Pelion, 1, Ole(2024, 3, 1, 6), 3 * 24, 60);
    plot();
    expectView(Ole(2024, 2, 27), Ole(2024, 3, 5));
    EXPECT_EQ(canvas.scroll(), (scroll_state{1, 1, 1, 1, 1, true}));

}

// More than 32767 hours between the first and last day: the bar counts in steps
// of several hours and reaches every part of the set, each step moving the view
// by that many hours and keeping its width.
TEST_F(GraphTest, ASetLongerThanTheBarsHoursScrollsEndToEnd)
{
    // Five years, one sample a day: 43,848 hours, two hours a step.
    FillDataSet(data, ModelType::Pelion, 1, Ole(2020, 1, 1), 5 * 366, 1440);
    plot();
    const double first = graph.FirstDataDate(), last = graph.LastDataDate();
    const long long hours = WholeHoursBetween(first, last);
    ASSERT_GT(hours, 32767);
    const scroll_state s = canvas.scroll();
    EXPECT_EQ(s.min, 0);
    EXPECT_EQ(s.max, (hours + 1) / 2);
    EXPECT_EQ(s.value, s.max);
    EXPECT_EQ(s.largeChange, 84);  // the week shown, in two-hour steps
    const double width = canvas.axisMax(graph_axis::time) - canvas.axisMin(graph_axis::time);

    const struct {
        const char* what;
        int value;
        double right;
    } cases[] = {
        {"one step back from the end", s.max - 1, first + (s.max - 1) * 2 / 24.0},
        {"the start", 0, first},
        {"one step on from the start", 1, first + 2 / 24.0},
        {"the middle", s.max / 2, first + (s.max / 2) * 2 / 24.0},
        {"the end", s.max, first + s.max * 2 / 24.0},
    };
    for (const auto& c : cases) {
        canvas.scrollBar.value = c.value;
        graph.ScrollTimeRange();
        EXPECT_NEAR(canvas.axisMax(graph_axis::time), c.right, 1e-6) << c.what;
        EXPECT_NEAR(canvas.axisMax(graph_axis::time) - canvas.axisMin(graph_axis::time), width, 1e-6) << c.what;
        // The bar follows the view it made (a view that begins before the first
        // day puts it at its start).
        graph.SyncScrollToRange();
        EXPECT_EQ(canvas.scroll().max, s.max) << c.what;
        EXPECT_EQ(canvas.scroll().value, canvas.axisMin(graph_axis::time) > first ? c.value : 0) << c.what;
    }
    // The first and the last day are both in reach.
    canvas.scrollBar.value = 0;
    graph.ScrollTimeRange();
    EXPECT_LE(canvas.axisMin(graph_axis::time), first);
    canvas.scrollBar.value = s.max;
    graph.ScrollTimeRange();
    EXPECT_GE(canvas.axisMax(graph_axis::time), last);
}

TEST_F(GraphTest, WholeHoursCountHourBoundariesCrossed)
{
    struct Case {
        double a, b;
        long long hours;
    };
    const Case cases[] = {
        {Ole(2024, 3, 1), Ole(2024, 3, 1, 0, 59), 0},
        {Ole(2024, 3, 1, 0, 59), Ole(2024, 3, 1, 1), 1},
        {Ole(2024, 3, 1, 23, 30), Ole(2024, 3, 2, 0, 30), 1},
        {Ole(2024, 3, 1), Ole(2024, 3, 30), 696},
        {Ole(2024, 3, 1, 20), Ole(2024, 3, 1, 19, 59), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WholeHoursBetween(c.a, c.b), c.hours) << c.a << " " << c.b;
}

TEST_F(GraphTest, EachModelPlotsItsChannelsOnItsAxes)
{
    struct Case {
        ModelType type;
        text_language language;
        QString valueCaption;
        QString secondCaption;
    };
    const Case cases[] = {
        {ModelType::Pelion, text_language::English, "", ""},
        {ModelType::TalvoT, text_language::English, "Temperature", ""},
        {ModelType::TalvoT, text_language::French, QString::fromUtf8("Température"), ""},
        {ModelType::TalvoTH, text_language::English, "Temperature", "Humidity"},
        {ModelType::TalvoTH, text_language::French, QString::fromUtf8("Température"), QString::fromUtf8("Hygrométrie")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        SetTextLanguage(c.language);
        FillDataSet(data, c.type, 2, Ole(2024, 3, 1), 50, 10);
        plot();
        EXPECT_EQ(canvas.axes[graph_axis::value].caption, c.valueCaption);
        EXPECT_EQ(canvas.axes[graph_axis::second_value].caption, c.secondCaption);
        const bool humidity = c.type == ModelType::TalvoTH;
        EXPECT_EQ(canvas.axes[graph_axis::second_value].visible, humidity);
        EXPECT_EQ(canvas.curve(2).axis, humidity ? graph_axis::second_value : graph_axis::value);
        EXPECT_EQ(canvas.curve(1).axis, graph_axis::value);

        const curve_source* s1 = canvas.curve(1).source ? &*canvas.curve(1).source : nullptr;
        ASSERT_NE(s1, nullptr);
        EXPECT_EQ(s1->set, &data.DataSet);
        if (c.type == ModelType::Pelion) {
            // Every channel, every stored record with a date.
            for (int i = 1; i <= 16; ++i) {
                ASSERT_TRUE(canvas.curve(i).source) << i;
                EXPECT_EQ(*canvas.curve(i).source, (curve_source{&data.DataSet, i, i, kMaxMeasures, true})) << i;
            }
        } else {
            EXPECT_EQ(*s1, (curve_source{&data.DataSet, 1, 1, 50, false}));
            if (humidity) {
                ASSERT_TRUE(canvas.curve(2).source);
                EXPECT_EQ(*canvas.curve(2).source, (curve_source{&data.DataSet, 1, 2, 50, false}));
            } else {
                EXPECT_TRUE(canvas.curve(2).empty());
            }
            for (int i = 3; i <= 16; ++i)
                EXPECT_TRUE(canvas.curve(i).empty()) << i;
        }
        EXPECT_EQ(canvas.curve(1).colour, data.CurveColours(1));
        EXPECT_TRUE(canvas.curve(1).visible);
        EXPECT_TRUE(canvas.curve(2).visible);
        EXPECT_FALSE(canvas.curve(3).visible);
    }
}

TEST_F(GraphTest, CurvesReadTheDataSetInPlace)
{
    FillDataSet(data, ModelType::TalvoTH, 2, Ole(2024, 3, 1), 50, 10);
    plot();
    const column_points humidity = canvas.curve(2).source->points();
    ASSERT_EQ(humidity.size(), 50u);
    EXPECT_EQ(humidity[4].date, data.DataSet.MeasureData(5).DateVoie(1));
    data.DataSet.MeasureData(5).Valeurs(2).Valeur = 77.5f;
    EXPECT_EQ(canvas.curve(2).source->points()[4].value, 77.5f);

    // A set released (or swapped) since is looked up again, never read stale.
    data.DataSet.release();
    EXPECT_TRUE(canvas.curve(2).source->points().empty());
}

TEST_F(GraphTest, ThresholdLinesGoWithThePreviousDataSet)
{
    for (int channels : {16, 4, 1}) {
        SCOPED_TRACE(channels);
        FillDataSet(data, ModelType::Pelion, 16, Ole(2024, 3, 1), 50, 10);
        plot();
        // The tools window draws the alarm thresholds of the shown set.
        for (int curve : {kUpperThresholdCurve, kLowerThresholdCurve}) {
            canvas.appendPoint(curve, Ole(2024, 3, 1), 25);
            canvas.appendPoint(curve, Ole(2024, 3, 2), 25);
        }
        FillDataSet(data, ModelType::Pelion, channels, Ole(2024, 3, 1), 50, 10);
        plot();
        EXPECT_TRUE(canvas.curve(kUpperThresholdCurve).empty());
        EXPECT_TRUE(canvas.curve(kLowerThresholdCurve).empty());
    }
}

// A channel not in use is hidden for its own data set only: the stored choice
// (saved in Conf.ini) stays the user's, so the next recorder whose channel is
// in use shows it again. A curve the user hid stays hidden.
TEST_F(GraphTest, ChannelNotInUseIsHiddenForItsSetOnly)
{
    FillDataSet(data, ModelType::Pelion, 4, Ole(2024, 3, 1), 50, 10);
    data.CurrentLogger.Voies(2).Valide = false;
    data.CurveVisible(3) = false; // hidden by the user
    plot();
    EXPECT_TRUE(canvas.curve(1).visible);
    EXPECT_FALSE(canvas.curve(2).visible);
    EXPECT_FALSE(canvas.curve(3).visible);
    EXPECT_TRUE(canvas.curve(4).visible);
    EXPECT_TRUE(data.CurveVisible(2));

    FillDataSet(data, ModelType::Pelion, 4, Ole(2024, 3, 1), 50, 10);
    plot();
    EXPECT_TRUE(canvas.curve(2).visible);
    EXPECT_FALSE(canvas.curve(3).visible);
}

TEST_F(GraphTest, EmptySetClearsTheCurvesAndKeepsTheView)
{
    plotMarch();
    const scroll_state before = canvas.scroll();
    data.CurrentLogger.NbMesures = 0;
    data.DataSet.release();
    plot();
    for (int i = 1; i <= 16; ++i)
        EXPECT_TRUE(canvas.curve(i).empty() || canvas.curve(i).source->points().empty()) << i;
    expectView(Ole(2024, 3, 24), Ole(2024, 3, 31));
    EXPECT_EQ(canvas.scroll(), before);
}

TEST_F(GraphTest, PanelRecorderEndsAtTheLatestChannel)
{
    // Channel 1 stops on 3 March, channel 2 on 10 March at 18:00.
    FillDataSet(data, ModelType::Quenby, 2, Ole(2024, 3, 1), 9 * 24 + 19, 60);
    LoggerRecord& r = data.CurrentLogger;
    r.Voies(1).NbMesuresVoie = 2 * 24 + 10;
    for (long long k = 2 * 24 + 11; k <= 9 * 24 + 19; ++k)
        data.DataSet.MeasureData(k).DateVoie(1) = 0;
    plot();
    EXPECT_EQ(graph.FirstDataDate(), Ole(2024, 3, 1));
    EXPECT_EQ(graph.LastDataDate(), Ole(2024, 3, 10));
    expectView(Ole(2024, 3, 4), Ole(2024, 3, 11));

    // No usable last date: the view ends at tomorrow's midnight.
    for (long long k = 1; k <= 9 * 24 + 19; ++k)
        data.DataSet.MeasureData(k).DateVoie(1) = data.DataSet.MeasureData(k).DateVoie(2) = 0;
    plot();
    expectView(Ole(2024, 2, 28), Ole(2024, 3, 6));
}

TEST_F(GraphTest, FirstAndLastRecordsWithoutASampleOfTheChannel)
{
    // Channel 1 has no sample in the first and the last record (another
    // channel's readings): its nearest stamped records give the days.
    FillDataSet(data, ModelType::Pelion, 2, Ole(2024, 3, 1), 10, 30 * 60);
    data.DataSet.MeasureData(1).DateVoie(1) = 0;
    data.DataSet.MeasureData(10).DateVoie(1) = 0;
    plot();
    EXPECT_EQ(graph.FirstDataDate(), Ole(2024, 3, 2));
    EXPECT_EQ(graph.LastDataDate(), Ole(2024, 3, 11));
    expectView(Ole(2024, 3, 5), Ole(2024, 3, 12));
}

TEST_F(GraphTest, SetCurveVisibleRules)
{
    FillDataSet(data, ModelType::Pelion, 16, Ole(2024, 3, 1), 50, 10);
    plot();
    struct Case {
        int channel, visible;
        std::uint8_t sensor;
        int curve;
        bool shown;
    };
    const Case cases[] = {
        {0, 1, 0, 1, true},   // outside 1..16: channel 1
        {17, 1, 0, 1, true},
        {5, 7, 0, 5, false},  // above 1: hide
        {6, 0, 0, 6, false},
        {3, 1, 3, 3, false},  // contact inputs
        {4, 1, 2, 4, false},
        {7, 1, 6, 7, false},
        {8, 1, 7, 8, false},
        {9, 1, 10, 9, true},  // a regulator's contact keeps its curve
        {10, 1, 11, 10, true},
    };
    for (const Case& c : cases) {
        canvas.setCurveVisible(c.curve, !c.shown);
        data.CurrentLogger.Voies(c.curve).NatureCapteur = c.sensor;
        graph.SetCurveVisible(c.channel, c.visible);
        EXPECT_EQ(canvas.curve(c.curve).visible, c.shown) << c.channel << " " << c.visible;
        const bool labelled = std::any_of(canvas.legend.begin(), canvas.legend.end(), [&](const legend_label& l) {
            return l.caption == data.CurrentLogger.Voies(c.curve).Nom;
        });
        EXPECT_EQ(labelled, c.shown) << c.channel;
    }
}

TEST_F(GraphTest, LegendSlotsFollowTheShownChannels)
{
    FillDataSet(data, ModelType::Pelion, 16, Ole(2024, 3, 1), 50, 10);
    data.CurrentLogger.Voies(2).Nom = QStringLiteral("A name longer than eighteen");
    plot();
    ASSERT_EQ(canvas.legend.size(), 16u);
    EXPECT_EQ(canvas.legend[1].caption, QStringLiteral("A name longer than"));
    EXPECT_EQ(canvas.legend[1].toolTip, QStringLiteral("A name longer than eighteen"));
    struct Slot {
        std::size_t index;
        int slot;
        double left, top;
    };
    for (const Slot& s : {Slot{0, 0, 0.05, 0.01}, Slot{7, 7, 0.89, 0.01}, Slot{8, 8, 0.05, 0.05}, Slot{15, 15, 0.89, 0.05}}) {
        EXPECT_EQ(canvas.legend[s.index].slot, s.slot);
        EXPECT_NEAR(canvas.legend[s.index].left, s.left, 1e-9);
        EXPECT_NEAR(canvas.legend[s.index].top, s.top, 1e-9);
        EXPECT_EQ(canvas.legend[s.index].colour, data.CurveColours(s.slot + 1));
    }

    // Channel 1 hidden, 2 and 3 shown: slot 0 stays empty.
    for (int i = 1; i <= 16; ++i)
        graph.SetCurveVisible(i, i == 2 || i == 3);
    ASSERT_EQ(canvas.legend.size(), 2u);
    EXPECT_EQ(canvas.legend[0].slot, 1);
    EXPECT_EQ(canvas.legend[1].slot, 2);
    EXPECT_NEAR(canvas.legend[0].left, 0.17, 1e-9);
    EXPECT_EQ(canvas.legend[1].caption, QStringLiteral("Channel 3"));
}

TEST_F(GraphTest, SmallModelsColourTheirValueAxesOthersKeepThemPlain)
{
    FillDataSet(data, ModelType::TalvoTH, 2, Ole(2024, 3, 1), 50, 10);
    plot();
    EXPECT_EQ(canvas.axes[graph_axis::value].colour, data.CurveColours(1));
    EXPECT_EQ(canvas.axes[graph_axis::second_value].colour, data.CurveColours(2));

    // The next recorder's scales are plain again.
    FillDataSet(data, ModelType::Pelion, 4, Ole(2024, 3, 1), 50, 10);
    plot();
    EXPECT_EQ(canvas.axes[graph_axis::value].colour, 0);
    EXPECT_EQ(canvas.axes[graph_axis::second_value].colour, 0);
}

} // namespace
} // namespace tessaly::testing
