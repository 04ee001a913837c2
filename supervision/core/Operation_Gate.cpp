/*
 * Holds deferred work until no operation runs. Each scope raises a counter and lowers it when it
 * ends. RunWhenIdle queues work and, while the counter is zero, posts one flush to the event loop.
 * flush runs the queued functions one at a time, each inside its own scope, while no other
 * operation is running.
 */
#include "core/Operation_Gate.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <deque>

namespace tessaly {

namespace {

int g_running = 0;
bool g_flushPosted = false;

std::deque<std::function<void()>>& pending()
{
    static std::deque<std::function<void()>> q;
    return q;
}

void flush();

void postFlush()
{
    // Without an application object nothing is posted; the queue waits for a later scope end or
    // RunWhenIdle call.
    if (g_flushPosted || pending().empty() || QCoreApplication::instance() == nullptr)
        return;
    // The flag keeps at most one flush waiting in the event queue.
    g_flushPosted = true;
    QMetaObject::invokeMethod(QCoreApplication::instance(), &flush, Qt::QueuedConnection);
}

void flush()
{
    g_flushPosted = false;
    // g_running is checked before each item, so the loop stops if an operation is running.
    while (g_running == 0 && !pending().empty()) {
        std::function<void()> fn = std::move(pending().front());
        pending().pop_front();
        OperationScope busy;
        fn();
    }
}

} // namespace

OperationScope::OperationScope()
{
    ++g_running;
}

OperationScope::~OperationScope()
{
    // Only the end of the last open scope posts a flush.
    if (--g_running == 0)
        postFlush();
}

bool OperationRunning()
{
    return g_running > 0;
}

void RunWhenIdle(std::function<void()> fn)
{
    pending().push_back(std::move(fn));
    if (g_running == 0)
        postFlush();
}

} // namespace tessaly
