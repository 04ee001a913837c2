/*
 * Builds the non-modal gateway settings dialog and hands its entries to gateway_settings_model,
 * which the dialog owns. While the model is busy the configure button is off. The model's pause
 * state is copied into kHoldsPauseProperty so that other code can tell whether this window keeps
 * supervision paused. Every way of closing (Cancel, Escape, the window frame) goes through
 * closeEvent, which calls finish() on the model. ShowGatewaySettings brings forward a window that
 * is already open rather than creating a second one.
 */
#include "recorder_tools/Frm_Cfg_Network.h"

#include "core/Global_Texts.h"
#include "live/pause_holder.h"
#include "recorder_tools/Frm_open_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessaly {

Frm_Cfg_Network::Frm_Cfg_Network(std::unique_ptr<gateway_settings_model> model, QWidget* owner)
    : QDialog(owner)
    , m_model(std::move(model))
{
    setObjectName(QStringLiteral("Frm_Cfg_Network"));
    // Qt deletes the dialog when it closes, and m_model and its model go with it, so a pointer
    // returned by ShowGatewaySettings is not valid after a close.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(ResText(1760));
    auto* root = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    Cb_Adr_Gw = new QComboBox(this);
    // Gateway addresses 1 to 7 are offered, and the text of the chosen item is what settings()
    // passes on.
    for (int g = 1; g <= 7; ++g)
        Cb_Adr_Gw->addItem(QString::number(g));
    Cb_Channel = new QComboBox(this);
    // Channel 0 comes first, then 11 to 26, so a list index is not the channel number: index 1 is
    // channel 11 and index 16 is channel 26.
    Cb_Channel->addItem(QStringLiteral("0"));
    for (int c = 11; c <= 26; ++c)
        Cb_Channel->addItem(QString::number(c));
    // Nothing chosen at first.
    Cb_Adr_Gw->setCurrentIndex(-1);
    Cb_Channel->setCurrentIndex(-1);
    Txt_Pan_ID = new QLineEdit(this);
    // The field only caps the length; settings() passes on the text as typed.
    Txt_Pan_ID->setMaxLength(4);
    Txt_Ext_Pan_ID = new QLineEdit(this);
    Txt_Ext_Pan_ID->setMaxLength(16);
    // The field is wide enough for 18 broad characters: room for the 16 allowed plus a margin.
    Txt_Ext_Pan_ID->setMinimumWidth(Txt_Ext_Pan_ID->fontMetrics().horizontalAdvance(QString(18, QLatin1Char('D'))));
    form->addRow(ResText(1761), Cb_Adr_Gw);
    form->addRow(ResText(1762), Cb_Channel);
    form->addRow(ResText(1763), Txt_Pan_ID);
    form->addRow(ResText(1764), Txt_Ext_Pan_ID);
    root->addLayout(form);
    auto* buttons = new QHBoxLayout;
    Cmd_Config = new QPushButton(ResText(1760), this);
    Cmd_Config->setDefault(true);
    Btn_Cancel = new QPushButton(ResText(1765), this);
    buttons->addStretch(1);
    buttons->addWidget(Cmd_Config);
    buttons->addWidget(Btn_Cancel);
    root->addLayout(buttons);

    connect(Cmd_Config, &QPushButton::clicked, this, &Frm_Cfg_Network::Cmd_Config_Click);
    connect(Btn_Cancel, &QPushButton::clicked, this, &QWidget::close);
    // Configuring is blocked while the model is busy, so a second write cannot start over a
    // running one.
    connect(m_model.get(), &gateway_settings_model::busy_changed, this, [this](bool busy) { Cmd_Config->setEnabled(!busy); });
    // The property is read once here in case the model already holds a pause, then kept in step by
    // pause_held.
    setProperty(kHoldsPauseProperty, m_model->holds_pause());
    connect(m_model.get(), &gateway_settings_model::pause_held, this,
            [this](bool held) { setProperty(kHoldsPauseProperty, held); });
}

Frm_Cfg_Network::~Frm_Cfg_Network() = default;

gateway_settings Frm_Cfg_Network::settings() const
{
    // With nothing chosen (index -1), currentText() is empty, so an untouched combo box hands the
    // model an empty string.
    return {Cb_Adr_Gw->currentText(), Cb_Channel->currentText(), Txt_Pan_ID->text(), Txt_Ext_Pan_ID->text()};
}

void Frm_Cfg_Network::Cmd_Config_Click()
{
    m_model->configure(settings());
}

// Escape is sent to close() instead of QDialog's own reject, so closeEvent, and with it finish(),
// also runs on this path.
void Frm_Cfg_Network::reject()
{
    close();
}

void Frm_Cfg_Network::closeEvent(QCloseEvent* e)
{
    // finish() runs on every close, before the dialog is accepted and deleted.
    m_model->finish();
    e->accept();
}

Frm_Cfg_Network* ShowGatewaySettings(QWidget* owner, recorder_session& session)
{
    // An open gateway window is returned as it is, so its entries stay and no second model is
    // created.
    if (auto* open = RaiseOpenWindow<Frm_Cfg_Network>(owner))
        return open;
    auto* w = new Frm_Cfg_Network(std::make_unique<gateway_settings_model>(session), owner);
    w->show();
    return w;
}

} // namespace tessaly
