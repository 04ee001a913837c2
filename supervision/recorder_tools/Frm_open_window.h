#pragma once
#include <QString>
#include <QWidget>

namespace tessaly {

// The owner's open window of that kind, raised, or nullptr. A window closed
// but not yet deleted does not count: a new one is opened then.
template <typename Window>
Window* RaiseOpenWindow(QWidget* owner)
{
    if (!owner)
        return nullptr;
    for (Window* w : owner->findChildren<Window*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!w->isVisible())
            continue;
        w->raise();
        w->activateWindow();
        return w;
    }
    return nullptr;
}

} // namespace tessaly
