/*
 * Runs the reads that a supervision machine plan asks for, inside a job of the recorder session,
 * and gathers them into a step_reading that apply later writes into the machine's records. A small
 * guard follows each read's status. While the last read went unanswered, the recorder's requests
 * use a single attempt; otherwise they use the usual attempts. Its destructor restores the usual
 * attempts when the step ends. Every read works on copies of the plan's records, so the program's
 * records change only when the reading is applied.
 */
#include "live/supervision_machine.h"

#include <algorithm>

namespace tessaly {

namespace {
// The attempts of the step's requests follow its recorder's silence read by
// read, as the machine counts it; the usual attempts again when the step ends.
class step_attempts {
public:
    explicit step_attempts(live_recorder& reader) : m_reader(reader) { }
    ~step_attempts() { set(false); }
    step_attempts(const step_attempts&) = delete;
    step_attempts& operator=(const step_attempts&) = delete;
    // Only a change reaches the reader, so setting the same value again sends nothing.
    void set(bool once)
    {
        if (once != m_once)
            m_reader.set_single_attempt(once);
        m_once = once;
    }
    // Notes a read's status; false when it failed.
    bool note(int status)
    {
        set(Unanswered(status));
        return status == 0;
    }

private:
    live_recorder& m_reader;
    bool m_once = false;
};
} // namespace

step_reading ReadStep(const step_plan& plan, live_recorder& reader)
{
    step_reading r;
    step_attempts attempts(reader);
    switch (plan.what) {
    case step_plan::kind::config:
        attempts.set(plan.once);
        r.config = plan.record;
        r.configStatus = reader.read_config(r.config, r.tables);
        break;
    case step_plan::kind::measures: {
        attempts.set(plan.once);
        if (plan.readConfig) {
            r.config = plan.record;
            r.configStatus = reader.read_config(r.config, r.tables);
            break;
        }
        const auto channel = static_cast<std::uint8_t>(plan.channel);
        // A failed read ends the step only when stopOnFailure is set. Otherwise the next read is
        // still made, with the attempts that the previous status left.
        const auto stop = [&](int status) { return !attempts.note(status) && plan.stopOnFailure; };
        if (plan.readValue && stop(r.valueStatus = reader.read_value(plan.record, r.value, channel))) {
            r.stopped = true;
            break;
        }
        if (plan.readState && stop(r.stateStatus = reader.read_state(plan.record, r.state, channel))) {
            r.stopped = true;
            break;
        }
        // The module read's result is not passed to note, so it leaves the attempts as the value
        // and state reads set them.
        if (plan.readModule)
            r.module = reader.read_module(plan.record, plan.module);
        break;
    }
    case step_plan::kind::events:
        for (const auto& [slot, record, once] : plan.eventSlots) {
            attempts.set(once);
            LoggerRecord copy = record;
            std::array<EventRecord, kMaxLatestEvents> buffer{};
            std::int16_t n = 0;
            step_reading::events_batch b;
            b.slot = slot;
            b.status = reader.read_new_events(copy, buffer, n);
            b.nbAlarmes = copy.NbAlarmes;
            // The reported count is held to 0..kMaxLatestEvents so the assign never runs past the
            // buffer; a count of -1, for example, gives no events.
            n = std::clamp<std::int16_t>(n, 0, kMaxLatestEvents);
            b.events.assign(buffer.begin(), buffer.begin() + n);
            r.events.push_back(std::move(b));
        }
        break;
    case step_plan::kind::none:
        break;
    }
    return r;
}

} // namespace tessaly
