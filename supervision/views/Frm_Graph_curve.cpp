#include "views/Frm_Graph_curve.h"

#include "core/data_set.h"
#include "platform/clock.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessaly {

namespace {

// Pixel coordinates far outside the widget are held here, so that a wild
// value draws as a line off the edge and not as an overflow.
constexpr double kPixelLimit = 1e6;

double ClampPixel(double p)
{
    return std::clamp(p, -kPixelLimit, kPixelLimit);
}

bool Drawn(const curve_source& s, double date)
{
    return !s.skipEmptyDates || date != 0;
}

} // namespace

column_curve::column_curve(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPAbstractPlottable(keyAxis, valueAxis)
{
    setSelectable(QCP::stNone);
    setAntialiased(false);
}

void column_curve::setSource(const curve_source& source)
{
    m_source = source;
    m_points.clear();
    const column_points pts = source.points();
    m_ordered = true;
    double previous = -std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < pts.size(); ++k) {
        const double d = pts.begin()[static_cast<std::ptrdiff_t>(k)].date;
        if (!Drawn(source, d))
            continue;
        if (d < previous) {
            m_ordered = false;
            break;
        }
        previous = d;
    }
}

void column_curve::appendPoint(double key, double value)
{
    m_points.emplace_back(key, value);
}

void column_curve::clearPoints()
{
    m_source.reset();
    m_points.clear();
    m_ordered = false;
}

double column_curve::selectTest(const QPointF&, bool, QVariant*) const
{
    return -1;
}

QCPRange column_curve::getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain) const
{
    QCPRange range;
    foundRange = false;
    auto take = [&](double k) {
        if (!std::isfinite(k) || (inSignDomain == QCP::sdPositive && k <= 0) ||
            (inSignDomain == QCP::sdNegative && k >= 0))
            return;
        if (!foundRange) {
            range = QCPRange(k, k);
            foundRange = true;
        } else {
            range.expand(k);
        }
    };
    if (m_source) {
        for (const channel_point p : m_source->points())
            if (Drawn(*m_source, p.date))
                take(p.date);
    }
    for (const QPointF& p : m_points)
        take(p.x());
    return range;
}

QCPRange column_curve::getValueRange(bool& foundRange, QCP::SignDomain inSignDomain, const QCPRange& inKeyRange) const
{
    QCPRange range;
    foundRange = false;
    const bool anyKey = inKeyRange == QCPRange();
    auto take = [&](double k, double v) {
        if (!anyKey && !inKeyRange.contains(k))
            return;
        if (!std::isfinite(v) || (inSignDomain == QCP::sdPositive && v <= 0) ||
            (inSignDomain == QCP::sdNegative && v >= 0))
            return;
        if (!foundRange) {
            range = QCPRange(v, v);
            foundRange = true;
        } else {
            range.expand(v);
        }
    };
    if (m_source) {
        for (const channel_point p : m_source->points())
            if (Drawn(*m_source, p.date))
                take(p.date, p.value);
    }
    for (const QPointF& p : m_points)
        take(p.x(), p.y());
    return range;
}

std::pair<std::size_t, std::size_t> column_curve::visibleRows(const column_points& pts, double lo, double hi) const
{
    const std::size_t n = pts.size();
    if (!m_ordered || !m_source)
        return {0, n};
    const auto dateAt = [&](std::size_t k) { return pts.begin()[static_cast<std::ptrdiff_t>(k)].date; };
    const bool skip = m_source->skipEmptyDates;
    // First row whose drawn date is not below key (rows without a sample are
    // passed over to the next one that has one).
    auto lowerRow = [&](double key) {
        std::size_t a = 0;
        std::size_t b = n;
        while (a < b) {
            const std::size_t mid = a + (b - a) / 2;
            std::size_t j = mid;
            while (j < b && skip && dateAt(j) == 0)
                ++j;
            if (j == b)
                b = mid;
            else if (dateAt(j) < key)
                a = j + 1;
            else
                b = mid;
        }
        return a;
    };
    std::size_t begin = lowerRow(lo);
    std::size_t end = lowerRow(hi);
    // One drawn point beyond each edge, so the line reaches the edges.
    if (begin > 0) {
        --begin;
        while (begin > 0 && skip && dateAt(begin) == 0)
            --begin;
    }
    while (end < n && skip && dateAt(end) == 0)
        ++end;
    if (end < n)
        ++end;
    return {begin, end};
}

