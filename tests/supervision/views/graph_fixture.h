/*
 * Implements the chart interface by storing every setting in plain public fields that the graph
 * tests read back, and provides helpers that fill a global data set with synthetic recordings.
 * Curves are numbered from 1 to kCurveCount; the canvas silently ignores any call with a curve
 * number outside that range. The axis map starts with the three known axes, so reads through at()
 * find them. Ole builds the day-fraction dates the data set stores. FillDataSet rebuilds the
 * current logger and its rows from scratch, so each call replaces the previous set.
 */
#pragma once
// A recording stand-in for the chart and small data sets for the graph tests.
#include "program_state/global_data.h"
#include "platform/clock.h"
#include "views/graph_canvas.h"

#include <QDateTime>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

namespace tessaly::testing {

// Keeps what the graph routines set, as the real chart would hold it.
class recording_canvas : public graph_canvas {
public:
    // A curve counts as empty only when it has neither a source nor appended points; colour stays
    // -1 until a routine sets it.
    struct curve_state {
        std::optional<curve_source> source;
        std::vector<std::pair<double, double>> points;
        std::int32_t colour = -1;
        bool visible = true;
        graph_axis axis = graph_axis::value;
        bool empty() const { return !source && points.empty(); }
    };
    // An axis never set keeps the range 0 to 10, visible, with no caption.
    struct axis_state {
        double min = 0;
        double max = 10;
        QString caption;
        bool visible = true;
        std::int32_t colour = -1;
    };

    void setPlotAreaColour(std::int32_t c) override { plotAreaColour = c; }
    void setMode(graph_mode m) override { currentMode = m; }
    graph_mode mode() const override { return currentMode; }
    void setGraphVisible(bool v) override { graphVisible = v; }
    void setAxisRange(graph_axis a, double min, double max) override
    {
        axes[a].min = min;
        axes[a].max = max;
    }
    // at() throws for an axis missing from the map; only time, value and second_value are seeded,
    // while the setters insert any other axis on first use.
    double axisMin(graph_axis a) const override { return axes.at(a).min; }
    double axisMax(graph_axis a) const override { return axes.at(a).max; }
    void setAxisCaption(graph_axis a, const QString& c) override { axes[a].caption = c; }
    void setAxisVisible(graph_axis a, bool v) override { axes[a].visible = v; }
    void setAxisColour(graph_axis a, std::int32_t c) override { axes[a].colour = c; }
    int majorDivisions(graph_axis) const override { return divisions; }
    // Clearing drops the data but keeps colour, visibility and axis, as a chart keeps a series'
    // style.
    void clearCurve(int c) override
    {
        if (valid(c)) {
            curve(c).source.reset();
            curve(c).points.clear();
        }
    }
    void setCurveSource(int c, const curve_source& s) override
    {
        if (valid(c))
            curve(c).source = s;
    }
    void appendPoint(int c, double d, double v) override
    {
        if (valid(c))
            curve(c).points.emplace_back(d, v);
    }
    void setCurveColour(int c, std::int32_t col) override
    {
        if (valid(c))
            curve(c).colour = col;
    }
    void setCurveVisible(int c, bool v) override
    {
        if (valid(c))
            curve(c).visible = v;
    }
    // Out-of-range numbers report hidden instead of indexing outside the array.
    bool curveVisible(int c) const override { return valid(c) && curves[static_cast<std::size_t>(c - 1)].visible; }
    void setCurveAxis(int c, graph_axis a) override
    {
        if (valid(c))
            curve(c).axis = a;
    }
    void setLegend(const std::vector<legend_label>& l) override { legend = l; }
    void setScroll(const scroll_state& s) override { scrollBar = s; }
    scroll_state scroll() const override { return scrollBar; }
    // replots and overlays count calls, so tests can check how often the graph redrew.
    void replot() override { ++replots; }
    void setOverlay(const graph_overlay& o) override
    {
        overlay = o;
        ++overlays;
    }
    readout_geometry readoutGeometry() const override { return geometry; }
    // Every character is charWidth pixels, plus a 4-pixel margin.
    double readoutTextWidth(const QString& text) const override { return text.size() * charWidth + 4; }

    // curve() does no range check; each caller tests valid() first, and curve c lives at curves[c
    // - 1].
    static bool valid(int c) { return c >= 1 && c <= kCurveCount; }
    curve_state& curve(int c) { return curves[static_cast<std::size_t>(c - 1)]; }

    std::array<curve_state, kCurveCount> curves;
    std::map<graph_axis, axis_state> axes{
        {graph_axis::time, {}}, {graph_axis::value, {}}, {graph_axis::second_value, {}}};
    std::vector<legend_label> legend;
    scroll_state scrollBar;
    graph_mode currentMode = graph_mode::cursors;
    std::int32_t plotAreaColour = -1;
    bool graphVisible = false;
    int divisions = 7;
    int replots = 0;
    graph_overlay overlay;
    int overlays = 0;
    readout_geometry geometry{32, 480, 900, 16};
    double charWidth = 6;
};

// Takes whole minutes only, so Ole(2024, 3, 1, 12) is noon on 1 March.
inline double Ole(int y, int m, int d, int h = 0, int min = 0)
{
    return platform::toOleDate(QDate(y, m, d), QTime(h, min));
}

// A recorder of type with channels channels, every one valid and named
// "Channel n", with rows samples every stepMinutes from start; channel c's
// value is c * 10 + a slow wave.
inline void FillDataSet(global_data& data, ModelType type, int channels, double start, int rows, int stepMinutes)
{
    LoggerRecord& r = data.CurrentLogger;
    // Resetting the whole record keeps channels from an earlier, larger set from surviving.
    r = LoggerRecord{};
    r.Type = type;
    r.NbVoies = static_cast<std::uint8_t>(channels);
    r.NbMesures = static_cast<float>(rows);
    for (int c = 1; c <= channels; ++c) {
        r.Voies(c).Valide = true;
        r.Voies(c).Nom = QStringLiteral("Channel %1").arg(c);
        r.Voies(c).NbMesuresVoie = static_cast<float>(rows);
    }
    // The previous rows are released before the first rows are taken for filling.
    data.DataSet.release();
    auto rowsOf = data.DataSet.MeasureData.first(static_cast<std::size_t>(rows));
    for (int k = 0; k < rows; ++k) {
        // With 1440 minutes a day, row 2 at a 30-minute step lies 60/1440 of a day, one hour,
        // after start.
        const double date = start + k * stepMinutes / 1440.0;
        for (int c = 1; c <= channels; ++c) {
            rowsOf[static_cast<std::size_t>(k)].DateVoie(c) = date;
            // Channel c stays within c * 10 ± 5, e.g. 15 to 25 for channel 2, so channels never
            // overlap.
            rowsOf[static_cast<std::size_t>(k)].Valeurs(c).Valeur =
                static_cast<float>(c * 10 + 5 * std::sin(k / 40.0 + c));
        }
    }
    static const std::int32_t colours[16] = {0x0000FF, 0x00A000, 0xFF0000, 0x00A0FF, 0xFF00FF, 0x808000,
                                             0x000080, 0x008080, 0x800080, 0x404040, 0x0080FF, 0x80FF00,
                                             0xFF8000, 0x8000FF, 0x00FF80, 0x808080};
    // All 16 curve colours are set whatever the channel count, so every legend slot has one.
    for (int c = 1; c <= 16; ++c)
        data.CurveColours(c) = colours[c - 1];
}

} // namespace tessaly::testing
