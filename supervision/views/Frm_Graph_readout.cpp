#include "views/Frm_Graph_readout.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QStaticText>

#include <algorithm>
#include <vector>

namespace tessaly {

namespace {

// Blank pixels around a line's text (the labels' border and margin).
constexpr double kTextMargin = 2.0;
constexpr double kMarkerRadius = 3.0;

} // namespace

QColor ColourOfStored(std::int32_t c)
{
    const auto u = static_cast<std::uint32_t>(c);
    return QColor(static_cast<int>(u & 0xFF), static_cast<int>((u >> 8) & 0xFF), static_cast<int>((u >> 16) & 0xFF));
}

std::int32_t StoredOfColour(const QColor& c)
{
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

readout_overlay::readout_overlay(QCustomPlot* plot) : QWidget(plot), m_plot(plot)
{
    setObjectName(QStringLiteral("readout_overlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    QFont f = QGuiApplication::font();
    f.setPointSizeF(8.25);
    f.setBold(true);
    setFont(f);
    setGeometry(plot->rect());
    plot->installEventFilter(this);
    show();
}

bool readout_overlay::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_plot && e->type() == QEvent::Resize)
        setGeometry(m_plot->rect());
    return QWidget::eventFilter(watched, e);
}

void readout_overlay::setContent(const graph_overlay& overlay, const std::array<QCPAxis*, kMaxChannels>& axes,
                                 int graphTop)
{
    // Where the cursors lines are drawn changes only with them (the axes'
    // changes replot the whole chart anyway).
    const bool cursorsMoved = overlay.cursors != m_overlay.cursors || axes != m_axes;
    const bool boxChanged = overlay.date != m_overlay.date || overlay.lines != m_overlay.lines
        || overlay.framed != m_overlay.framed || overlay.frameLeft != m_overlay.frameLeft
        || overlay.frameTop != m_overlay.frameTop || overlay.frameWidth != m_overlay.frameWidth
        || overlay.frameHeight != m_overlay.frameHeight || graphTop != m_graphTop;
    m_overlay = overlay;
    m_axes = axes;
    m_graphTop = graphTop;
    // One rectangle to repaint, however many cursors and lines changed and
    // however often before the paint: the chart under it is then copied as
    // one block, where a region of several rectangles goes span by span.
    const covered_area now = covered();
    if (cursorsMoved)
        m_pending |= m_drawn.cursors | now.cursors;
    if (boxChanged)
        m_pending |= m_drawn.box | now.box;
    if (!m_pending.isNull())
        update(m_pending);
    m_drawn = now;
}

double readout_overlay::lineHeight() const
{
    return std::ceil(QFontMetricsF(font()).height() + 2 * kTextMargin);
}

double readout_overlay::textWidth(const QString& text) const
{
    // The sum of the characters' advances, each measured once: a pointer
    // move measures some seventeen lines. A pixel more for kerning.
    if (m_advances.isEmpty())
        m_metrics = QFontMetricsF(font());
    double w = 0;
    for (const QChar c : text) {
        auto it = m_advances.constFind(c.unicode());
        if (it == m_advances.cend())
            it = m_advances.insert(c.unicode(), m_metrics.horizontalAdvance(c));
        w += *it;
    }
    return std::ceil(w + 2 * kTextMargin + 1);
}

readout_overlay::covered_area readout_overlay::covered() const
{
    covered_area r;
    const QRect area = m_plot->axisRect()->rect();
    const int marker = static_cast<int>(kMarkerRadius) + 3;
    for (std::size_t i = 0; i < m_overlay.cursors.size() && i < m_axes.size(); ++i) {
        const cursor_mark& c = m_overlay.cursors[i];
        if (!c.shown || !m_axes[i])
            continue;
        const int x = static_cast<int>(std::floor(m_plot->xAxis->coordToPixel(c.x)));
        if (x < area.left() || x > area.right())
            continue;
        // The dashed line and the ring on it.
        r.cursors |= QRect(x - marker, area.top() - marker, 2 * marker + 1, area.height() + 2 * marker + 1);
    }
    if (m_overlay.framed)
        r.box |= QRect(m_overlay.frameLeft, m_overlay.frameTop - m_graphTop, m_overlay.frameWidth + 1,
                   m_overlay.frameHeight + 1);
    const int h = static_cast<int>(lineHeight()) + 1;
    auto line = [&](const readout_line& l) {
        if (l.shown)
            r.box |= QRect(l.left, l.top - m_graphTop, l.width + 1, h);
    };
    line(m_overlay.date);
    for (const readout_line& l : m_overlay.lines)
        line(l);
    return r;
}

void readout_overlay::paintEvent(QPaintEvent*)
{
    m_pending = QRect();
    QPainter painter(this);
    const QRect area = m_plot->axisRect()->rect();
    QCPAxis* time = m_plot->xAxis;

    // The cursors: a dashed line across the plot at the sample's date (one
    // per pixel column: cursors of samples at the same time share it), a
    // ring on the curve at its value.
    std::vector<int> columns;
    for (std::size_t i = 0; i < m_overlay.cursors.size() && i < m_axes.size(); ++i) {
        const cursor_mark& c = m_overlay.cursors[i];
        if (!c.shown || !m_axes[i])
            continue;
        const double px = std::floor(time->coordToPixel(c.x));
        if (px < area.left() || px > area.right())
            continue;
        const double x = px + 0.5;
        QPen pen(i < m_overlay.lines.size() ? ColourOfStored(m_overlay.lines[i].colour) : QColor(Qt::black), 1);
        pen.setCosmetic(true);
        if (std::find(columns.begin(), columns.end(), static_cast<int>(px)) == columns.end()) {
            columns.push_back(static_cast<int>(px));
            pen.setStyle(Qt::DashLine);
            painter.setPen(pen);
            painter.drawLine(QLineF(x, area.top(), x, area.bottom()));
            pen.setStyle(Qt::SolidLine);
        }
        const double y = m_axes[i]->coordToPixel(c.y);
        if (y >= area.top() && y <= area.bottom()) {
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(QPointF(x, y), kMarkerRadius, kMarkerRadius);
        }
    }

    // The read-out box: laid out in graph-area coordinates, drawn in the plot's.
    const QPalette palette = QGuiApplication::palette();
    const double height = lineHeight();
    if (m_overlay.framed) {
        const QRectF frame(m_overlay.frameLeft, m_overlay.frameTop - m_graphTop, m_overlay.frameWidth,
                           m_overlay.frameHeight);
        painter.setPen(QPen(palette.color(QPalette::WindowText), 1));
        painter.setBrush(palette.color(QPalette::Window));
        painter.drawRect(frame.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    // Texts keep their laid-out glyphs between paints (QStaticText).
    std::size_t slot = 0;
    auto drawLine = [&](const readout_line& l, QColor colour, bool centred) {
        const std::size_t k = slot++;
        if (!l.shown)
            return;
        if (m_texts.size() <= k)
            m_texts.resize(k + 1);
        QStaticText& t = m_texts[k];
        if (t.text() != l.text) {
            t.setText(l.text);
            t.setTextFormat(Qt::PlainText);
            t.prepare(QTransform(), font());
        }
        const QSizeF size = t.size();
        const double left = centred ? l.left + (l.width - size.width()) / 2 : l.left + kTextMargin;
        painter.setPen(colour);
        painter.drawStaticText(QPointF(left, l.top - m_graphTop + (height - size.height()) / 2), t);
    };
    drawLine(m_overlay.date, palette.color(QPalette::WindowText), true);
    for (const readout_line& l : m_overlay.lines)
        drawLine(l, ColourOfStored(l.colour), false);
    // What shows now, with the axes as they are (a zoom may have moved it).
    m_drawn = covered();
}

} // namespace tessaly
