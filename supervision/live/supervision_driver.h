#pragma once
#include "live/live_recorder.h"
#include "live/supervision_machine.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

namespace tessaly {

class recorder_session;

// Runs the steps of a supervision machine on the window's thread: each step
// that talks to a recorder is one job of the recorder session (on copies),
// and its completion applies what it read. The next step is armed on a
// single-shot timer for the moment it is due (the end of a wait, at once
// after a step that needs none, nothing while idle or paused), so an idle
// program does not wake up between steps.
class supervision_driver : public QObject {
    Q_OBJECT
public:
    explicit supervision_driver(recorder_session& session, supervision_machine& machine = Supervision(),
                                QObject* parent = nullptr);
    ~supervision_driver() override;

    // The reads of the steps (the operation set's unless set).
    void set_reader(std::shared_ptr<live_recorder> reader) { m_reader = std::move(reader); }
    // Steps run when due from now on; stop() ends that (a step under way ends
    // as usual).
    void start();
    void stop();
    bool started() const { return m_started; }
    // Runs one step now. False when one is under way.
    bool step();
    // Steps run, and when the next one is armed (invalid when none is).
    quint64 steps_done() const { return m_steps; }
    QDateTime armed_for() const { return m_armedFor; }

    // Acknowledges the alarms of a slot's recorder, as one job of the session
    // (after the step under way); done gets the result on this thread.
    void acknowledge(int slot, std::function<void(int status)> done);

    supervision_machine& machine() { return m_machine; }

signals:
    // A step begins (its plan is made next).
    void starting();
    // A step has been applied.
    void stepped();

private:
    void arm();
    void applied();

    recorder_session& m_session;
    supervision_machine& m_machine;
    std::shared_ptr<live_recorder> m_reader;
    QTimer m_timer;
    QDateTime m_armedFor;
    quint64 m_steps = 0;
    bool m_started = false;
    bool m_inFlight = false;
};

} // namespace tessaly
