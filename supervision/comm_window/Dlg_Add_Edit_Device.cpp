/*
 * Runs the add/edit link dialog as a thin view over device_dialog_model. Each user action on a
 * control is passed to the model, and sync() then copies the whole model state back into every
 * control. m_syncing is set for the length of that copy, so handlers that watch programmatic
 * signals ignore it. Port lists arrive through the port_lister given at construction. scanPorts()
 * refuses overlapping scans and tolerates the dialog being destroyed before the answer comes.
 */
#include "comm_window/Dlg_Add_Edit_Device.h"

#include "core/Global_Texts.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tessaly {

Dlg_Add_Edit_Device::Dlg_Add_Edit_Device(port_lister listPorts, QWidget* parent)
    : QDialog(parent)
    , m_listPorts(std::move(listPorts))
{
    setModal(true);
    Cb_Model = new QComboBox(this);
    for (const model_choice& c : m_model.models())
        Cb_Model->addItem(c.name);
    Opt_If[0] = new QRadioButton(ResText(302), this);
    Opt_If[1] = new QRadioButton(ResText(303), this);
    Cb_Com_Port = new QComboBox(this);
    Msk_IP_Adr = new QLineEdit(this);
    Msk_IP_Adr->setPlaceholderText(QStringLiteral("   .   .   .   "));
    Msk_IP_Adr->setMaxLength(15);
    // The validator only limits the field to digits and dots. Whether the address is well formed
    // is left to the model, whose ipValid() colours the field in sync().
    Msk_IP_Adr->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), Msk_IP_Adr));
    Msk_IP_Adr->setAutoFillBackground(true);
    CWNE_MB_Adr = new QSpinBox(this);
    CWNE_MB_Adr->setRange(1, 255);
    Cmd_OK = new QPushButton(this);
    Cmd_Cancel = new QPushButton(ResText(161), this);
    Cmd_OK->setDefault(true);

    auto* modelRow = new QFormLayout;
    modelRow->addRow(new QLabel(ResText(300), this), Cb_Model);
    auto* frame = new QGroupBox(ResText(301), this);
    auto* grid = new QFormLayout(frame);
    grid->addRow(Opt_If[0], Cb_Com_Port);
    grid->addRow(Opt_If[1], Msk_IP_Adr);
    auto* address = new QFormLayout;
    address->addRow(new QLabel(ResText(304), this), CWNE_MB_Adr);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Cmd_OK);
    buttons->addWidget(Cmd_Cancel);
    auto* all = new QVBoxLayout(this);
    all->addLayout(modelRow);
    all->addWidget(frame);
    all->addLayout(address);
    all->addLayout(buttons);

    connect(Cb_Model, qOverload<int>(&QComboBox::activated), this, [this](int row) {
        m_model.ChooseModel(row);
        sync();
    });
    for (int i = 0; i < 2; ++i) {
        connect(Opt_If[i], &QRadioButton::clicked, this, [this, i] {
            // Ignored while sync() sets the buttons' checked state, so the model is not told the
            // choice it just reported.
            if (m_syncing)
                return;
            m_model.ChooseInterface(i);
            sync();
            // Opt_If indices share the model's interface numbering: sync() checks Opt_If[0]
            // exactly when the choice is Serial.
            if (i == device_dialog_model::Ethernet)
                Msk_IP_Adr->setFocus();
        });
    }
    connect(Cb_Com_Port, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        // A port index the model refuses starts a new scan; sync() then puts the shown selection
        // back to the model's.
        if (!m_model.ChoosePort(index))
            scanPorts();
        sync();
    });
    connect(Msk_IP_Adr, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_model.SetIpText(text);
        sync();
    });
    // setValue in sync() emits valueChanged too; the guard keeps that echo from being written back
    // into the model.
    connect(CWNE_MB_Adr, qOverload<int>(&QSpinBox::valueChanged), this, [this](int v) {
        if (!m_syncing)
            m_model.SetModbusAddress(v);
    });
    connect(Cmd_OK, &QPushButton::clicked, this, [this] {
        if (m_model.Cmd_OK())
            accept();
    });
    connect(Cmd_Cancel, &QPushButton::clicked, this, [this] {
        m_model.Cmd_Cancel();
        reject();
    });
    // Controls show the model state first, even when there is no lister or the lister answers
    // before returning.
    sync();
    scanPorts();
}

void Dlg_Add_Edit_Device::SetConnInfos(std::uint8_t idSlave)
{
    m_model.SetConnInfos(idSlave);
    sync();
}

void Dlg_Add_Edit_Device::scanPorts()
{
    // A second request while one is pending is dropped until the first callback clears m_scanning.
    if (!m_listPorts || m_scanning)
        return;
    m_scanning = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // self turns null if the dialog is destroyed before the lister calls back.
    QPointer<Dlg_Add_Edit_Device> self(this);
    m_listPorts([self](const std::vector<std::uint8_t>& ports) {
        // Restored before the null check, so the cursor pushed above is popped even when the
        // dialog is gone.
        QApplication::restoreOverrideCursor();
        if (!self)
            return;
        self->m_scanning = false;
        self->m_model.SetPorts(ports);
        self->sync();
        emit self->portsListed();
    });
}

void Dlg_Add_Edit_Device::sync()
{
    m_syncing = true;
    setWindowTitle(m_model.caption());
    Cmd_OK->setText(m_model.okText().isEmpty() ? ResText(308) : m_model.okText());
    Cb_Model->setCurrentIndex(m_model.modelRow());
    const bool serial = m_model.interfaceChoice() == device_dialog_model::Serial;
    Opt_If[0]->setChecked(serial);
    Opt_If[1]->setChecked(!serial);
    Opt_If[0]->setEnabled(m_model.serialEnabled());
    Opt_If[1]->setEnabled(m_model.ethernetEnabled());
    // The list is rebuilt only when it differs. For example, with 3 items where item 2 changed,
    // the lambda returns true and the combo is refilled; identical entries keep the existing
    // items.
    if (Cb_Com_Port->count() != m_model.portEntries().size()
        || [&] {
               for (int i = 0; i < Cb_Com_Port->count(); ++i) {
                   if (Cb_Com_Port->itemText(i) != m_model.portEntries().at(i))
                       return true;
               }
               return false;
           }()) {
        Cb_Com_Port->clear();
        Cb_Com_Port->addItems(m_model.portEntries());
    }
    Cb_Com_Port->setCurrentIndex(m_model.portIndex());
    Cb_Com_Port->setEnabled(serial);
    // Setting identical text is skipped, so the caret is not moved while the user is typing.
    if (Msk_IP_Adr->text() != m_model.ipText())
        Msk_IP_Adr->setText(m_model.ipText());
    Msk_IP_Adr->setEnabled(!serial);
    QPalette pal = Msk_IP_Adr->palette();
    pal.setColor(QPalette::Base, m_model.ipValid() ? Qt::white : Qt::red);
    Msk_IP_Adr->setPalette(pal);
    CWNE_MB_Adr->setValue(m_model.modbusAddress());
    Cmd_OK->setEnabled(m_model.okEnabled());
    m_syncing = false;
}

} // namespace tessaly
