#include "views/Frm_Graph.h"

#include "views/Frm_Graph_curve.h"
#include "views/Frm_Graph_readout.h"
#include "views/Frm_Graph_time_axis.h"
#include "views/Graphique.h"
#include "views/tools_rules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <qcustomplot.h>

namespace tessaly {

namespace {

constexpr int kLegendRowHeight = 14;

} // namespace

Frm_Graph::Frm_Graph(QWidget* parent, global_data& data)
    : QWidget(parent), m_graph(std::make_unique<Graphique>(*this, data))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_legendArea = new QWidget(this);
    m_legendArea->setObjectName(QStringLiteral("Legend"));
    m_legendArea->setFixedHeight(2 * kLegendRowHeight + 4);
    layout->addWidget(m_legendArea);

    m_plot = new QCustomPlot(this);
    m_plot->setObjectName(QStringLiteral("CWGraph_Enreg"));
    m_plot->setNoAntialiasingOnDrag(true);
    m_plot->xAxis->setTicker(QSharedPointer<QCPAxisTicker>(new date_value_ticker(m_plot->xAxis)));
    m_plot->yAxis2->setVisible(false);
    // The second scale carries relative humidity unless a caller sets it.
    m_plot->yAxis2->setRange(0, 100);
    m_plot->xAxis->grid()->setVisible(true);
    // The time axis stands a little below the plot area, so the value axes'
    // lowest labels (centred on the plot's bottom edge) keep off its line and
    // its labels.
    m_plot->xAxis->setOffset(QFontMetrics(m_plot->yAxis->tickLabelFont()).height() / 2 + 2);
    connect(m_plot, &QCustomPlot::beforeReplot, this, [this] {
        m_replotWanted = false;
        // The chart is laid out once at its present size (a resize, a change
        // of the room at its right) before it lays itself out and draws: the
        // labels of its axes are chosen from the size they are drawn at, not
        // from the last draw's.
        for (const auto phase :
             {QCPLayoutElement::upPreparation, QCPLayoutElement::upMargins, QCPLayoutElement::upLayout})
            m_plot->plotLayout()->update(phase);
        applyTickDensity();
    });
    layout->addWidget(m_plot, 1);

    m_scroll = new QScrollBar(Qt::Horizontal, this);
    m_scroll->setObjectName(QStringLiteral("HScroll"));
    m_scrollRow = new QHBoxLayout;
    m_scrollRow->setContentsMargins(0, 0, 0, 0);
    m_scrollRow->addWidget(m_scroll);
    layout->addLayout(m_scrollRow);

    for (int i = 1; i <= kCurveCount; ++i) {
        auto* curve = new column_curve(m_plot->xAxis, m_plot->yAxis);
        curve->setPen(QPen(i > kMaxChannels ? Qt::red : Qt::black, 1));
        m_curves[static_cast<std::size_t>(i - 1)] = curve;
    }

    // A label a channel, and their font looked up and loaded, with the window:
    // a data set's first plot then only sets their texts.
    while (m_labels.size() < static_cast<std::size_t>(kMaxChannels))
        addLegendLabel();
    (void)QFontMetrics(m_labels.front()->font()).height();

    m_readout = new readout_overlay(m_plot);
    m_plot->setMouseTracking(true);
    connect(m_plot, &QCustomPlot::mousePress, this, [this](QMouseEvent* e) { cursorPointer(e, true); });
    connect(m_plot, &QCustomPlot::mouseMove, this, [this](QMouseEvent* e) { cursorPointer(e, false); });

