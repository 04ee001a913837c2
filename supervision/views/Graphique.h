#pragma once
#include "program_state/global_data.h"
#include "core/records.h"
#include "views/cooking_value.h"
#include "views/graph_canvas.h"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

// The graph of the current data set: one curve per channel against time, a
// time axis that shows a week at a time with a scrollbar over the whole set,
// the value scales and the legend. It draws on a graph_canvas (the window's
// chart, or a fake in tests) from the process-wide data: CurrentLogger, the
// data set, CurveColours, CurveVisible, YScaleMin and YScaleMax.
//
// The main window creates it with its canvas, calls InitGraph once at load and
// after Clear, PlotDataSet after a download, a file opening and Clear, and
// RebuildLegend after a resize or a file opening. The canvas' window calls
// SyncScrollToRange after a zoom or pan of the plot and ScrollTimeRange when
// the scrollbar moves. Every routine runs on the user-interface thread and
// reports nothing: a step that cannot be done is skipped.
namespace tessaly {

class Graphique {
public:
    explicit Graphique(graph_canvas& canvas, global_data& data = gd());

    // Graph, axes, curves and scrollbar in their start state: the week ending
    // at tomorrow's midnight, the stored value scale, zoom mode.
    void InitGraph();
    // Redraws every curve from the data set for record (in practice
    // CurrentLogger), clears the threshold lines, then SetTimeRange.
    void PlotDataSet(LoggerRecord& record);
    // First and last data days of record's data set; shows the last seven
    // days of data and resets the value scale. Nothing for an empty set.
    void SetTimeRange(const LoggerRecord& record);
    // Sets the scrollbar from the time axis' current range.
    void SyncScrollToRange();
    // Shows a log on the time axis: log_time_range of its first and last
    // dates, then the scrollbar follows (held still when the data set holds
    // no measurements).
    void show_log_range(double first, double last);
    // Moves the time axis to the scrollbar's position (its right edge).
    void ScrollTimeRange();
    // Shows (1) or hides (0) the curve of a channel, then RebuildLegend.
    // Channels outside 1..16 act on channel 1; visible above 1 hides; a
    // contact input channel is always hidden.
    void SetCurveVisible(int channel, int visible);
    // The legend labels of the shown curves and the value axes' colours.
    void RebuildLegend();

    // Cursor mode on or off: the interaction mode, one cursor per shown curve
    // placed in the middle of the view, the read-out hidden until the next
    // ShowCursorReadout.
    void SetCursorMode(bool on);
    bool CursorMode() const { return m_cursorMode; }
    // Moves the cursors of channels 1..NbVoies to date position; each takes
    // the sample of its curve nearest to it.
    void MoveCursors(double position);
    // Rebuilds the read-out box for the pointer at (x, y), pixels from the
    // plot's top-left corner: the cursors' date, then one line per channel
    // whose cursor lies in the view, each in its curve's colour.
    void ShowCursorReadout(double x, double y);
    // After a curve is shown or hidden, recoloured, or an axis' range
    // changed, in cursor mode: the cursors stay where they are, one is drawn
    // on every shown curve, and the read-out, once up, is built again for the
    // pointer where it last stood. Nothing when cursor mode is off.
    void FollowGraphChange();
    // Cursor i (1..16) as it stands.
    cursor_mark Cursor(int i) const;
    // The read-out as last built.
    const graph_overlay& Overlay() const { return m_overlay; }

    // Computes the cooking value into channel 2 of the data set (see
    // cooking_value.h) with the program's cooking option.
    float ComputeCookingValue(const LoggerRecord& record, const cooking_coefficients& c);
    // show: draws channel 2 as curve 2 against the second value axis, fitted
    // with a fifth of room above (model 6 with the cooking option only);
    // otherwise removes it and hides that axis.
    void ShowCookingValueCurve(const LoggerRecord& record, bool show);
    // Whether curve 2 is the cooking value, drawn since the last calculation
    // and not removed since (nor the data set plotted again).
    bool CookingValueCurveShown() const { return m_cookingCurve; }

    // Midnights of the first and last data days of the set last plotted.
    double FirstDataDate() const { return m_firstDataDate; }
    double LastDataDate() const { return m_lastDataDate; }

    // The plot area's colour (0x00BBGGRR): the main window's back colour.
    void setPlotAreaColour(std::int32_t colour) { m_plotAreaColour = colour; }

    graph_canvas& canvas() { return m_canvas; }

private:
    struct readout_slot {
        bool shown = false;
        QString caption;
        std::int32_t colour = 0;
    };
    void setSource(int curve, const curve_source& source);
    void clearCurve(int curve);
    // Cursor i on the sample of its curve nearest to x (at x, y when the
    // curve has none).
    void placeCursor(int i, double x, double y);
    // The value axis that channel i's read-out is checked against.
    graph_axis readoutAxis(int channel) const;

    graph_canvas& m_canvas;
    global_data& m_data;
    std::array<std::optional<curve_source>, kMaxChannels> m_sources;
    std::array<cursor_mark, kMaxChannels> m_cursors;
    std::array<readout_slot, kMaxChannels> m_slots;
    graph_overlay m_overlay;
    bool m_cursorMode = false;
    bool m_cookingCurve = false;
    // Where the pointer stood at the last read-out since cursor mode came on.
    std::optional<std::pair<double, double>> m_pointer;
    double m_firstDataDate = 0;
    double m_lastDataDate = 0;
    // Hours per scrollbar step: 1, or more for a set longer than the bar can
    // count in hours, so that every part of it stays reachable.
    long long m_scrollUnit = 1;
    std::int32_t m_plotAreaColour = 0x00F0F0F0;
};

// Number of hour boundaries crossed from date a to date b (negative when b is
// before a). Dates are taken to the nearest second first.
long long WholeHoursBetween(double a, double b);

// The time range that shows a log whose first and last entries are dated
// first and last (in either order). A log of one entry, or whose entries all
// fall within one second, gets one minute each side: a time axis of no width
// cannot be shown.
std::pair<double, double> log_time_range(double first, double last);

} // namespace tessaly
