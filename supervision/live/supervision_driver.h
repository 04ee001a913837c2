#pragma once
#include "live/live_recorder.h"
#include "live/supervision_machine.h"
#include "recorder_access/recorder_session.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

namespace tessaly {

class link_access;

// Runs the steps of a supervision machine on the window's thread, each line
// of its own (supervision_machine, LineOf): a line's step that talks to a
// recorder is one job of that line's session (on copies), and its completion
// applies what it read. Each line has a recorder session of its own, on its
// own thread, made when the line appears and stopped when it goes; the "" line
// (no link the program's list knows) runs on the program's session. The
// program's session and the lines' share the links through one link_access:
// a job of the program's session (a download, a configuration, a search, an
// acknowledgement) runs once no line is in an exchange and every line has
// closed its port, and the lines wait for its end.
//
// Each line's next step is armed on a single-shot timer of its own for the
// moment it is due (the end of a wait, at once after a step that needs none,
// nothing while idle or paused), so an idle program does not wake up between
// steps.
class supervision_driver : public QObject {
    Q_OBJECT
public:
    explicit supervision_driver(recorder_session& session, supervision_machine& machine = Supervision(),
                                QObject* parent = nullptr);
    ~supervision_driver() override;

    // The reads of the steps (the operation set's unless set); used on every
    // line's thread at once.
    void set_reader(std::shared_ptr<live_recorder> reader) { m_reader = std::move(reader); }
    // Called on a line session's thread before and after each of its jobs
    // (set before the lines' sessions are made).
    void set_line_observer(recorder_session::job_observer observer) { m_lineObserver = std::move(observer); }
    // Steps run when due from now on; stop() ends that (a step under way ends
    // as usual).
    void start();
    void stop();
    bool started() const { return m_started; }
    // Every exchange of the lines ends now and every later one returns 68 (the
    // program closes); no line is made from now on.
    void abort_lines();
    // The lines' sessions end (their ports closed): the program closes. Steps
    // under way are dropped.
    void close_lines();
    // Runs one step of the line due first now. False when none can start.
    bool step();
    // Runs one step of a line now. False when one is under way on it.
    bool step(const QString& line);
    // Steps run (all lines), and when the next one is armed (invalid when none is).
    quint64 steps_done() const { return m_steps; }
    QDateTime armed_for() const;

    // Acknowledges the alarms of a slot's recorder, as one job of the
    // program's session (after the lines' exchanges under way); done gets the
    // result on this thread.
    void acknowledge(int slot, std::function<void(int status)> done);

    supervision_machine& machine() { return m_machine; }

signals:
    // A step begins (its plan is made next).
    void starting();
    // A step has been applied.
    void stepped();

private:
    struct line_runner {
        // Null for the "" line, which runs on the program's session.
        std::unique_ptr<recorder_session> own;
        recorder_session* session = nullptr;
        QTimer timer;
        QDateTime armedFor;
        bool inFlight = false;
        // The links handed to its session last.
        device_table links;
    };
    void arm();
    // The runners follow the machine's lines.
    void follow_lines();
    // A line gone: its session is stopped and dropped from the event loop
    // (never inside a completion its own queue delivers).
    void retire(std::unique_ptr<line_runner> line);
    void drop_retired();
    line_runner& runner(const QString& line);
    void applied();

    recorder_session& m_session;
    supervision_machine& m_machine;
    std::shared_ptr<live_recorder> m_reader;
    std::shared_ptr<link_access> m_access;
    recorder_session::job_observer m_lineObserver;
    std::map<QString, std::unique_ptr<line_runner>> m_lines;
    std::vector<std::unique_ptr<line_runner>> m_retired;
    quint64 m_steps = 0;
    bool m_started = false;
    bool m_closed = false;
};

} // namespace tessaly
