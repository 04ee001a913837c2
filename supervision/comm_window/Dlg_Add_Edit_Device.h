#pragma once
#include "comm_window/device_dialog_model.h"

#include <QDialog>
#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace tessaly {

// The dialog that adds or edits one link, over device_dialog_model. Its
// port list is asked of the recorder session through list_ports, which calls
// back on this dialog's thread with the ports that opened.
class Dlg_Add_Edit_Device : public QDialog {
    Q_OBJECT
public:
    using port_callback = std::function<void(const std::vector<std::uint8_t>&)>;
    using port_lister = std::function<void(port_callback)>;

    explicit Dlg_Add_Edit_Device(port_lister listPorts, QWidget* parent = nullptr);

    void SetConnInfos(std::uint8_t idSlave);
    bool Executed() const { return m_model.Executed; }
    std::uint8_t RetIdSlave() const { return m_model.RetIdSlave; }
    device_dialog_model& model() { return m_model; }
    // True while a port scan runs.
    bool scanning() const { return m_scanning; }

    // The controls, by their names.
    QComboBox* Cb_Model = nullptr;
    QRadioButton* Opt_If[2] = {nullptr, nullptr};
    QComboBox* Cb_Com_Port = nullptr;
    QLineEdit* Msk_IP_Adr = nullptr;
    QSpinBox* CWNE_MB_Adr = nullptr;
    QPushButton* Cmd_OK = nullptr;
    QPushButton* Cmd_Cancel = nullptr;

signals:
    void portsListed();

private:
    void scanPorts();
    // Shows the model's state in the controls.
    void sync();

    device_dialog_model m_model;
    port_lister m_listPorts;
    bool m_syncing = false;
    bool m_scanning = false;
};

} // namespace tessaly
