// The graph tools without windows: the scale and date rules, where the tools
// window goes, the cursor read-out (text, layout, which lines show), the
// cooking value and the tools window's effects on a recording chart.
#include "graph_fixture.h"
#include "supervision_fixture.h"

#include "core/Global_Texts.h"
#include "views/Graphique.h"
#include "views/readout.h"
#include "views/tools_actions.h"

#include <QDataStream>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <random>

namespace tessaly::testing {
namespace {

// ScaleBoxRule gets the box that changed and both boxes' texts, and returns the whole value to put
// on the axis, or nothing to leave it alone. In these cases the changed box's text is rounded to a
// whole number, halves to even. That value is applied only when it stays at least 1 beyond the
// other box's rounded value. It is also applied when the other box holds no number.
TEST(ToolsRulesTest, ScaleBoxesApplyOnlyAWholeStepAbove)
{
    // One row of the table: both boxes' texts, the box that changed, and the value the axis should
    // take, where nullopt means the axis stays as it was.
    struct scale_case {
        const char* min;
        const char* max;
        pair_box changed;
        std::optional<std::int32_t> applied;
    };
    // Worked case: min "10.5" rounds to 10, and 10 is at most 11 - 1, so 10 is applied. For "-0.5"
    // / "0.5" both round to 0, so the new maximum is not a whole step above and nothing is
    // applied.
    const scale_case cases[] = {
        {"10", "10", pair_box::maximum, std::nullopt},
        {"10", "11", pair_box::maximum, 11},
        {"10", "10.5", pair_box::maximum, std::nullopt}, // 10.5 rounds to 10
        {"10", "11.5", pair_box::maximum, 12},           // 11.5 rounds to 12
        {"10.5", "11", pair_box::minimum, 10},
        {"", "25", pair_box::maximum, 25},               // the other box is empty
        {"abc", "25", pair_box::maximum, 25},
        {"10", "x", pair_box::maximum, std::nullopt},    // its own text is no number
        {"30", "20", pair_box::minimum, std::nullopt},
        {"-0.5", "0.5", pair_box::maximum, std::nullopt}, // both round to 0
        {"1", "3e9", pair_box::maximum, std::nullopt},    // out of the 32-bit range
    };
    // The texts go into the failure message so a failing row can be found in the table.
    for (const scale_case& c : cases)
        EXPECT_EQ(ScaleBoxRule(c.changed, c.min, c.max), c.applied) << c.min << " / " << c.max;

    // ScaleText keeps one decimal and drops a trailing ".0": 30.0 gives "30", and 12.25, exact in
    // binary, rounds to "12.2". A tiny negative such as -0.04 shows as "0", with no minus sign.
    EXPECT_EQ(ScaleText(30.0), QStringLiteral("30"));
    EXPECT_EQ(ScaleText(12.25), QStringLiteral("12.2"));
    EXPECT_EQ(ScaleText(-0.04), QStringLiteral("0"));
}

// StartDateRule(start, end) sets the axis when start is before end. Otherwise it corrects the end
// box to start + 7 days: 45020 gives 45027. EndDateRule works the same way from the other side,
// setting the start box to end - 7.
TEST(ToolsRulesTest, DateBoxesKeepTheRangeInOrder)
{
    using action = date_box_outcome::action;
    // Dates are OLE day numbers, so one minute is 1/1440 of a day.
    const double minute = 1.0 / 1440;
    EXPECT_EQ(StartDateRule(45000, 45010), (date_box_outcome{action::set_axis, 45000}));
    EXPECT_EQ(StartDateRule(45010, 45010), (date_box_outcome{action::correct_other_box, 45017}));
    EXPECT_EQ(StartDateRule(45020, 45010), (date_box_outcome{action::correct_other_box, 45027}));
    // An accepted end goes on the axis one minute past the box's date.
    EXPECT_EQ(EndDateRule(45000, 45010), (date_box_outcome{action::set_axis, 45010 + minute}));
    EXPECT_EQ(EndDateRule(45010, 45010), (date_box_outcome{action::correct_other_box, 45003}));
    EXPECT_EQ(EndDateRule(45010, 45005), (date_box_outcome{action::correct_other_box, 44998}));
}

// LayoutReadout places the date line and the shown channel lines. The box starts 10 px right of
// the pointer and is as wide as the widest text. Vertically it is centred on the pointer, 25 px
// below the graph top, and then clamped inside the graph.
TEST(ReadoutTest, LayoutClosesUpFlipsAndClamps)
{
    readout_input in;
    in.graphTop = 32;
    in.graphHeight = 480;
    in.windowWidth = 900;
    in.lineHeight = 16;
    in.shown = {true, false, true, true};
    in.lineWidths = {60, 150, 70, 50}; // the hidden line's width counts too
    in.dateWidth = 120;
    in.pointerX = 100;
    in.pointerY = 200;

    // top = 32 + 25 + 200 - 16 - (4 / 2) * 16; the date line one line above.
    readout_layout l = LayoutReadout(in);
    // Three lines shown plus the date line make the four lines halved in the top formula. The
    // height is those four lines: 4 * 16 = 64.
    EXPECT_EQ(l.shownLines, 3);
    EXPECT_EQ(l.left, 110);
    EXPECT_EQ(l.width, 150);
    EXPECT_EQ(l.dateTop, 193);
    EXPECT_EQ(l.lineTops[0], 209);
    EXPECT_EQ(l.lineTops[2], 225);
    EXPECT_EQ(l.lineTops[3], 241);
    EXPECT_EQ(l.height, 64);
    EXPECT_TRUE(l.framed);

    // Near the right edge the box stands left of the pointer.
    in.pointerX = 730; // 730 + 10 + 150 > 900 - 400 / 15
    // 730 + 10 + 150 = 890 passes the right limit, so the box flips to the left of the pointer:
    // 730 - 10 - 150 = 570. At 700 the sum is 860, which fits, so the box stays right at 710.
    EXPECT_EQ(LayoutReadout(in).left, 730 - 10 - 150);
    in.pointerX = 700;
    EXPECT_EQ(LayoutReadout(in).left, 710);

    // Never above the graph's top ...
    in.pointerY = 0;
    // Unclamped, the date top would be 32 + 25 + 0 - 16 - 32 - 16 = -7, so it is raised to
    // graphTop + 25 = 57.
    EXPECT_EQ(LayoutReadout(in).dateTop, 32 + 25);
    // ... nor below its bottom.
    in.pointerY = 470;
    // Unclamped, pointerY 470 gives 463, past 480 + 25 - 64 = 441, so the box is pushed up to end
    // at the graph's bottom.
    EXPECT_EQ(LayoutReadout(in).dateTop, 480 + 25 - 4 * 16);

    // Half-pixel positions round once, halves to even, and the lines follow.
    in = readout_input{};
    in.graphTop = 32;
    in.graphHeight = 480;
    in.windowWidth = 900;
    in.lineHeight = 17;
    in.shown = {true, true};
    in.lineWidths = {50, 50};
    in.pointerY = 100; // date top 97.5
    // With two lines the half count is (1 + 2) / 2 = 1.5. The date top is 157 - 17 - 1.5 * 17 - 17
    // = 97.5, and it rounds once to 98.
    l = LayoutReadout(in);
    EXPECT_EQ(l.dateTop, 98);
    // The lines are placed from the rounded date top, 98 + 17 and 98 + 34, not each rounded again.
    EXPECT_EQ(l.lineTops, (std::vector<int>{115, 132}));
    in.pointerY = 101; // date top 98.5
    // 98.5 rounds to even, giving 98 again, so a one-pixel pointer move can leave the box still.
    EXPECT_EQ(LayoutReadout(in).dateTop, 98);

    // No line shown: no frame, and the date line stands above the graph.
    in.shown = {false, false};
    l = LayoutReadout(in);
    EXPECT_FALSE(l.framed);
    EXPECT_EQ(l.shownLines, 0);
    // With nothing shown, the date top is one line height above zero, -17, out of the graph.
    EXPECT_EQ(l.dateTop, -17);
}

// Fixture: an English supervision with 4 Pelion channels. There are 6 * 24 * 10 = 1440 rows, 144 a
// day for 10 days from 1 March. The view is 5 March on the time axis and 0..100 on the value axis.
class CursorTest : public EnglishSupervisionTest {
protected:
    void SetUp() override
    {
        EnglishSupervisionTest::SetUp();
        // Four channels, a sample every 10 minutes from 1 March.
        FillDataSet(data, ModelType::Pelion, 4, Ole(2024, 3, 1), 6 * 24 * 10, 10);
        graph.PlotDataSet(data.CurrentLogger);
        canvas.setAxisRange(graph_axis::time, Ole(2024, 3, 5), Ole(2024, 3, 6));
        canvas.setAxisRange(graph_axis::value, 0, 100);
    }
    // Rows are numbered from 1, so row 1 holds 1 March 00:00.
    const MeasureRecord& row(long long k) const { return data.DataSet.MeasureData(k); }

