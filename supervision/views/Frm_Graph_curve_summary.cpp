// The graph curve's passes over the records that tell whether a curve's
// dates run in order and make its block summaries (see Frm_Graph_curve.h).
#include "views/Frm_Graph_curve.h"
#include "views/Frm_Graph_curve_rows.h"

#include "core/data_set.h"
#include "core/one_based.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <new>

namespace tessaly {

std::vector<std::vector<column_curve*>> column_curve::changedBySet(bool (*pending)(const column_curve&))
{
    std::vector<column_curve*> changed;
    if (mParentPlot) {
        for (int i = 0; i < mParentPlot->plottableCount(); ++i) {
            auto* c = qobject_cast<column_curve*>(mParentPlot->plottable(i));
            // Hidden curves are not drawn: each does its own when it shows.
            if (c && c != this && c->m_source && c->realVisibility() && pending(*c))
                changed.push_back(c);
        }
    }
    if (m_source)
        changed.push_back(this);
    std::vector<std::vector<column_curve*>> sets;
    while (!changed.empty()) {
        const data_set* set = changed.front()->m_source->set;
        std::vector<column_curve*>& same = sets.emplace_back();
        std::erase_if(changed, [&](column_curve* c) {
            if (c->m_source->set != set)
                return false;
            same.push_back(c);
            return true;
        });
    }
    return sets;
}

void column_curve::summariseChanged()
{
    if (!m_source)
        m_changed = false;
    // The curves of one set in one pass over its records.
    for (const std::vector<column_curve*>& same : changedBySet([](const column_curve& c) { return c.m_changed; }))
        summarise(same);
}

void column_curve::findOrderOfChanged()
{
    for (const std::vector<column_curve*>& same :
         changedBySet([](const column_curve& c) { return !c.m_orderKnown; }))
        findOrder(same);
}

// Curves of one channel's dates, of the same rows, at most one a channel,
// are taken together, a row's channels at once; the others one by one. For
// the summaries only summarised curves whose values are their dates'
// channel's join.
void column_curve::splitLanes(const std::vector<column_curve*>& curves, bool summaries,
                              std::vector<column_curve*>& lanes, std::vector<column_curve*>& others)
{
    std::array<bool, kMaxChannels> taken{};
    const std::size_t laneRows = curves.front()->m_rows;
    for (column_curve* c : curves) {
        const int channel = c->m_source->dateChannel;
        const bool lane = (!summaries || (c->m_summarised && channel == c->m_source->valueChannel)) &&
                          c->m_rows > 0 && c->m_rows == laneRows && channel >= 1 && channel <= kMaxChannels &&
                          !taken[static_cast<std::size_t>(channel - 1)];
        if (lane) {
            taken[static_cast<std::size_t>(channel - 1)] = true;
            lanes.push_back(c);
        } else {
            others.push_back(c);
        }
    }
}

void column_curve::findOrder(const std::vector<column_curve*>& curves)
{
    // Rows the set already knows in order (a sorted load) need no pass.
    std::vector<column_curve*> unknown;
    for (column_curve* c : curves) {
        c->m_orderKnown = true;
        c->m_rows = c->m_source->points().size();
        const data_set* set = c->m_source->set;
        c->m_ordered = c->m_rows <= (set ? set->orderedRows(c->m_source->dateChannel, c->m_source->skipEmptyDates) : 0);
        if (!c->m_ordered)
            unknown.push_back(c);
    }
    if (unknown.empty())
        return;
    std::vector<column_curve*> lanes;
    std::vector<column_curve*> others;
    splitLanes(unknown, false, lanes, others);
    if (!lanes.empty())
        orderChannels(lanes, lanes.front()->m_rows);
    // Their source changed since their summaries were made: they have none,
    // and the summaries' own pass over their rows finds the order alone.
    for (column_curve* c : others)
        summariseOne(*c);
}

void column_curve::orderChannels(const std::vector<column_curve*>& curves, std::size_t rows)
{
    const MeasureRecord* records = curves.front()->m_source->set->MeasureData.first(rows).data();
    // Per channel: the last drawn date, and whether a drawn date ever went back.
    alignas(16) std::array<double, curve_rows::kLanes> previous;
    previous.fill(-std::numeric_limits<double>::infinity());
    std::array<bool, curve_rows::kLanes> unordered{};
    for (std::size_t k = 0; k < rows; k += kPartRows) {
        const std::size_t to = std::min(k + kPartRows, rows);
        const std::array<double, curve_rows::kLanes> before = previous;
        curve_rows::date_run dates;
        curve_rows::read_dates(records, k, to, previous, dates);
        for (column_curve* curve : curves) {
            const std::size_t c = static_cast<std::size_t>(curve->m_source->dateChannel - 1);
            if (curve_rows::plain_dates(dates, c, records[k].DateVoie.items[c], records[to - 1].DateVoie.items[c]))
                continue;
            // Any other run: row by row, as it is drawn.
            double last = before[c];
            const bool skip = curve->m_source->skipEmptyDates;
            for (std::size_t r = k; r < to; ++r) {
                const double date = records[r].DateVoie.items[c];
                if (skip && date == 0)
                    continue;
                unordered[c] = unordered[c] || !(date >= last);
                last = date;
            }
            previous[c] = last;
        }
    }
    for (column_curve* curve : curves)
        curve->m_ordered = !unordered[static_cast<std::size_t>(curve->m_source->dateChannel - 1)];
}

// The blocks and parts of the curves summarised together, in one allocation:
// a full set's sixteen curves take a few MiB, written at once on a first
// draw, so they are backed by large pages where the system offers them.
struct column_curve::summary_store {
    void* memory = nullptr;
    std::size_t bytes = 0;
    std::size_t blockCapacity = 0;
    std::size_t partCapacity = 0;
    block* blocks() const { return static_cast<block*>(memory); }
    part* parts() const { return reinterpret_cast<part*>(blocks() + blockCapacity); }

