#pragma once
#include <QList>
#include <QWindow>
#include <functional>
#include <memory>

class QObject;

// The stacking of the program's windows as the window manager keeps it. A
// window manager raises a window by itself (a click or a drag on its title
// bar, a key of its own) and tells the program nothing, not even an
// activation when the window was already the active one; it only publishes
// the new order on the root window (_NET_CLIENT_LIST_STACKING). Under a
// display server without it (Wayland, the offscreen platform) the order is
// unknown and nothing is ever reported.
namespace tessaly::platform {

// The managed windows from the bottom of the stack to its top; empty when
// the window manager does not say.
QList<WId> stacking_order();

// Calls fn on the window's thread, from the event loop, each time the window
// manager publishes a new stacking order, until the returned object goes.
// nullptr when the display server cannot tell.
std::unique_ptr<QObject> watch_stacking(std::function<void()> fn);

} // namespace tessaly::platform