    connect(m_scroll, &QScrollBar::valueChanged, this, [this] {
        if (!m_scrollEnabled)
            return;
        m_graph->ScrollTimeRange();
        emit userRangeChanged(m_plot->xAxis->range().lower, m_plot->xAxis->range().upper);
    });
    // A zoom or a pan ends with the button's release or a wheel turn; the
    // chart applies it first, so look at the range once it has.
    connect(m_plot, &QCustomPlot::mousePress, this, [this] { m_pressRange = {m_plot->xAxis->range().lower, m_plot->xAxis->range().upper}; });
    connect(m_plot, &QCustomPlot::mouseRelease, this,
            [this] { QMetaObject::invokeMethod(this, [this] { afterUserRangeChange(); }, Qt::QueuedConnection); });
    connect(m_plot, &QCustomPlot::mouseWheel, this,
            [this] { QMetaObject::invokeMethod(this, [this] { afterUserRangeChange(); }, Qt::QueuedConnection); });
    setMode(graph_mode::zoom);
}

Frm_Graph::~Frm_Graph() = default;

void Frm_Graph::afterUserRangeChange()
{
    if (m_mode == graph_mode::cursors)
        return;
    // A click that moved nothing is no zoom.
    const std::pair<double, double> range{m_plot->xAxis->range().lower, m_plot->xAxis->range().upper};
    if (range == m_pressRange)
        return;
    m_pressRange = range;
    m_graph->SyncScrollToRange();
    emit userRangeChanged(m_plot->xAxis->range().lower, m_plot->xAxis->range().upper);
}

void Frm_Graph::cursorPointer(QMouseEvent* e, bool pressed)
{
    if (m_mode != graph_mode::cursors)
        return;
    const QPointF at = e->position();
    if (pressed ? e->button() == Qt::LeftButton : (e->buttons() & Qt::LeftButton) != 0)
        m_graph->MoveCursors(m_plot->xAxis->pixelToCoord(at.x()));
    m_graph->ShowCursorReadout(at.x(), at.y());
}

void Frm_Graph::setOverlay(const graph_overlay& overlay)
{
    std::array<QCPAxis*, kMaxChannels> axes{};
    for (int i = 1; i <= kMaxChannels; ++i)
        axes[static_cast<std::size_t>(i - 1)] = curveAt(i)->valueAxis();
    m_readout->setContent(overlay, axes, m_plot->y());
}

readout_geometry Frm_Graph::readoutGeometry() const
{
    readout_geometry g;
    g.graphTop = m_plot->y();
    g.graphHeight = m_plot->height();
    g.windowWidth = m_plot->width();
    g.lineHeight = m_readout->lineHeight();
    return g;
}

double Frm_Graph::readoutTextWidth(const QString& text) const
{
    return m_readout->textWidth(text);
}

column_curve* Frm_Graph::curveAt(int curve) const
{
    if (curve < 1 || curve > kCurveCount)
        return nullptr;
    return m_curves[static_cast<std::size_t>(curve - 1)];
}

static QCPAxis* AxisOf(QCustomPlot* plot, graph_axis axis)
{
    switch (axis) {
    case graph_axis::time:
        return plot->xAxis;
    case graph_axis::value:
        return plot->yAxis;
    case graph_axis::second_value:
        return plot->yAxis2;
    }
    return plot->yAxis;
}

QRect Frm_Graph::plot_on_screen() const
{
    return QRect(m_plot->mapToGlobal(QPoint(0, 0)), m_plot->size());
}

void Frm_Graph::leave_room_right(int pixels)
{
    pixels = std::max(0, pixels);
    if (pixels == m_roomRight)
        return;
    m_roomRight = pixels;
    QCPAxisRect* rect = m_plot->axisRect();
    QMargins least = rect->minimumMargins();
    least.setRight(pixels);
    rect->setMinimumMargins(least);
    m_plot->replot();
}

void Frm_Graph::setPlotAreaColour(std::int32_t colour)
{
    m_plot->axisRect()->setBackground(QBrush(ColourOfStored(colour)));
}

