#include "views/Frm_Graph_curve.h"

#include "core/data_set.h"
#include "views/column_search.h"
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

// The pixel column of an x position.
long long pixelColumn(double px)
{
    return static_cast<long long>(std::floor(px));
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
    m_changed = true;
    m_ordered = false;
    m_rows = 0;
    m_blocks.clear();
    m_parts.clear();
}

void column_curve::setSummarised(bool on)
{
    m_summarised = on;
    if (m_source)
        setSource(*m_source);
}

void column_curve::summariseChanged()
{
    std::vector<column_curve*> changed;
    if (mParentPlot) {
        for (int i = 0; i < mParentPlot->plottableCount(); ++i) {
            auto* c = qobject_cast<column_curve*>(mParentPlot->plottable(i));
            // Hidden curves are not drawn: each makes its own when it shows.
            if (c && c != this && c->m_changed && c->m_source && c->realVisibility())
                changed.push_back(c);
        }
    }
    if (m_source)
        changed.push_back(this);
    else
        m_changed = false;
    // The curves of one set in one pass over its records.
    while (!changed.empty()) {
        const data_set* set = changed.front()->m_source->set;
        std::vector<column_curve*> same;
        std::erase_if(changed, [&](column_curve* c) {
            if (c->m_source->set != set)
                return false;
            same.push_back(c);
            return true;
        });
        summarise(same);
    }
}

void column_curve::summarise(const std::vector<column_curve*>& curves)
{
    struct walk {
        column_curve* curve;
        column_points pts;
        bool skip = true;
        double previous = -std::numeric_limits<double>::infinity();
    };
    std::vector<walk> walks;
    std::size_t longest = 0;
    for (column_curve* c : curves) {
        walks.push_back({c, c->m_source->points(), c->m_source->skipEmptyDates});
        c->m_changed = false;
        c->m_ordered = true;
        c->m_rows = walks.back().pts.size();
        // Filled in order below, each entry written once.
        c->m_blocks.clear();
        c->m_parts.clear();
        if (c->m_summarised) {
            c->m_blocks.reserve((c->m_rows + kBlockRows - 1) / kBlockRows);
            c->m_parts.reserve((c->m_rows + kPartRows - 1) / kPartRows);
        }
        longest = std::max(longest, c->m_rows);
    }
    // A part's rows at a time across the curves: the records are read from
    // memory once, every curve after the first finding them in the cache.
    for (std::size_t k = 0; k < longest; k += kPartRows) {
        for (walk& w : walks) {
            column_curve& c = *w.curve;
            if (k >= c.m_rows)
                continue;
            const std::size_t to = std::min(k + kPartRows, c.m_rows);
            const bool summarised = c.m_summarised;
            if (summarised && k % kBlockRows == 0)
                c.m_blocks.emplace_back();
            block* b = summarised ? &c.m_blocks.back() : nullptr;
            const bool blockOpen = b && b->count() > 0;
            double minKey = blockOpen ? b->minKey : std::numeric_limits<double>::infinity();
            double maxKey = blockOpen ? b->maxKey : -std::numeric_limits<double>::infinity();
            float first = blockOpen ? b->first : 0;
            bool firstFound = blockOpen;
            float low = std::numeric_limits<float>::infinity();
            float high = -std::numeric_limits<float>::infinity();
            unsigned n = 0;
            bool ordered = true;
            double previous = w.previous;
            const bool skip = w.skip;
            auto at = w.pts.begin() + static_cast<std::ptrdiff_t>(k);
            for (std::size_t r = k; r < to; ++r, ++at) {
                const channel_point p = *at;
                if (skip && p.date == 0)
                    continue;
                ordered = ordered && p.date >= previous;
                previous = p.date;
                if (!std::isfinite(p.value))
                    continue;
                if (!firstFound) {
                    first = p.value;
                    firstFound = true;
                }
                minKey = std::min(minKey, p.date);
                maxKey = std::max(maxKey, p.date);
                low = std::min(low, p.value);
                high = std::max(high, p.value);
                ++n;
            }
            w.previous = previous;
            c.m_ordered = c.m_ordered && ordered;
            if (!b)
                continue;
            c.m_parts.push_back({low, high});
            if (n == 0)
                continue;
            b->partCount[(k % kBlockRows) / kPartRows] = static_cast<std::uint8_t>(n);
            b->minKey = minKey;
            b->maxKey = maxKey;
            b->first = first;
            b->low = blockOpen ? std::min(b->low, low) : low;
            b->high = blockOpen ? std::max(b->high, high) : high;
        }
    }
}

