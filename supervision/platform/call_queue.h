#pragma once
// Calls handed from one thread to the thread of a call_queue object.
//
// The calls wait in a queue of our own, guarded by a standard mutex: the call
// and everything it captured are handed over under that lock, so a thread
// checker sees the order even though Qt's event queue (whose lock it cannot
// see) carries the wake-up. Qt only carries a bare "run the queue" request
// that captures nothing.
#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

namespace tessaly::platform {

class call_queue : public QObject {
    Q_OBJECT
public:
    explicit call_queue(QObject* parent = nullptr);
    ~call_queue() override;
    call_queue(const call_queue&) = delete;
    call_queue& operator=(const call_queue&) = delete;

    // Queues fn; the object's thread runs it from its event loop, in the order
    // posted (a modal dialog's loop serves it too). Thread-safe; never runs fn
    // inside post, even on the object's own thread.
    void post(std::function<void()> fn);
    // Runs fn on the object's thread and waits until it has run: at once on
    // that thread, else queued. give_up, when given, is asked about every 50 ms
    // while fn has not started: true drops fn (it then never runs) and the call
    // returns false. An exception fn throws there is thrown again here.
    bool call_and_wait(const std::function<void()>& fn, const std::function<bool()>& give_up = {});
    // Drops the calls not yet run.
    void clear();

private:
    // Runs the queued calls, one at a time; each is taken off the queue before
    // it runs, so a call that opens a modal loop lets that loop run the next.
    void run_queued();

    std::mutex m_mutex;
    std::deque<std::function<void()>> m_calls;
};

} // namespace tessaly::platform
