#pragma once
#include "core/records.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace tessaly {

// One alarm event of one recorder: the recorder slot (1..20; 0 in an empty
// entry) and the event. Also what an alarm pop-up is given.
struct LatestEvent {
    std::uint8_t Idx_Logger = 0;
    EventRecord Event;
    bool operator==(const LatestEvent&) const = default;
};

constexpr int kMaxLatestEvents = 10;

// The latest alarm events of all recorders, newest first, at most 10.
class latest_events {
public:
    // Appends a recorder's batch as its read returned it (oldest first),
    // newest first; settle() then orders the list.
    void add_batch(std::uint8_t slot, std::span<const EventRecord> batch);
    // Sorts newest first (equal dates keep their order), keeps an event read
    // twice once, and keeps the 10 newest.
    void settle();
    void clear() { m_events.clear(); }
    // The recorders moved: an event of slot s goes under slot to(s), or is
    // dropped when to(s) is 0 (its recorder is no longer listed).
    void move_slots(const std::function<int(int slot)>& to);

    const std::vector<LatestEvent>& entries() const { return m_events; }
    int count() const { return static_cast<int>(m_events.size()); }

private:
    std::vector<LatestEvent> m_events;
};

// Same recorder, date, channel and code (the text is not compared).
bool SameLatestEvent(const LatestEvent& a, const LatestEvent& b);

} // namespace tessaly
