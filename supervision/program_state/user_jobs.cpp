/*
 * Runs user jobs one at a time. take starts a job at once or queues it with its context. When a
 * turn is released or destroyed, m_held is cleared and next is scheduled from the event loop,
 * which starts the waiting jobs in order and skips those whose context is gone.
 */
#include "program_state/user_jobs.h"

#include <QTimer>

namespace tessaly {

void user_job_turns::turn::release()
{
    if (user_job_turns* t = std::exchange(m_turns, nullptr))
        t->released();
}

user_job_turns::user_job_turns() : m_guard(std::make_unique<QObject>()) {}

user_job_turns::~user_job_turns() = default;

bool user_job_turns::take(QObject* context, std::function<void(turn)> start)
{
    if (!m_held && m_waiting.empty()) {
        m_held = true;
        start(turn(this));
        return true;
    }
    m_waiting.push_back({QPointer<QObject>(context), std::move(start)});
    return false;
}

void user_job_turns::released()
{
    m_held = false;
    // m_nextDue keeps at most one scheduled call pending.
    if (m_waiting.empty() || m_nextDue)
        return;
    // Never inside the end of the job that let go: from the event loop.
    m_nextDue = true;
    // m_guard is the context, so the call is dropped if this object is destroyed first.
    QTimer::singleShot(0, m_guard.get(), [this] {
        m_nextDue = false;
        next();
    });
}

void user_job_turns::next()
{
    // A start that gives its turn back at once leaves m_held false, so the loop goes on to the
    // next waiting job.
    while (!m_held && !m_waiting.empty()) {
        waiting_job job = std::move(m_waiting.front());
        m_waiting.pop_front();
        if (!job.context)
            continue;
        m_held = true;
        job.start(turn(this));
    }
}

user_job_turns& UserJobTurns()
{
    static user_job_turns turns;
    return turns;
}

} // namespace tessaly
