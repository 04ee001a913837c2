#pragma once
#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

// What the graph routines ask of the chart that draws the data set: three axes,
// eighteen curves, an interaction mode, the legend labels above the plot and
// the scrollbar under it. The window implements it over the chart library;
// tests implement it with a recording fake. Numbering is from 1 throughout.
namespace tessaly {

struct data_set;
class column_points;

// Axis 1: time (date values); axis 2: main value axis; axis 3: second value axis.
enum class graph_axis { time = 1, value = 2, second_value = 3 };

// How a press and drag in the plot area acts.
enum class graph_mode { cursors = 1, pan = 3, zoom = 6 };

constexpr int kCurveCount = 18;           // 1..16 channels, 17 and 18 threshold lines
constexpr int kUpperThresholdCurve = 17;
constexpr int kLowerThresholdCurve = 18;

// The points of one curve, read in place from the data set: the dates of one
// channel beside the values of a channel (the same one, or channel 2 against
// channel 1's dates), rows 1..rows. The columns are looked up again from the
// set whenever they are drawn, so a set that was swapped or released since is
// never read through stale addresses. A curve keeps a source, not a copy.
struct curve_source {
    const data_set* set = nullptr;
    int dateChannel = 1;
    int valueChannel = 1;
    std::size_t rows = 0;
    // Records whose date is 0 hold no sample of the channel and are passed over.
    bool skipEmptyDates = true;

    // The columns as the set holds them now (empty when there is no set).
    column_points points() const;
    bool operator==(const curve_source&) const = default;
};

// The scrollbar under the graph; its position counts whole hours.
struct scroll_state {
    int min = 1;
    int max = 1;
    int smallChange = 1;
    int largeChange = 1;
    int value = 1;
    bool enabled = true;
    bool operator==(const scroll_state&) const = default;
};

// One legend label: slot 0..15 (two rows of eight), its caption, tool tip and
// colour (0x00BBGGRR, as the stored curve colours). left and top are fractions
// of the window's width and height.
struct legend_label {
    int slot = 0;
    double left = 0;
    double top = 0;
    QString caption;
    QString toolTip;
    std::int32_t colour = 0;
    bool operator==(const legend_label&) const = default;
};

// One cursor: where it stands on its curve (the date, and the value on the
// curve's own value axis) and whether it is drawn. Cursor i belongs to curve i.
struct cursor_mark {
    double x = 0;
    double y = 0;
    bool shown = false;
    bool operator==(const cursor_mark&) const = default;
};

// One line of the cursor read-out: its text and colour (0x00BBGGRR), its
// place in pixels of the graph area (the legend strip above the plot counts:
// see readout_geometry), its width, and whether it is drawn.
struct readout_line {
    QString text;
    std::int32_t colour = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    bool shown = false;
    bool operator==(const readout_line&) const = default;
};

// What is drawn above the curves in cursor mode: the cursors, the read-out's
// date line and channel lines, and the frame around them.
struct graph_overlay {
    std::vector<cursor_mark> cursors;  // 16, cursor i at index i - 1
    readout_line date;
    std::vector<readout_line> lines;   // channel 1..n at index 0..n - 1
    bool framed = false;
    int frameLeft = 0;
    int frameTop = 0;
    int frameWidth = 0;
    int frameHeight = 0;
    bool operator==(const graph_overlay&) const = default;
};

// Sizes the read-out is laid out with, in pixels: where the plot stands in the
// graph area, the width the box may use and the height of one line.
struct readout_geometry {
    double graphTop = 0;
    double graphHeight = 0;
    double windowWidth = 0;
    double lineHeight = 16;
};

class graph_canvas {
public:
    virtual ~graph_canvas() = default;

    // The whole graph.
    virtual void setPlotAreaColour(std::int32_t colour) = 0;
    virtual void setMode(graph_mode mode) = 0;
    virtual graph_mode mode() const = 0;
    virtual void setGraphVisible(bool visible) = 0;

    // Axes: range (date values on the time axis), caption, shown, colour of
    // caption and scale; the time axis' number of major divisions.
    virtual void setAxisRange(graph_axis axis, double min, double max) = 0;
    virtual double axisMin(graph_axis axis) const = 0;
    virtual double axisMax(graph_axis axis) const = 0;
    virtual void setAxisCaption(graph_axis axis, const QString& caption) = 0;
    virtual void setAxisVisible(graph_axis axis, bool visible) = 0;
    virtual void setAxisColour(graph_axis axis, std::int32_t colour) = 0;
    virtual int majorDivisions(graph_axis axis) const = 0;

    // Curves 1..18: the points from the data set (replacing any others), or
    // single points appended (the threshold lines); colour, shown, value axis.
    virtual void clearCurve(int curve) = 0;
    virtual void setCurveSource(int curve, const curve_source& source) = 0;
    virtual void appendPoint(int curve, double date, double value) = 0;
    virtual void setCurveColour(int curve, std::int32_t colour) = 0;
    virtual void setCurveVisible(int curve, bool visible) = 0;
    virtual bool curveVisible(int curve) const = 0;
    virtual void setCurveAxis(int curve, graph_axis axis) = 0;

    // The legend labels, all replaced at once.
    virtual void setLegend(const std::vector<legend_label>& labels) = 0;

    // The scrollbar: set every field (its change notice is not raised for
    // values set here), and read back.
    virtual void setScroll(const scroll_state& state) = 0;
    virtual scroll_state scroll() const = 0;

    // Draws again after a change.
    virtual void replot() = 0;

    // The cursors and the read-out, drawn on a layer of their own above the
    // curves: setting them redraws that layer only, never the curves.
    virtual void setOverlay(const graph_overlay& overlay) = 0;
    virtual readout_geometry readoutGeometry() const = 0;
    // Width in pixels of a read-out line showing text (border included).
    virtual double readoutTextWidth(const QString& text) const = 0;
};

} // namespace tessaly
