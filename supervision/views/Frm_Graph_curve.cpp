#include "views/Frm_Graph_curve.h"
#include "views/Frm_Graph_curve_rows.h"

#include "core/data_set.h"
#include "core/one_based.h"
#include "views/column_search.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <tuple>

namespace tessaly {

namespace {

bool Drawn(const curve_source& s, double date)
{
    return !s.skipEmptyDates || date != 0;
}

// The pixel column of an x position.
long long pixelColumn(double px)
{
    return static_cast<long long>(std::floor(px));
}

// Reduces runs of points, in drawing order, to at most two points a pixel
// column.
struct column_reducer {
    std::vector<QPointF>& out;
    bool open = false;
    long long column = 0;
    double x = 0;
    double firstY = 0, minY = 0, maxY = 0;
    std::uint64_t count = 0;

    void flush()
    {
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
    }
    // Adds a run of points that all fall in pixel column c at x-position px.
    void add(long long c, double px, double first, double low, double high, std::uint64_t n)
    {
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
    }
};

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
    m_drawnOnce = false;
    m_firstLine.reset();
    m_ordered = false;
    m_orderKnown = false;
    m_rows = 0;
    // The memory stays held until the next summary, which takes it again.
    m_blocks = {};
    m_parts = {};
}

void column_curve::setSummarised(bool on)
{
    m_summarised = on;
    if (m_source)
        setSource(*m_source);
}

column_curve::span_summary column_curve::summariseRows(const column_points& pts, std::size_t from, std::size_t to,
                                                       span_summary s) const
{
    std::size_t k = from;
    while (k < to) {
        if (s.known && k % kPartRows == 0 && k + kPartRows <= to) {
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
        if (!s.known) {
            s.firstKey = p.date;
            s.first = p.value;
            s.known = true;
        }
        s.low = std::min(s.low, p.value);
        s.high = std::max(s.high, p.value);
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
    m_drawnOnce = false;
    m_firstLine.reset();
    m_ordered = false;
    m_orderKnown = false;
    m_rows = 0;
    m_store.reset();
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
    const std::optional<pixel_mapping> m = mapping();
    if (!m)
        return;
    const QCPRange kr = mKeyAxis->range();
    const double kx0 = m->keyOffset;
    const double kScale = m->keyScale;
    const auto toX = [&](double key) { return m->x(key); };
    const auto toY = [&](double value) { return m->y(value); };
    column_reducer reducer{out};
    const auto add = [&](long long c, double px, double first, double low, double high, std::uint64_t n) {
        reducer.add(c, px, first, low, high, n);
    };
    const auto flush = [&] { reducer.flush(); };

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
                    add(c0, toX(b.firstKey), toY(b.first), std::min(y1, y2), std::max(y1, y2), n);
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
                // The first point of each side is known without reading rows up to
                // a part's edge: the block's first one is the first before the
                // edge (when there is one there), and the row found above the
                // first past it.
                span_summary before;
                before.firstKey = b.firstKey;
                before.first = b.first;
                before.known = true;
                span_summary after;
                std::size_t afterFrom = lo;
                if (lo < last) {
                    const channel_point p = pts[lo];
                    if (std::isfinite(p.value)) {
                        after.firstKey = p.date;
                        after.first = after.low = after.high = p.value;
                        after.count = 1;
                        after.known = true;
                        ++afterFrom;
                    }
                }
                for (const auto& [from, to, seed] :
                     {std::tuple{k, lo, before}, std::tuple{afterFrom, k + kBlockRows, after}}) {
                    const span_summary side = summariseRows(pts, from, to, seed);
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

std::optional<column_curve::pixel_mapping> column_curve::mapping() const
{
    // Both axes are linear: pixel = scale * coordinate + offset.
    QCPAxis* keyAxis = mKeyAxis.data();
    QCPAxis* valueAxis = mValueAxis.data();
    const QCPRange kr = keyAxis->range();
    const QCPRange vr = valueAxis->range();
    if (kr.size() <= 0 || vr.size() <= 0)
        return std::nullopt;
    pixel_mapping m;
    m.keyLower = kr.lower;
    m.keyOffset = keyAxis->coordToPixel(kr.lower);
    m.keyScale = (keyAxis->coordToPixel(kr.upper) - m.keyOffset) / kr.size();
    m.valueLower = vr.lower;
    m.valueOffset = valueAxis->coordToPixel(vr.lower);
    m.valueScale = (valueAxis->coordToPixel(vr.upper) - m.valueOffset) / vr.size();
    return m;
}

void column_curve::reduceFirstDraws()
{
    // The curves drawn for the first time whose dates and values are one
    // channel's, of the same rows of this curve's set, at most one a channel,
    // and whose first and last drawn dates lie inside the view: when every
    // drawn date does (checked in the pass), the view holds every row, which
    // is what is read here.
    const auto firstTime = [&](const column_curve* c) {
        return c->m_source && c->m_changed && !c->m_drawnOnce && c->m_summarised && c->realVisibility() &&
               c->m_source->set == m_source->set && c->m_source->dateChannel == c->m_source->valueChannel &&
               c->m_source->dateChannel >= 1 && c->m_source->dateChannel <= kMaxChannels;
    };
    if (!firstTime(this) || !mParentPlot)
        return;
    const std::size_t rows = m_source->points().size();
    struct lane {
        column_curve* curve;
        std::size_t channel;
        pixel_mapping map;
        double lo;
        double hi;
        bool skip;
        bool inside = true;
        std::vector<QPointF> line;
    };
    std::vector<lane> lanes;
    std::array<bool, kMaxChannels> taken{};
    for (int i = 0; i < mParentPlot->plottableCount(); ++i) {
        auto* c = qobject_cast<column_curve*>(mParentPlot->plottable(i));
        if (!c || !firstTime(c) || c->m_source->points().size() != rows)
            continue;
        const std::size_t channel = static_cast<std::size_t>(c->m_source->dateChannel - 1);
        const std::optional<pixel_mapping> m = c->mapping();
        if (taken[channel] || !m)
            continue;
        const column_points pts = c->m_source->points();
        const bool skip = c->m_source->skipEmptyDates;
        const QCPRange kr = c->mKeyAxis->range();
        const auto inView = [&](double d) { return kr.lower < d && d < kr.upper; };
        std::size_t first = 0;
        while (first < rows && !Drawn(*c->m_source, pts[first].date))
            ++first;
        std::size_t last = rows;
        while (last > first && !Drawn(*c->m_source, pts[last - 1].date))
            --last;
        if (first < last && (!inView(pts[first].date) || !inView(pts[last - 1].date))) {
            // Its view does not hold every row: it draws the rows of its view,
            // and the other curves' draws do not look at it again.
            c->m_drawnOnce = true;
            continue;
        }
        taken[channel] = true;
        lanes.push_back({c, channel, *m, kr.lower, kr.upper, skip, true, {}});
    }
    if (lanes.empty())
        return;
    const MeasureRecord* records = m_source->set->MeasureData.first(rows).data();
    // Each lane's open pixel column: the dates it certainly holds (its edges
    // drawn in a little, so that a date there maps to it whatever the
    // rounding), the first point's date and value, the lowest and highest
    // values. The pixel of a value only grows or only shrinks with it, so
    // the column's lowest and highest pixels are those of its extreme values.
    struct open_column {
        double from = 0;
        double to = 0;
        long long column = 0;
        double x = 0;
        float first = 0;
        float low = 0;
        float high = 0;
        std::uint64_t count = 0;
    };
    std::vector<open_column> open(lanes.size());
    const auto flush = [&](std::size_t i) {
        const open_column& o = open[i];
        if (o.count == 0)
            return;
        const pixel_mapping& m = lanes[i].map;
        std::vector<QPointF>& out = lanes[i].line;
        const double firstY = m.y(o.first);
        if (o.count == 1) {
            out.emplace_back(o.x, firstY);
            return;
        }
        const double y1 = m.y(o.low);
        const double y2 = m.y(o.high);
        const double minY = std::min(y1, y2);
        const double maxY = std::max(y1, y2);
        // A vertical stroke from the extreme nearer the first point to the
        // other one: what the column's points cover, in two points.
        const bool downFirst = std::abs(firstY - minY) <= std::abs(firstY - maxY);
        out.emplace_back(o.x, downFirst ? minY : maxY);
        out.emplace_back(o.x, downFirst ? maxY : minY);
    };
    // One row of a lane, as the curve's own reading of every row draws it.
    const auto step = [&](std::size_t i, double date, float value) {
        lane& l = lanes[i];
        if (l.skip && date == 0)
            return;
        l.inside = l.inside && l.lo < date && date < l.hi;
        if (!std::isfinite(value))
            return;
        open_column& o = open[i];
        if (o.count > 0 && date >= o.from && date < o.to) {
            o.low = std::min(o.low, value);
            o.high = std::max(o.high, value);
            ++o.count;
            return;
        }
        const double px = l.map.x(date);
        const long long c = pixelColumn(px);
        if (o.count > 0 && c == o.column) {
            o.low = std::min(o.low, value);
            o.high = std::max(o.high, value);
            ++o.count;
            return;
        }
        flush(i);
        const double a = l.map.keyLower + (static_cast<double>(c) - l.map.keyOffset) / l.map.keyScale;
        const double b = l.map.keyLower + (static_cast<double>(c + 1) - l.map.keyOffset) / l.map.keyScale;
        const double margin = std::abs(b - a) * 1e-6;
        o.from = std::min(a, b) + margin;
        o.to = std::max(a, b) - margin;
        o.column = c;
        o.x = px;
        o.first = o.low = o.high = value;
        o.count = 1;
    };
    // Rows a run at a time, all sixteen channels of a row at once, as the
    // summaries are made (curve_rows): a plain run whose dates all lie in the
    // lane's open column joins it whole; any other run is read row by row.
    constexpr std::size_t kRows = 16;
    alignas(16) std::array<double, curve_rows::kLanes> previous;
    previous.fill(-std::numeric_limits<double>::infinity());
    for (std::size_t k = 0; k < rows; k += kRows) {
        const std::size_t to = std::min(k + kRows, rows);
        curve_rows::date_run dates;
        curve_rows::value_run values;
        curve_rows::read_dates(records, k, to, previous, dates);
        curve_rows::read_values(records, k, to, values);
        for (std::size_t i = 0; i < lanes.size(); ++i) {
            const std::size_t c = lanes[i].channel;
            const double firstDate = records[k].DateVoie.items[c];
            const double lastDate = records[to - 1].DateVoie.items[c];
            open_column& o = open[i];
            if (curve_rows::plain_run(dates, values, c, firstDate, lastDate) && o.count > 0 && firstDate >= o.from &&
                lastDate < o.to) {
                lane& l = lanes[i];
                l.inside = l.inside && l.lo < firstDate && lastDate < l.hi;
                o.low = std::min(o.low, values.low[c]);
                o.high = std::max(o.high, values.high[c]);
                o.count += to - k;
                continue;
            }
            for (std::size_t r = k; r < to; ++r)
                step(i, records[r].DateVoie.items[c], records[r].Valeurs.items[c].Valeur);
        }
    }
    for (std::size_t i = 0; i < lanes.size(); ++i) {
        if (!lanes[i].inside) {
            // A drawn date lies outside the view: the curve draws the rows of
            // its view, from its summaries.
            lanes[i].curve->m_drawnOnce = true;
            continue;
        }
        flush(i);
        lanes[i].curve->m_firstLine = std::move(lanes[i].line);
        lanes[i].curve->m_firstMapping = lanes[i].map;
        lanes[i].curve->m_firstRows = rows;
    }
}

void column_curve::draw(QCPPainter* painter)
{
    if (!mKeyAxis || !mValueAxis)
        return;
    std::optional<std::vector<QPointF>> first;
    if (m_changed && !m_drawnOnce && m_source) {
        if (!m_firstLine)
            reduceFirstDraws();
        const std::optional<pixel_mapping> m = mapping();
        if (m_firstLine && m && *m == m_firstMapping && m_source->points().size() == m_firstRows)
            first = std::move(m_firstLine);
        m_firstLine.reset();
    }
    if (first)
        m_drawnOnce = true;
    else if (m_source && !m_orderKnown)
        findOrderOfChanged();
    std::vector<QPointF> line;
    if (first) {
        line = std::move(*first);
    } else if (m_source) {
        const column_points pts = m_source->points();
        const QCPRange range = mKeyAxis->range();
        const auto [begin, end] = visibleRows(pts, range.lower, range.upper);
        // The summaries serve where a block of records falls in one or two
        // pixel columns; a view with fewer records a column reads them.
        const double columns = std::abs(mKeyAxis->coordToPixel(range.upper) - mKeyAxis->coordToPixel(range.lower));
        if (m_changed && m_summarised && static_cast<double>(end - begin) >= columns * (kBlockRows / 2))
            summariseChanged();
        reduce(pts, begin, end, line);
    }
    std::vector<QPointF> own;
    own.reserve(m_points.size());
    for (const QPointF& p : m_points)
        own.emplace_back(pixel_mapping::clampPixel(mKeyAxis->coordToPixel(p.x())),
                         pixel_mapping::clampPixel(mValueAxis->coordToPixel(p.y())));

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

} // namespace tessaly
