/*
 * Carries out the tools window's actions on the graph canvas and the global data. Threshold lines
 * are drawn as two-point curves, and scale and date box changes reach the axes through the rules
 * of tools_rules. Curve visibility and colours are written back to global_data, and cooking
 * coefficients are parsed from the panel's texts. The scale, date and colour actions end with
 * replot and then FollowGraphChange, so the read-out follows the canvas. The record used by
 * thresholds, zoom reset and cooking value is a copy that only ChangeCurrentLogger refreshes.
 */
#include "views/tools_actions.h"

#include "core/Global_Helpers.h"
#include "data_files/Import_Export_TALVO.h"
#include "data_files/file_common.h"

#include <cfloat>
#include <cmath>

namespace tessaly {

namespace {

// Sensor codes of contact inputs, which get no threshold lines.
bool NoThresholdLines(std::uint8_t code)
{
    return code == 2 || code == 3 || code == 7;
}

bool IsSmallModel(ModelType t)
{
    return t == ModelType::TalvoT || t == ModelType::TalvoTH;
}

} // namespace

// Custom breaks out to the empty coefficient_texts at the end, so all three texts are empty.
coefficient_texts FixedCoefficients(cooking_choice choice)
{
    switch (choice) {
    case cooking_choice::pasteurisation:
        return {QStringLiteral("70"), QStringLiteral("10"), QStringLiteral("55")};
    case cooking_choice::sterilisation:
        return {QStringLiteral("121"), QStringLiteral("10"), QStringLiteral("100")};
    case cooking_choice::custom:
        break;
    }
    return {};
}

coefficient_texts RecipeCoefficients(const RecipeRecord& recipe)
{
    return {SingleText(recipe.Tref), SingleText(recipe.Z), SingleText(recipe.Tstart)};
}

parsed_coefficients ParseCoefficients(const coefficient_texts& texts)
{
    constexpr int kNotNumbers = 1431;
    constexpr int kZNotPositive = 1430;
    parsed_coefficients out;
    cooking_coefficients c;
    // Each box text is paired with the float field it fills, in the order tref, z, tstart. The
    // first box that fails stops the parse, and no coefficients are returned.
    for (auto [text, field] : {std::pair{&texts.tref, &c.tref}, {&texts.z, &c.z}, {&texts.tstart, &c.tstart}}) {
        bool ok = false;
        const double v = ParseUserNumber(*text, &ok);
        // A value beyond FLT_MAX is refused before the cast to float, since it would not fit. For
        // example, "1e39" gives kNotNumbers, just as a non-number does.
        if (!ok || !std::isfinite(v) || std::fabs(v) > static_cast<double>(FLT_MAX)) {
            out.refusalText = kNotNumbers;
            return out;
        }
        *field = static_cast<float>(v);
    }
    // Only parsed values reach this check. A non-finite refusal shares the non-number text, and a
    // refused set leaves coefficients empty.
    switch (CheckCookingCoefficients(c)) {
    case cooking_refusal::none:
        out.coefficients = c;
        break;
    case cooking_refusal::z_not_positive:
        out.refusalText = kZNotPositive;
        break;
    case cooking_refusal::not_finite:
        out.refusalText = kNotNumbers;
        break;
    }
    return out;
}

tools_actions::tools_actions(Graphique& graph, global_data& data) : m_graph(graph), m_data(data) {}

void tools_actions::ChangeCurrentLogger(int index)
{
    // The index only gates the copy. The record taken is always CurrentLogger, whichever valid
    // index is passed.
    if (index >= 1 && index <= kMaxLoggers)
        m_record = m_data.CurrentLogger;
}

void tools_actions::Efface_Seuils()
{
    graph_canvas& c = m_graph.canvas();
    // Both lines are emptied and hidden before one replot, so a later draw starts from empty
    // curves.
    for (int curve : {kUpperThresholdCurve, kLowerThresholdCurve}) {
        c.clearCurve(curve);
        c.setCurveVisible(curve, false);
    }
    c.replot();
}

bool tools_actions::Affiche_Seuils(int k, const QString& lowText, const QString& highText, double start, double end)
{
    // Erasing comes first, so every false return below leaves the graph with no threshold lines at
    // all.
    Efface_Seuils();
    if (k < 1 || k > kMaxChannels)
        return false;
    graph_canvas& c = m_graph.canvas();
    double high = 0;
    double low = 0;
    // Small models take the typed values and the caller's start and end. The others ignore the
    // texts and the passed dates, and use the record's thresholds over the time axis's current
    // range.
    if (IsSmallModel(m_record.Type)) {
        const graph_axis axis = k == 1 ? graph_axis::value : graph_axis::second_value;
        c.setCurveAxis(kUpperThresholdCurve, axis);
        c.setCurveAxis(kLowerThresholdCurve, axis);
        const auto h = WholeNumberOf(highText);
        const auto l = WholeNumberOf(lowText);
        // When either text fails to convert, the axes have already been reassigned but no point is
        // added, so the lines stay erased.
        if (!h || !l)
            return false;
        high = *h;
        low = *l;
    } else {
        c.setCurveAxis(kUpperThresholdCurve, graph_axis::value);
        c.setCurveAxis(kLowerThresholdCurve, graph_axis::value);
        if (NoThresholdLines(m_record.Voies(k).NatureCapteur))
            return false;
        start = c.axisMin(graph_axis::time);
        end = c.axisMax(graph_axis::time);
        high = m_record.Voies(k).SeuilHaut;
        low = m_record.Voies(k).SeuilBas;
    }
    // Two points at the same height make each line a horizontal segment from start to end.
    c.appendPoint(kUpperThresholdCurve, start, high);
    c.appendPoint(kUpperThresholdCurve, end, high);
    c.appendPoint(kLowerThresholdCurve, start, low);
    c.appendPoint(kLowerThresholdCurve, end, low);
    c.setCurveVisible(kUpperThresholdCurve, true);
    c.setCurveVisible(kLowerThresholdCurve, true);
    c.replot();
    return true;
}

void tools_actions::ScaleBoxChanged(scale_pair pair, pair_box changed, const QString& minText, const QString& maxText)
{
    // Nothing changes when the changed box does not convert, or when both convert and are less
    // than 1 apart.
    const auto v = ScaleBoxRule(changed, minText, maxText);
    if (!v)
        return;
    graph_canvas& c = m_graph.canvas();
    const graph_axis axis = pair == scale_pair::temperature ? graph_axis::value : graph_axis::second_value;
    // Only the changed limit moves; the other keeps the axis's present value.
    if (changed == pair_box::maximum)
        c.setAxisRange(axis, c.axisMin(axis), *v);
    else
        c.setAxisRange(axis, *v, c.axisMax(axis));
    if (pair == scale_pair::temperature) {
        // The stored temperature limit is read back from the axis after the change and rounded
        // halves to even. Humidity limits are not stored.
        const auto back = [](double limit) { return static_cast<std::int32_t>(RoundHalfEven(limit)); };
        if (changed == pair_box::maximum)
            m_data.YScaleMax = back(c.axisMax(axis));
        else
            m_data.YScaleMin = back(c.axisMin(axis));
    }
    c.replot();
    m_graph.FollowGraphChange();
}

bool tools_actions::ThresholdBoxApplies(const QString& minText, const QString& maxText)
{
    const auto low = WholeNumberOf(minText);
    const auto high = WholeNumberOf(maxText);
    // The threshold boxes apply when either box fails to convert. With two whole numbers, they
    // apply only when high is at least low + 1: 10 and 11 apply, 10 and 10 do not.
    return !(low && high) || *low + 0.9 < *high;
}

date_box_outcome tools_actions::StartDateChanged(double start, double end)
{
    // On correct_other_box the axis is left alone, but the scrollbar sync, replot and follow still
    // run. The outcome is returned so the window can correct the other box.
    const date_box_outcome o = StartDateRule(start, end);
    graph_canvas& c = m_graph.canvas();
    if (o.what == date_box_outcome::action::set_axis)
        c.setAxisRange(graph_axis::time, o.value, c.axisMax(graph_axis::time));
    m_graph.SyncScrollToRange();
    c.replot();
    m_graph.FollowGraphChange();
    return o;
}

date_box_outcome tools_actions::EndDateChanged(double start, double end)
{
    const date_box_outcome o = EndDateRule(start, end);
    graph_canvas& c = m_graph.canvas();
    if (o.what == date_box_outcome::action::set_axis)
        c.setAxisRange(graph_axis::time, c.axisMin(graph_axis::time), o.value);
    m_graph.SyncScrollToRange();
    c.replot();
    m_graph.FollowGraphChange();
    return o;
}

void tools_actions::ChannelBoxChanged(int channel, bool checked, bool cursorMode)
{
    if (channel < 1 || channel > kMaxChannels)
        return;
    m_graph.SetCurveVisible(channel, checked ? 1 : 0);
    m_data.CurveVisible(channel) = checked;
    // The cursors stay where they are and the read-out follows the curves
    // shown; only a change of mode starts them afresh.
    if (cursorMode != m_graph.CursorMode())
        m_graph.SetCursorMode(cursorMode);
    else
        m_graph.FollowGraphChange();
}

void tools_actions::ColourChosen(int channel, std::int32_t colour)
{
    if (channel < 1 || channel > kMaxChannels)
        return;
    m_graph.canvas().setCurveColour(channel, colour);
    m_data.CurveColours(channel) = colour;
    m_graph.RebuildLegend();
    m_graph.canvas().replot();
    m_graph.FollowGraphChange();
}

void tools_actions::ResetZoom()
{
    // Uses the window's copy of the record, not CurrentLogger.
    m_graph.SetTimeRange(m_record);
}

file_result tools_actions::StoreRecipe(int n, const QString& name, const cooking_coefficients& c)
{
    // An out-of-range n fails before the list or the file is touched.
    if (n < 1 || n > kMaxRecipes)
        return file_result::failure(QStringLiteral("no recipe %1").arg(n));
    RecipeRecord& r = m_data.RecipeList(n);
    r.Tref = c.tref;
    r.Z = c.z;
    r.Tstart = c.tstart;
    r.Nom = name;
    // The whole recipe list is written, not recipe n alone.
    return SaveRecipes(m_data.RecipeList);
}

float tools_actions::CalculateCookingValue(const cooking_coefficients& c)
{
    // The value is computed before its curve is shown; both use the window's record.
    const float v = m_graph.ComputeCookingValue(m_record, c);
    m_graph.ShowCookingValueCurve(m_record, true);
    return v;
}

void tools_actions::RemoveCookingValueCurve()
{
    m_graph.ShowCookingValueCurve(m_record, false);
}

} // namespace tessaly
