#pragma once
#include "platform/printing.h"

#include <QDialog>
#include <functional>
#include <optional>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

// The printer choice shared by every printout: the installed printers by
// name, the printer of the last printout (or the system's default) first
// selected. Shown modally; afterwards Cancelled and PrinterName tell the
// choice (PrinterName is empty after Cancel and after the window's close
// button; Cancelled is true only after Cancel).
namespace tessaly {

class Dlg_Print_Cfg : public QDialog {
    Q_OBJECT
public:
    explicit Dlg_Print_Cfg(QWidget* owner);

    bool Cancelled = false;
    QString PrinterName;

    QGroupBox* Frame_Printer = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* Cmb_Printers = nullptr;
    // Shown in place of an empty list: no printer is installed.
    QLabel* Lbl_No_Printer = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;

    // Fills the list (printers in the system's order) and selects the one
    // named, or the first. With no printer, the dialog says so, logs it and
    // keeps OK off: only Cancel closes it.
    void fill(const QStringList& printers, const QString& current);

protected:
    void reject() override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void OKButton_Click();
    void CancelButton_Click();
};

// The callers' side of the choice: the dialog, then the installed printer of
// that name; nothing when the choice was cancelled or named no printer.
// apply_style, when given, styles the dialog as the program's windows.
std::optional<platform::print_target> ChoosePrinter(QWidget* owner,
                                                    const std::function<void(QWidget*)>& apply_style = {});

// Text with a keyboard mnemonic on its first letter ("&Print"), an "&" of the
// text itself kept as a plain "&".
QString WithMnemonic(const QString& text);

} // namespace tessaly