void Frm_Graph::setMode(graph_mode mode)
{
    m_mode = mode;
    QCPAxisRect* rect = m_plot->axisRect();
    // Zoom and pan move the time axis alone: the value scales are the tools
    // window's boxes, which always show them.
    rect->setRangeZoomAxes(m_plot->xAxis, nullptr);
    rect->setRangeDragAxes(m_plot->xAxis, nullptr);
    switch (mode) {
    case graph_mode::zoom:
        m_plot->setInteractions(QCP::iRangeZoom);
        m_plot->setSelectionRectMode(QCP::srmZoom);
        break;
    case graph_mode::pan:
        m_plot->setInteractions(QCP::Interactions(QCP::iRangeDrag) | QCP::iRangeZoom);
        m_plot->setSelectionRectMode(QCP::srmNone);
        break;
    case graph_mode::cursors:
        m_plot->setInteractions(QCP::Interactions());
        m_plot->setSelectionRectMode(QCP::srmNone);
        break;
    }
}

void Frm_Graph::setGraphVisible(bool visible)
{
    m_plot->setVisible(visible);
}

void Frm_Graph::setAxisRange(graph_axis axis, double min, double max)
{
    AxisOf(m_plot, axis)->setRange(min, max);
}

double Frm_Graph::axisMin(graph_axis axis) const
{
    return AxisOf(m_plot, axis)->range().lower;
}

double Frm_Graph::axisMax(graph_axis axis) const
{
    return AxisOf(m_plot, axis)->range().upper;
}

void Frm_Graph::setAxisCaption(graph_axis axis, const QString& caption)
{
    AxisOf(m_plot, axis)->setLabel(caption);
}

void Frm_Graph::setAxisVisible(graph_axis axis, bool visible)
{
    AxisOf(m_plot, axis)->setVisible(visible);
}

void Frm_Graph::setAxisColour(graph_axis axis, std::int32_t colour)
{
    QCPAxis* a = AxisOf(m_plot, axis);
    const QColor c = ColourOfStored(colour);
    a->setLabelColor(c);
    a->setTickLabelColor(c);
    a->setBasePen(QPen(c));
    a->setTickPen(QPen(c));
    a->setSubTickPen(QPen(c));
}

int Frm_Graph::majorDivisions(graph_axis axis) const
{
    return AxisOf(m_plot, axis)->ticker()->tickCount();
}

void Frm_Graph::clearCurve(int curve)
{
    if (column_curve* c = curveAt(curve))
        c->clearPoints();
}

void Frm_Graph::setCurveSource(int curve, const curve_source& source)
{
    if (column_curve* c = curveAt(curve))
        c->setSource(source);
}

void Frm_Graph::appendPoint(int curve, double date, double value)
{
    if (column_curve* c = curveAt(curve))
        c->appendPoint(date, value);
}

void Frm_Graph::setCurveColour(int curve, std::int32_t colour)
{
    if (column_curve* c = curveAt(curve)) {
        QPen pen = c->pen();
        pen.setColor(ColourOfStored(colour));
        c->setPen(pen);
    }
}

void Frm_Graph::setCurveVisible(int curve, bool visible)
{
    if (column_curve* c = curveAt(curve))
        c->setVisible(visible);
}

bool Frm_Graph::curveVisible(int curve) const
{
    const column_curve* c = curveAt(curve);
    return c && c->visible();
}

void Frm_Graph::setCurveAxis(int curve, graph_axis axis)
{
    if (column_curve* c = curveAt(curve))
        c->setValueAxis(AxisOf(m_plot, axis));
}

void Frm_Graph::addLegendLabel()
{
    auto* l = new QLabel(m_legendArea);
    // Arial's metrics, in the family the system has (no search for a stand-in).
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPointSizeF(6.75);
    f.setBold(true);
    l->setFont(f);
    l->setAlignment(Qt::AlignCenter);
    l->setAttribute(Qt::WA_TranslucentBackground);
    l->hide();
    m_labels.push_back(l);
}

void Frm_Graph::setLegend(const std::vector<legend_label>& labels)
{
    m_legend = labels;
    while (m_labels.size() < m_legend.size())
        addLegendLabel();
    for (std::size_t k = 0; k < m_labels.size(); ++k) {
        QLabel* l = m_labels[k];
        if (k >= m_legend.size()) {
            l->hide();
            continue;
        }
        const legend_label& e = m_legend[k];
        l->setText(e.caption);
        l->setToolTip(e.toolTip);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, ColourOfStored(e.colour));
        l->setPalette(p);
        l->adjustSize();
        l->show();
    }
    placeLegend();
}

