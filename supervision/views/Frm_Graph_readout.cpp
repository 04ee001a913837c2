#include "views/Frm_Graph_readout.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPalette>

namespace tessaly {

namespace {

const QString kLayerName = QStringLiteral("readout");
// Blank pixels around a line's text (the labels' border and margin).
constexpr double kTextMargin = 2.0;
constexpr double kMarkerRadius = 3.0;

} // namespace

QColor readout_overlay::colourOf(std::int32_t c)
{
    const auto u = static_cast<std::uint32_t>(c);
    return QColor(static_cast<int>(u & 0xFF), static_cast<int>((u >> 8) & 0xFF), static_cast<int>((u >> 16) & 0xFF));
}

static QString MakeLayer(QCustomPlot* plot)
{
    if (!plot->layer(kLayerName)) {
        plot->addLayer(kLayerName, plot->layer(plot->layerCount() - 1), QCustomPlot::limAbove);
        plot->layer(kLayerName)->setMode(QCPLayer::lmBuffered);
    }
    return kLayerName;
}

readout_overlay::readout_overlay(QCustomPlot* plot) : QCPLayerable(plot, MakeLayer(plot))
{
    m_font = QGuiApplication::font();
    m_font.setPointSizeF(8.25);
    m_font.setBold(true);
    setAntialiased(false);
}

void readout_overlay::setContent(const graph_overlay& overlay, const std::array<QCPAxis*, kMaxChannels>& axes,
                                 int graphTop)
{
    m_overlay = overlay;
    m_axes = axes;
    m_graphTop = graphTop;
}

void readout_overlay::redraw()
{
    if (QCPLayer* l = layer())
        l->replot();
}

double readout_overlay::lineHeight() const
{
    return std::ceil(QFontMetricsF(m_font).height() + 2 * kTextMargin);
}

double readout_overlay::textWidth(const QString& text) const
{
    return std::ceil(QFontMetricsF(m_font).horizontalAdvance(text) + 2 * kTextMargin);
}

void readout_overlay::applyDefaultAntialiasingHint(QCPPainter* painter) const
{
    applyAntialiasingHint(painter, mAntialiased, QCP::aeOther);
}

void readout_overlay::draw(QCPPainter* painter)
{
    QCustomPlot* plot = parentPlot();
    const QRect area = plot->axisRect()->rect();
    QCPAxis* time = plot->xAxis;

    // The cursors: a dashed line across the plot at the sample's date, a
    // ring on the curve at its value.
    for (std::size_t i = 0; i < m_overlay.cursors.size() && i < m_axes.size(); ++i) {
        const cursor_mark& c = m_overlay.cursors[i];
        if (!c.shown || !m_axes[i])
            continue;
        const double x = time->coordToPixel(c.x);
        if (x < area.left() || x > area.right())
            continue;
        const QColor colour = i < m_overlay.lines.size() ? colourOf(m_overlay.lines[i].colour) : QColor(Qt::black);
        painter->setPen(QPen(colour, 1, Qt::DashLine));
        painter->drawLine(QLineF(x, area.top(), x, area.bottom()));
        const double y = m_axes[i]->coordToPixel(c.y);
        if (y >= area.top() && y <= area.bottom()) {
            painter->setPen(QPen(colour, 1.5));
            painter->setBrush(Qt::NoBrush);
            painter->drawEllipse(QPointF(x, y), kMarkerRadius, kMarkerRadius);
        }
    }

    // The read-out box: laid out in graph-area coordinates, drawn in the plot's.
    const QPalette palette = QGuiApplication::palette();
    painter->setFont(m_font);
    const double height = lineHeight();
    if (m_overlay.framed) {
        const QRectF frame(m_overlay.frameLeft, m_overlay.frameTop - m_graphTop, m_overlay.frameWidth,
                           m_overlay.frameHeight);
        painter->setPen(QPen(palette.color(QPalette::WindowText), 1));
        painter->setBrush(palette.color(QPalette::Window));
        painter->drawRect(frame.adjusted(0, 0, -1, -1));
    }
    auto drawLine = [&](const readout_line& l, QColor colour, Qt::Alignment align) {
        if (!l.shown)
            return;
        const QRectF box(l.left + kTextMargin, l.top - m_graphTop, l.width - 2 * kTextMargin, height);
        painter->setPen(colour);
        painter->drawText(box, static_cast<int>(align | Qt::AlignVCenter), l.text);
    };
    drawLine(m_overlay.date, palette.color(QPalette::WindowText), Qt::AlignHCenter);
    for (const readout_line& l : m_overlay.lines)
        drawLine(l, colourOf(l.colour), Qt::AlignLeft);
}

} // namespace tessaly
