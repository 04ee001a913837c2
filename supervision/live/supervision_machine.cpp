#include "live/supervision_machine.h"

#include "core/Global_Channel_Texts.h"
#include "core/Global_Log.h"
#include "core/Global_Texts.h"
#include "live/Alarm_Popups.h"
#include "platform/clock.h"
#include "program_state/global_data.h"
#include "program_state/program_devices.h"

#include <algorithm>
#include <utility>

namespace tessaly {

namespace {
bool IsSmallModel(ModelType t)
{
    return t == ModelType::TalvoT || t == ModelType::TalvoTH;
}
} // namespace

bool Unanswered(int status)
{
    return status != 0 && status != 2;
}

int ChannelCount(const LoggerRecord& record)
{
    return std::min<int>(record.NbVoies, kMaxChannels);
}

int ModuleCount(const LoggerRecord& record)
{
    return std::min<int>(record.NbModulesRf, kMaxRfModules);
}

supervision_machine::supervision_machine(one_based<LoggerRecord, kMaxLoggers>& loggers, alarm_popup_list& popups)
    : m_loggers(loggers)
    , m_popups(popups)
{
    m_hasLink = [](std::uint8_t idSlave) { return idSlave != kFreeSlot && FindDevice(idSlave).IdSlave == idSlave; };
    m_lineOf = [](std::uint8_t idSlave) {
        const DeviceRecord link = FindDevice(idSlave);
        return link.IdSlave == idSlave ? LineOf(link) : QString();
    };
    m_commOk.fill(true);
    m_owners.fill(kFreeSlot);
    for (auto& slot : m_prevStates)
        slot.fill(-1);
}

QDateTime supervision_machine::now_seconds() const
{
    const QDateTime t = clock().now();
    return t.addMSecs(-(t.time().msec()));
}

void supervision_machine::changed()
{
    summarise();
    if (m_scheduleChanged)
        m_scheduleChanged();
}

void supervision_machine::control(const line_op& op)
{
    refresh_lines();
    op(m_base);
    for (auto& [key, line] : m_lines) {
        if (line.stepRunning)
            line.waiting.push_back(op);
        else
            op(line);
    }
    changed();
}

void supervision_machine::reset_counts(const line_state& line)
{
    for (int s = 1; s <= kMaxLoggers; ++s) {
        bool ours = false;
        if (&line == &m_base) {
            // The slots a running step reads start afresh once it is applied.
            const line_state* of = find_line(line_of_slot(s));
            ours = !(of && of->stepRunning && on_line(s, *of));
        } else {
            ours = on_line(s, line);
        }
        if (!ours)
            continue;
        m_failures[index(s)] = 0;
        m_silent[index(s)] = false;
        m_commOk[index(s)] = true;
    }
}

void supervision_machine::log_start(int start)
{
    if (start <= m_startLogged)
        return;
    m_startLogged = start;
    WriteLog(QStringLiteral("Start_Monitoring"));
}

void supervision_machine::init()
{
    m_ended = false;
    // A pause still held stays requested: only its owner ends it.
    const std::uint8_t request = m_pauses > 0 ? std::uint8_t{MONSTATE_PAUSED} : std::uint8_t{MONSTATE_IDLE};
    m_status.PauseRequest = request;
    control([this, request](line_state& l) {
        l.status.State = MONSTATE_IDLE;
        l.status.PauseRequest = request;
        l.status.IndexCurrentLogger = 1;
        l.status.IndexCurrentChannel = 1;
        l.status.IndexCurrentModule = 0;
        l.nextDate = now_seconds();
        l.status.NextDate = platform::toOleDate(l.nextDate);
        l.startAfterWait = false;
        // The alarm states seen and the latest events stay for the run: a
        // change while supervision was held or restarted raises its pop-up
        // at the first read after, and the synoptic keeps its event lines.
        reset_counts(l);
    });
}

void supervision_machine::start()
{
    if (m_ended)
        return;
    log_start(++m_starts);
    control([](line_state& l) {
        l.startAfterWait = false;
        l.status.State = MONSTATE_READCONFIGLOGGER;
    });
}

void supervision_machine::start_after_wait()
{
    if (m_ended)
        return;
    const int start = ++m_starts;
    control([this, start](line_state& l) {
        // A configuration pass already due (a restart) is that start.
        if (l.status.State == MONSTATE_READCONFIGLOGGER && l.status.PauseRequest != MONSTATE_PAUSED)
            return;
        if (l.status.State == MONSTATE_WAIT || l.status.State == MONSTATE_PAUSED
            || l.status.PauseRequest == MONSTATE_PAUSED) {
            l.startAfterWait = true;
            l.startOf = start;
            return;
        }
        if (&l != &m_base)
            log_start(start);
        l.status.State = MONSTATE_READCONFIGLOGGER;
    });
}

void supervision_machine::pause()
{
    ++m_pauses;
    WriteLog(QStringLiteral("Pause_Monitoring"));
    m_status.PauseRequest = MONSTATE_PAUSED;
    m_status.PauseDate = platform::toOleDate(clock().now());
    control([this](line_state& l) {
        l.status.PauseRequest = MONSTATE_PAUSED;
        l.nextDate = now_seconds();
        l.status.PauseDate = m_status.PauseDate;
        l.status.NextDate = platform::toOleDate(l.nextDate);
    });
}

void supervision_machine::resume(int seconds)
{
    // Only the last pause held lets supervision go on; the wait an earlier
    // one asked by its own count (25 s after a download) still runs from its
    // end. The usual wait (negative: 25 s) is no such count.
    if (m_pauses > 1) {
        --m_pauses;
        if (seconds > 0) {
            const QDateTime until = now_seconds().addSecs(seconds);
            if (!m_resumeNotBefore.isValid() || until > m_resumeNotBefore)
                m_resumeNotBefore = until;
        }
        return;
    }
    m_pauses = 0;
    const QDateTime notBefore = std::exchange(m_resumeNotBefore, QDateTime());
    if (m_ended)
        return;
    // A restart due once the last pause ends (a window that may have changed
    // a recorder's configuration has closed) comes at once, and the log says
    // so, unless a pause asked a wait by its own count: then once it has run out.
    const bool restart = std::exchange(m_restartDue, false);
    if (seconds < 0)
        seconds = restart ? 0 : 25;
    if (notBefore.isValid())
        seconds = static_cast<int>(std::max<qint64>(seconds, now_seconds().secsTo(notBefore)));
    WriteLog(QStringLiteral("Resume_Monitoring"));
    WriteLog(QStringLiteral("Reprise de la supervision dans ") + QString::number(seconds) + QStringLiteral(" secondes"));
    m_status.PauseRequest = MONSTATE_IDLE;
    control([this, seconds](line_state& l) {
        l.nextDate = now_seconds().addSecs(seconds);
        l.status.NextDate = platform::toOleDate(l.nextDate);
        l.status.PauseRequest = MONSTATE_IDLE;
        if (l.status.State != MONSTATE_READCONFIGLOGGER)
            l.status.State = MONSTATE_WAIT;
        l.status.IndexCurrentLogger = 1;
        l.status.IndexCurrentChannel = 1;
        l.status.IndexCurrentModule = 0;
    });
    if (restart) {
        init();
        if (seconds == 0) {
            start();
        } else {
            // The start comes on each line once that wait has run out.
            const int start = ++m_starts;
            control([this, seconds, start](line_state& l) {
                l.status.State = MONSTATE_WAIT;
                l.nextDate = now_seconds().addSecs(seconds);
                l.status.NextDate = platform::toOleDate(l.nextDate);
                l.startAfterWait = true;
                l.startOf = start;
            });
        }
    }
}

void supervision_machine::restart()
{
    if (m_ended)
        return;
    if (m_pauses > 0) {
        m_restartDue = true;
        return;
    }
    init();
    start();
}

void supervision_machine::follow_recorders()
{
    // At once, even while steps are under way: each finds its recorder again
    // when it is applied.
    move_slots();
    refresh_lines();
    changed();
}

namespace {
// Whether the readings kept for a slot belong to the recorder r: the same
// link. (The Communication window gives a deleted recorder's link identifier
// to a recorder added later; the list's change in between, followed at once,
// has dropped what the deleted one left.)
bool Owns(std::uint8_t owner, const LoggerRecord& r)
{
    return owner != kFreeSlot && owner == r.IdSlave;
}
} // namespace

void supervision_machine::move_slots()
{
    // from[s]: the slot whose readings the recorder now in slot s had, or -1.
    std::array<int, kMaxLoggers> from {};
    std::array<bool, kMaxLoggers> taken {};
    bool moved = false;
    for (std::size_t s = 0; s < from.size(); ++s) {
        const LoggerRecord& r = m_loggers(static_cast<int>(s) + 1);
        from[s] = -1;
        if (Owns(m_owners[s], r) || (r.IdSlave == kFreeSlot && m_owners[s] == kFreeSlot)) {
            from[s] = static_cast<int>(s);
        } else {
            // Its readings from another slot, unless that slot's recorder is still there.
            for (std::size_t o = 0; o < m_owners.size(); ++o) {
                if (!taken[o] && Owns(m_owners[o], r) && !Owns(m_owners[o], m_loggers(static_cast<int>(o) + 1))) {
                    from[s] = static_cast<int>(o);
                    break;
                }
            }
            moved = true;
        }
        if (from[s] >= 0)
            taken[static_cast<std::size_t>(from[s])] = true;
    }
    for (std::size_t s = 0; s < m_owners.size(); ++s)
        m_owners[s] = m_loggers(static_cast<int>(s) + 1).IdSlave;
    if (!moved)
        return;
    const auto failures = m_failures;
    const auto silent = m_silent;
    const auto commOk = m_commOk;
    const auto prevStates = m_prevStates;
    const auto valueRead = m_valueRead;
    const auto tables = m_tables;
    std::array<int, kMaxLoggers + 1> to {}; // old slot -> new slot, 0: gone
    for (std::size_t s = 0; s < from.size(); ++s) {
        const int o = from[s];
        if (o < 0) {
            m_failures[s] = 0;
            m_silent[s] = false;
            m_commOk[s] = true;
            m_prevStates[s].fill(-1);
            m_valueRead[s].fill(false);
            m_tables[s] = pelion_tables {};
            continue;
        }
        const auto i = static_cast<std::size_t>(o);
        m_failures[s] = failures[i];
        m_silent[s] = silent[i];
        m_commOk[s] = commOk[i];
        m_prevStates[s] = prevStates[i];
        m_valueRead[s] = valueRead[i];
        m_tables[s] = tables[i];
        to[i + 1] = static_cast<int>(s) + 1;
    }
    const auto to_slot
        = [&to](int slot) { return slot >= 1 && slot <= kMaxLoggers ? to[static_cast<std::size_t>(slot)] : 0; };
    m_events.move_slots(to_slot);
    // A pop-up leads to its own recorder's table.
    m_popups.move_slots(to_slot);
    // A step under way writes into its recorder's new slot.
    for (auto& [key, line] : m_lines) {
        if (!line.stepRunning)
            continue;
        for (int& now : line.moved)
            now = to_slot(now);
    }
}

bool supervision_machine::all_comm_ok() const
{
    return std::all_of(m_commOk.begin(), m_commOk.end(), [](bool ok) { return ok; });
}

int supervision_machine::prev_alarm_state(int slot, int channel) const
{
    if (channel < 1 || channel > kMaxChannels)
        return -1;
    return m_prevStates[index(slot)][static_cast<std::size_t>(channel - 1)];
}

bool supervision_machine::value_read(int slot, int channel) const
{
    if (slot < 1 || slot > kMaxLoggers || channel < 1 || channel > kMaxChannels)
        return false;
    return m_valueRead[index(slot)][static_cast<std::size_t>(channel - 1)];
}

bool supervision_machine::configured(int slot) const
{
    const LoggerRecord& r = m_loggers(slot);
    return r.IdSlave != 255 && !IsSmallModel(r.Type) && r.Etat == kEtatPresent;
}

bool supervision_machine::polled(int slot) const
{
    // Every recorder with a link, present or not: one that was off at
    // start-up is supervised too, and read once it answers.
    const LoggerRecord& r = m_loggers(slot);
    return r.IdSlave != kFreeSlot && !IsSmallModel(r.Type) && m_hasLink && m_hasLink(r.IdSlave);
}

void supervision_machine::go(line_state& line, std::uint8_t to)
{
    line.status.State = line.status.PauseRequest == MONSTATE_PAUSED ? std::uint8_t{MONSTATE_PAUSED} : to;
}

step_plan supervision_machine::plan()
{
    move_slots();
    refresh_lines();
    const std::optional<QString> key = next_line();
    return plan(key ? *key : QString());
}

step_plan supervision_machine::plan(const QString& key)
{
    step_plan p;
    p.line = key;
    move_slots();
    refresh_lines();
    line_state* line = find_line(key);
    if (!line || line->gone || line->stepRunning)
        return p;
    line->stepRunning = true;
    for (int s = 0; s <= kMaxLoggers; ++s)
        line->moved[static_cast<std::size_t>(s)] = s;
    if (line->status.PauseRequest == MONSTATE_PAUSED)
        line->status.State = MONSTATE_PAUSED;
    switch (line->status.State) {
    case MONSTATE_READCONFIGLOGGER:
        plan_config(*line, p);
        break;
    case MONSTATE_READMEASURES:
        plan_measures(*line, p);
        break;
    case MONSTATE_READEVENTS:
        plan_events(*line, p);
        break;
    default:
        break;
    }
    return p;
}

void supervision_machine::skip_other_lines(line_state& line)
{
    // The recorders of other lines are no part of this line's passes: the
    // cursor passes over them without a step (an absent slot is still a step).
    int& k = line.status.IndexCurrentLogger;
    while (k >= 1 && k < kMaxLoggers && (configured(k) || polled(k)) && line_of_slot(k) != line.key)
        ++k;
}

void supervision_machine::plan_config(line_state& line, step_plan& p)
{
    skip_other_lines(line);
    const int k = line.status.IndexCurrentLogger;
    if (k < 1 || k > kMaxLoggers || !configured(k) || line_of_slot(k) != line.key)
        return;
    p.what = step_plan::kind::config;
    p.slot = k;
    p.record = m_loggers(k);
    p.once = m_silent[index(k)];
    WriteLog(QStringLiteral("Tick_Monitoring - MONSTATE_READCONFIGLOGGER, IndexCurrentLogger = ") + QString::number(k));
}

void supervision_machine::plan_measures(line_state& line, step_plan& p)
{
    skip_other_lines(line);
    const int k = line.status.IndexCurrentLogger;
    if (k < 1 || k > kMaxLoggers || !polled(k) || line_of_slot(k) != line.key)
        return;
    const LoggerRecord& r = m_loggers(k);
    p.slot = k;
    p.channel = std::clamp(line.status.IndexCurrentChannel, 1, kMaxChannels);
    p.module = std::clamp(line.status.IndexCurrentModule, 0, kMaxRfModules);
    p.what = step_plan::kind::measures;
    p.once = m_silent[index(k)];
    p.stopOnFailure = given_up(k);
    if (r.Etat != kEtatPresent && IsKnownModel(r.Type)) {
        // Not read yet (off at start-up, say): its configuration first.
        p.readConfig = true;
        p.record = r;
        return;
    }
    const ChannelRecord& ch = r.Voies(p.channel);
    p.readValue = p.channel <= ChannelCount(r) && ch.Valide;
    p.readState = p.readValue && ch.AlarmeValide;
    p.readModule = r.OptPasserelle && p.module >= 1 && p.module <= ModuleCount(r);
    if (p.readValue || p.readModule)
        p.record = r;
}

void supervision_machine::plan_events(line_state& line, step_plan& p)
{
    for (int k = 1; k <= kMaxLoggers; ++k) {
        if (polled(k) && line_of_slot(k) == line.key)
            p.eventSlots.push_back({k, m_loggers(k), m_silent[index(k)]});
    }
    // No recorder to ask (the "" line): no job, which would take the links
    // from every other line.
    p.what = p.eventSlots.empty() ? step_plan::kind::none : step_plan::kind::events;
}

platform::clock_source& supervision_machine::clock() const
{
    return m_clock ? *m_clock : platform::app_clock();
}

void supervision_machine::step_applied(line_state& line)
{
    line.stepRunning = false;
    std::vector<line_op> waiting;
    waiting.swap(line.waiting);
    for (auto& op : waiting)
        op(line);
    if (line.gone) {
        const QString key = line.key;
        m_lines.erase(key);
        refresh_lines();
    }
    changed();
}

void supervision_machine::cancel_step(const QString& key)
{
    line_state* line = find_line(key);
    if (!line || !line->stepRunning)
        return;
    step_applied(*line);
}

void supervision_machine::cancel_step()
{
    std::vector<QString> running;
    for (const auto& [key, line] : m_lines) {
        if (line.stepRunning)
            running.push_back(key);
    }
    for (const QString& key : running)
        cancel_step(key);
}

void supervision_machine::apply(const step_plan& planned, const step_reading& read)
{
    line_state* found = find_line(planned.line);
    if (!found || !found->stepRunning) {
        changed();
        return;
    }
    line_state& line = *found;
    // The recorders are found where they are now: the list may have changed
    // while the step's job ran.
    const auto now_at = [&line](int slot) {
        return slot >= 1 && slot <= kMaxLoggers ? line.moved[static_cast<std::size_t>(slot)] : slot;
    };
    bool moved = false;
    for (int s = 1; s <= kMaxLoggers; ++s)
        moved = moved || now_at(s) != s;
    // Copies only when a recorder moved (a reading holds large tables).
    std::optional<step_plan> movedPlan;
    std::optional<step_reading> movedReading;
    if (moved) {
        movedPlan = planned;
        movedReading = read;
        step_plan& p = *movedPlan;
        if (p.what == step_plan::kind::events) {
            std::erase_if(movedReading->events,
                          [&](step_reading::events_batch& b) { return (b.slot = now_at(b.slot)) == 0; });
        } else if (p.what != step_plan::kind::none) {
            p.slot = now_at(p.slot);
            // Its recorder was taken off the list: nothing of it is kept.
            if (p.slot == 0)
                p.what = step_plan::kind::none;
        }
    }
    const step_plan& p = moved ? *movedPlan : planned;
    const step_reading& r = moved ? *movedReading : read;
    monitoring_status& st = line.status;
    switch (st.State) {
    case MONSTATE_IDLE:
        break;
    case MONSTATE_READCONFIGLOGGER:
        apply_config(line, p, r);
        break;
    case MONSTATE_READMEASURES:
        apply_measures(line, p, r);
        break;
    case MONSTATE_WAIT:
        if (now_seconds() < line.nextDate)
            break;
        if (std::exchange(line.startAfterWait, false)) {
            log_start(line.startOf);
            st.State = MONSTATE_READCONFIGLOGGER;
            st.IndexCurrentLogger = 1;
            st.IndexCurrentChannel = 1;
            st.IndexCurrentModule = 0;
        } else {
            st.State = MONSTATE_READMEASURES;
        }
        break;
    case MONSTATE_PAUSED:
        if (st.PauseRequest != MONSTATE_PAUSED)
            st.State = MONSTATE_WAIT;
        break;
    case MONSTATE_READEVENTS:
        apply_events(line, p, r);
        break;
    default:
        st.State = MONSTATE_READMEASURES;
        break;
    }
    step_applied(line);
}

void supervision_machine::raise(int slot, int channel, std::uint8_t code, const QString& text)
{
    LatestEvent e;
    e.Idx_Logger = static_cast<std::uint8_t>(slot);
    e.Event.DateEvt = platform::toOleDate(now_seconds());
    e.Event.Voie = static_cast<std::uint8_t>(channel);
    e.Event.Code = code;
    m_popups.show(e, text, m_loggers);
}

void supervision_machine::count(int slot, int status)
{
    int& f = m_failures[index(slot)];
    f = status == 0 ? 0 : f + 1;
    m_silent[index(slot)] = Unanswered(status);
}

bool supervision_machine::given_up(int slot) const
{
    return m_silent[index(slot)] && m_failures[index(slot)] >= kLostAfterFailures;
}

void supervision_machine::take_config(int slot, const step_reading& r)
{
    LoggerRecord& rec = m_loggers(slot);
    rec = r.config;
    // Counts from the recorder index tables of 16.
    rec.NbVoies = static_cast<std::uint8_t>(ChannelCount(rec));
    rec.NbModulesRf = static_cast<std::uint8_t>(ModuleCount(rec));
    m_tables[index(slot)] = r.tables;
}

void supervision_machine::take_radio_tables(int slot, const one_based<RfGateway, kMaxRfGateways>& gateways,
                                            const one_based<RfModule, kMaxRfModules>& modules)
{
    pelion_tables& t = m_tables[index(slot)];
    t.RfGateways = gateways;
    t.RfModules = modules;
}

void supervision_machine::check_communication(int slot)
{
    const std::size_t i = index(slot);
    if (m_failures[i] >= kLostAfterFailures && m_commOk[i]) {
        raise(slot, 0, 0, ResText(157));
        m_commOk[i] = false;
    } else if (m_failures[i] < kLostAfterFailures && !m_commOk[i]) {
        raise(slot, 0, 0, ResText(158));
        m_commOk[i] = true;
    }
}

void supervision_machine::apply_config(line_state& line, const step_plan& p, const step_reading& r)
{
    int& k = line.status.IndexCurrentLogger;
    if (p.what == step_plan::kind::config) {
        m_silent[index(p.slot)] = Unanswered(r.configStatus);
        if (r.configStatus == 0) {
            take_config(p.slot, r);
        } else {
            raise(p.slot, 0, 0, ResText(157));
            // Lost until a read succeeds: the back pop-up follows then.
            int& f = m_failures[index(p.slot)];
            f = std::max(f + 1, kLostAfterFailures);
            m_commOk[index(p.slot)] = false;
        }
        // The next events pass reads the recorder's latest events.
        m_loggers(p.slot).NbAlarmes = 0;
    }
    if (k < kMaxLoggers) {
        ++k;
        go(line, MONSTATE_READCONFIGLOGGER);
    } else {
        k = 1;
        go(line, MONSTATE_READMEASURES);
    }
}

void supervision_machine::apply_measures(line_state& line, const step_plan& p, const step_reading& r)
{
    int& k = line.status.IndexCurrentLogger;
    int& c = line.status.IndexCurrentChannel;
    int& m = line.status.IndexCurrentModule;
    const auto nextSlot = [&] {
        c = 1;
        m = 0;
        if (k < kMaxLoggers) {
            ++k;
            go(line, MONSTATE_READMEASURES);
        } else {
            k = 1;
            go(line, MONSTATE_READEVENTS);
        }
    };
    if (p.what != step_plan::kind::measures) {
        // Not polled (absent, no link, the small model): the next slot.
        nextSlot();
        return;
    }
    if (p.readConfig) {
        m_silent[index(p.slot)] = Unanswered(r.configStatus);
        if (r.configStatus == 0) {
            // It answers: present from now on, its channels polled next.
            take_config(p.slot, r);
            m_loggers(p.slot).Etat = kEtatPresent;
            m_loggers(p.slot).NbAlarmes = 0;
            m_failures[index(p.slot)] = 0;
            c = 1;
            m = 0;
            go(line, MONSTATE_READMEASURES);
            return;
        }
        // A recorder that cannot even be identified is lost at once.
        int& f = m_failures[index(p.slot)];
        f = std::max(f + 1, kLostAfterFailures);
        check_communication(p.slot);
        nextSlot();
        return;
    }
    LoggerRecord& rec = m_loggers(p.slot);
    ChannelRecord& ch = rec.Voies(p.channel);
    // The step's last read failed.
    bool failed = false;
    const auto counted = [&](int status) {
        count(p.slot, status);
        failed = status != 0;
    };
    if (p.readValue) {
        if (r.valueStatus == 0) {
            ch.ValeurCourante = r.value;
            m_valueRead[index(p.slot)][static_cast<std::size_t>(p.channel - 1)] = true;
        }
        counted(r.valueStatus);
    }
    // A stopped step made its reads up to the one that failed.
    const bool stateRead = p.readState && !(r.stopped && p.readValue && r.valueStatus != 0);
    if (stateRead) {
        if (r.stateStatus == 0)
            ch.EtatCourant = r.state;
        counted(r.stateStatus);
    }
    if (p.readModule && !r.stopped) {
        RfModule& mod = m_tables[index(p.slot)].RfModules(p.module);
        const module_reading& mr = r.module;
        if (mr.status[0] == 0)
            mod.EtatComm = mr.communicating;
        if (mr.status[1] == 0)
            mod.Batterie = mr.battery;
        if (mr.status[2] == 0)
            mod.Alarme1 = mr.alarm1;
        if (mr.status[3] == 0)
            mod.Alarme2 = mr.alarm2;
        if (mr.status[4] == 0)
            mod.Signal = mr.signal;
        for (int st : mr.status)
            counted(st);
    }

    // A change to an alarm state raises its pop-up; the first state seen does not.
    const int fresh = ch.EtatCourant;
    int& prev = m_prevStates[index(p.slot)][static_cast<std::size_t>(p.channel - 1)];
    if (prev != fresh && prev != -1 && ch.Valide && IsAlarmStateCode(rec, fresh))
        raise(p.slot, p.channel, static_cast<std::uint8_t>(fresh), ChannelValueText(rec, p.channel));
    prev = fresh;

    if (failed && given_up(p.slot)) {
        // Silent through kLostAfterFailures reads in a row: lost now, and
        // the rest of its visit would only hold up the other recorders.
        check_communication(p.slot);
        nextSlot();
        return;
    }

    // The cursor moves on from where the step started.
    c = p.channel;
    m = p.module;
    if (c < ChannelCount(rec)) {
        ++c;
        line.nextDate = now_seconds().addMSecs(66);
        line.status.NextDate = platform::toOleDate(line.nextDate);
        go(line, MONSTATE_WAIT);
        return;
    }
    if (m < ModuleCount(rec)) {
        ++m;
        go(line, MONSTATE_READMEASURES);
        return;
    }
    check_communication(p.slot);
    nextSlot();
}

void supervision_machine::apply_events(line_state& line, const step_plan& p, const step_reading& r)
{
    if (p.what == step_plan::kind::events) {
        bool added = false;
        for (const auto& b : r.events) {
            m_silent[index(b.slot)] = Unanswered(b.status);
            if (b.status != 0)
                continue;
            m_loggers(b.slot).NbAlarmes = b.nbAlarmes;
            if (b.events.empty())
                continue;
            m_events.add_batch(static_cast<std::uint8_t>(b.slot), b.events);
            added = true;
        }
        if (added)
            m_events.settle();
    }
    line.status.IndexCurrentLogger = 1;
    line.status.IndexCurrentChannel = 1;
    line.status.IndexCurrentModule = 0;
    line.nextDate = now_seconds().addSecs(25);
    line.status.NextDate = platform::toOleDate(line.nextDate);
    go(line, MONSTATE_WAIT);
}

supervision_machine& Supervision()
{
    static supervision_machine* machine = new supervision_machine(gd().LoggerList, AlarmPopups());
    return *machine;
}

} // namespace tessaly
