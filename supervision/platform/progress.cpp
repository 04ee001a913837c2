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
    : m_target(target), m_context(context)
{
}

void thread_bound_progress::set_caption(const QString& caption)
{
    QObject* context = m_context.data();
    if (!context)
        return;
    if (context->thread() == QThread::currentThread()) {
        m_target.set_caption(caption);
        return;
    }
    QPointer<QObject> guard(context);
    progress_sink* target = &m_target;
    QMetaObject::invokeMethod(
        context,
        [guard, target, caption] {
            if (guard)
                target->set_caption(caption);
        },
        Qt::QueuedConnection);
}

void thread_bound_progress::set_percent(float percent)
{
    QObject* context = m_context.data();
    if (!context)
        return;
    if (context->thread() == QThread::currentThread()) {
        m_target.set_percent(percent);
        return;
    }
    QPointer<QObject> guard(context);
    progress_sink* target = &m_target;
    QMetaObject::invokeMethod(
        context,
        [guard, target, percent] {
            if (guard)
                target->set_percent(percent);
        },
        Qt::QueuedConnection);
}

progress_sink& progress()
{
    progress_sink* p = g_progress.load();
    return p ? *p : g_silent;
}

void set_progress(progress_sink* p)
{
    g_progress = p;
}

} // namespace tessaly::platform
