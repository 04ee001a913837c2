/*
 * Keeps the latest alarm events of all recorders. add_batch appends each recorder's batch newest
 * first, move_slots renumbers or drops events when recorders move, and settle orders the whole
 * list by date, drops repeats and trims it. settle must run after the batches are added, since
 * add_batch leaves the list unordered across recorders.
 */
#include "live/latest_events.h"

#include <algorithm>

namespace tessaly {

bool SameLatestEvent(const LatestEvent& a, const LatestEvent& b)
{
    return a.Idx_Logger == b.Idx_Logger && a.Event.DateEvt == b.Event.DateEvt && a.Event.Voie == b.Event.Voie
        && a.Event.Code == b.Event.Code;
}

void latest_events::add_batch(std::uint8_t slot, std::span<const EventRecord> batch)
{
    // The batch's last event is its newest: it comes first.
    for (auto it = batch.rbegin(); it != batch.rend(); ++it)
        m_events.push_back(LatestEvent{slot, *it});
}

void latest_events::move_slots(const std::function<int(int slot)>& to)
{
    std::vector<LatestEvent> kept;
    for (LatestEvent e : m_events) {
        const int slot = to(e.Idx_Logger);
        // A target below 1 drops the event; e is a copy, so the slot is changed in the rebuilt
        // list only.
        if (slot < 1)
            continue;
        e.Idx_Logger = static_cast<std::uint8_t>(slot);
        kept.push_back(e);
    }
    m_events.swap(kept);
}

void latest_events::settle()
{
    std::stable_sort(m_events.begin(), m_events.end(),
                     [](const LatestEvent& a, const LatestEvent& b) { return a.Event.DateEvt > b.Event.DateEvt; });
    // An event read twice is kept once, wherever the second reading landed.
    std::vector<LatestEvent> kept;
    for (const LatestEvent& e : m_events) {
        if (std::none_of(kept.begin(), kept.end(), [&e](const LatestEvent& k) { return SameLatestEvent(k, e); }))
            kept.push_back(e);
    }
    m_events.swap(kept);
    // Trimming comes after de-duplication, so the list keeps the 10 newest distinct events.
    if (m_events.size() > static_cast<std::size_t>(kMaxLatestEvents))
        m_events.resize(kMaxLatestEvents);
}

} // namespace tessaly
