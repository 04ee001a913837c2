#pragma once
#include "core/one_based.h"
#include "core/records.h"
#include "live/Monitoring.h"
#include "live/latest_events.h"
#include "live/live_recorder.h"

#include <QDateTime>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace tessaly {

class alarm_popup_list;
namespace platform {
class clock_source;
}

// What one step asks of the recorders, decided on the window's thread at the
// step's start: the slot, channel and module are fixed there, and the job
// works on copies of the records.
struct step_plan {
    enum class kind : std::uint8_t { none, config, measures, events };
    kind what = kind::none;
    int slot = 0;
    int channel = 0;
    int module = 0;
    LoggerRecord record;
    bool readValue = false;
    bool readState = false;
    bool readModule = false;
    // A recorder not present yet (off at start-up): its configuration is read
    // instead of its channels.
    bool readConfig = false;
    // The recorder left its last read unanswered: requests are sent once
    // until one is answered.
    bool once = false;
    // The recorder is lost and has not answered since: the step's reads stop
    // at the first that fails.
    bool stopOnFailure = false;
    // The events pass: the recorders polled, with copies of their records.
    struct event_slot {
        int slot = 0;
        LoggerRecord record;
        bool once = false;
    };
    std::vector<event_slot> eventSlots;
};

// What the step's job read.
struct step_reading {
    int configStatus = 0;
    LoggerRecord config;
    pelion_tables tables;
    int valueStatus = 0;
    float value = 0;
    int stateStatus = 0;
    std::uint8_t state = 0;
    module_reading module;
    // A read failed with stopOnFailure: the reads after it were not made.
    bool stopped = false;
    struct events_batch {
        int slot = 0;
        int status = 0;
        std::int16_t nbAlarmes = 0;
        std::vector<EventRecord> events;
    };
    std::vector<events_batch> events;
};

// The reads of a plan, inside a job of the recorder session.
step_reading ReadStep(const step_plan& plan, live_recorder& reader);

// Failures in a row after which a recorder's link is taken as lost.
constexpr int kLostAfterFailures = 10;

// A read of this status left its recorder silent: it failed all its
// attempts (any failure but exception 2, which ends the attempts at once as
// an answer). A silent recorder's requests are sent once until it answers,
// so that it holds up the others' polling for one failed read, not for its
// whole visit.
bool Unanswered(int status);

// The supervision state machine, owned by the window's thread. It decides
// each step (plan), applies what the step's job read (apply), and says when
// the next step is due. It reads and writes the recorder records it is
// given and raises pop-ups through the list it is given.
//
// Control operations (init, start, pause, resume) that arrive while a step's
// job is under way take effect once that step has been applied: a step always
// writes what it read into the recorder it started on.
class supervision_machine {
public:
    supervision_machine(one_based<LoggerRecord, kMaxLoggers>& loggers, alarm_popup_list& popups);

    // The clock of the machine's dates (the program's unless set).
    void set_clock(platform::clock_source* clock) { m_clock = clock; }
    // Whether a recorder's link exists (a connection of that IdSlave in the
    // program's list unless set).
    void set_link_check(std::function<bool(std::uint8_t idSlave)> check) { m_hasLink = std::move(check); }
    // Called whenever the next due step may have changed.
    void set_schedule_observer(std::function<void()> fn) { m_scheduleChanged = std::move(fn); }

    void init();
    void start();
    // Start, but once the wait that a resume set has run out (a pause still
    // held: once the wait after its resume has): the configuration pass then
    // follows that delay instead of cutting it short. At once when no wait
    // or pause is under way.
    void start_after_wait();
    void pause();
    // Ends one pause. The last one lets polling restart from slot 1 after
    // its wait (negative: the usual 25 s, none before a restart due), or
    // after a longer one that an earlier pause asked by its own count (a
    // download's 25 s), counted from that pause's end.
    void resume(int seconds);
    // Init and start: a new configuration pass, states and counts afresh.
    // While a pause is held it is remembered, and it runs when the last
    // pause ends, whoever holds that one (a start made during a pause would
    // only be paused), once the wait of the resumes has run out.
    void restart();
    bool restart_due() const { return m_restartDue; }
    int pause_count() const { return m_pauses; }
    // The recorder list may have changed (a recorder deleted, the list
    // compacted): what is kept per slot (alarm states seen, values read,
    // radio tables, link state, latest events) follows its recorder to the
    // slot it now has (a recorder is known by its link), and is forgotten
    // for a recorder no longer listed. So do the open pop-ups' recorders.
    // Every step starts with it; the program calls it when the list changes.
    void follow_recorders();
    // The program closes: from now on start and resume do nothing (the
    // pauses still held end without resuming) until init.
    void end() { m_ended = true; }

