#pragma once
// The program's icon: a small sheet of rows and columns under a title band, drawn at
// the sizes the window managers and task bars ask for.
#include <QIcon>

namespace tabulon {

QIcon TabulonIcon();

} // namespace tabulon
