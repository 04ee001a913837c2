#include "live/supervision_driver.h"

#include "platform/clock.h"
#include "program_state/global_data.h"
#include "recorder_access/recorder_session.h"

namespace tessaly {

supervision_driver::supervision_driver(recorder_session& session, supervision_machine& machine, QObject* parent)
    : QObject(parent)
    , m_session(session)
    , m_machine(machine)
    , m_reader(device_live_recorder())
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { step(); });
    m_machine.set_schedule_observer([this] { arm(); });
}

supervision_driver::~supervision_driver()
{
    m_machine.set_schedule_observer({});
    // A job under way will not be applied: the machine goes on without it.
    if (m_inFlight)
        m_machine.cancel_step();
}

void supervision_driver::start()
{
    m_started = true;
    arm();
}

void supervision_driver::stop()
{
    m_started = false;
    m_timer.stop();
    m_armedFor = QDateTime();
}

void supervision_driver::arm()
{
    m_timer.stop();
    m_armedFor = QDateTime();
    if (!m_started || m_inFlight)
        return;
    const std::optional<QDateTime> due = m_machine.next_due();
    if (!due)
        return;
    const qint64 ms = m_machine.clock().now().msecsTo(*due);
    m_armedFor = *due;
    m_timer.start(static_cast<int>(std::clamp<qint64>(ms, 0, 24LL * 3600 * 1000)));
}

bool supervision_driver::step()
{
    if (m_inFlight || m_machine.step_running())
        return false;
    m_timer.stop();
    emit starting();
    const step_plan plan = m_machine.plan();
    if (plan.what == step_plan::kind::none) {
        m_machine.apply(plan, step_reading{});
        applied();
        return true;
    }
    m_inFlight = true;
    m_session.submit(
        QStringLiteral("supervision step"),
        [plan, reader = m_reader, session = &m_session] {
            // A background read: no progress window for it.
            quiet_reports quiet(*session);
            return ReadStep(plan, *reader);
        },
        this,
        [this, plan](step_reading reading) {
            m_inFlight = false;
            m_machine.apply(plan, reading);
            applied();
        });
    return true;
}

void supervision_driver::applied()
{
    ++m_steps;
    arm();
    emit stepped();
}

void supervision_driver::acknowledge(int slot, std::function<void(int)> done)
{
    if (slot < 1 || slot > kMaxLoggers)
        return;
    m_session.submit(
        QStringLiteral("AcknowledgeAlarms"), [record = gd().LoggerList(slot), reader = m_reader] { return reader->acknowledge(record); },
        this, [done = std::move(done)](int status) {
            if (done)
                done(status);
        });
}

} // namespace tessaly
