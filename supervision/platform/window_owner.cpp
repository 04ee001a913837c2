#include "platform/window_owner.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QPointer>
#include <QWidget>
#include <QWindow>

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
constexpr const char* kBlocksOwner = "tessaly_blocks_owner";
} // namespace

void set_blocks_owner(QWidget* window)
{
    window->setProperty(kBlocksOwner, true);
}

bool blocks_owner(const QWidget* window)
{
    return window->property(kBlocksOwner).toBool();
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

namespace {

// A shown window's decorations as the window system tells them now: the
// widget's own copy may date from before the window manager framed it.
QMargins marginsOf(const QWidget* w)
{
    if (const QWindow* h = w->windowHandle())
        return h->frameMargins();
    const QRect f = w->frameGeometry();
    const QRect g = w->geometry();
    return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
}

// A shown window's frame, decorations included.
QRect frameOf(const QWidget* w)
{
    return w->geometry().marginsAdded(marginsOf(w));
}

} // namespace

QMargins frame_margins(const QWidget* window, const QWidget* owner)
{
    if (window->isVisible() && !marginsOf(window).isNull())
        return marginsOf(window);
    if (owner && owner->isVisible())
        return marginsOf(owner);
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
    const QRect ownerFrame = frameOf(owner);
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

namespace {

void placeAndShow(QWidget* window, placement how)
{
    place(window, how);
    window->show();
    window->raise();
}

// Waits for the owner's first exposure on the screen, then places and shows
// the window. The window manager has framed and placed the owner by then.
class show_on_exposure final : public QObject {
public:
    show_on_exposure(QWindow* owner, QWidget* window, placement how)
        : QObject(owner), m_window(window), m_how(how)
    {
        owner->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            deleteLater();
            if (m_window)
                placeAndShow(m_window, m_how);
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
    placement m_how;
};

void showPlaced(QWidget* window, placement how)
{
    QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    QWindow* handle = owner ? owner->windowHandle() : nullptr;
    // A shown owner that is not on the screen yet, and not because the
    // user minimised it: its place is still the window manager's to give.
    if (handle && owner->isVisible() && !owner->isMinimized() && !handle->isExposed()) {
        new show_on_exposure(handle, window, how);
        return;
    }
    placeAndShow(window, how);
}

} // namespace

void show_over_owner(QWidget* window)
{
    showPlaced(window, placement::over);
}

void show_beside_owner(QWidget* window)
{
    showPlaced(window, placement::beside);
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
