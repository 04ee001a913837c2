#include "core/recorder_identity.h"

#include "core/Global_Texts.h"
#include "core/IDevices_Models.h"

namespace tessaly {

namespace {

// A serial link is stored as kind 1, or 255 in lines that predate the kinds.
bool serialKind(std::uint8_t ifType)
{
    return ifType == kIfSerial || ifType == kFreeSlot;
}

// Two models can be one recorder's: the same family, or one not known.
bool sameFamily(ModelType a, ModelType b)
{
    const model_family fa = FamilyOf(a);
    const model_family fb = FamilyOf(b);
    return fa == model_family::None || fb == model_family::None || fa == fb;
}

// Both name one link: the same kind, port or address, and MODBUS address.
bool sameLink(const recorder_identity& a, const recorder_identity& b)
{
    if (!a.listed || !b.listed || a.ModbusAddress != b.ModbusAddress)
        return false;
    if (serialKind(a.IfType) || serialKind(b.IfType))
        return serialKind(a.IfType) && serialKind(b.IfType) && a.ComPort == b.ComPort;
    return a.IfType == b.IfType && a.IpAddress == b.IpAddress;
}

// Whether a recorder that gives serial and model can be the one of id: the
// same serial number when both give one, else a model of the same family.
bool canBe(const recorder_identity& id, const QString& serial, ModelType model)
{
    if (!id.SerialNumber.isEmpty() && !serial.isEmpty())
        return serial == id.SerialNumber;
    return sameFamily(id.model, model);
}

} // namespace

QString PlainSerialNumber(const QString& field)
{
    return field.section(QChar(0), 0, 0).trimmed();
}

recorder_identity IdentityOf(const DeviceRecord& entry)
{
    recorder_identity id;
    if (entry.IdSlave == kFreeSlot)
        return id;
    id.listed = true;
    id.IfType = serialKind(entry.IfType) ? kIfSerial : entry.IfType;
    id.ComPort = entry.ComPort;
    id.IpAddress = entry.IpAddress.trimmed();
    id.ModbusAddress = entry.ModbusAddress;
    id.SerialNumber = PlainSerialNumber(entry.SerialNumber);
    id.model = ModelTypeFromCode(entry.Model);
    id.name = entry.HeaderLine1.trimmed();
    return id;
}

bool SameLink(const DeviceRecord& entry, const recorder_identity& id)
{
    return sameLink(IdentityOf(entry), id);
}

bool SameRecorder(const recorder_identity& a, const recorder_identity& b)
{
    return sameLink(a, b) && canBe(a, b.SerialNumber, b.model);
}

bool AnswersAs(const recorder_identity& id, const DeviceRecord& answered)
{
    return canBe(id, PlainSerialNumber(answered.SerialNumber), ModelTypeFromCode(answered.Model));
}

int FindRecorder(const device_table& table, const recorder_identity& id)
{
    if (!id.listed)
        return 0;
    for (int k = 1; k <= static_cast<int>(device_table::size()); ++k) {
        if (SameLink(table(k), id) && AnswersAs(id, table(k)))
            return k;
    }
    // Moved to another link, where it answered with its serial number.
    if (id.SerialNumber.isEmpty())
        return 0;
    int found = 0;
    for (int k = 1; k <= static_cast<int>(device_table::size()); ++k) {
        const DeviceRecord& d = table(k);
        if (d.IdSlave == kFreeSlot || !d.Connected || PlainSerialNumber(d.SerialNumber) != id.SerialNumber)
            continue;
        if (found != 0)
            return 0; // twice: neither can be told to be it
        found = k;
    }
    return found;
}

bool AimAtRecorder(LoggerRecord& record, const device_table& table, const recorder_identity& id)
{
    if (!id.listed)
        return true;
    const int slot = FindRecorder(table, id);
    if (slot == 0)
        return false;
    record.IdSlave = table(slot).IdSlave;
    return true;
}

QString RecorderText(const recorder_identity& id)
{
    QString name = id.name;
    if (name.isEmpty())
        name = ModelName(id.model).trimmed();
    QStringList parts;
    if (!id.SerialNumber.isEmpty())
        parts << ResText(3103).arg(id.SerialNumber);
    if (id.listed) {
        QString link = serialKind(id.IfType) ? QStringLiteral("COM %1").arg(id.ComPort) : id.IpAddress;
        if (id.ModbusAddress != 1)
            link += QStringLiteral(", ") + ResText(3104).arg(id.ModbusAddress);
        parts << link;
    }
    if (parts.isEmpty())
        return name;
    const QString detail = parts.join(QStringLiteral(", "));
    return name.isEmpty() ? detail : name + QStringLiteral(" (") + detail + QLatin1Char(')');
}

} // namespace tessaly
