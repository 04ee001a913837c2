#include "live/pause_holder.h"

#include <QEvent>
#include <QObject>

namespace tessaly {

namespace {

// A child of the window: it watches the window's hide events and ends the
// pause at the first one the program or the user caused, or when destroyed
// with the window.
class pause_holder final : public QObject {
public:
    pause_holder(QObject* window, monitoring_pause pause) : QObject(window), m_pause(std::move(pause))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // A spontaneous hide is the window system's (minimised, another
        // desktop): the window is still in use.
        if (watched == parent() && e->type() == QEvent::Hide && !e->spontaneous()) {
            m_pause.release();
            deleteLater();
        }
        return false;
    }

private:
    monitoring_pause m_pause;
};

} // namespace

void HoldPauseWhileShown(QObject* window, monitoring_pause pause)
{
    if (!window) {
        pause.release();
        return;
    }
    new pause_holder(window, std::move(pause));
}

} // namespace tessaly
