#pragma once
class QWidget;

// Owners of the secondary windows: a window opens over the window it belongs
// to, and the window manager keeps it above that owner.
namespace tessaly::platform {

// The window a new dialog or message belongs to: the modal dialog in front,
// else the active window of the program, else fallback.
QWidget* current_owner(QWidget* fallback);

// Centres a top-level window with a parent over its owner's window, kept on
// the owner's screen. QDialog does this itself; plain windows (Qt::Window)
// call it before their first show.
void place_over_owner(QWidget* window);

} // namespace tessaly::platform
