/*
 * Keeps the state of the dialog that adds or edits one connected device and applies its rules to
 * it. SetConnInfos loads an entry from FindDevice into record and picks the matching model row,
 * interface, port and IP text. The Choose and Set methods change that state as the user acts, and
 * Cmd_OK folds it back into record and stores it with AddDevice or UpdateDevice. ChooseModel
 * decides which interfaces a model allows, and SetConnInfos and SetPorts both reselect the entry's
 * port in the current list.
 */
#include "comm_window/device_dialog_model.h"

#include "core/Global_Texts.h"
#include "program_state/program_devices.h"

#include <QRegularExpression>
#include <algorithm>

namespace tessaly {

bool IsDottedIp(const QString& text)
{
    static const QRegularExpression re(
        QStringLiteral("^((25[0-5]|2[0-4]\\d|1?\\d?\\d)\\.){3}(25[0-5]|2[0-4]\\d|1?\\d?\\d)$"));
    if (!re.match(text).hasMatch())
        return false;
    // The pattern lets "01" through: a part of two or three digits must not start with 0.
    for (const QString& part : text.split(QLatin1Char('.'))) {
        // A lone "0" is accepted, "00" is refused.
        if (part.size() > 1 && part.startsWith(QLatin1Char('0')))
            return false;
    }
    return true;
}

bool IpFieldValid(bool ethernet, const QString& text)
{
    // An empty field counts as valid even on Ethernet, and on serial the text is not checked.
    // Example: (true, "") gives true, (true, "10.0.0") false, (false, "abc") true.
    return !ethernet || text.isEmpty() || IsDottedIp(text);
}

QList<model_choice> ConnectionModelChoices()
{
    QList<model_choice> out = ModelChoices();
    // An empty catalogue still yields a "-" row of ModelType::None, beside the small models' row
    // inserted below.
    if (out.isEmpty())
        out.append(model_choice{QStringLiteral("-"), ModelType::None});
    // The small models have no row of their own in the catalogue's list (no
    // configuration is made for them): one row stands for both, before the
    // panel; the probe tells them apart.
    const model_choice talvo{ModelName(ModelType::TalvoT), ModelType::TalvoT};
    qsizetype at = out.size();
    // The loop keeps the last Quenby row, so the Talvo row goes just before it, or at the end when
    // there is none. Example: [A, Quenby, B] becomes [A, TalvoT, Quenby, B].
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out.at(i).type == ModelType::Quenby)
            at = i;
    }
    out.insert(at, talvo);
    return out;
}

device_dialog_model::device_dialog_model()
    : m_models(ConnectionModelChoices())
{
    // Row 0 sets record.Model and the allowed interfaces; the serial interface is then forced
    // whatever row 0 chose.
    ChooseModel(0);
    ChooseInterface(Serial);
    record.ModbusAddress = 1;
}

void device_dialog_model::ChooseModel(int row)
{
    // An out-of-range row changes nothing. A row the user picks ends the unlisted state, so Cmd_OK
    // then stores the row's model.
    if (row < 0 || row >= m_models.size())
        return;
    m_modelRow = row;
    m_modelUnlisted = false;
    const ModelType t = m_models.at(row).type;
    record.Model = ModelCode(t);
    enableInterfaces(t);
    ChooseInterface(t == ModelType::Quenby ? Ethernet : Serial);
}

void device_dialog_model::enableInterfaces(ModelType t)
{
    // Quenby allows Ethernet only, TalvoT and TalvoTH serial only, and every other model both.
    m_serialEnabled = t != ModelType::Quenby;
    m_ethernetEnabled = t != ModelType::TalvoT && t != ModelType::TalvoTH;
}

void device_dialog_model::ChooseInterface(int choice)
{
    // Only Serial and Ethernet are taken; the enabled flags are not consulted here.
    if (choice != Serial && choice != Ethernet)
        return;
    m_interface = choice;
}

bool device_dialog_model::isRefreshEntry(int index) const
{
    // The refresh entry is the last one, since SetPorts appends it and the default list holds only
    // it.
    return index == m_ports.size() - 1;
}

bool device_dialog_model::ChoosePort(int index)
{
    // An index outside the list is ignored and reports true. The refresh entry is still stored as
    // current, and false tells the caller to scan and call SetPorts.
    if (index < 0 || index >= m_ports.size())
        return true;
    m_portIndex = index;
    return !isRefreshEntry(index);
}

