#pragma once
#include "platform/call_queue.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <mutex>

// Where long work (downloads, file reads and writes, imports) reports: the wait
// window's caption ("Saving ...") and the progress window's bar. The program
// fills it with its windows (calls are handed to the window's thread), tests
// with a recording one. Work may be run from any thread.
namespace tessaly::platform {

class progress_sink {
public:
    virtual ~progress_sink() = default;
    // The wait window's caption; an empty text hides it.
    virtual void set_caption(const QString& caption) = 0;
    // The progress bar, 0 to 100.
    virtual void set_percent(float percent) = 0;
    // True once the user asked to stop the work.
    virtual bool cancelled() const { return false; }
};

// Keeps what was reported; cancel() makes cancelled() true.
class recording_progress : public progress_sink {
public:
    void set_caption(const QString& caption) override
    {
        std::lock_guard lock(m_mutex);
        m_captions.append(caption);
    }
    void set_percent(float percent) override
    {
        std::lock_guard lock(m_mutex);
        m_lastPercent = percent;
        ++m_percentCalls;
    }
    bool cancelled() const override { return m_cancelled.load(); }
    void cancel() { m_cancelled = true; }

    QStringList captions() const
    {
        std::lock_guard lock(m_mutex);
        return m_captions;
    }
    float last_percent() const
    {
        std::lock_guard lock(m_mutex);
        return m_lastPercent;
    }
    int percent_calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_percentCalls;
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_captions;
    float m_lastPercent = 0;
    int m_percentCalls = 0;
    std::atomic<bool> m_cancelled{false};
};

// Hands every report to a sink that lives on the thread of context (a
// window): at once on that thread, queued from any other, dropped once the
// context is gone. cancelled() is read from any thread.
class thread_bound_progress : public progress_sink {
public:
    thread_bound_progress(progress_sink& target, QObject* context);
    ~thread_bound_progress() override;
    void set_caption(const QString& caption) override;
    void set_percent(float percent) override;
    bool cancelled() const override { return m_target.cancelled(); }

private:
    void hand_over(std::function<void()> report);

    progress_sink& m_target;
    QPointer<QObject> m_context;
    // Lives on the thread of context: the reports queued to it.
    std::unique_ptr<platform::call_queue> m_queue;
};

// The progress sink in use. Until one is installed, one that drops every report.
progress_sink& progress();
void set_progress(progress_sink* p);

} // namespace tessaly::platform