    // One step, first half: the step is marked running and its plan made.
    // A plan of kind none needs no exchange: apply it at once.
    step_plan plan();
    // Second half: what the job read goes into the records of the planned
    // slot; the cursor and state move on; control operations that waited run.
    void apply(const step_plan& plan, const step_reading& reading);
    bool step_running() const { return m_stepRunning; }
    // Drops the running step (its job will never be applied): control
    // operations that waited run.
    void cancel_step();
    platform::clock_source& clock() const;

    // When the next step is due; nothing while idle or held paused.
    std::optional<QDateTime> next_due() const;

    const monitoring_status& status() const { return m_status; }
    std::uint8_t state() const { return m_status.State; }
    // Per recorder: communication fine (no lost link seen), failures in a row.
    bool comm_ok(int slot) const { return m_commOk[index(slot)]; }
    bool all_comm_ok() const;
    int failures(int slot) const { return m_failures[index(slot)]; }
    // The recorder left its last read unanswered (see Unanswered).
    bool silent(int slot) const { return m_silent[index(slot)]; }
    const latest_events& events() const { return m_events; }
    // The pop-ups the machine raises.
    alarm_popup_list& popups() { return m_popups; }
    // The wireless modules and gateways last read from a recorder.
    const pelion_tables& tables(int slot) const { return m_tables[index(slot)]; }
    // The gateways and modules a radio network analysis read from the
    // recorder of the slot (its MODBUS slaves stay as read).
    void take_radio_tables(int slot, const one_based<RfGateway, kMaxRfGateways>& gateways,
                           const one_based<RfModule, kMaxRfModules>& modules);
    int prev_alarm_state(int slot, int channel) const;
    // True once a value of the channel has been read in this run.
    bool value_read(int slot, int channel) const;

private:
    static std::size_t index(int slot) { return static_cast<std::size_t>(slot < 1 || slot > kMaxLoggers ? 0 : slot - 1); }
    QDateTime now_seconds() const;
    bool polled(int slot) const;
    bool configured(int slot) const;
    // The transition of a step, or paused when a pause is requested.
    void go(std::uint8_t to);
    void plan_config(step_plan& p);
    void plan_measures(step_plan& p);
    void plan_events(step_plan& p);
    void apply_config(const step_plan& p, const step_reading& r);
    void apply_measures(const step_plan& p, const step_reading& r);
    void apply_events(const step_plan& p, const step_reading& r);
    void take_config(int slot, const step_reading& r);
    // At the end of a recorder: lost after kLostAfterFailures failures in a
    // row, back with fewer, each raised once.
    void check_communication(int slot);
    void raise(int slot, int channel, std::uint8_t code, const QString& text);
    // A read made: its failure counted, the recorder's silence noted.
    void count(int slot, int status);
    // The recorder has stayed silent through kLostAfterFailures reads: its
    // visit ends here.
    bool given_up(int slot) const;
    // Runs now, or once the running step has been applied.
    void control(std::function<void()> fn);
    void move_slots();
    void changed();

    one_based<LoggerRecord, kMaxLoggers>& m_loggers;
    alarm_popup_list& m_popups;
    platform::clock_source* m_clock = nullptr;
    std::function<bool(std::uint8_t)> m_hasLink;
    std::function<void()> m_scheduleChanged;

    monitoring_status m_status;
    QDateTime m_nextDate;
    int m_pauses = 0;
    // The end of the longest wait asked by its count by a pause that ended
    // while another was held: supervision does not come back before it.
    QDateTime m_resumeNotBefore;
    bool m_restartDue = false;
    // A start waits for the end of the wait under way.
    bool m_startAfterWait = false;
    bool m_ended = false;
    bool m_stepRunning = false;
    std::vector<std::function<void()>> m_waiting;
    std::array<int, kMaxLoggers> m_failures{};
    std::array<bool, kMaxLoggers> m_silent{};
    std::array<bool, kMaxLoggers> m_commOk{};
    std::array<std::array<int, kMaxChannels>, kMaxLoggers> m_prevStates{};
    std::array<std::array<bool, kMaxChannels>, kMaxLoggers> m_valueRead{};
    std::array<pelion_tables, kMaxLoggers> m_tables{};
    latest_events m_events;
    // The link (IdSlave) of the recorder each slot's kept readings belong to.
    std::array<std::uint8_t, kMaxLoggers> m_owners {};
};

// The program's machine (the window's thread), over gd().LoggerList and the
// program's pop-up list.
supervision_machine& Supervision();

// Channel and module counts of a record as supervision and the live table
// use them: at most 16.
int ChannelCount(const LoggerRecord& record);
int ModuleCount(const LoggerRecord& record);

} // namespace tessaly
