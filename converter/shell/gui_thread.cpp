#include "shell/gui_thread.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>

namespace tabulon {

namespace {

struct GuiCall {
    std::function<void()> fn;
    bool blocking = false;
    // Set after the call has run; read by the waiting thread. Atomic as well as
    // guarded, so that the order is plain to a thread checker too.
    std::atomic<bool> done{false};
    std::exception_ptr error;
};

std::mutex g_mutex;
std::condition_variable g_done;
std::deque<std::shared_ptr<GuiCall>> g_calls;

// Runs the queued calls, one at a time, on the user-interface thread. A call may
// open a modal dialog whose loop runs this again: each call is taken off the queue
// before it runs.
void drain()
{
    for (;;) {
        std::shared_ptr<GuiCall> call;
        {
            std::lock_guard lock(g_mutex);
            if (g_calls.empty())
                return;
            call = g_calls.front();
            g_calls.pop_front();
        }
        std::exception_ptr error;
        try {
            call->fn();
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard lock(g_mutex);
            call->error = error;
            call->done.store(true, std::memory_order_release);
        }
        g_done.notify_all();
    }
}

void enqueue(const std::shared_ptr<GuiCall>& call)
{
    {
        std::lock_guard lock(g_mutex);
        g_calls.push_back(call);
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), &drain, Qt::QueuedConnection);
}

} // namespace

bool OnGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void RunOnGuiThread(const std::function<void()>& fn)
{
    if (OnGuiThread()) {
        fn();
        return;
    }
    auto call = std::make_shared<GuiCall>();
    call->fn = fn;
    call->blocking = true;
    enqueue(call);
    std::unique_lock lock(g_mutex);
    g_done.wait(lock, [&] { return call->done.load(std::memory_order_acquire); });
    if (call->error)
        std::rethrow_exception(call->error);
}

void PostToGuiThread(std::function<void()> fn)
{
    if (OnGuiThread()) {
        fn();
        return;
    }
    auto call = std::make_shared<GuiCall>();
    call->fn = std::move(fn);
    enqueue(call);
}

} // namespace tabulon
