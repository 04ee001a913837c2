#include "core/Global_Connected_Devices.h"

#include "core/IDevices_Models.h"

#include <array>

namespace tessaly {

void ClearDevice(DeviceRecord& record)
{
    record = DeviceRecord{};
}

void ClearAllDevices(device_table& table)
{
    for (auto& d : table)
        ClearDevice(d);
}

DeviceRecord FindDevice(const device_table& table, std::uint8_t idSlave)
{
    for (const auto& d : table) {
        if (d.IdSlave == idSlave)
            return d;
    }
    return DeviceRecord{};
}

std::int16_t AddDevice(device_table& table, DeviceRecord& record)
{
    int slot = 0;
    std::array<bool, device_table::size() + 1> taken{};
    for (int i = 1; i <= static_cast<int>(device_table::size()); ++i) {
        const std::uint8_t id = table(i).IdSlave;
        if (id == kFreeSlot) {
            if (slot == 0)
                slot = i;
        } else if (id >= 1 && id <= device_table::size()) {
            taken[id] = true;
        }
    }
    if (slot == 0)
        return -1;
    // With a free slot at most 19 entries are used, so one of 1..20 is free.
    std::uint8_t id = 1;
    while (taken[id])
        ++id;
    DeviceRecord& entry = table(slot);
    entry = record;
    entry.IdSlave = id;
    record.IdSlave = id;
    return 0;
}

void RemoveDevice(device_table& table, std::uint8_t idSlave)
{
    for (auto& d : table) {
        if (d.IdSlave == idSlave) {
            ClearDevice(d);
            return;
        }
    }
}

void UpdateDevice(device_table& table, const DeviceRecord& record)
{
    // A free record names no entry: replacing a free slot with it would hide data in it.
    if (record.IdSlave == kFreeSlot)
        return;
    for (auto& d : table) {
        if (d.IdSlave == record.IdSlave) {
            d = record;
            return;
        }
    }
}

void CompactDevices(device_table& table)
{
    int next = 1;
    for (int i = 1; i <= static_cast<int>(device_table::size()); ++i) {
        if (table(i).IdSlave == kFreeSlot)
            continue;
        if (i != next)
            table(next) = std::move(table(i));
        ++next;
    }
    for (int i = next; i <= static_cast<int>(device_table::size()); ++i)
        ClearDevice(table(i));
}

std::int16_t CountConnectedDevices(const device_table& table)
{
    std::int16_t n = 0;
    for (const auto& d : table) {
        if (d.IdSlave != kFreeSlot && d.Connected)
            ++n;
    }
    return n;
}

QString DeviceToText(const DeviceRecord& record)
{
    const QString crlf = QStringLiteral("\r\n");
    return QStringLiteral("IdSlave : ") + QString::number(record.IdSlave) + crlf
           + QStringLiteral("Modèle : ") + ModelName(ModelTypeFromCode(record.Model)) + crlf
           + QStringLiteral("Version : ") + record.Version + crlf
           + QStringLiteral("S/N : ") + record.SerialNumber + crlf
           + QStringLiteral("Entete L1 : ") + record.HeaderLine1 + crlf
           + QStringLiteral("Entete L2 : ") + record.HeaderLine2 + crlf
           + QStringLiteral("IfType : ") + QString::number(record.IfType) + crlf
           + QStringLiteral("Port COM : ") + QString::number(record.ComPort) + crlf
           + QStringLiteral("Adresse IP : ") + record.IpAddress + crlf
           + QStringLiteral("Adresse MODBUS : ") + QString::number(record.ModbusAddress) + crlf
           + QStringLiteral("Connecté : ") + (record.Connected ? QStringLiteral("True") : QStringLiteral("False"));
}

namespace {
// A text learned from a recorder or a peer may hold ";" or a line end, which
// would shift the fields or the lines of Conf.ini: they become blanks.
QString lineText(QString text)
{
    for (QChar& c : text) {
        if (c == QLatin1Char(';') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    }
    return text;
}
} // namespace

QString DeviceToLine(const DeviceRecord& record)
{
    const QChar sep = QLatin1Char(';');
    return QString::number(record.IdSlave) + sep + QString::number(record.Model) + sep + lineText(record.SerialNumber)
           + sep + QString::number(record.IfType) + sep + QString::number(record.ComPort) + sep
           + lineText(record.IpAddress) + sep + QString::number(record.ModbusAddress);
}

namespace {
// A field read as a byte: decimal digits (an optional sign) with a value within [low, high].
bool byteField(const QStringList& parts, int index, int low, int high, std::uint8_t& out)
{
    if (index >= parts.size())
        return false;
    bool ok = false;
    const int value = parts.at(index).trimmed().toInt(&ok, 10);
    if (!ok || value < low || value > high)
        return false;
    out = static_cast<std::uint8_t>(value);
    return true;
}

bool textField(const QStringList& parts, int index, QString& out)
{
    if (index >= parts.size())
        return false;
    out = parts.at(index).trimmed();
    return true;
}
} // namespace

DeviceRecord DeviceFromLine(const QString& line)
{
    DeviceRecord r;
    QStringList parts = line.split(QLatin1Char(';'));
    // At most 8 parts: whatever follows a seventh ";" is ignored.
    if (parts.size() > 8)
        parts = parts.mid(0, 8);
    if (parts.isEmpty() || parts.at(0).isEmpty())
        return r;
    // byteField and textField write only a good value; the first bad one ends the parse.
    (void)(byteField(parts, 0, 0, 255, r.IdSlave) && byteField(parts, 1, 0, 255, r.Model)
           && textField(parts, 2, r.SerialNumber) && byteField(parts, 3, 0, 255, r.IfType)
           // The port number indexes the port table: anything above 16 is refused.
           && byteField(parts, 4, 0, kMaxComPort, r.ComPort) && textField(parts, 5, r.IpAddress)
           && byteField(parts, 6, 0, 255, r.ModbusAddress));
    return r;
}

void CopyConnectionsToLoggers(const device_table& table, logger_table& loggers)
{
    for (int i = 1; i <= static_cast<int>(device_table::size()); ++i) {
        const DeviceRecord& d = table(i);
        LoggerRecord& l = loggers(i);
        l.Type = ModelTypeFromCode(d.Model);
        l.IdSlave = d.IdSlave;
        l.Entete1 = d.HeaderLine1;
        l.Entete2 = d.HeaderLine2;
        l.NumSerie = d.SerialNumber;
        l.VersionText = d.Version;
        l.Version = d.VersionNumber;
        l.Etat = d.Connected ? kEtatPresent : kEtatNotPresent;
    }
}

} // namespace tessaly
