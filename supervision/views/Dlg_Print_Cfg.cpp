/*
 * Builds and runs the modal printer choice. The constructor lays out a labelled list, a no-printer
 * notice and OK and Cancel, then fills the list from the installed printers. OK stores the
 * selected name; Cancel and Escape set Cancelled and clear it; the close button only clears it.
 * ChoosePrinter reads these two fields after exec and turns them into an installed printer.
 */
#include "views/Dlg_Print_Cfg.h"

#include "core/Global_Log.h"
#include "core/Global_Texts.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessaly {

QString WithMnemonic(const QString& text)
{
    // Every "&" is doubled first so the text's own ampersands show literally; then one "&" goes
    // before the first letter or digit, e.g. "R&D print" becomes "&R&&D print". Text with no
    // letter or digit gets no mnemonic.
    QString s = text;
    s.replace(QLatin1Char('&'), QStringLiteral("&&"));
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i].isLetterOrNumber()) {
            s.insert(i, QLatin1Char('&'));
            break;
        }
    }
    return s;
}

Dlg_Print_Cfg::Dlg_Print_Cfg(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Dlg_Print_Cfg"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(ResText(500));
    auto* layout = new QVBoxLayout(this);
    Frame_Printer = new QGroupBox(ResText(501), this);
    auto* column = new QVBoxLayout(Frame_Printer);
    auto* row = new QHBoxLayout;
    column->addLayout(row);
    Label1 = new QLabel(WithMnemonic(ResText(502)), Frame_Printer);
    Cmb_Printers = new QComboBox(Frame_Printer);
    Cmb_Printers->setObjectName(QStringLiteral("Cmb_Printers"));
    Cmb_Printers->setEditable(false);
    Cmb_Printers->setMinimumWidth(220);
    Label1->setBuddy(Cmb_Printers);
    row->addWidget(Label1);
    row->addWidget(Cmb_Printers, 1);
    Lbl_No_Printer = new QLabel(ResText(504), Frame_Printer);
    Lbl_No_Printer->setObjectName(QStringLiteral("Lbl_No_Printer"));
    Lbl_No_Printer->setWordWrap(true);
    Lbl_No_Printer->hide();
    column->addWidget(Lbl_No_Printer);
    layout->addWidget(Frame_Printer);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OKButton = new QPushButton(WithMnemonic(ResText(162)), this);
    OKButton->setDefault(true);
    CancelButton = new QPushButton(WithMnemonic(ResText(161)), this);
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);
    connect(OKButton, &QPushButton::clicked, this, &Dlg_Print_Cfg::OKButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &Dlg_Print_Cfg::CancelButton_Click);
    fill(platform::printer_names(), platform::current_printer_name());
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void Dlg_Print_Cfg::fill(const QStringList& printers, const QString& current)
{
    PrinterName.clear();
    // Both results are reset, so a refill keeps no earlier choice.
    Cancelled = false;
    Cmb_Printers->clear();
    Cmb_Printers->addItems(printers);
    // indexOf gives -1 when the current name is not listed; std::max turns that into 0, the first
    // printer.
    Cmb_Printers->setCurrentIndex(std::max<int>(0, static_cast<int>(printers.indexOf(current))));
    const bool none = printers.isEmpty();
    Lbl_No_Printer->setVisible(none);
    Cmb_Printers->setEnabled(!none);
    OKButton->setEnabled(!none);
    OKButton->setDefault(!none);
    // With no printer, Enter presses Cancel, since OK is disabled.
    CancelButton->setDefault(none);
    if (none)
        WriteLog(QStringLiteral("Impression : aucune imprimante installée"));
}

void Dlg_Print_Cfg::OKButton_Click()
{
    Cancelled = false;
    PrinterName = Cmb_Printers->currentText();
    accept();
}

void Dlg_Print_Cfg::CancelButton_Click()
{
    Cancelled = true;
    PrinterName.clear();
    QDialog::reject();
}

void Dlg_Print_Cfg::reject()
{
    // The window's close button: no printer, and not a cancel.
    PrinterName.clear();
    QDialog::reject();
}

void Dlg_Print_Cfg::keyPressEvent(QKeyEvent* e)
{
    // The Escape key is the Cancel button.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        // Escape goes through CancelButton_Click so Cancelled is set; QDialog's own Escape
        // handling would call reject, which leaves it false.
        CancelButton_Click();
        return;
    }
    QDialog::keyPressEvent(e);
}

std::optional<platform::print_target> ChoosePrinter(QWidget* owner, const std::function<void(QWidget*)>& apply_style)
{
    Dlg_Print_Cfg dlg(owner);
    if (apply_style)
        apply_style(&dlg);
    dlg.exec();
    // An empty name covers the close button as well as Cancel.
    if (dlg.Cancelled || dlg.PrinterName.isEmpty())
        return std::nullopt;
    const QStringList installed = platform::printer_names();
    // The list is read again after the dialog: a printer removed meanwhile falls back to the
    // current printer, and an empty name gives nothing.
    const QString name = installed.contains(dlg.PrinterName) ? dlg.PrinterName : platform::current_printer_name();
    if (name.isEmpty())
        return std::nullopt;
    return platform::print_target::printer_named(name);
}

} // namespace tessaly