void Frm_Graph::placeLegend()
{
    const int w = width();
    int rows = 2;
    if (m_legendRoom <= 0) {
        for (std::size_t k = 0; k < m_legend.size() && k < m_labels.size(); ++k) {
            const legend_label& e = m_legend[k];
            const int row = e.top > 0.03 ? 1 : 0;
            m_labels[k]->move(static_cast<int>(w * e.left), 2 + row * kLegendRowHeight);
        }
    } else {
        // Beside a window over the graph: the labels in their order, one
        // after the other, on as many rows as the width left takes.
        constexpr int kEdge = 4;
        constexpr int kGap = 12;
        const int right = w - m_legendRoom;
        int x = kEdge;
        int row = 0;
        for (std::size_t k = 0; k < m_legend.size() && k < m_labels.size(); ++k) {
            const int labelWidth = m_labels[k]->width();
            if (x > kEdge && x + labelWidth > right) {
                ++row;
                x = kEdge;
            }
            m_labels[k]->move(x, 2 + row * kLegendRowHeight);
            x += labelWidth + kGap;
        }
        rows = std::max(rows, row + 1);
    }
    m_legendArea->setFixedHeight(rows * kLegendRowHeight + 4);
}

void Frm_Graph::keep_clear_of(const std::optional<QRect>& tools)
{
    // Each part's whole row across the graph: the room it leaves does not
    // change what it is measured on.
    const auto roomBeside = [&](const QWidget* part) {
        const QRect row(mapToGlobal(QPoint(0, part->y())), QSize(width(), part->height()));
        return tools ? PlotRoomForTools(row, *tools) : 0;
    };
    leave_room_right(tools ? PlotRoomForTools(plot_on_screen(), *tools) : 0);
    const int legend = roomBeside(m_legendArea);
    if (legend != m_legendRoom) {
        m_legendRoom = legend;
        placeLegend();
    }
    m_scrollRow->setContentsMargins(0, 0, roomBeside(m_scroll), 0);
}

void Frm_Graph::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    placeLegend();
}

void Frm_Graph::setScroll(const scroll_state& s)
{
    const QSignalBlocker block(m_scroll);
    m_scrollEnabled = false;
    m_scroll->setRange(s.min, s.max);
    m_scroll->setSingleStep(s.smallChange);
    m_scroll->setPageStep(s.largeChange);
    m_scroll->setValue(s.value);
    m_scrollEnabled = s.enabled;
    m_scroll->setEnabled(s.enabled);
}

scroll_state Frm_Graph::scroll() const
{
    return {m_scroll->minimum(), m_scroll->maximum(), m_scroll->singleStep(),
            m_scroll->pageStep(), m_scroll->value(), m_scrollEnabled};
}

void Frm_Graph::applyTickDensity()
{
    // As many labelled value ticks as fit with room between them: two line
    // heights apart. The time axis chooses its own from its labels' widths.
    const QRect area = m_plot->axisRect()->rect();
    for (QCPAxis* axis : {m_plot->yAxis, m_plot->yAxis2}) {
        const QFontMetrics values(axis->tickLabelFont());
        axis->ticker()->setTickCount(std::clamp(area.height() / std::max(1, 2 * values.height()), 2, 6));
    }
}

void Frm_Graph::replot()
{
    // Made once the calls in hand are done, unless the chart replots first
    // (the replot it queues when it is made, or a resize's): that one draws
    // what was asked, and one draw of a full data set is enough.
    m_replotWanted = true;
    if (m_replotQueued)
        return;
    m_replotQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_replotQueued = false;
            if (m_replotWanted)
                m_plot->replot(QCustomPlot::rpRefreshHint);
        },
        Qt::QueuedConnection);
}

} // namespace tessaly