void device_dialog_model::SetModbusAddress(int address)
{
    // Example: 0 becomes 1 and 300 becomes 255, so the cast to uint8_t never wraps.
    record.ModbusAddress = static_cast<std::uint8_t>(std::clamp(address, 1, 255));
}

void device_dialog_model::selectPort(std::uint8_t port)
{
    const int at = static_cast<int>(m_ports.indexOf(QString::number(port)));
    // Ports are matched by text. Example: ports {3, 7} give "3", "7" and the refresh entry; port 7
    // selects index 1, and port 9 falls back to 0. With no ports, index 0 is the refresh entry
    // itself, so OK stays off on serial.
    m_portIndex = at >= 0 && !isRefreshEntry(at) ? at : 0;
}

void device_dialog_model::SetPorts(const std::vector<std::uint8_t>& ports)
{
    m_ports.clear();
    for (const std::uint8_t p : ports)
        m_ports << QString::number(p);
    m_ports << QString::fromLatin1(kRefreshPortsEntry);
    selectPort(record.ComPort);
}

void device_dialog_model::SetConnInfos(std::uint8_t idSlave)
{
    record = FindDevice(idSlave);
    if (idSlave == kFreeSlot) {
        m_caption = ResText(305);
        m_okText = ResText(308);
        ChooseModel(0);
        ChooseInterface(Serial);
        selectPort(record.ComPort);
        record.ModbusAddress = 1;
        return;
    }
    m_okText = ResText(306);
    m_caption = ResText(307);
    ModelType shown = ModelTypeFromCode(record.Model);
    ModelListIndex(shown); // models 9 and 10 are shown as the rows of 4 and 5
    bool listed = false;
    // Takes the first row of the same model, or the small models' row for either Talvo model; the
    // interface is chosen again below from IfType.
    for (int i = 0; i < m_models.size() && !listed; ++i) {
        if (m_models.at(i).type == shown || sameSmallModelRow(m_models.at(i).type, shown)) {
            ChooseModel(i);
            listed = true;
        }
    }
    // ChooseModel wrote the row's model: the entry keeps its own until OK.
    record.Model = FindDevice(idSlave).Model;
    // A model with no row keeps its own interface rules and is flagged so that Cmd_OK keeps it.
    if (!listed) {
        m_modelUnlisted = true;
        enableInterfaces(ModelTypeFromCode(record.Model));
    }
    // Any interface type other than serial or kFreeSlot is shown as Ethernet, with port index 0
    // and the stored IP text.
    if (record.IfType != kIfSerial && record.IfType != kFreeSlot) {
        ChooseInterface(Ethernet);
        m_portIndex = 0;
        m_ipText = record.IpAddress;
    } else {
        ChooseInterface(Serial);
        selectPort(record.ComPort);
        m_ipText.clear();
    }
}

bool device_dialog_model::sameSmallModelRow(ModelType row, ModelType model)
{
    // Any two Talvo-family models share the row: a TalvoTH entry matches the TalvoT row.
    return FamilyOf(row) == model_family::Talvo && FamilyOf(model) == model_family::Talvo;
}

bool device_dialog_model::okEnabled() const
{
    if (!ipValid())
        return false;
    return m_interface == Ethernet || !isRefreshEntry(m_portIndex);
}

bool device_dialog_model::Cmd_OK()
{
    if (!okEnabled())
        return false;
    // Example: a TalvoTH entry shown on the TalvoT row keeps TalvoTH, and if the user picks the
    // Quenby row instead, Quenby is stored.
    const ModelType row = m_models.at(m_modelRow).type;
    const ModelType own = ModelTypeFromCode(record.Model);
    // The row that stands for the entry's own model keeps it.
    const ModelType model = m_modelUnlisted || sameSmallModelRow(row, own) ? own : row;
    record.Model = ModelCode(model);
    if (m_interface == Serial) {
        // The port number is read back from the chosen entry's text.
        record.ComPort = static_cast<std::uint8_t>(m_ports.at(m_portIndex).trimmed().toInt());
        record.IfType = kIfSerial;
    } else {
        record.IpAddress = m_ipText;
        // Over Ethernet a Quenby uses Modbus TCP, and any other model RTU over TCP.
        record.IfType = model == ModelType::Quenby ? kIfModbusTcp : kIfRtuOverTcp;
    }
    // kFreeSlot marks a new entry, which is added; any other id is updated in place.
    if (record.IdSlave == kFreeSlot)
        AddDevice(record);
    else
        UpdateDevice(record);
    Executed = true;
    RetIdSlave = record.IdSlave;
    return true;
}

} // namespace tessaly
