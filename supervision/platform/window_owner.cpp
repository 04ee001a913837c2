#include "platform/window_owner.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

namespace tessaly::platform {

QWidget* current_owner(QWidget* fallback)
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return fallback;
}

void place_over_owner(QWidget* window)
{
    QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    if (!owner || !owner->isVisible())
        return;
    window->adjustSize();
    const QRect over = owner->frameGeometry();
    QRect placed(QPoint(), window->frameGeometry().size());
    placed.moveCenter(over.center());
    if (const QScreen* screen = owner->screen()) {
        const QRect room = screen->availableGeometry();
        placed.moveLeft(std::max(room.left(), std::min(placed.left(), room.right() - placed.width() + 1)));
        placed.moveTop(std::max(room.top(), std::min(placed.top(), room.bottom() - placed.height() + 1)));
    }
    window->move(placed.topLeft());
}

} // namespace tessaly::platform
