/*
 * Lets the user pick one of several removable drives for the export. The dialog keeps its own copy
 * of the drives and lists them with DriveLines, and chosen() maps the selected row back to that
 * copy. ChooseRemovableDrive skips the dialog for zero or one drive; otherwise it opens the dialog
 * without blocking and calls back after OK only.
 */
#include "config_editor/Frm_Select_Rem_Drive.h"

#include "core/Global_Texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessaly {

Frm_Select_Rem_Drive::Frm_Select_Rem_Drive(const std::vector<removable_drive>& drives, QWidget* owner)
    : QDialog(owner)
    , m_drives(drives)
{
    setObjectName(QStringLiteral("Frm_Select_Rem_Drive"));
    setWindowTitle(ResText(1600));
    setModal(true);
    // These two lines are the same in both languages.
    Label1 = new QLabel(QString::fromUtf8("Plusieurs disques amovibles ont été détectés sur votre ordinateur.\n"
                                          "Sélectionnez le disque amovible sur lequel exporter la configuration "
                                          "puis cliquez sur OK"),
                        this);
    Label1->setWordWrap(true);
    List_Str_Rem_Drives = new QListWidget(this);
    List_Str_Rem_Drives->setObjectName(QStringLiteral("List_Str_Rem_Drives"));
    List_Str_Rem_Drives->addItems(DriveLines(m_drives));
    Cmd_OK = new QPushButton(QLatin1Char('&') + ResText(162), this);
    Cmd_OK->setObjectName(QStringLiteral("Cmd_OK"));
    Cmd_OK->setDefault(true);
    // OK stays off until a row becomes current; currentRowChanged reports -1 when none is.
    Cmd_OK->setEnabled(false);
    Cmd_Cancel = new QPushButton(QLatin1Char('&') + ResText(161), this);
    Cmd_Cancel->setObjectName(QStringLiteral("Cmd_Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Cmd_OK);
    buttons->addWidget(Cmd_Cancel);
    auto* all = new QVBoxLayout(this);
    all->addWidget(Label1);
    all->addWidget(List_Str_Rem_Drives);
    all->addLayout(buttons);
    connect(List_Str_Rem_Drives, &QListWidget::currentRowChanged, this,
            [this](int row) { Cmd_OK->setEnabled(row >= 0); });
    connect(Cmd_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(Cmd_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

const removable_drive* Frm_Select_Rem_Drive::chosen() const
{
    const int row = List_Str_Rem_Drives->currentRow();
    // Null unless the dialog was accepted and the row indexes the copy; the pointer lives only as
    // long as the dialog.
    if (result() != QDialog::Accepted || row < 0 || row >= static_cast<int>(m_drives.size()))
        return nullptr;
    return &m_drives[static_cast<std::size_t>(row)];
}

void ChooseRemovableDrive(QWidget* owner, const std::vector<removable_drive>& drives,
                          std::function<void(const removable_drive&)> chosen)
{
    if (drives.empty())
        return;
    if (drives.size() == 1) {
        chosen(drives.front());
        return;
    }
    auto* dialog = new Frm_Select_Rem_Drive(drives, owner);
    // Deletion is deferred past finished, so chosen() can still be read in the handler; a cancel
    // calls nothing.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, chosen = std::move(chosen)](int) {
        if (const removable_drive* d = dialog->chosen())
            chosen(*d);
    });
    dialog->open();
}

} // namespace tessaly
