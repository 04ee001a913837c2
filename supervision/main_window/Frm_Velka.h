#pragma once
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tessaly {

// The about window: the program title and version, then the optional
// custom/splash.txt lines and custom/splash.bmp picture of the install root.
class Frm_Velka : public QDialog {
    Q_OBJECT
public:
    explicit Frm_Velka(QWidget* parent = nullptr);

    QLabel* Image1 = nullptr;
    QPlainTextEdit* Txt_Contact = nullptr;
    QPushButton* Cmd_Ok = nullptr;
};

} // namespace tessaly
