#include "platform/progress.h"

namespace tessaly::platform {

namespace {
class SilentProgress : public Progress {
public:
    void setCaption(const QString&) override {}
    void setPercent(float) override {}
};
SilentProgress g_silent;
std::atomic<Progress*> g_progress{nullptr};
} // namespace

Progress& progress()
{
    Progress* p = g_progress.load();
    return p ? *p : g_silent;
}

void setProgress(Progress* p)
{
    g_progress = p;
}

} // namespace tessaly::platform