    summary_store(std::size_t blocks, std::size_t parts) : blockCapacity(blocks), partCapacity(parts)
    {
        static_assert(alignof(block) >= alignof(part));
        bytes = std::max<std::size_t>(blocks * sizeof(block) + parts * sizeof(part), 1);
        if (bytes >= kLargePageBytes) {
            memory = allocate_large_block(bytes);
            advise_large_pages(memory, bytes);
        } else {
            memory = ::operator new(bytes);
        }
    }
    ~summary_store()
    {
        if (bytes >= kLargePageBytes)
            free_large_block(memory);
        else
            ::operator delete(memory);
    }
    summary_store(const summary_store&) = delete;
    summary_store& operator=(const summary_store&) = delete;
};

void column_curve::summarise(const std::vector<column_curve*>& curves)
{
    std::size_t blocks = 0;
    std::size_t parts = 0;
    for (column_curve* c : curves) {
        c->m_changed = false;
        c->m_orderKnown = true;
        c->m_ordered = true;
        c->m_rows = c->m_source->points().size();
        if (c->m_summarised) {
            blocks += (c->m_rows + kBlockRows - 1) / kBlockRows;
            parts += (c->m_rows + kPartRows - 1) / kPartRows;
        }
    }
    // The memory these curves (and no other) held serves again when it is
    // large enough; otherwise it goes before the new one is taken.
    std::shared_ptr<summary_store> store;
    long holders = 0;
    bool shared = true;
    for (column_curve* c : curves) {
        if (!c->m_store)
            continue;
        if (!store)
            store = c->m_store;
        shared = shared && c->m_store == store;
        ++holders;
    }
    const bool reuse = store && shared && store.use_count() == holders + 1 && store->blockCapacity >= blocks &&
                       store->partCapacity >= parts;
    for (column_curve* c : curves) {
        c->m_store.reset();
        c->m_blocks = {};
        c->m_parts = {};
    }
    if (!reuse)
        store.reset();
    if (!store && (blocks > 0 || parts > 0))
        store = std::make_shared<summary_store>(blocks, parts);
    block* nextBlock = store ? store->blocks() : nullptr;
    part* nextPart = store ? store->parts() : nullptr;
    for (column_curve* c : curves) {
        if (!c->m_summarised || c->m_rows == 0)
            continue;
        const std::size_t nb = (c->m_rows + kBlockRows - 1) / kBlockRows;
        const std::size_t np = (c->m_rows + kPartRows - 1) / kPartRows;
        c->m_blocks = {nextBlock, nb};
        c->m_parts = {nextPart, np};
        c->m_store = store;
        nextBlock += nb;
        nextPart += np;
    }

    // Curves of one channel's dates and values: all channels of a row
    // together. The others one by one.
    std::vector<column_curve*> lanes;
    std::vector<column_curve*> others;
    splitLanes(curves, true, lanes, others);
    if (!lanes.empty())
        summariseChannels(lanes, lanes.front()->m_rows);
    for (column_curve* c : others)
        summariseOne(*c);
}

inline void column_curve::addPart(std::size_t k, const part_summary& s)
{
    block& b = m_blocks[k / kBlockRows];
    const std::size_t slot = (k % kBlockRows) / kPartRows;
    if (slot == 0)
        b = block{};
    m_parts[k / kPartRows] = {s.low, s.high};
    if (s.count == 0)
        return;
    const bool open = b.count() > 0;
    b.partCount[slot] = static_cast<std::uint8_t>(s.count);
    b.minKey = open ? std::min(b.minKey, s.minKey) : s.minKey;
    b.maxKey = open ? std::max(b.maxKey, s.maxKey) : s.maxKey;
    if (!open) {
        b.firstKey = s.firstKey;
        b.first = s.first;
    }
    b.low = open ? std::min(b.low, s.low) : s.low;
    b.high = open ? std::max(b.high, s.high) : s.high;
}

void column_curve::summariseChannels(const std::vector<column_curve*>& curves, std::size_t rows)
{
    constexpr std::size_t L = curve_rows::kLanes;
    const MeasureRecord* records = curves.front()->m_source->set->MeasureData.first(rows).data();
    std::array<column_curve*, L> byLane{};
    for (column_curve* c : curves)
        byLane[static_cast<std::size_t>(c->m_source->dateChannel - 1)] = c;
    // Per channel: the last drawn date, and whether a drawn date ever went back.
    alignas(16) std::array<double, L> previous;
    previous.fill(-std::numeric_limits<double>::infinity());
    std::array<bool, L> unordered{};
    for (std::size_t k = 0; k < rows; k += kPartRows) {
        const std::size_t to = std::min(k + kPartRows, rows);
        // A plain part (curve_rows) draws every row: its first and last dates
        // are the lowest and highest, only the values' extremes are to be found.
        const std::array<double, L> before = previous;
        curve_rows::date_run dates;
        curve_rows::value_run values;
        curve_rows::read_dates(records, k, to, previous, dates);
        curve_rows::read_values(records, k, to, values);
        for (std::size_t c = 0; c < L; ++c) {
            column_curve* curve = byLane[c];
            if (!curve)
                continue;
            part_summary s;
            const double firstDate = records[k].DateVoie.items[c];
            const double lastDate = records[to - 1].DateVoie.items[c];
            if (curve_rows::plain_run(dates, values, c, firstDate, lastDate)) {
                s = {firstDate, lastDate, firstDate, records[k].Valeurs.items[c].Valeur, values.low[c],
                     values.high[c], static_cast<unsigned>(to - k)};
            } else {
                // Any other part: row by row, as it is drawn.
                double last = before[c];
                bool ordered = true;
                s = summarisePart(curve->m_source->points(), k, to, curve->m_source->skipEmptyDates, last, ordered);
                previous[c] = last;
                unordered[c] = unordered[c] || !ordered;
            }
            curve->addPart(k, s);
        }
    }
    for (std::size_t c = 0; c < L; ++c)
        if (byLane[c])
            byLane[c]->m_ordered = !unordered[c];
}

column_curve::part_summary column_curve::summarisePart(const column_points& pts, std::size_t from, std::size_t to,
                                                       bool skip, double& previous, bool& ordered)
{
    part_summary s;
    auto at = pts.begin() + static_cast<std::ptrdiff_t>(from);
    for (std::size_t r = from; r < to; ++r, ++at) {
        const channel_point p = *at;
        if (skip && p.date == 0)
            continue;
        ordered = ordered && p.date >= previous;
        previous = p.date;
        if (!std::isfinite(p.value))
            continue;
        if (s.count == 0) {
            s.firstKey = p.date;
            s.first = p.value;
        }
        s.minKey = std::min(s.minKey, p.date);
        s.maxKey = std::max(s.maxKey, p.date);
        s.low = std::min(s.low, p.value);
        s.high = std::max(s.high, p.value);
        ++s.count;
    }
    return s;
}

void column_curve::summariseOne(column_curve& c)
{
    const column_points pts = c.m_source->points();
    const bool skip = c.m_source->skipEmptyDates;
    const bool summarised = !c.m_blocks.empty();
    double previous = -std::numeric_limits<double>::infinity();
    bool ordered = true;
    for (std::size_t k = 0; k < c.m_rows; k += kPartRows) {
        const part_summary s = summarisePart(pts, k, std::min(k + kPartRows, c.m_rows), skip, previous, ordered);
        if (summarised)
            c.addPart(k, s);
    }
    c.m_ordered = ordered;
}

} // namespace tessaly
