#pragma once
#include <QDialog>

class QLabel;

namespace tessaly {

// A small centred window with one message line: the wait window (text 123)
// and, with text 125, the closing window. It shows without taking the
// keyboard from the window the user works in.
class Frm_Patientez : public QDialog {
    Q_OBJECT
public:
    explicit Frm_Patientez(QWidget* parent = nullptr, int textId = 123);
    QLabel* Label1 = nullptr;
};

// The window shown while the program closes.
class Frm_Closing_App : public Frm_Patientez {
    Q_OBJECT
public:
    explicit Frm_Closing_App(QWidget* parent = nullptr) : Frm_Patientez(parent, 125) {}
};

} // namespace tessaly
