/*
 * Routes progress reports to one process-wide sink, a silent one until set_progress() installs
 * another. It also lets a sink on a window's thread take reports from any thread, by posting them
 * through a call queue that lives on that thread.
 */
#include "platform/progress.h"

#include <QThread>

namespace tessaly::platform {

namespace {
class silent_progress : public progress_sink {
public:
    void set_caption(const QString&) override {}
    void set_percent(float) override {}
};
silent_progress g_silent;
std::atomic<progress_sink*> g_progress{nullptr};
} // namespace

thread_bound_progress::thread_bound_progress(progress_sink& target, QObject* context)
    : m_target(target), m_context(context), m_queue(std::make_unique<platform::call_queue>())
{
    // The queue is moved to the context's thread so that the calls posted to it run there.
    if (context && context->thread() != m_queue->thread())
        m_queue->moveToThread(context->thread());
}

thread_bound_progress::~thread_bound_progress() = default;

void thread_bound_progress::hand_over(std::function<void()> report)
{
    QObject* context = m_context.data();
    if (!context)
        return;
    if (context->thread() == QThread::currentThread()) {
        report();
        return;
    }
    // The guard is tested when the call runs, so a report queued before the window was destroyed
    // is dropped.
    QPointer<QObject> guard(context);
    m_queue->post([guard, report = std::move(report)] {
        if (guard)
            report();
    });
}

void thread_bound_progress::set_caption(const QString& caption)
{
    progress_sink* target = &m_target;
    hand_over([target, caption] { target->set_caption(caption); });
}

void thread_bound_progress::set_percent(float percent)
{
    progress_sink* target = &m_target;
    hand_over([target, percent] { target->set_percent(percent); });
}

progress_sink& progress()
{
    // A null pointer, as set_progress(nullptr) stores, falls back to the silent sink.
    progress_sink* p = g_progress.load();
    return p ? *p : g_silent;
}

void set_progress(progress_sink* p)
{
    g_progress = p;
}

} // namespace tessaly::platform
