#include "platform/window_owner.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QSet>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <optional>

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

QRect placed_frame(const QRect& owner, const QSize& frame, const QRect& room, placement how, int gap, int ownerTop)
{
    const QSize size(std::min(frame.width(), room.width()), std::min(frame.height(), room.height()));
    QRect r(QPoint(), size);
    if (how == placement::beside) {
        const int top = owner.top() + (owner.height() - size.height()) / 2;
        if (owner.left() - gap - size.width() >= room.left())
            return keptInside(r.translated(owner.left() - gap - size.width(), top), room);
        if (owner.right() + 1 + gap + size.width() - 1 <= room.right())
            return keptInside(r.translated(owner.right() + 1 + gap, top), room);
        // No room on either side: over the owner's far side, below its menu
        // bar, so that the menus and the left of its content stay in sight.
        return keptInside(r.translated(owner.right() + 1 - gap - size.width(), owner.top() + ownerTop + gap), room);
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

int owner_top(const QWidget* owner)
{
    if (!owner)
        return 0;
    int bottom = owner->mapToGlobal(QPoint(0, 0)).y();
    if (const auto* main = qobject_cast<const QMainWindow*>(owner)) {
        const QWidget* menus = main->menuWidget();
        if (menus && menus->isVisible())
            bottom = menus->mapToGlobal(QPoint(0, menus->height())).y();
    }
    return std::max(0, bottom - frameOf(owner).top());
}

namespace {

QWidget* ownerOf(QWidget* window)
{
    return window->parentWidget() ? window->parentWidget()->window() : nullptr;
}

// The available area of the screen that shows the owner: the one under its centre.
std::optional<QRect> ownerRoom(QWidget* owner)
{
    const QScreen* screen = QGuiApplication::screenAt(frameOf(owner).center());
    if (!screen)
        screen = owner->screen();
    if (!screen)
        return std::nullopt;
    return screen->availableGeometry();
}

void place(QWidget* window, placement how)
{
    QWidget* owner = ownerOf(window);
    if (!owner || !owner->isVisible())
        return;
    if (!window->isVisible() && !window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    const QRect ownerFrame = frameOf(owner);
    const std::optional<QRect> screenRoom = ownerRoom(owner);
    if (!screenRoom)
        return;
    const QRect room = *screenRoom;
    const QMargins m = frame_margins(window, owner);
    const QSize frame = window->size().grownBy(m);
    const QRect placed = placed_frame(ownerFrame, frame, room, how, 20, owner_top(owner));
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

// Puts the window's frame at `at`, inside the owner's screen, and shows it.
void showAt(QWidget* window, const QPoint& at)
{
    QWidget* owner = ownerOf(window);
    if (!window->isVisible() && !window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    if (owner && owner->isVisible()) {
        if (const std::optional<QRect> room = ownerRoom(owner)) {
            const QSize frame = window->size().grownBy(frame_margins(window, owner));
            window->move(keptInside(QRect(at, frame), *room).topLeft());
        }
    } else {
        window->move(at);
    }
    window->show();
    window->raise();
}

// Waits for the owner's first exposure on the screen, then places and shows
// the window. The window manager has framed and placed the owner by then.
class show_on_exposure final : public QObject {
public:
    show_on_exposure(QWindow* owner, QWidget* window, std::function<void(QWidget*)> show)
        : QObject(owner), m_window(window), m_show(std::move(show))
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
                m_show(m_window);
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
    std::function<void(QWidget*)> m_show;
};

void showWhenOwnerShown(QWidget* window, std::function<void(QWidget*)> show)
{
    QWidget* owner = ownerOf(window);
    QWindow* handle = owner ? owner->windowHandle() : nullptr;
    // A shown owner that is not on the screen yet, and not because the
    // user minimised it: its place is still the window manager's to give.
    if (handle && owner->isVisible() && !owner->isMinimized() && !handle->isExposed()) {
        new show_on_exposure(handle, window, std::move(show));
        return;
    }
    show(window);
}

void showPlaced(QWidget* window, placement how)
{
    showWhenOwnerShown(window, [how](QWidget* w) { placeAndShow(w, how); });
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

void show_at(QWidget* window, const QPoint& at)
{
    showWhenOwnerShown(window, [at](QWidget* w) { showAt(w, at); });
}

namespace {

// The holders of a main window's input, kept as a child of that window.
class input_holds final : public QObject {
public:
    explicit input_holds(QWidget* owner) : QObject(owner) { setObjectName(QStringLiteral("input_holds")); }

    bool set(const QObject* holder, bool held)
    {
        if (held && !m_holders.contains(holder)) {
            m_holders.insert(holder);
            connect(holder, &QObject::destroyed, this, [this, holder] { set(holder, false); });
        } else if (!held && m_holders.remove(holder)) {
            disconnect(holder, nullptr, this, nullptr);
        }
        const bool free = m_holders.isEmpty();
        if (auto* main = qobject_cast<QMainWindow*>(parent())) {
            if (main->menuWidget())
                main->menuWidget()->setEnabled(free);
            if (main->centralWidget())
                main->centralWidget()->setEnabled(free);
        }
        return free;
    }

private:
    QSet<const QObject*> m_holders;
};

} // namespace

bool hold_owner_input(QWidget* owner, const QObject* holder, bool held)
{
    if (!owner)
        return true;
    auto* holds = owner->findChild<input_holds*>(QStringLiteral("input_holds"), Qt::FindDirectChildrenOnly);
    if (!holds)
        holds = new input_holds(owner);
    return holds->set(holder, held);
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
