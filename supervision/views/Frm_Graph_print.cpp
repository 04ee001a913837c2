/*
 * Prints the graph on one landscape page of a print job. PrintGraph turns the cursors off, then
 * makes a graph_restore that records the plot's state. It shows the curves to print, puts back the
 * saved axis ranges, and gives the plot a white area with the full page width. It then draws the
 * caption, a two-row legend, the plot and the optional comment, in that order down the page.
 * graph_restore's destructor puts the window's graph back on every return, including an early
 * false return from job.begin.
 */
#include "views/Frm_Graph_print.h"

#include "program_state/global_data.h"
#include "platform/clock.h"
#include "views/Frm_Graph.h"
#include "views/Graphique.h"
#include "views/graph_printout.h"

#include <QFontMetricsF>
#include <qcustomplot.h>

namespace tessaly {

namespace {

// Stored colours are 0x00BBGGRR.
QColor toColour(std::int32_t c)
{
    // Unpacks 0x00BBGGRR: for example 0x000000FF gives red 255, green 0, blue 0. The top byte is
    // ignored.
    const auto u = static_cast<std::uint32_t>(c);
    return QColor(static_cast<int>(u & 0xFF), static_cast<int>((u >> 8) & 0xFF), static_cast<int>((u >> 16) & 0xFF));
}

// Puts the graph back as it was, whatever happened to the printout.
class graph_restore {
public:
    // Constructed before anything is changed, so the saved brush, right room and axis ranges are
    // those of the view on screen.
    graph_restore(Frm_Graph& graph, LoggerRecord& record)
        : m_graph(graph), m_record(record), m_area(graph.plot()->axisRect()->backgroundBrush()),
          m_room(graph.room_right()),
          m_x(graph.axisMin(graph_axis::time), graph.axisMax(graph_axis::time)),
          m_y(graph.axisMin(graph_axis::value), graph.axisMax(graph_axis::value))
    {
    }
    // The axis ranges are set after the data set is plotted again, so the saved view is the last
    // one set before the replot.
    ~graph_restore()
    {
        m_graph.leave_room_right(m_room);
        m_graph.plot()->axisRect()->setBackground(m_area);
        m_graph.graph().PlotDataSet(m_record);
        m_graph.setAxisRange(graph_axis::time, m_x.first, m_x.second);
        m_graph.setAxisRange(graph_axis::value, m_y.first, m_y.second);
        m_graph.graph().SyncScrollToRange();
        m_graph.replot();
    }
    const std::pair<double, double>& x() const { return m_x; }
    const std::pair<double, double>& y() const { return m_y; }

private:
    Frm_Graph& m_graph;
    LoggerRecord& m_record;
    QBrush m_area;
    int m_room;
    std::pair<double, double> m_x;
    std::pair<double, double> m_y;
};

void drawLegend(QPainter& p, const Frm_Graph& graph, double width, double top, double rowHeight)
{
    // Arial's metrics, in the family the system has (no search for a stand-in).
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPointSizeF(6.75);
    f.setBold(true);
    p.setFont(f);
    const QFontMetricsF fm(f, p.device());
    for (const legend_label& l : graph.legend()) {
        // A label whose top is above 0.03 goes on the second row. For example, top 0.05 is drawn
        // at top + 14 + ascent when rowHeight is 14.
        const int row = l.top > 0.03 ? 1 : 0;
        p.setPen(toColour(l.colour));
        p.drawText(QPointF(width * l.left, top + row * rowHeight + fm.ascent()), l.caption);
    }
}

} // namespace

bool PrintGraph(Frm_Graph& graph, LoggerRecord& record, const graph_print_parts& parts, platform::print_job& job,
                global_data& data)
{
    // The callback is empty when there are no cursors, so it is tested before the call.
    if (parts.cursors_off)
        parts.cursors_off();
    graph_restore restore(graph, record);
    ShowPrintedCurves(graph.graph(), record, data);
    // Showing the printed curves may change the ranges, so the view from before is set again; this
    // way the printout shows what the window showed.
    graph.setAxisRange(graph_axis::time, restore.x().first, restore.x().second);
    graph.setAxisRange(graph_axis::value, restore.y().first, restore.y().second);
    graph.plot()->axisRect()->setBackground(QBrush(Qt::white));
    // The page has no window over it: the plot takes its whole width.
    graph.leave_room_right(0);

    const QString caption = GraphPrintCaption(data.LastFilePath, platform::app_clock().now(), parts.caption);
    job.set_orientation(platform::page_orientation::landscape);
    // The window is drawn as on screen: its pens and sizes are screen pixels.
    job.set_resolution(96);
    QCPPainter painter;
    if (!job.begin(&painter))
        return false;
    painter.setMode(QCPPainter::pmVectorized);
    painter.setMode(QCPPainter::pmNoCaching);
    const QRectF page = job.page_rect();
    painter.fillRect(page, Qt::white);

    painter.setPen(Qt::black);
    painter.setFont(parts.captionFont);
    const QFontMetricsF captionFm(parts.captionFont, painter.device());
    const QRectF captionRect(0, 0, page.width(), captionFm.lineSpacing() * 2.2);
    // The caption (path, program, date and time) reads left to right in every language.
    painter.drawText(captionRect, Qt::AlignCenter | Qt::TextWordWrap | Qt::TextForceLeftToRight, caption);

    const double rowHeight = 14;
    drawLegend(painter, graph, page.width(), captionRect.bottom(), rowHeight);
    // The plot starts below the caption, the two legend rows and a 4-pixel gap.
    const double plotTop = captionRect.bottom() + 2 * rowHeight + 4;

    const QFontMetricsF commentFm(parts.commentFont, painter.device());
    // With no comment the band is 0, and the plot runs to the page's bottom.
    const double commentHeight = parts.comment.isEmpty() ? 0 : commentFm.lineSpacing() * 1.6;
    const double plotHeight = page.height() - plotTop - commentHeight;
    // Translating moves toPainter's origin to the plot's top. Restoring afterwards lets the
    // comment be placed in page coordinates.
    painter.save();
    painter.translate(0, plotTop);
    graph.plot()->toPainter(&painter, static_cast<int>(page.width()), static_cast<int>(plotHeight));
    painter.restore();

    if (!parts.comment.isEmpty()) {
        painter.setPen(Qt::black);
        painter.setFont(parts.commentFont);
        painter.drawText(QRectF(4, page.height() - commentHeight, page.width() - 8, commentHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, parts.comment);
    }
    // The result of ending the job is the result of the call. restore's destructor runs after it.
    return job.end();
}

} // namespace tessaly
