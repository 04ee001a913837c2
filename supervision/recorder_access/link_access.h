#pragma once
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

namespace tessaly {

class recorder_session;

// Who may use the links when several recorder sessions run at once. The
// sessions of supervision's lines (one per serial port, converter or MODBUS
// TCP address) each reach their own line, so they run side by side
// ("shared"); the program's session reaches any link (a download, a
// configuration, a search), so a job of it runs alone ("exclusive"): it
// starts once no line is in a job and every line has closed its port and
// socket, and no line starts a job until it has ended and closed its own.
// An exclusive job waiting goes before the lines' next jobs.
//
// A session keeps its port and socket open between its jobs while nobody
// needs them; one that waits asks the others to close theirs (each on its own
// thread, never inside a job). The calls below are made by the sessions'
// queues (recorder_session::drain); thread-safe.
class link_access {
public:
    // A session takes part (its thread not started yet, or idle).
    void join(recorder_session& session, bool exclusive);
    // It takes part no more (stopped): whoever waited for it goes on.
    void leave(recorder_session& session);
    // At the start of a job, on the session's thread: waits until the job may
    // use the links. False when the session was aborted or is stopping (the
    // job runs without the links: its exchanges return 68, or fail).
    [[nodiscard]] bool enter(recorder_session& session);
    // At the end of the job: its links are closed when another session waits.
    void exit(recorder_session& session);
    // Asked of an idle holder, on its own thread: closes its links when a
    // session that conflicts with it waits.
    void release_if_idle(recorder_session& session);
    // Wakes the waits (a session was aborted).
    void wake();

private:
    struct member {
        bool exclusive = false;
        bool waiting = false;
        bool inJob = false;
        // Its port or socket may be open.
        bool holding = false;
    };
    static bool conflict(const member& a, const member& b) { return a.exclusive || b.exclusive; }
    bool may_enter(recorder_session* who, const member& me) const;
    bool someone_waits_on(recorder_session* who, const member& me) const;
    // Closes the session's links with the lock released.
    void close_links(std::unique_lock<std::mutex>& lock, recorder_session& session);
    // Asks the idle holders that block me to close their links (under the lock).
    void ask_idle_holders(recorder_session* who, const member& me);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<recorder_session*, member> m_members;
};

} // namespace tessaly
