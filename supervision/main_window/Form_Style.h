#pragma once
#include <QIcon>

class QEvent;
class QWidget;

namespace tessaly {

// The main window's icon, given to every other window.
QIcon& MainIcon();

// Called first by the load of every window: other windows receive MainIcon;
// the window and every control on it take the program's font.
void ApplyFormStyle(QWidget* window, bool isMainWindow = false);

// For a small window that keeps the focus while shown (the wait and download
// windows), from its changeEvent: when the activation went to its owner
// window, takes it back once the event is handled. Only from the owner, so
// that two windows of the program (or a message box) never take the focus
// from each other in turn.
void KeepFocusFromOwner(QWidget* window, const QEvent* event);

} // namespace tessaly
