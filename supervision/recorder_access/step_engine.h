#pragma once
#include "recorder_access/recorder_session.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

class QTimer;

namespace tessaly {

class step_engine;

// What the phase being run asks for next. A phase that asks for nothing
// goes on with the following phase at once.
class step_run {
public:
    // The index of the phase running now (0 for the first).
    int phase() const { return m_phase; }
    // The phase to run after this one.
    void go_to(int phase);
    // No more phases: the sequence ends once this phase (or its job) has ended.
    void finish();
    // Hands work to the recorder session as one job. work runs on the
    // session's thread on the copies it captured and returns a value; apply
    // then runs on the engine's thread with the run and that value (apply
    // may go_to, finish, or start another job), and the sequence goes on.
    template <typename Work, typename Apply>
    void job(const QString& name, Work work, Apply apply);
    // Goes on after the delay (a single-shot timer on the engine's thread).
    void wait(std::chrono::milliseconds delay);

private:
    friend class step_engine;
    enum class pending : std::uint8_t { none, job, timer };
    step_engine* m_engine = nullptr;
    std::uint64_t m_token = 0;
    int m_phase = 0;
    int m_next = 1;
    bool m_finished = false;
    pending m_pending = pending::none;
};

// One phase of a sequence: a name (logged) and what it does on the
// engine's thread.
struct step_phase {
    QString name;
    std::function<void(step_run&)> run;
};

// Runs sequences of phases on the thread that made it (the window's): a
// phase decides on that thread, and either goes on at once, or hands one job
// to the recorder session, or waits on a single-shot timer. The sequence goes
// on from the job's completion or from the timer. Nothing waits: no nested
// event loop, no blocking call; timers, hand-overs and menus keep being
// served between phases. One sequence at a time per engine; engines share
// the session's queue, so the jobs of two engines run one after the other.
//
// What a sequence holds while it runs (a supervision pause, the one-operation
// gate, a fresh data set) lives in the objects its phases capture: they are
// released when the sequence ends, whatever way (last phase, finish, cancel,
// engine destroyed).
class step_engine : public QObject {
    Q_OBJECT
public:
    explicit step_engine(recorder_session& session, QObject* parent = nullptr);
    ~step_engine() override;

    // Starts a sequence from its first phase (run before start returns).
    // False when a sequence is running: the request is refused.
    bool start(const QString& name, std::vector<step_phase> phases);
    bool running() const { return m_running; }
    const QString& name() const { return m_name; }
    // Ends the running sequence: a job under way ends first and its value is
    // dropped; a waiting timer is stopped.
    void cancel();

    recorder_session& session() { return m_session; }

signals:
    // The sequence has ended (after its last phase, a finish or a cancel).
    void finished(const QString& name);

private:
    friend class step_run;
    using applier = std::function<void(step_run&)>;
    void submit_job(std::uint64_t token, const QString& name, std::function<applier()> work);
    void arm_timer(std::uint64_t token, std::chrono::milliseconds delay);
    // Runs phases from the current one until one waits or the sequence ends.
    void advance();
    void resume(std::uint64_t token, const applier& apply);
    void end();
    void release_retired();

    recorder_session& m_session;
    std::vector<step_phase> m_phases;
    // The phases of an ended sequence whose phase is still being called.
    std::vector<std::vector<step_phase>> m_retired;
    int m_calling = 0;
    step_run m_run;
    QString m_name;
    std::uint64_t m_token = 0;
    bool m_running = false;
    bool m_advancing = false;
    QTimer* m_timer = nullptr;
};

template <typename Work, typename Apply>
void step_run::job(const QString& name, Work work, Apply apply)
{
    using result = std::invoke_result_t<Work&>;
    m_pending = pending::job;
    m_engine->submit_job(m_token, name,
                         [work = std::move(work), apply = std::move(apply)]() mutable -> step_engine::applier {
                             if constexpr (std::is_void_v<result>) {
                                 work();
                                 return [apply](step_run& run) mutable { apply(run); };
                             } else {
                                 auto value = std::make_shared<result>(work());
                                 return [apply, value](step_run& run) mutable { apply(run, std::move(*value)); };
                             }
                         });
}

} // namespace tessaly