void column_curve::reduce(const column_points& pts, std::size_t begin, std::size_t end, std::vector<QPointF>& out) const
{
    QCPAxis* keyAxis = mKeyAxis.data();
    QCPAxis* valueAxis = mValueAxis.data();
    bool open = false;
    long long column = 0;
    double x = 0;
    double firstY = 0, minY = 0, maxY = 0, lastY = 0;
    int count = 0;
    auto flush = [&] {
        if (!open)
            return;
        out.emplace_back(x, firstY);
        if (count > 1) {
            // Lowest and highest in the order the line meets them.
            out.emplace_back(x, minY);
            out.emplace_back(x, maxY);
            out.emplace_back(x, lastY);
        }
    };
    auto it = pts.begin() + static_cast<std::ptrdiff_t>(begin);
    for (std::size_t k = begin; k < end; ++k, ++it) {
        const channel_point p = *it;
        if (!Drawn(*m_source, p.date) || !std::isfinite(p.value))
            continue;
        const double px = ClampPixel(keyAxis->coordToPixel(p.date));
        const double py = ClampPixel(valueAxis->coordToPixel(p.value));
        const auto c = static_cast<long long>(std::floor(px));
        if (open && c == column) {
            minY = std::min(minY, py);
            maxY = std::max(maxY, py);
            lastY = py;
            ++count;
            continue;
        }
        flush();
        open = true;
        column = c;
        x = px;
        firstY = minY = maxY = lastY = py;
        count = 1;
    }
    flush();
}

void column_curve::draw(QCPPainter* painter)
{
    if (!mKeyAxis || !mValueAxis)
        return;
    std::vector<QPointF> line;
    if (m_source) {
        const column_points pts = m_source->points();
        const QCPRange range = mKeyAxis->range();
        const auto [begin, end] = visibleRows(pts, range.lower, range.upper);
        reduce(pts, begin, end, line);
    }
    std::vector<QPointF> own;
    own.reserve(m_points.size());
    for (const QPointF& p : m_points)
        own.emplace_back(ClampPixel(mKeyAxis->coordToPixel(p.x())), ClampPixel(mValueAxis->coordToPixel(p.y())));

    applyDefaultAntialiasingHint(painter);
    painter->setPen(mPen);
    painter->setBrush(Qt::NoBrush);
    if (line.size() > 1)
        painter->drawPolyline(line.data(), static_cast<int>(line.size()));
    else if (line.size() == 1)
        painter->drawPoint(line.front());
    if (own.size() > 1)
        painter->drawPolyline(own.data(), static_cast<int>(own.size()));
}

void column_curve::drawLegendIcon(QCPPainter* painter, const QRectF& rect) const
{
    painter->setPen(mPen);
    painter->drawLine(QLineF(rect.left(), rect.center().y(), rect.right(), rect.center().y()));
}

date_value_ticker::date_value_ticker()
{
    setTickCount(5);
}

double date_value_ticker::getTickStep(const QCPRange& range)
{
    // Steps in days: minutes, hours, days, weeks, months, years.
    static const double steps[] = {
        1.0 / 1440, 5.0 / 1440, 10.0 / 1440, 15.0 / 1440, 30.0 / 1440,
        1.0 / 24, 2.0 / 24, 3.0 / 24, 6.0 / 24, 12.0 / 24,
        1, 2, 7, 14, 28, 56, 91, 182, 364, 728, 1820};
    const double wanted = range.size() / std::max(1, tickCount());
    m_step = steps[std::size(steps) - 1];
    for (double s : steps) {
        if (s >= wanted) {
            m_step = s;
            break;
        }
    }
    return m_step;
}

int date_value_ticker::getSubTickCount(double tickStep)
{
    return tickStep >= 1 ? static_cast<int>(std::min(7.0, tickStep)) - 1 : 3;
}

QString date_value_ticker::getTickLabel(double tick, const QLocale&, QChar, int)
{
    const QDateTime t = platform::fromOleDate(tick);
    if (m_step >= 1)
        return t.toString(QStringLiteral("dd/MM/yy"));
    return t.toString(QStringLiteral("dd/MM/yy\nHH:mm"));
}

} // namespace tessaly
