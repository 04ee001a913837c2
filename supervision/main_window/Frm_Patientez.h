#pragma once
#include <QDialog>

class QLabel;

namespace tessaly {

// A small centred window with one message line that keeps the focus while
// shown: the wait window (text 123) and, with text 125, the closing window.
class Frm_Patientez : public QDialog {
    Q_OBJECT
public:
    explicit Frm_Patientez(QWidget* parent = nullptr, int textId = 123);
    QLabel* Label1 = nullptr;

protected:
    void changeEvent(QEvent* e) override;
};

// The window shown while the program closes.
class Frm_Closing_App : public Frm_Patientez {
    Q_OBJECT
public:
    explicit Frm_Closing_App(QWidget* parent = nullptr) : Frm_Patientez(parent, 125) {}
};

} // namespace tessaly
