/*
 * Drives the supervision machine's steps from Qt timers, with one runner for each line the machine
 * reports. A line's recorder read is submitted as a job on that line's session. arm() brings the
 * runners in line with the machine's lines and sets each runner's single-shot timer for that
 * line's next due date. A timeout calls step(key), which plans the step, submits the read, and on
 * completion applies it and re-arms. The machine's schedule observer also calls arm(), so any
 * change in the machine reschedules every line. Runners of lines that vanish are retired and
 * stopped later from the event loop; close_lines() tears them all down.
 */
#include "live/supervision_driver.h"

#include "platform/clock.h"
#include "program_state/global_data.h"
#include "program_state/program_devices.h"
#include "recorder_access/A_ETAGE_COMM.h"
#include "recorder_access/link_access.h"

#include <algorithm>

namespace tessaly {

supervision_driver::supervision_driver(recorder_session& session, supervision_machine& machine, QObject* parent)
    : QObject(parent)
    , m_session(session)
    , m_machine(machine)
    , m_reader(device_live_recorder())
    , m_access(std::make_shared<link_access>())
{
    // The program's session reaches any link: each of its jobs runs alone.
    m_session.set_link_access(m_access, true);
    // Any schedule change in the machine re-arms every line's timer through this observer.
    m_machine.set_schedule_observer([this] { arm(); });
}

supervision_driver::~supervision_driver()
{
    // Cleared first: cancel_step below ends in the machine's changed(), which would otherwise call
    // arm() and rebuild runners in a driver being destroyed.
    m_machine.set_schedule_observer({});
    close_lines();
    // A job under way on the program's session will not be applied: the
    // machine goes on without it.
    m_machine.cancel_step();
    // Detached last, once close_lines has stopped every line session that shared m_access.
    m_session.set_link_access(nullptr, true);
}

void supervision_driver::start()
{
    m_started = true;
    arm();
}

void supervision_driver::stop()
{
    // This only disarms the timers. A job already submitted still completes and calls applied(),
    // whose arm() sets no timer while m_started is false.
    m_started = false;
    for (auto& [key, line] : m_lines) {
        line->timer.stop();
        // armed_for() skips invalid dates, so it returns an invalid date once every line is
        // stopped.
        line->armedFor = QDateTime();
    }
}

void supervision_driver::abort_lines()
{
    // The program closes: a list change from now on makes no new line.
    m_closed = true;
    // Only the lines' own sessions are aborted; the "" line's runner uses the program's session,
    // which is left running.
    for (auto& [key, line] : m_lines) {
        if (line->own)
            line->own->abort_link();
    }
}

void supervision_driver::close_lines()
{
    stop();
    abort_lines();
    for (auto& [key, line] : m_lines) {
        if (!line->own)
            continue;
        // Each own session was aborted in abort_lines above before it is stopped here.
        line->own->stop();
        // Its step's completion will not come.
        if (line->inFlight)
            m_machine.cancel_step(key);
        line->inFlight = false;
    }
    m_lines.clear();
    // Runners still waiting for their deferred drop are stopped now, because a zero-delay timer
    // tied to this object will not fire once it is destroyed.
    drop_retired();
}

QDateTime supervision_driver::armed_for() const
{
    // Returns the earliest valid armedFor across runners. For example, lines armed for 10:00:05
    // and 10:00:02 give 10:00:02; if none is armed, the result is invalid.
    QDateTime first;
    for (const auto& [key, line] : m_lines) {
        if (line->armedFor.isValid() && (!first.isValid() || line->armedFor < first))
            first = line->armedFor;
    }
    return first;
}

supervision_driver::line_runner& supervision_driver::runner(const QString& key)
{
    // operator[] inserts an empty slot for an unknown key, so the first call builds the runner and
    // later calls return the same one.
    std::unique_ptr<line_runner>& slot = m_lines[key];
    if (slot)
        return *slot;
    slot = std::make_unique<line_runner>();
    line_runner& line = *slot;
    line.timer.setSingleShot(true);
    line.timer.setTimerType(Qt::PreciseTimer);
    // The key is captured by value, and step(key) looks the runner up again when the timer fires.
    connect(&line.timer, &QTimer::timeout, this, [this, key] { step(key); });
    // The empty key is the line with no known link; it shares the program's session instead of
    // getting a thread.
    if (key.isEmpty()) {
        line.session = &m_session;
        return line;
    }
    // A session of its own, on its own thread: its port and socket, its
    // buffers, what it learns of its recorders.
    line.own = std::make_unique<recorder_session>();
    line.session = line.own.get();
    line.own->share_status_line(m_session);
    line.own->set_job_observer(m_lineObserver);
    line.own->set_link_access(m_access, false);
    line.own->start();
    line.own->post(QStringLiteral("InitComm"), [] { InitComm(); });
    return line;
}

void supervision_driver::follow_lines()
{
    if (m_closed)
        return;
    const std::vector<QString> keys = m_machine.lines();
    for (auto it = m_lines.begin(); it != m_lines.end();) {
        const bool kept = std::find(keys.begin(), keys.end(), it->first) != keys.end();
        // A line the machine dropped keeps its runner while its step is in flight, so the
        // completion can still find it and clear inFlight; a later pass then retires it.
        if (kept || it->second->inFlight) {
            ++it;
            continue;
        }
        // No recorder left on that line: its session ends, its port closes.
        retire(std::move(it->second));
        it = m_lines.erase(it);
    }
    // runner() builds runners only for keys that have none yet.
    for (const QString& key : keys)
        runner(key);
}

void supervision_driver::retire(std::unique_ptr<line_runner> line)
{
    line->timer.stop();
    if (line->own)
        line->own->abort_link();
    m_retired.push_back(std::move(line));
    // follow_lines can run inside a step's completion callback (apply, changed, arm), so stopping
    // the session is left to a later event-loop pass.
    QTimer::singleShot(0, this, [this] { drop_retired(); });
}

void supervision_driver::drop_retired()
{
    for (auto& line : m_retired) {
        if (line->own)
            line->own->stop();
    }
    m_retired.clear();
}

void supervision_driver::arm()
{
    // Runners are brought in line first, so a line just added gets its timer in this same pass.
    follow_lines();
    for (auto& [key, line] : m_lines) {
        // Every timer is reset on each call, so a due date that moved in either direction is
        // re-armed. Lines in flight get no timer; applied() re-arms them.
        line->timer.stop();
        line->armedFor = QDateTime();
        if (!m_started || line->inFlight)
            continue;
        const std::optional<QDateTime> due = m_machine.next_due(key);
        if (!due)
            continue;
        // With a due time of 10:00:05.000 and now at 10:00:03.400, the timer gets 1600 ms. A past
        // date clamps to 0 and fires at once. The one-day cap keeps the count within int; a line
        // still waiting when the timer fires is left as it was by apply and re-armed.
        const qint64 ms = m_machine.clock().now().msecsTo(*due);
        line->armedFor = *due;
        line->timer.start(static_cast<int>(std::clamp<qint64>(ms, 0, 24LL * 3600 * 1000)));
    }
}

bool supervision_driver::step()
{
    // next_line gives the free line due first, or else any free line; step(key) may still refuse
    // it.
    const std::optional<QString> key = m_machine.next_line();
    return key && step(*key);
}

bool supervision_driver::step(const QString& key)
{
    // This refuses after abort_lines, and also while the machine still counts a step running on
    // this line.
    if (m_closed || m_machine.step_running(key))
        return false;
    // Runners are brought in line first, so a line the machine just added has a runner to step.
    follow_lines();
    const auto it = m_lines.find(key);
    if (it == m_lines.end() || it->second->inFlight)
        return false;
    line_runner& line = *it->second;
    line.timer.stop();
    emit starting();
    const step_plan plan = m_machine.plan(key);
    // A plan with nothing to read (a wait, a pause, an events pass with no recorder, a cursor on
    // no recorder) is applied at once on this thread without a job.
    if (plan.what == step_plan::kind::none) {
        m_machine.apply(plan, step_reading{});
        applied();
        return true;
    }
    recorder_session& session = *line.session;
    // ConnectedDevices() is compared with the copy handed over last, so an own session gets the
    // link table only when it has changed.
    if (line.own && !(line.links == ConnectedDevices())) {
        line.links = ConnectedDevices();
        session.set_links(line.links);
    }
    // Set before submit, so follow_lines keeps this runner and arm() gives it no timer until the
    // completion clears the flag.
    line.inFlight = true;
    // The plan and the reader's shared_ptr are captured by copy, so a later set_reader does not
    // touch a step already submitted.
    session.submit(
        QStringLiteral("supervision step"),
        [plan, reader = m_reader, s = &session, program = &m_session] {
            // The ports and addresses as the program's session has them: its
            // jobs, which set them, never run beside this one (link_access).
            if (s != program)
                s->settings() = program->settings();
            // A background read: no progress window for it.
            quiet_reports quiet(*s);
            return ReadStep(plan, *reader);
        },
        this,
        [this, plan](step_reading reading) {
            // The runner is looked up again by key because m_lines may have changed while the job
            // ran; the machine then maps the reading to the recorders' current slots.
            if (const auto found = m_lines.find(plan.line); found != m_lines.end())
                found->second->inFlight = false;
            m_machine.apply(plan, reading);
            applied();
        });
    return true;
}

void supervision_driver::applied()
{
    // This counts the applied steps of every line, including steps applied without a job.
    ++m_steps;
    arm();
    emit stepped();
}

void supervision_driver::acknowledge(int slot, std::function<void(int)> done)
{
    // Slots outside 1..kMaxLoggers are ignored, and done is never called for them.
    if (slot < 1 || slot > kMaxLoggers)
        return;
    // The init-capture copies the slot's record when the job is submitted, not when it runs.
    m_session.submit(
        QStringLiteral("AcknowledgeAlarms"), [record = gd().LoggerList(slot), reader = m_reader] { return reader->acknowledge(record); },
        this, [done = std::move(done)](int status) {
            // done may be empty; when it is set, it receives the status that reader->acknowledge
            // returned.
            if (done)
                done(status);
        });
}

} // namespace tessaly