    global_data data;
    recording_canvas canvas;
    // graph is declared after data and canvas, so both exist when Graphique is built from them,
    // since members are built in declaration order.
    Graphique graph{canvas, data};
};

// Entering cursor mode switches the canvas to cursors and puts each channel's cursor on that
// curve's sample nearest the middle of the time axis.
TEST_F(CursorTest, CursorModeStartsInTheMiddleOnTheNearestSamples)
{
    graph.SetCursorMode(true);
    EXPECT_EQ(canvas.mode(), graph_mode::cursors);
    // The middle of the view is 5 March 12:00, a sample of every channel.
    const long long k = 4 * 144 + 72 + 1;
    ASSERT_DOUBLE_EQ(row(k).DateVoie(1), Ole(2024, 3, 5, 12));
    for (int i = 1; i <= 4; ++i) {
        EXPECT_DOUBLE_EQ(graph.Cursor(i).x, row(k).DateVoie(i)) << i;
        EXPECT_EQ(graph.Cursor(i).y, row(k).Valeurs(i).Valeur) << i;
        EXPECT_TRUE(graph.Cursor(i).shown) << i;
    }
    // There are only four channels, so a fifth cursor stays hidden.
    EXPECT_FALSE(graph.Cursor(5).shown);
    // The overlay's cursors are zero-based: cursors[0] mirrors Cursor(1).
    EXPECT_EQ(canvas.overlay.cursors[0], graph.Cursor(1));
    // The date read-out waits for a pointer move through ShowCursorReadout.
    EXPECT_FALSE(canvas.overlay.date.shown);

    // A move takes each cursor to its curve's nearest sample: 12:04 is 12:00.
    graph.MoveCursors(Ole(2024, 3, 5, 12, 4));
    EXPECT_DOUBLE_EQ(graph.Cursor(2).x, Ole(2024, 3, 5, 12));
    // 12:06 is 4 minutes from 12:10 and 6 from 12:00, so the cursor moves to row k + 1.
    graph.MoveCursors(Ole(2024, 3, 5, 12, 6));
    EXPECT_DOUBLE_EQ(graph.Cursor(2).x, Ole(2024, 3, 5, 12, 10));
    EXPECT_EQ(graph.Cursor(2).y, row(k + 1).Valeurs(2).Valeur);

    // Leaving cursor mode goes back to zoom mode and hides the cursors.
    graph.SetCursorMode(false);
    EXPECT_EQ(canvas.mode(), graph_mode::zoom);
    EXPECT_FALSE(canvas.overlay.cursors[0].shown);
}

TEST_F(CursorTest, ReadoutShowsTheLinesInViewClosedUp)
{
    data.CurrentLogger.Voies(1).Nom = QStringLiteral("  Oven  ");
    graph.SetCurveVisible(3, 0);
    graph.SetCursorMode(true);
    // Channel 4 reads about 40 and falls out of a 0..35 scale.
    canvas.setAxisRange(graph_axis::value, 0, 35);
    graph.ShowCursorReadout(200, 150);

    const graph_overlay& o = canvas.overlay;
    ASSERT_EQ(o.lines.size(), 4u);
    EXPECT_TRUE(o.lines[0].shown);
    EXPECT_TRUE(o.lines[1].shown);
    EXPECT_FALSE(o.lines[2].shown);
    EXPECT_FALSE(o.lines[3].shown);
    const float v1 = graph.Cursor(1).y;
    // The channel name is trimmed of its spaces, and the value is written with one decimal.
    EXPECT_EQ(o.lines[0].text, QStringLiteral(" Oven : %1 °C ").arg(static_cast<double>(v1), 0, 'f', 1));
    EXPECT_EQ(o.lines[0].colour, data.CurveColours(1));
    EXPECT_EQ(o.lines[1].top, o.lines[0].top + 16);
    // The fixture's date order puts the day first: 05/03 is 5 March.
    EXPECT_EQ(o.date.text, QStringLiteral(" 05/03/2024 12:00:00 "));
    EXPECT_EQ(o.lines[0].top, o.date.top + 16);
    EXPECT_TRUE(o.framed);
    EXPECT_EQ(o.frameHeight, 3 * 16);

    // Out of cursor mode a pointer move shows nothing.
    graph.SetCursorMode(false);
    graph.ShowCursorReadout(200, 150);
    EXPECT_FALSE(canvas.overlay.date.shown);
    EXPECT_FALSE(canvas.overlay.framed);
    for (const readout_line& l : canvas.overlay.lines)
        EXPECT_FALSE(l.shown);
}

// On a TalvoTH, channel 2 reads 55 everywhere. That is outside the 0..30 value axis but inside the
// second axis, so the line's visibility follows the second axis only. Narrowing that axis to
// 60..100 then hides it.
TEST_F(CursorTest, HumidityLineIsCheckedAgainstTheSecondAxis)
{
    FillDataSet(data, ModelType::TalvoTH, 2, Ole(2024, 3, 1), 500, 15);
    for (long long k = 1; k <= 500; ++k)
        data.DataSet.MeasureData(k).Valeurs(2).Valeur = 55.0f;
    graph.PlotDataSet(data.CurrentLogger);
    canvas.setAxisRange(graph_axis::time, Ole(2024, 3, 2), Ole(2024, 3, 3));
    canvas.setAxisRange(graph_axis::value, 0, 30);
    canvas.setAxisRange(graph_axis::second_value, 0, 100);
    graph.SetCursorMode(true);
    graph.ShowCursorReadout(100, 100);
    EXPECT_TRUE(canvas.overlay.lines[1].shown);
    EXPECT_TRUE(canvas.overlay.lines[1].text.contains(QStringLiteral("55.0")));
    canvas.setAxisRange(graph_axis::second_value, 60, 100);
    graph.ShowCursorReadout(100, 100);
    EXPECT_FALSE(canvas.overlay.lines[1].shown);
}

TEST(ReadoutTest, TextsAndNearestSamples)
{
    SetTextLanguage(text_language::English);
    LoggerRecord r;
    r.Type = ModelType::Pelion;
    r.NbVoies = 1;
    r.Voies(1).Nom = QStringLiteral("Probe");
    // One decimal, halves to even, then the unit of code 0.
    EXPECT_EQ(ReadoutLineText(r, 1, 21.25), QStringLiteral(" Probe : 21.2 °C "));
    EXPECT_EQ(ReadoutLineText(r, 1, 21.35), QStringLiteral(" Probe : 21.4 °C "));
    ResetTextLanguage();

    data_set set;
    const double dates[] = {10, 0, 20, 0, 30, 40};
    for (int k = 1; k <= 6; ++k) {
        set.MeasureData(k).DateVoie(1) = dates[k - 1];
        set.MeasureData(k).Valeurs(1).Valeur = static_cast<float>(k);
    }
    const curve_source source{&set, 1, 1, 6, true};
    // at(x) gives the date of the sample nearest x.
    const auto at = [&](double x) { return NearestSample(source, x)->date; };
    // Rows dated 0 are skipped: at 0 the nearest sample is dated 10, not one of the zero rows.
    EXPECT_EQ(at(0), 10);
    EXPECT_EQ(at(24), 20);
    EXPECT_EQ(at(25), 20); // a tie takes the earlier sample
    EXPECT_EQ(at(26), 30);
    // Past the last sample the last one is taken.
    EXPECT_EQ(at(100), 40);
    // Row 5, dated 30, holds the value 5.
    EXPECT_EQ(NearestSample(source, 26)->value, 5.0f);
    // With 0 in place of 6 the search finds nothing, and the optional is empty.
    EXPECT_FALSE(NearestSample(curve_source{&set, 1, 1, 0, true}, 5));
}

// The cooking value's table: each case a constant temperature every few
// minutes, or a series, with the values expected in rows 2..n.
TEST(CookingValueTest, SumsResetsAndSaturates)
{
    // Each case has a temperature series at a fixed step in minutes, the coefficients {tref, z,
    // tstart} and the expected values for rows 2..n. These tables show each row adding step *
    // 10^((T - tref) / z), using that row's temperature. A row below tstart resets the sum to 0. A
    // sum past 5000 stops growing, and the stored value is the sum rounded.
    struct cooking_case {
        const char* what;
        std::vector<float> temps;
        double stepMinutes;
        cooking_coefficients c;
        std::vector<float> expected; // rows 2..n
    };
    // The rounding case: half-minute steps at the reference give sums of 0.5, 1, 1.5, 2 and 2.5,
    // stored halves to even as 0, 1, 2, 2, 2. In the stop case each 10-minute step at 100 °C adds
    // 10 * 10^3 = 10000, which is kept until 40 °C resets it.
    const cooking_case cases[] = {
        {"at the reference every minute", {70, 70, 70, 70, 70}, 1, {70, 10, 55}, {1, 2, 3, 4}},
        {"10 degrees above, every 10 minutes", {80, 80, 80}, 10, {70, 10, 55}, {100, 200}},
        {"below the start resets", {70, 70, 50, 70, 70}, 1, {70, 10, 55}, {1, 0, 1, 2}},
        {"the sum stops at 5000 until a reset", {100, 100, 100, 40, 100}, 10, {70, 10, 55}, {10000, 10000, 0, 10000}},
        {"rounded halves to even", {70, 70, 70, 70, 70, 70}, 0.5, {70, 10, 55}, {0, 1, 2, 2, 2}},
    };
    for (const cooking_case& k : cases) {
        LoggerRecord r;
        r.Type = ModelType::TalvoT;
        r.NbMesures = static_cast<float>(k.temps.size());
        data_set set;
        for (std::size_t i = 0; i < k.temps.size(); ++i) {
            MeasureRecord& row = set.MeasureData(static_cast<long long>(i + 1));
            // Row i is dated i steps after day 45000, with the step converted from minutes to
            // days.
            row.DateVoie(1) = 45000.0 + static_cast<double>(i) * k.stepMinutes / 1440.0;
            row.Valeurs(1).Valeur = k.temps[i];
            // Channel 2 is set to -1 first, so an unwritten row can be told apart.
            row.Valeurs(2).Valeur = -1;
        }
        const float result = ComputeCookingValue(r, set, true, k.c);
        EXPECT_EQ(set.MeasureData(1).Valeurs(2).Valeur, -1) << k.what << ": row 1 is not written";
        std::vector<float> got;
        for (std::size_t i = 2; i <= k.temps.size(); ++i)
            got.push_back(set.MeasureData(static_cast<long long>(i)).Valeurs(2).Valeur);
        EXPECT_EQ(got, k.expected) << k.what;
        // The returned value equals the last row's stored value.
        EXPECT_EQ(result, k.expected.back()) << k.what;

        // Another model, or the option off: nothing computed, nothing written.
        r.Type = ModelType::TalvoTH;
        EXPECT_EQ(ComputeCookingValue(r, set, true, k.c), 0.0f);
        r.Type = ModelType::TalvoT;
        EXPECT_EQ(ComputeCookingValue(r, set, false, {70, 10, 55}), 0.0f);
        EXPECT_EQ(set.MeasureData(2).Valeurs(2).Valeur, k.expected.front()) << k.what;
    }
}

// Every z at or below zero is refused, negative zero included. The computation then returns 0 and
// writes nothing, so row 3's channel 2 keeps the 0 of a fresh data set.
TEST(CookingValueTest, ZOfZeroOrBelowIsRefused)
{
    LoggerRecord r;
    r.Type = ModelType::TalvoT;
    r.NbMesures = 3;
    data_set set;
    for (int k = 1; k <= 3; ++k) {
        set.MeasureData(k).DateVoie(1) = 45000 + k / 1440.0;
        set.MeasureData(k).Valeurs(1).Valeur = 70;
    }
    for (float z : {0.0f, -0.0f, -5.0f}) {
        EXPECT_EQ(CheckCookingCoefficients({70, z, 55}), cooking_refusal::z_not_positive) << z;
        EXPECT_EQ(ComputeCookingValue(r, set, true, {70, z, 55}), 0.0f);
        EXPECT_EQ(set.MeasureData(3).Valeurs(2).Valeur, 0.0f) << "nothing written";
    }
    struct parse_case {
        coefficient_texts texts;
        int refusal;
    };
    // The refusals are text numbers: 1430 for a z that is not positive, 1431 for text that is not
    // a number. 0 means accepted. In English a comma is no separator, and 1e39 is past the float
    // range.
    const parse_case cases[] = {
        {{"70", "0", "55"}, 1430},
        {{"70", "-2", "55"}, 1430},
        {{"70", "", "55"}, 1431},
        {{"70", "10", "abc"}, 1431},
        {{"70,5", "10", "55"}, 1431},
        {{"1e39", "10", "55"}, 1431},
        {{"70.5", "12", "55"}, 0},
    };
    SetTextLanguage(text_language::English);
    for (const parse_case& c : cases) {
        const parsed_coefficients p = ParseCoefficients(c.texts);
        EXPECT_EQ(p.refusalText, c.refusal) << c.texts.tref.toStdString() << " " << c.texts.z.toStdString();
        EXPECT_EQ(p.coefficients.has_value(), c.refusal == 0);
    }
    // In French the comma is a decimal separator too; the point still is.
    SetTextLanguage(text_language::French);
    // In French a comma or a point is accepted and spaces around the text are trimmed. Two
    // separators, or a thousands mark, are refused. "0,0" parses as 0, so it is refused as z.
    const parse_case french[] = {
        {{"70,5", "8,5", "55"}, 0},
        {{"70.5", "8.5", " 55,25 "}, 0},
        {{"70,5,1", "10", "55"}, 1431},
        {{"1,000.5", "10", "55"}, 1431},
        {{"70", "0,0", "55"}, 1430},
    };
    for (const parse_case& c : french) {
        const parsed_coefficients p = ParseCoefficients(c.texts);
        EXPECT_EQ(p.refusalText, c.refusal) << c.texts.tref.toStdString() << " " << c.texts.z.toStdString();
    }
    const parsed_coefficients p = ParseCoefficients({"70,5", "8,5", "55"});
    ASSERT_TRUE(p.coefficients);
    EXPECT_EQ(p.coefficients->tref, 70.5f);
    EXPECT_EQ(p.coefficients->z, 8.5f);
    ResetTextLanguage();
    // Both refusal texts exist in the language restored by the reset.
    EXPECT_FALSE(ResText(1430).isEmpty());
    EXPECT_FALSE(ResText(1431).isEmpty());
}

// Generated series recomputed by numpy in float32: the same bits in every
// row, through resets, the 5000-minute stop and steps past the single range.
TEST(CookingValueTest, MatchesAnIndependentFloat32Sum)
{
    // Each series builds temperatures from the row number and steps in seconds, both drawn from
    // one mt19937 seeded 1234, so every run writes the same rows.
    struct series {
        const char* what;
        cooking_coefficients c;
        std::function<double(std::mt19937&, int)> temperature;
        std::function<double(std::mt19937&)> stepSeconds;
        int rows;
    };
    // The lambdas share this distribution by reference, so draws come in row order: temperature
    // first, then step.
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // The sterilisation series swaps blocks of 700 rows between 125..135 and 90..95, above tref
    // and below tstart. The last series at 400..600 with z 1 is far past the float range, and its
    // temperatures drop to -10 when k % 50 == 49.
    const series all[] = {
        {"pasteurisation ramp", {70, 10, 55},
         [&](std::mt19937& g, int k) { return 20 + 58 * std::sin(k * 3.14159 / 600) + unit(g) - 0.5; },
         [](std::mt19937&) { return 60.0; }, 600},
        {"sterilisation up to the stop, down and again", {121, 10, 100},
         [&](std::mt19937& g, int k) { return (k / 700) % 2 == 0 ? 125 + 10 * unit(g) : 90 + 5 * unit(g); },
         [](std::mt19937&) { return 60.0; }, 2800},
        {"irregular steps across the start", {72.5f, 7.3f, 60.25f},
         [&](std::mt19937& g, int) { return 40 + 50 * unit(g); },
         [&](std::mt19937& g) { return std::floor(1 + 599 * unit(g)); }, 3000},
        {"steps past the single range", {20, 1, 0},
         [&](std::mt19937& g, int k) { return k % 50 == 49 ? -10.0 : 400 + 200 * unit(g); },
         [](std::mt19937&) { return 600.0; }, 200},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const series& s : all) {
        std::mt19937 gen(1234);
        LoggerRecord r;
        r.Type = ModelType::TalvoT;
        r.NbMesures = static_cast<float>(s.rows);
        data_set set;
        double date = 45000.25;
        for (int k = 1; k <= s.rows; ++k) {
            set.MeasureData(k).DateVoie(1) = date;
            set.MeasureData(k).Valeurs(1).Valeur = static_cast<float>(s.temperature(gen, k));
            date += s.stepSeconds(gen) / 86400.0;
        }
        ComputeCookingValue(r, set, true, s.c);

        // The file is little-endian: the row count as uint32, then the three coefficients as
        // float32, every date as a double, every temperature and every computed value as float32.
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setByteOrder(QDataStream::LittleEndian);
        // QDataStream writes both float and double at the stream's precision setting, so it is
        // switched before each block to give each block its intended width.
        out.setFloatingPointPrecision(QDataStream::SinglePrecision);
        out << static_cast<quint32>(s.rows) << s.c.tref << s.c.z << s.c.tstart;
        out.setFloatingPointPrecision(QDataStream::DoublePrecision);
        for (int k = 1; k <= s.rows; ++k)
            out << set.MeasureData(k).DateVoie(1);
        out.setFloatingPointPrecision(QDataStream::SinglePrecision);
        for (int k = 1; k <= s.rows; ++k)
            out << set.MeasureData(k).Valeurs(1).Valeur;
        for (int k = 1; k <= s.rows; ++k)
            out << set.MeasureData(k).Valeurs(2).Valeur;
        const QString file = dir.filePath(QStringLiteral("series.bin"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();

        // The peer script reads the file and replies on its output; stdout and stderr are joined
        // so a failure shows the script's message.
        QProcess peer;
        peer.start(qEnvironmentVariable("TESSALY_TEST_PYTHON", QStringLiteral("/usr/bin/python3")),
                   {QStringLiteral(TESSALY_SOURCE_DIR "/tests/peers/views/cooking_value.py"), file});
        ASSERT_TRUE(peer.waitForFinished(120000)) << s.what;
        const QString said = QString::fromUtf8(peer.readAllStandardOutput() + peer.readAllStandardError());
        EXPECT_EQ(peer.exitCode(), 0) << s.what << ": " << said.toStdString();
        EXPECT_TRUE(said.startsWith(QStringLiteral("ok "))) << said.toStdString();
        // In the sterilisation series the reply must count at least one reset and at least one
        // saturated row.
        if (s.c.tref == 121) {
            EXPECT_TRUE(said.contains(QRegularExpression(QStringLiteral("resets=[1-9].*saturated=[1-9]"))))
                << said.toStdString();
        }
        // With z 1 the last row must hold the largest float32, 3.4028235e+38.
        if (s.c.z == 1) {
            EXPECT_TRUE(said.contains(QStringLiteral("last=3.4028235e+38"))) << said.toStdString();
        }
    }
}

// tools_actions is built over the cursor fixture's graph and data, which are already built because
// the base class comes first.
class ToolsActionsTest : public CursorTest {
protected:
    tools_actions tools{graph, data};
};

TEST_F(ToolsActionsTest, ThresholdLinesByModel)
{
    data.CurrentLogger.Voies(2).SeuilHaut = 30;
    data.CurrentLogger.Voies(2).SeuilBas = 5;
    data.CurrentLogger.Voies(3).NatureCapteur = 2; // a contact input
    tools.ChangeCurrentLogger(1);
    // line(curve) gives the canvas points of a curve, as (date, value) pairs.
    const auto line = [&](int curve) { return canvas.curve(curve).points; };
    const double start = canvas.axisMin(graph_axis::time);
    const double end = canvas.axisMax(graph_axis::time);

    // On a Pelion a threshold line runs across the current time axis at the stored high and low
    // values, and the typed texts and dates are not used.
    EXPECT_TRUE(tools.Affiche_Seuils(2, QString(), QString(), 0, 0));
    EXPECT_EQ(line(kUpperThresholdCurve), (std::vector<std::pair<double, double>>{{start, 30}, {end, 30}}));
    EXPECT_EQ(line(kLowerThresholdCurve), (std::vector<std::pair<double, double>>{{start, 5}, {end, 5}}));
    EXPECT_TRUE(canvas.curve(kUpperThresholdCurve).visible);

    // Channel 3 is a contact input, so it gets no lines: the call returns false and both lines are
    // emptied and hidden. Index 0 clears them the same way.
    EXPECT_FALSE(tools.Affiche_Seuils(3, QString(), QString(), 0, 0));
    EXPECT_TRUE(line(kUpperThresholdCurve).empty());
    EXPECT_FALSE(canvas.curve(kUpperThresholdCurve).visible);
    tools.Affiche_Seuils(2, QString(), QString(), 0, 0);
    EXPECT_FALSE(tools.Affiche_Seuils(0, QString(), QString(), 0, 0));
    EXPECT_TRUE(line(kLowerThresholdCurve).empty());

    // The small models: typed values, channel 2 against the humidity axis.
    data.CurrentLogger.Type = ModelType::TalvoTH;
    tools.ChangeCurrentLogger(1);
    // On a TalvoTH the typed texts and given dates are used, and channel 2's lines go on the
    // humidity axis. "80.5" gives a line at 80.
    EXPECT_TRUE(tools.Affiche_Seuils(2, QStringLiteral("20"), QStringLiteral("80.5"), 45000, 45001));
    EXPECT_EQ(line(kUpperThresholdCurve), (std::vector<std::pair<double, double>>{{45000, 80}, {45001, 80}}));
    EXPECT_EQ(canvas.curve(kUpperThresholdCurve).axis, graph_axis::second_value);
    // A text that is no number returns false, clears the lines and leaves channel 1's lines on the
    // value axis.
    EXPECT_FALSE(tools.Affiche_Seuils(1, QStringLiteral("x"), QStringLiteral("80"), 45000, 45001));
    EXPECT_EQ(canvas.curve(kLowerThresholdCurve).axis, graph_axis::value);
    EXPECT_TRUE(line(kUpperThresholdCurve).empty());
}

TEST_F(ToolsActionsTest, BoxesActOnTheGraphAndTheStoredChoices)
{
    tools.ChangeCurrentLogger(1);
    // The maximum "11.5" rounds to 12, which goes on the axis and into data.YScaleMax.
    tools.ScaleBoxChanged(tools_actions::scale_pair::temperature, pair_box::maximum, QStringLiteral("10"),
                          QStringLiteral("11.5"));
    EXPECT_EQ(canvas.axisMax(graph_axis::value), 12);
    EXPECT_EQ(data.YScaleMax, 12);
    tools.ScaleBoxChanged(tools_actions::scale_pair::humidity, pair_box::minimum, QStringLiteral("20"),
                          QStringLiteral("90"));
    EXPECT_EQ(canvas.axisMin(graph_axis::second_value), 20);
    // The humidity pair moves only the second axis. data.YScaleMin keeps the fixture's -30.
    EXPECT_EQ(data.YScaleMin, -30);

    const date_box_outcome o = tools.StartDateChanged(Ole(2024, 3, 5, 6), Ole(2024, 3, 6));
    EXPECT_EQ(o.what, date_box_outcome::action::set_axis);
    EXPECT_EQ(canvas.axisMin(graph_axis::time), Ole(2024, 3, 5, 6));
    // An accepted start also enables the scroll bar.
    EXPECT_TRUE(canvas.scroll().enabled);
    // An end before the start leaves the axis alone.
    tools.EndDateChanged(Ole(2024, 3, 5, 6), Ole(2024, 3, 5));
    EXPECT_EQ(canvas.axisMin(graph_axis::time), Ole(2024, 3, 5, 6)) << "the axis is left alone";

    // Hiding a curve is the user's choice and is kept; showing it again too.
    tools.ChannelBoxChanged(3, false, false);
    EXPECT_FALSE(canvas.curve(3).visible);
    EXPECT_FALSE(data.CurveVisible(3));
    tools.ChannelBoxChanged(3, true, true);
    EXPECT_TRUE(canvas.curve(3).visible);
    EXPECT_TRUE(data.CurveVisible(3));
    EXPECT_EQ(canvas.mode(), graph_mode::cursors);

    tools.ColourChosen(2, 0x123456);
    EXPECT_EQ(data.CurveColours(2), 0x123456);
    EXPECT_EQ(canvas.curve(2).colour, 0x123456);
    // The legend is zero-based, so entry 1 is curve 2.
    EXPECT_EQ(canvas.legend[1].colour, 0x123456);
}

// In cursor mode the read-out follows a colour, a scale and a curve hidden or
// shown again; the cursors stay where the user put them.
TEST_F(ToolsActionsTest, ReadoutFollowsEveryChangeAndTheCursorsStay)
{
    tools.ChangeCurrentLogger(1);
    graph.SetCursorMode(true);
    graph.MoveCursors(Ole(2024, 3, 5, 8));
    graph.ShowCursorReadout(200, 150);
    const graph_overlay& o = canvas.overlay;
    ASSERT_EQ(o.lines.size(), 4u);
    ASSERT_TRUE(o.lines[3].shown);
    const cursor_mark placed = graph.Cursor(1);
    ASSERT_DOUBLE_EQ(placed.x, Ole(2024, 3, 5, 8));

    tools.ColourChosen(2, 0x123456);
    EXPECT_EQ(o.lines[1].colour, 0x123456);
    EXPECT_TRUE(o.lines[1].shown);

    // Channel 4 (35 to 45) leaves a 0..30 scale; channel 1 (5 to 15) stays.
    tools.ScaleBoxChanged(tools_actions::scale_pair::temperature, pair_box::maximum, QStringLiteral("0"),
                          QStringLiteral("30"));
    EXPECT_TRUE(o.lines[0].shown);
    EXPECT_FALSE(o.lines[3].shown);
    const int height = o.frameHeight;

    // Hiding channel 1 hides its cursor and line. The date and channel 2 stay, and the frame loses
    // one 16 px line.
    tools.ChannelBoxChanged(1, false, true);
    EXPECT_EQ(canvas.mode(), graph_mode::cursors);
    EXPECT_FALSE(o.cursors[0].shown);
    EXPECT_FALSE(o.lines[0].shown);
    EXPECT_TRUE(o.lines[1].shown);
    EXPECT_TRUE(o.date.shown);
    EXPECT_EQ(o.date.text, QStringLiteral(" 05/03/2024 08:00:00 "));
    EXPECT_EQ(o.frameHeight, height - 16);
    // Showing the channel again brings its cursor back where it was, not at a new nearest sample.
    tools.ChannelBoxChanged(1, true, true);
    EXPECT_TRUE(o.cursors[0].shown);
    EXPECT_TRUE(o.lines[0].shown);
    EXPECT_EQ(graph.Cursor(1), placed);
    for (int i = 1; i <= 4; ++i)
        EXPECT_DOUBLE_EQ(graph.Cursor(i).x, Ole(2024, 3, 5, 8)) << i;

    // Out of cursor mode the boxes leave the read-out hidden.
    tools.ChannelBoxChanged(1, true, false);
    EXPECT_EQ(canvas.mode(), graph_mode::zoom);
    tools.ColourChosen(3, 0x654321);
    EXPECT_FALSE(o.date.shown);
    EXPECT_FALSE(o.framed);
}

} // namespace
} // namespace tessaly::testing

// PlotRoomForTools gives how much room the plot gives up when the tools window lies over it. In
// these cases room is given only when the window overlaps the plot vertically and starts right of
// the plot's middle. The room is the overlap plus 10 px, and a window 500 wide, more than the
// plot's half of 400, gets none.
TEST(ToolsRulesTest, PlotRoomForAToolsWindowOverTheGraphsFarSide)
{
    // In QRect, right() is x + width - 1, so the plot spans x 100..899 and its middle is 500.
    const QRect plot(100, 100, 800, 400);  // x 100..899
    const struct {
        const char* what;
        QRect tools;
        int room;
    } cases[] = {
        {"beside the graph", QRect(920, 100, 300, 400), 0},
        {"over the far side", QRect(600, 150, 300, 400), 899 - 600 + 1 + 10},
        {"past the graph's right edge", QRect(700, 150, 400, 400), 899 - 700 + 1 + 10},
        {"over the near half", QRect(300, 150, 300, 200), 0},
        {"wider than half the graph", QRect(505, 150, 500, 400), 0},
        {"below the graph", QRect(600, 600, 300, 100), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tessaly::PlotRoomForTools(plot, c.tools), c.room) << c.what;
}
