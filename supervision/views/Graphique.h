#pragma once
#include "program_state/global_data.h"
#include "core/records.h"
#include "views/graph_canvas.h"

#include <cstdint>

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
    // Moves the time axis to the scrollbar's position (its right edge).
    void ScrollTimeRange();
    // Shows (1) or hides (0) the curve of a channel, then RebuildLegend.
    // Channels outside 1..16 act on channel 1; visible above 1 hides; a
    // contact input channel is always hidden.
    void SetCurveVisible(int channel, int visible);
    // The legend labels of the shown curves and the value axes' colours.
    void RebuildLegend();

    // Midnights of the first and last data days of the set last plotted.
    double FirstDataDate() const { return m_firstDataDate; }
    double LastDataDate() const { return m_lastDataDate; }

    // The plot area's colour (0x00BBGGRR): the main window's back colour.
    void setPlotAreaColour(std::int32_t colour) { m_plotAreaColour = colour; }

    graph_canvas& canvas() { return m_canvas; }

private:
    graph_canvas& m_canvas;
    global_data& m_data;
    double m_firstDataDate = 0;
    double m_lastDataDate = 0;
    std::int32_t m_plotAreaColour = 0x00F0F0F0;
};

// Number of hour boundaries crossed from date a to date b (negative when b is
// before a). Dates are taken to the nearest second first.
long long WholeHoursBetween(double a, double b);

} // namespace tessaly
