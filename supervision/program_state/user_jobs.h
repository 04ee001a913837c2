#pragma once
#ifdef TESSALY_NO_PROGRAM_STATE
#error "recorder and file code never reach the program's state: take copies in, return values"
#endif
#include <QObject>
#include <QPointer>
#include <deque>
#include <functional>
#include <memory>

// One user job with the recorders at a time, across the program's windows: a
// download of the main window, and a configuration window's read, write or
// clock setting. Each is several steps (questions, jobs of the recorder
// session, its progress window); a job asked while another runs waits for
// its end and then runs, in the order asked, so that nothing runs inside
// another's steps and each progress window reports its own job. The
// window's thread only.
namespace tessaly {

class user_job_turns {
public:
    // The turn of the job that runs: the next one waits until it goes (or
    // release()). Moves, never copies.
    class turn {
    public:
        turn() = default;
        ~turn() { release(); }
        turn(turn&& other) noexcept : m_turns(std::exchange(other.m_turns, nullptr)) {}
        turn& operator=(turn&& other) noexcept
        {
            if (this != &other) {
                release();
                m_turns = std::exchange(other.m_turns, nullptr);
            }
            return *this;
        }
        turn(const turn&) = delete;
        turn& operator=(const turn&) = delete;
        explicit operator bool() const { return m_turns != nullptr; }
        void release();

    private:
        friend class user_job_turns;
        explicit turn(user_job_turns* turns) : m_turns(turns) {}
        user_job_turns* m_turns = nullptr;
    };

    user_job_turns();
    ~user_job_turns();
    user_job_turns(const user_job_turns&) = delete;
    user_job_turns& operator=(const user_job_turns&) = delete;

    // Calls start with the turn: at once (inside this call) when no job runs
    // or waits, else from the event loop once the jobs asked before have
    // ended. A start whose context went meanwhile is dropped. True when it
    // ran at once.
    bool take(QObject* context, std::function<void(turn)> start);
    // A job holds the turn.
    bool busy() const { return m_held; }
    // Jobs waiting for their turn.
    int waiting() const { return static_cast<int>(m_waiting.size()); }

private:
    void released();
    void next();

    struct waiting_job {
        QPointer<QObject> context;
        std::function<void(turn)> start;
    };
    bool m_held = false;
    std::deque<waiting_job> m_waiting;
    bool m_nextDue = false;
    // Lives as long as this object: the next job is called from the event loop.
    std::unique_ptr<QObject> m_guard;
};

// The program's turns.
user_job_turns& UserJobTurns();

} // namespace tessaly
