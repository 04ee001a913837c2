#pragma once
#include <QMainWindow>

namespace tessaly {

// The supervision program's main window.
class Frm_Principal : public QMainWindow {
    Q_OBJECT
public:
    explicit Frm_Principal(QWidget* parent = nullptr);
};

} // namespace tessaly
