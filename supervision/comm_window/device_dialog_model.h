#pragma once
#include "core/Global_Connected_Devices.h"
#include "core/IDevices_Models.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// The state and rules of the dialog that adds or edits one link: the window
// shows this state and hands every user action to it.
namespace tessaly {

// The last entry of the port list: choosing it scans the ports again.
inline constexpr const char* kRefreshPortsEntry = "Actualiser";

// A dotted IPv4 address, each part 0 to 255 without leading zeros.
bool IsDottedIp(const QString& text);
// The IP field is valid unless Ethernet is chosen and it holds a text that is
// not a dotted address.
bool IpFieldValid(bool ethernet, const QString& text);

// The models the dialog offers: the catalogue's list and a row for the small
// models, whose probe wakes them (the row of "-" tries that too).
QList<model_choice> ConnectionModelChoices();

class device_dialog_model {
public:
    enum Interface { Serial = 0, Ethernet = 1 };

    // The dialog's load: model rows, the serial interface, no port yet.
    device_dialog_model();

    // Fills the dialog from the entry idSlave (255: a new entry).
    void SetConnInfos(std::uint8_t idSlave);
    // A new port list (numbers of the ports that opened); selects the
    // entry's port, else the first.
    void SetPorts(const std::vector<std::uint8_t>& ports);

    void ChooseModel(int row);
    void ChooseInterface(int choice);
    // False when the chosen entry is the refresh entry (the caller scans again).
    bool ChoosePort(int index);
    void SetIpText(const QString& text) { m_ipText = text; }
    void SetModbusAddress(int address);

    // Stores the entry (added or updated) and sets Executed and RetIdSlave.
    // False, nothing stored, when OK is not allowed.
    bool Cmd_OK();
    void Cmd_Cancel() { Executed = false; }

    const QList<model_choice>& models() const { return m_models; }
    int modelRow() const { return m_modelRow; }
    int interfaceChoice() const { return m_interface; }
    bool serialEnabled() const { return m_serialEnabled; }
    bool ethernetEnabled() const { return m_ethernetEnabled; }
    const QStringList& portEntries() const { return m_ports; }
    int portIndex() const { return m_portIndex; }
    bool isRefreshEntry(int index) const;
    const QString& ipText() const { return m_ipText; }
    int modbusAddress() const { return record.ModbusAddress; }
    bool ipValid() const { return IpFieldValid(m_interface == Ethernet, m_ipText); }
    // OK needs a valid IP field and, on the serial interface, a port number.
    bool okEnabled() const;
    // Caption (text 305 or 307) and OK text (308 or 306).
    QString caption() const { return m_caption; }
    QString okText() const { return m_okText; }

    DeviceRecord record;
    bool Executed = false;
    std::uint8_t RetIdSlave = kFreeSlot;

private:
    // The small models' row stands for both of them.
    static bool sameSmallModelRow(ModelType row, ModelType model);
    void selectPort(std::uint8_t port);
    void enableInterfaces(ModelType t);

    QList<model_choice> m_models;
    int m_modelRow = 0;
    // The entry's model has no row in the list (the Talvo models): OK keeps it
    // unless the user chooses a row.
    bool m_modelUnlisted = false;
    int m_interface = Serial;
    bool m_serialEnabled = true;
    bool m_ethernetEnabled = true;
    QStringList m_ports{QString::fromLatin1(kRefreshPortsEntry)};
    int m_portIndex = 0;
    QString m_ipText;
    QString m_caption;
    QString m_okText;
};

} // namespace tessaly
