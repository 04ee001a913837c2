#pragma once
#include "views/graph_canvas.h"
// The moc cannot read the data set's headers; the compiler gets them all.
#ifndef Q_MOC_RUN
#include "views/Graphique.h"
#endif

#include <QWidget>
#include <array>
#include <memory>
#include <optional>
#include <vector>

class QCustomPlot;
class QHBoxLayout;
class QLabel;
class QScrollBar;
class QMouseEvent;

// The graph area of the main window: the legend labels above, the plot and
// the scrollbar under it, with the graph routines (Graphique) that draw on it.
// The main window embeds one and calls graph() for the routines:
//   Frm_Graph* g = new Frm_Graph(central);
//   g->graph().InitGraph();                       // at load, and after Clear
//   g->graph().PlotDataSet(gd().CurrentLogger);   // after a download / an opening / Clear
//   g->graph().RebuildLegend();                   // after a file opening
// Zoom and pan of the plot and moves of the scrollbar are handled here
// (the scrollbar follows a zoom; the time axis follows the scrollbar);
// userRangeChanged then tells the window, for the tools window's date fields.
namespace tessaly {

class column_curve;
class readout_overlay;
class Graphique;
struct global_data;
global_data& gd();

class Frm_Graph : public QWidget, public graph_canvas {
    Q_OBJECT
public:
    explicit Frm_Graph(QWidget* parent = nullptr, global_data& data = gd());
    ~Frm_Graph() override;

    Graphique& graph() { return *m_graph; }
    // The chart itself, for printing it and for the cursors.
    QCustomPlot* plot() const { return m_plot; }
    // The legend labels as last set.
    const std::vector<legend_label>& legend() const { return m_legend; }
    // Leaves `pixels` free at the plot's right, where a window stands over the
    // graph, so that no curve is drawn under it (0: the whole width again).
    void leave_room_right(int pixels);
    int room_right() const { return m_roomRight; }
    // Where a window stands over the graph's far side (tools: its frame on
    // the screen), the legend, the plot and the scrollbar leave room at
    // their right for it: no label, no curve and not the scrollbar's thumb
    // lies under it (the labels go on more rows). Nothing: the whole width.
    void keep_clear_of(const std::optional<QRect>& tools);
    // The chart's rectangle on the screen.
    QRect plot_on_screen() const;

    // graph_canvas
    void setPlotAreaColour(std::int32_t colour) override;
    void setMode(graph_mode mode) override;
    graph_mode mode() const override { return m_mode; }
    void setGraphVisible(bool visible) override;
    void setAxisRange(graph_axis axis, double min, double max) override;
    double axisMin(graph_axis axis) const override;
    double axisMax(graph_axis axis) const override;
    void setAxisCaption(graph_axis axis, const QString& caption) override;
    void setAxisVisible(graph_axis axis, bool visible) override;
    void setAxisColour(graph_axis axis, std::int32_t colour) override;
    int majorDivisions(graph_axis axis) const override;
    void clearCurve(int curve) override;
    void setCurveSource(int curve, const curve_source& source) override;
    void appendPoint(int curve, double date, double value) override;
    void setCurveColour(int curve, std::int32_t colour) override;
    void setCurveVisible(int curve, bool visible) override;
    bool curveVisible(int curve) const override;
    void setCurveAxis(int curve, graph_axis axis) override;
    void setLegend(const std::vector<legend_label>& labels) override;
    void setScroll(const scroll_state& state) override;
    scroll_state scroll() const override;
    void replot() override;
    void setOverlay(const graph_overlay& overlay) override;
    readout_geometry readoutGeometry() const override;
    double readoutTextWidth(const QString& text) const override;

signals:
    // The user zoomed, panned or scrolled the plot: the new time axis range.
    void userRangeChanged(double min, double max);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void afterUserRangeChange();
    // In cursor mode: a press or a drag moves the cursors to the pointer's
    // date; every move of the pointer over the plot moves the read-out.
    void cursorPointer(QMouseEvent* e, bool pressed);
    void applyTickDensity();
    void placeLegend();
    void addLegendLabel();
    column_curve* curveAt(int curve) const;

    QWidget* m_legendArea = nullptr;
    QCustomPlot* m_plot = nullptr;
    QScrollBar* m_scroll = nullptr;
    QHBoxLayout* m_scrollRow = nullptr;
    // The legend's width left free at its right (0: the labels stand where
    // the graph routines put them).
    int m_legendRoom = 0;
    std::array<column_curve*, kCurveCount> m_curves{};
    readout_overlay* m_readout = nullptr;
    std::vector<QLabel*> m_labels;
    std::vector<legend_label> m_legend;
    bool m_scrollEnabled = true;
    int m_roomRight = 0;
    // The time axis range when the button went down.
    std::pair<double, double> m_pressRange;
    graph_mode m_mode = graph_mode::zoom;
    // A replot asked for that no replot has made yet, and whether the call
    // that makes it is queued.
    bool m_replotWanted = false;
    bool m_replotQueued = false;
    std::unique_ptr<Graphique> m_graph;
};

} // namespace tessaly
