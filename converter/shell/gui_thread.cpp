#include "shell/gui_thread.h"

#include "handover/call_queue.h"

#include <QCoreApplication>
#include <QThread>

namespace tabulon {

namespace {

// The queue of the user-interface thread, made on first use from a worker.
handover::call_queue& gui_queue()
{
    static handover::call_queue* const queue = [] {
        auto* q = new handover::call_queue;
        q->moveToThread(QCoreApplication::instance()->thread());
        return q;
    }();
    return *queue;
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
    gui_queue().call_and_wait(fn);
}

void PostToGuiThread(std::function<void()> fn)
{
    if (OnGuiThread()) {
        fn();
        return;
    }
    gui_queue().post(std::move(fn));
}

} // namespace tabulon
