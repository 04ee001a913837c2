#include "platform/window_owner.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QWidget>

#include <algorithm>

namespace tessaly::platform {

QWidget* current_owner(QWidget* fallback)
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return fallback;
}

namespace {

// Moves r inside room (its left and top edges win when r is larger).
QRect keptInside(QRect r, const QRect& room)
{
    r.moveLeft(std::max(room.left(), std::min(r.left(), room.right() - r.width() + 1)));
    r.moveTop(std::max(room.top(), std::min(r.top(), room.bottom() - r.height() + 1)));
    return r;
}

} // namespace

QRect placed_frame(const QRect& owner, const QSize& frame, const QRect& room, placement how, int gap)
{
    const QSize size(std::min(frame.width(), room.width()), std::min(frame.height(), room.height()));
    QRect r(QPoint(), size);
    if (how == placement::beside) {
        const int top = owner.top() + (owner.height() - size.height()) / 2;
        if (owner.left() - gap - size.width() >= room.left())
            return keptInside(r.translated(owner.left() - gap - size.width(), top), room);
        if (owner.right() + 1 + gap + size.width() - 1 <= room.right())
            return keptInside(r.translated(owner.right() + 1 + gap, top), room);
        // No room on either side: over the owner, a little in from its corner.
        return keptInside(r.translated(owner.left() + gap, owner.top() + gap), room);
    }
    r.moveCenter(owner.center());
    return keptInside(r, room);
}

QMargins frame_margins(const QWidget* window, const QWidget* owner)
{
    auto margins = [](const QWidget* w) {
        const QRect f = w->frameGeometry();
        const QRect g = w->geometry();
        return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
    };
    if (window->isVisible() && window->frameGeometry() != window->geometry())
        return margins(window);
    if (owner && owner->isVisible())
        return margins(owner);
    return {};
}

namespace {

void place(QWidget* window, placement how)
{
    QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    if (!owner || !owner->isVisible())
        return;
    if (!window->isVisible() && !window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    // The screen that shows the owner: the one under its centre.
    const QRect ownerFrame = owner->frameGeometry();
    const QScreen* screen = QGuiApplication::screenAt(ownerFrame.center());
    if (!screen)
        screen = owner->screen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    const QMargins m = frame_margins(window, owner);
    const QSize frame = window->size().grownBy(m);
    const QRect placed = placed_frame(ownerFrame, frame, room, how);
    if (placed.size() != frame) {
        const QSize inner = placed.size().shrunkBy(m);
        window->resize(std::max(inner.width(), window->minimumWidth()), std::max(inner.height(), window->minimumHeight()));
    }
    // move() places the frame's top-left corner of a top-level window.
    window->move(placed.topLeft());
}

} // namespace

namespace {

class content_scroll_area final : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override
    {
        if (!widget())
            return QScrollArea::sizeHint();
        const int f = 2 * frameWidth();
        return widget()->sizeHint() + QSize(f, f);
    }
};

} // namespace

QScrollArea* scroll_to_fit(QWidget* content, QWidget* parent)
{
    auto* area = new content_scroll_area(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(content);
    return area;
}

void place_over_owner(QWidget* window)
{
    place(window, placement::over);
}

void place_beside_owner(QWidget* window)
{
    place(window, placement::beside);
}

} // namespace tessaly::platform
