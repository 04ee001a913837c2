#pragma once
#include "recorder_tools/radio_tools_model.h"

#include <QDialog>
#include <memory>
#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace tessaly {

class recorder_session;

// The gateway settings of the recorder in position 1: a window of the main
// window, not modal, over gateway_settings_model. It stays open after a
// configuration, with its entries.
class Frm_Cfg_Network : public QDialog {
    Q_OBJECT
public:
    Frm_Cfg_Network(std::unique_ptr<gateway_settings_model> model, QWidget* owner);
    ~Frm_Cfg_Network() override;

    gateway_settings_model& model() { return *m_model; }
    gateway_settings settings() const;
    void Cmd_Config_Click();

    QComboBox* Cb_Adr_Gw = nullptr;
    QComboBox* Cb_Channel = nullptr;
    QLineEdit* Txt_Pan_ID = nullptr;
    QLineEdit* Txt_Ext_Pan_ID = nullptr;
    QPushButton* Cmd_Config = nullptr;
    QPushButton* Btn_Cancel = nullptr;

    void reject() override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    std::unique_ptr<gateway_settings_model> m_model;
};

// Opens the gateway settings over owner (or brings the open one forward);
// it pauses supervision only while its write runs, and says so with its
// kHoldsPauseProperty.
Frm_Cfg_Network* ShowGatewaySettings(QWidget* owner, recorder_session& session);

} // namespace tessaly
