#include "main_window/Frm_Principal.h"

namespace tessaly {

Frm_Principal::Frm_Principal(QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Tessaly"));
    resize(1024, 700);
}

} // namespace tessaly
