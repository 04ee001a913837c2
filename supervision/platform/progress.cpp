#include "platform/progress.h"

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
