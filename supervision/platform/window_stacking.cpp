#include "platform/window_stacking.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <cstdlib>

// The X protocol's C binding comes last: the program's own names stay clear of it.
#include <xcb/xcb.h>

namespace tessaly::platform {

namespace {

constexpr char kStackingName[] = "_NET_CLIENT_LIST_STACKING";

// The X server the program's windows are on; nullptr under another display server.
xcb_connection_t* xConnection()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The property's atom, asked of the server once per connection (the window's thread).
xcb_atom_t stackingAtom(xcb_connection_t* c)
{
    static xcb_connection_t* askedOf = nullptr;
    static xcb_atom_t atom = XCB_ATOM_NONE;
    if (askedOf == c)
        return atom;
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof(kStackingName) - 1, kStackingName), nullptr);
    atom = reply ? reply->atom : xcb_atom_t {XCB_ATOM_NONE};
    askedOf = reply ? c : nullptr;
    std::free(reply);
    return atom;
}

QList<xcb_window_t> roots(xcb_connection_t* c)
{
    QList<xcb_window_t> out;
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem > 0; xcb_screen_next(&it))
        out << it.data->root;
    return out;
}

QList<WId> stackingOn(xcb_connection_t* c, xcb_window_t root, xcb_atom_t atom)
{
    QList<WId> out;
    // A stack of more windows than a desktop holds is read in part: the
    // program's own are the newest, at its top, and a reply this size is
    // never refused.
    constexpr std::uint32_t kMaxWindows = 16384;
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, atom, XCB_ATOM_WINDOW, 0, kMaxWindows), nullptr);
    if (reply && reply->type == XCB_ATOM_WINDOW && reply->format == 32) {
        const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
        const int n = xcb_get_property_value_length(reply) / static_cast<int>(sizeof(xcb_window_t));
        for (int i = 0; i < n; ++i)
            out << static_cast<WId>(ids[i]);
    }
    std::free(reply);
    return out;
}

// Sees the root windows' stacking property change and calls back once per
// turn of the event loop.
class stacking_watch final : public QObject, public QAbstractNativeEventFilter {
public:
    stacking_watch(xcb_connection_t* c, std::function<void()> fn)
        : m_atom(stackingAtom(c)), m_roots(roots(c)), m_fn(std::move(fn))
    {
        // The program asks to be told of the roots' property changes (Qt's
        // own selection is kept: only what this client selects changes).
        for (const xcb_window_t root : m_roots) {
            xcb_get_window_attributes_reply_t* a =
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root), nullptr);
            if (a && !(a->your_event_mask & XCB_EVENT_MASK_PROPERTY_CHANGE)) {
                const std::uint32_t mask = a->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
                xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
            }
            std::free(a);
        }
        xcb_flush(c);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~stacking_watch() override
    {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t" || m_atom == XCB_ATOM_NONE)
            return false;
        const auto* e = static_cast<const xcb_generic_event_t*>(message);
        if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
        if (p->atom != m_atom || !m_roots.contains(p->window) || m_due)
            return false;
        // Once the event is handled, from the event loop: the callback may
        // ask the server again.
        m_due = true;
        QTimer::singleShot(0, this, [this] {
            m_due = false;
            m_fn();
        });
        return false;
    }

private:
    xcb_atom_t m_atom;
    QList<xcb_window_t> m_roots;
    std::function<void()> m_fn;
    bool m_due = false;
};

} // namespace

QList<WId> stacking_order()
{
    xcb_connection_t* c = xConnection();
    if (!c)
        return {};
    const xcb_atom_t atom = stackingAtom(c);
    if (atom == XCB_ATOM_NONE)
        return {};
    for (const xcb_window_t root : roots(c)) {
        const QList<WId> order = stackingOn(c, root, atom);
        if (!order.isEmpty())
            return order;
    }
    return {};
}

std::unique_ptr<QObject> watch_stacking(std::function<void()> fn)
{
    xcb_connection_t* c = xConnection();
    if (!c)
        return nullptr;
    return std::make_unique<stacking_watch>(c, std::move(fn));
}

} // namespace tessaly::platform
