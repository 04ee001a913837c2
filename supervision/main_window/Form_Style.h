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

} // namespace tessaly
