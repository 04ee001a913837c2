/*
 * Implements call_queue: post appends under m_mutex and asks Qt for a queued run_queued, which
 * drains the queue on the object's thread. call_and_wait builds on post with a shared waited_call
 * on which the posted lambda and the waiting thread meet; clear drops the calls still queued.
 */
#include "platform/call_queue.h"

#include <QThread>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>

namespace tessaly::platform {

namespace {
// A call that its caller waits for. Everything in it is guarded by mutex.
struct waited_call {
    // Held through a shared_ptr so that the queued lambda keeps it alive after a waiter that gave
    // up has returned.
    std::mutex mutex;
    std::condition_variable cv;
    bool started = false;
    bool done = false;
    bool dropped = false;
    std::exception_ptr error;
};
} // namespace

call_queue::call_queue(QObject* parent)
    : QObject(parent)
{
}

call_queue::~call_queue() = default;

void call_queue::post(std::function<void()> fn)
{
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(std::move(fn));
    }
    // One wake-up per post; a run that finds the queue already drained by an earlier one returns
    // at once.
    QMetaObject::invokeMethod(this, &call_queue::run_queued, Qt::QueuedConnection);
}

void call_queue::run_queued()
{
    for (;;) {
        std::function<void()> fn;
        {
            std::lock_guard lock(m_mutex);
            if (m_calls.empty())
                return;
            // Taken off the queue under the lock, then run without it, so fn may post or open a
            // modal loop.
            fn = std::move(m_calls.front());
            m_calls.pop_front();
        }
        fn();
    }
}

void call_queue::clear()
{
    std::deque<std::function<void()>> dropped;
    std::lock_guard lock(m_mutex);
    // The lock is released before dropped, so the dropped calls and their captures are destroyed
    // outside the lock.
    dropped.swap(m_calls);
}

bool call_queue::call_and_wait(const std::function<void()>& fn, const std::function<bool()>& give_up)
{
    // On the object's own thread waiting would block the loop that has to run fn, so it runs at
    // once.
    if (thread() == QThread::currentThread()) {
        fn();
        return true;
    }
    if (give_up && give_up())
        return false;
    auto call = std::make_shared<waited_call>();
    // fn is captured by reference: the caller returns only after done, or after setting dropped
    // before start, in which case the lambda never touches fn.
    post([call, &fn] {
        {
            std::lock_guard lock(call->mutex);
            if (call->dropped)
                return;
            call->started = true;
        }
        std::exception_ptr error;
        try {
            // An exception is caught here and stored for the waiting thread to rethrow.
            fn();
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard lock(call->mutex);
        call->error = error;
        call->done = true;
        call->cv.notify_all();
    });
    std::unique_lock lock(call->mutex);
    while (!call->done) {
        if (!give_up) {
            // Without give_up the wait has no bound; the loop covers spurious wake-ups.
            call->cv.wait(lock);
            continue;
        }
        // give_up is asked only before fn starts; once started, the caller waits for its end.
        if (!call->started && give_up()) {
            call->dropped = true;
            return false;
        }
        // The bound only lets give_up be asked again; the end of the call wakes it.
        call->cv.wait_for(lock, std::chrono::milliseconds(50));
    }
    if (call->error)
        std::rethrow_exception(call->error);
    return true;
}

} // namespace tessaly::platform