column_curve::span_summary column_curve::summariseRows(const column_points& pts, std::size_t from, std::size_t to) const
{
    span_summary s;
    std::size_t k = from;
    while (k < to) {
        // Whole parts once the first point is known.
        if (s.count > 0 && k % kPartRows == 0 && k + kPartRows <= to) {
            const std::uint8_t n = m_blocks[k / kBlockRows].partCount[(k % kBlockRows) / kPartRows];
            if (n > 0) {
                const part& q = m_parts[k / kPartRows];
                s.low = std::min(s.low, q.low);
                s.high = std::max(s.high, q.high);
                s.count += n;
            }
            k += kPartRows;
            continue;
        }
        const channel_point p = pts[k];
        ++k;
        if (!Drawn(*m_source, p.date) || !std::isfinite(p.value))
            continue;
        if (s.count == 0) {
            s.firstKey = p.date;
            s.first = s.low = s.high = p.value;
        } else {
            s.low = std::min(s.low, p.value);
            s.high = std::max(s.high, p.value);
        }
        ++s.count;
    }
    return s;
}

void column_curve::appendPoint(double key, double value)
{
    m_points.emplace_back(key, value);
}

void column_curve::clearPoints()
{
    m_source.reset();
    m_points.clear();
    m_changed = false;
    m_ordered = false;
    m_rows = 0;
    m_blocks = {};
    m_parts = {};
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
    const auto lowerRow = [&](double key) { return FirstRowNotBefore(pts, skip, key); };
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
    // Both axes are linear: pixel = scale * coordinate + offset.
    QCPAxis* keyAxis = mKeyAxis.data();
    QCPAxis* valueAxis = mValueAxis.data();
    const QCPRange kr = keyAxis->range();
    const QCPRange vr = valueAxis->range();
    if (kr.size() <= 0 || vr.size() <= 0)
        return;
    const double kx0 = keyAxis->coordToPixel(kr.lower);
    const double kScale = (keyAxis->coordToPixel(kr.upper) - kx0) / kr.size();
    const double vy0 = valueAxis->coordToPixel(vr.lower);
    const double vScale = (valueAxis->coordToPixel(vr.upper) - vy0) / vr.size();
    const auto toX = [&](double key) { return ClampPixel(kx0 + (key - kr.lower) * kScale); };
    const auto toY = [&](double value) { return ClampPixel(vy0 + (value - vr.lower) * vScale); };

    bool open = false;
    long long column = 0;
    double x = 0;
    double firstY = 0, minY = 0, maxY = 0;
    std::uint64_t count = 0;
    auto flush = [&] {
        if (!open)
            return;
        if (count == 1) {
            out.emplace_back(x, firstY);
            return;
        }
        // A vertical stroke from the extreme nearer the first point to the
        // other one: what the column's points cover, in two points.
        const bool downFirst = std::abs(firstY - minY) <= std::abs(firstY - maxY);
        out.emplace_back(x, downFirst ? minY : maxY);
        out.emplace_back(x, downFirst ? maxY : minY);
    };
    // Adds a run of points that all fall in pixel column c at x-position px.
    auto add = [&](long long c, double px, double first, double low, double high, std::uint64_t n) {
        if (open && c == column) {
            minY = std::min(minY, low);
            maxY = std::max(maxY, high);
            count += n;
            return;
        }
        flush();
        open = true;
        column = c;
        x = px;
        firstY = first;
        minY = low;
        maxY = high;
        count = n;
    };

    const bool blocksHold = m_rows == pts.size() && !m_blocks.empty();
    auto it = pts.begin() + static_cast<std::ptrdiff_t>(begin);
    std::size_t k = begin;
    while (k < end) {
        if (blocksHold && k % kBlockRows == 0 && k + kBlockRows <= end) {
            const block& b = m_blocks[k / kBlockRows];
            const std::uint32_t n = b.count();
            const double px0 = toX(b.minKey);
            const long long c0 = pixelColumn(px0);
            const long long c1 = n == 0 ? c0 : pixelColumn(toX(b.maxKey));
            if (c0 == c1) {
                if (n > 0) {
                    const double y1 = toY(b.low);
                    const double y2 = toY(b.high);
                    add(c0, px0, toY(b.first), std::min(y1, y2), std::max(y1, y2), n);
                }
                k += kBlockRows;
                it += static_cast<std::ptrdiff_t>(kBlockRows);
                continue;
            }
            if (m_ordered && c1 == c0 + 1) {
                // The block straddles one column edge: its rows on either side of
                // it, split before the first drawn date past the edge. Dates
                // mostly come at even steps, so the search starts where the
                // edge's date would stand and walks from there (reading a row
                // or two, not a bisection's worth).
                const std::size_t last = k + kBlockRows;
                const auto past = [&](std::size_t r) { return pixelColumn(toX(pts[r].date)) > c0; };
                const auto drawn = [&](std::size_t r) { return Drawn(*m_source, pts[r].date); };
                const double edge = kr.lower + (static_cast<double>(c0 + 1) - kx0) / kScale;
                const double share = (edge - b.minKey) / (b.maxKey - b.minKey);
                std::size_t split = k + static_cast<std::size_t>(std::clamp(std::ceil(share * (kBlockRows - 1)), 0.0,
                                                                            static_cast<double>(kBlockRows)));
                // Back over the drawn rows past the edge, then on to the first one.
                while (split > k && (!drawn(split - 1) || past(split - 1)))
                    --split;
                while (split < last && (!drawn(split) || !past(split)))
                    ++split;
                const std::size_t lo = split;
                for (const auto& [from, to] : {std::pair{k, lo}, std::pair{lo, k + kBlockRows}}) {
                    const span_summary side = summariseRows(pts, from, to);
                    if (side.count == 0)
                        continue;
                    const double px = toX(side.firstKey);
                    const double y1 = toY(side.low);
                    const double y2 = toY(side.high);
                    add(pixelColumn(px), px, toY(side.first), std::min(y1, y2), std::max(y1, y2), side.count);
                }
                k += kBlockRows;
                it += static_cast<std::ptrdiff_t>(kBlockRows);
                continue;
            }
        }
        const channel_point p = *it;
        ++it;
        ++k;
        if (!Drawn(*m_source, p.date) || !std::isfinite(p.value))
            continue;
        const double px = toX(p.date);
        const double py = toY(p.value);
        add(pixelColumn(px), px, py, py, py, 1);
    }
    flush();
}

void column_curve::draw(QCPPainter* painter)
{
    if (!mKeyAxis || !mValueAxis)
        return;
    if (m_changed)
        summariseChanged();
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
    // The user's short date (and short time within a day), as every other
    // date the program shows.
    const QDateTime t = platform::fromOleDate(tick);
    const QLocale user = QLocale::system();
    if (m_step >= 1)
        return user.toString(t.date(), QLocale::ShortFormat);
    return user.toString(t.date(), QLocale::ShortFormat) + QLatin1Char('\n') + user.toString(t.time(), QLocale::ShortFormat);
}

} // namespace tessaly
