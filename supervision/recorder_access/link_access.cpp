#include "recorder_access/link_access.h"

#include "recorder_access/recorder_session.h"

#include <QMetaObject>

namespace tessaly {

void link_access::join(recorder_session& session, bool exclusive)
{
    std::lock_guard lock(m_mutex);
    member& m = m_members[&session];
    m = member{};
    m.exclusive = exclusive;
}

void link_access::leave(recorder_session& session)
{
    {
        std::lock_guard lock(m_mutex);
        m_members.erase(&session);
    }
    m_changed.notify_all();
}

bool link_access::may_enter(recorder_session* who, const member& me) const
{
    for (const auto& [session, other] : m_members) {
        if (session == who || !conflict(me, other))
            continue;
        if (other.inJob || other.holding)
            return false;
        // A job of the program's session waiting goes first.
        if (!me.exclusive && other.waiting)
            return false;
    }
    return true;
}

bool link_access::someone_waits_on(recorder_session* who, const member& me) const
{
    for (const auto& [session, other] : m_members) {
        if (session != who && conflict(me, other) && other.waiting)
            return true;
    }
    return false;
}

void link_access::close_links(std::unique_lock<std::mutex>& lock, recorder_session& session)
{
    lock.unlock();
    session.close_links();
    lock.lock();
    if (auto it = m_members.find(&session); it != m_members.end())
        it->second.holding = false;
    m_changed.notify_all();
}

void link_access::ask_idle_holders(recorder_session* who, const member& me)
{
    // Asked under the lock: a member is alive until it has left (a session
    // leaves before it is destroyed), and a request posted to it before it is
    // destroyed goes with it.
    for (const auto& [session, other] : m_members) {
        // One that waits too closes its links itself (enter).
        if (session != who && conflict(me, other) && other.holding && !other.inJob && !other.waiting)
            // A bare request (nothing captured), as a session's own drain is asked.
            QMetaObject::invokeMethod(session, &recorder_session::release_links_if_idle, Qt::QueuedConnection);
    }
}

bool link_access::enter(recorder_session& session)
{
    std::unique_lock lock(m_mutex);
    auto it = m_members.find(&session);
    if (it == m_members.end())
        return true;
    it->second.waiting = true;
    m_changed.notify_all();
    ask_idle_holders(&session, it->second);
    for (;;) {
        it = m_members.find(&session);
        if (it == m_members.end())
            return true;
        member& me = it->second;
        // A session that stops never waits: the one who stops it may be the
        // window's thread, which a job of the program's session may wait for.
        if (session.aborted() || session.stopping()) {
            me.waiting = false;
            m_changed.notify_all();
            return false;
        }
        if (me.holding && someone_waits_on(&session, me)) {
            close_links(lock, session);
            continue;
        }
        if (may_enter(&session, me))
            break;
        // A holder that became idle after the first request is asked again.
        if (m_changed.wait_for(lock, std::chrono::seconds(1)) == std::cv_status::timeout) {
            it = m_members.find(&session);
            if (it != m_members.end())
                ask_idle_holders(&session, it->second);
        }
    }
    member& me = it->second;
    me.waiting = false;
    me.inJob = true;
    me.holding = true;
    m_changed.notify_all();
    return true;
}

void link_access::exit(recorder_session& session)
{
    std::unique_lock lock(m_mutex);
    auto it = m_members.find(&session);
    if (it == m_members.end())
        return;
    it->second.inJob = false;
    if (someone_waits_on(&session, it->second))
        close_links(lock, session);
    m_changed.notify_all();
}

void link_access::release_if_idle(recorder_session& session)
{
    std::unique_lock lock(m_mutex);
    auto it = m_members.find(&session);
    // Inside a job (a request that arrived during one of its waits) the job's
    // end closes the links.
    if (it == m_members.end() || it->second.inJob || !it->second.holding || !someone_waits_on(&session, it->second))
        return;
    close_links(lock, session);
}

void link_access::wake()
{
    {
        std::lock_guard lock(m_mutex);
    }
    m_changed.notify_all();
}

} // namespace tessaly
