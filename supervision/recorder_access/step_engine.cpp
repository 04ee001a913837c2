#include "recorder_access/step_engine.h"

#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcSteps, "tessaly.recorder.steps", QtWarningMsg)

namespace tessaly {

void step_run::go_to(int phase)
{
    m_next = phase;
}

void step_run::finish()
{
    m_finished = true;
}

void step_run::wait(std::chrono::milliseconds delay)
{
    m_pending = pending::timer;
    m_engine->arm_timer(m_token, delay);
}

step_engine::step_engine(recorder_session& session, QObject* parent)
    : QObject(parent), m_session(session), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (m_running && m_run.m_pending == step_run::pending::timer)
            resume(m_token, {});
    });
}

step_engine::~step_engine()
{
    // The phases' captures (pauses, gate passes) are released here at the latest.
    m_running = false;
    m_phases.clear();
}

bool step_engine::start(const QString& name, std::vector<step_phase> phases)
{
    if (m_running) {
        qCWarning(lcSteps) << "sequence refused, another runs:" << name << "during" << m_name;
        return false;
    }
    m_name = name;
    m_phases = std::move(phases);
    m_running = true;
    ++m_token;
    m_run = step_run{};
    m_run.m_engine = this;
    m_run.m_token = m_token;
    m_run.m_phase = 0;
    m_run.m_next = 0;
    qCDebug(lcSteps) << "sequence" << name;
    advance();
    return true;
}

void step_engine::cancel()
{
    if (!m_running)
        return;
    qCDebug(lcSteps) << "sequence cancelled:" << m_name;
    m_timer->stop();
    end();
}

void step_engine::submit_job(std::uint64_t token, const QString& name, std::function<applier()> work)
{
    m_session.submit(name, std::move(work), this, [this, token](applier apply) { resume(token, apply); });
}

void step_engine::arm_timer(std::uint64_t token, std::chrono::milliseconds delay)
{
    Q_UNUSED(token);
    m_timer->start(delay);
}

void step_engine::resume(std::uint64_t token, const applier& apply)
{
    // A completion of a cancelled sequence (or of an earlier one) is dropped.
    if (!m_running || token != m_token)
        return;
    m_run.m_pending = step_run::pending::none;
    if (apply) {
        ++m_calling;
        apply(m_run);
        --m_calling;
        release_retired();
        if (!m_running || token != m_token)
            return;
    }
    if (m_run.m_pending != step_run::pending::none)
        return;
    advance();
}

void step_engine::advance()
{
    // A phase that goes on at once returns here: phases run in a loop, never
    // nested in one another.
    if (m_advancing)
        return;
    m_advancing = true;
    // A sequence started from the end of another (finished) goes on in this loop.
    while (m_running && m_run.m_pending == step_run::pending::none) {
        if (m_run.m_finished || m_run.m_next < 0 || m_run.m_next >= static_cast<int>(m_phases.size())) {
            end();
            break;
        }
        m_run.m_phase = m_run.m_next;
        m_run.m_next = m_run.m_phase + 1;
        const step_phase& p = m_phases[static_cast<std::size_t>(m_run.m_phase)];
        qCDebug(lcSteps) << m_name << "phase" << p.name;
        if (p.run) {
            ++m_calling;
            p.run(m_run);
            --m_calling;
        }
    }
    m_advancing = false;
    release_retired();
}

void step_engine::release_retired()
{
    if (m_calling == 0)
        m_retired.clear();
}

void step_engine::end()
{
    if (!m_running)
        return;
    m_running = false;
    ++m_token;
    const QString name = m_name;
    // The phases go (and with them what they hold) before anyone hears of
    // the end; a phase that ended its own sequence goes once it has returned.
    m_retired.push_back(std::move(m_phases));
    m_phases.clear();
    release_retired();
    emit finished(name);
}

} // namespace tessaly
