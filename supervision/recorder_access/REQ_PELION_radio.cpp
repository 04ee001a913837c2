// Pelion family: radio modules, gateways, repeaters and network commands.
#include "recorder_access/REQ_PELION_map.h"

#include "core/Global_Helpers.h"

#include <array>

namespace tessaly::REQ_PELION {

namespace {

// Pads to four hexadecimal digits and upper-cases them, e.g. 0x1a becomes "001A".
QString hex4(std::uint16_t v)
{
    return QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0')).toUpper();
}

// A pair of hexadecimal characters; a pair that is not hexadecimal counts as 0.
std::uint8_t hexPair(const QString& text, int at)
{
    bool ok = false;
    // The shown callers check the string length first, so mid always takes two characters here.
    const uint v = text.mid(at, 2).toUInt(&ok, 16);
    return ok ? static_cast<std::uint8_t>(v) : 0;
}

bool validGateway(int g)
{
    // Gateways are numbered from 1, so 0 and anything above kMaxRfGateways are refused before any
    // request is sent.
    return g >= 1 && g <= kMaxRfGateways;
}

// Firmware 1.0 and older have one gateway, at registers 504 to 507.
bool singleGateway(std::uint8_t idSlave)
{
    return LinkFirmwareVersion(idSlave) <= 256;
}

// A gateway register: the single gateway's on the oldest firmware, else gateway g's.
transaction_reply readGateway(std::uint8_t idSlave, const register_entry& single, const register_entry& entry, int gateway)
{
    // A bad gateway is answered locally with kPelionRefused and an empty frame. Callers recheck
    // validGateway to tell this case from a refusal sent by the recorder.
    if (!validGateway(gateway))
        return {kPelionRefused, {}};
    // On single-gateway firmware the gateway number is not used, so every valid gateway reads the
    // same registers.
    return singleGateway(idSlave) ? get_raw(idSlave, single) : get_raw(idSlave, entry, gateway);
}

std::int16_t word(const transaction_reply& r, int k)
{
    // Register k of a read reply: the data begin at frame byte 3, two bytes per register. For
    // example, k = 2 takes bytes 7 and 8.
    return ToInt16(r.at(3 + 2 * k), r.at(4 + 2 * k));
}

} // namespace

ModbusStatus ReadWirelessOption(std::uint8_t idSlave, bool& option)
{
    return get(idSlave, map::WirelessOption, option);
}

ModbusStatus ReadSensorCount(std::uint8_t idSlave, std::uint8_t& count)
{
    return get(idSlave, map::SensorCount, count);
}

ModbusStatus ReadSensorBattery(std::uint8_t idSlave, float& millivolts, std::uint8_t& module)
{
    return get(idSlave, map::SensorBattery, millivolts, module);
}

ModbusStatus ReadSensorModel(std::uint8_t idSlave, std::uint8_t& model, int module)
{
    return get(idSlave, map::SensorModel, model, module);
}

ModbusStatus ReadSensorAddress(std::uint8_t idSlave, std::uint8_t& address, std::uint8_t& module)
{
    return get(idSlave, map::SensorAddress, address, module);
}

ModbusStatus ReadSensorVersion(std::uint8_t idSlave, QString& version, int module)
{
    const transaction_reply r = get_raw(idSlave, map::SensorVersion, module);
    // A module rejected locally leaves version untouched. Any other failure clears it.
    if (r.status == kPelionRefused && r.frame.empty() && !register_table::check_index(map::SensorVersion, module))
        return r.status;
    version = r.ok() ? versionText(r.at(3), r.at(4)) : QString();
    return r.status;
}

ModbusStatus ReadSensorCommState(std::uint8_t idSlave, bool& communicating, int module)
{
    return get(idSlave, map::SensorCommState, communicating, module);
}

ModbusStatus ReadSensorAlarm539(std::uint8_t idSlave, std::uint8_t& alarm2, int module)
{
    return get(idSlave, map::SensorAlarm539, alarm2, module);
}

ModbusStatus ReadSensorAlarm555(std::uint8_t idSlave, std::uint8_t& alarm1, int module)
{
    return get(idSlave, map::SensorAlarm555, alarm1, module);
}

ModbusStatus ReadSensorSetting571(std::uint8_t idSlave, std::uint8_t& alarmOutput, int module)
{
    return get(idSlave, map::SensorAlarmOutput, alarmOutput, module);
}

ModbusStatus WriteSensorAlarmOutput(std::uint8_t idSlave, std::uint8_t alarmOutput, int module)
{
    return put(idSlave, map::SensorAlarmOutput, alarmOutput, module);
}

ModbusStatus ReadSensorSignal(std::uint8_t idSlave, float& signal, int module, std::uint8_t& adressageModules)
{
    // The index is checked before signal is zeroed, so a rejected module leaves the caller's value
    // as it was.
    if (!register_table::check_index(map::SensorSignal, module))
        return kPelionRefused;
    signal = 0;
    const transaction_reply r = get_raw(idSlave, map::SensorSignal, module);
    if (!r.ok())
        return r.status;
    // From kFw8_0 on, the whole register is a signed level. Older firmware sends only the low
    // byte. With adressageModules 1, a byte of 60 gives -40. Otherwise the byte is negated, so 60
    // gives -60.
    if (!below(idSlave, kFw8_0))
        signal = word(r, 0);
    else if (adressageModules == 1)
        signal = static_cast<float>(r.at(4)) - 100.0f;
    else
        signal = -static_cast<float>(r.at(4));
    return kMbOk;
}

ModbusStatus ReadSensorGateway(std::uint8_t idSlave, std::uint8_t& gateway, int module)
{
    return get(idSlave, map::SensorGateway, gateway, module);
}

ModbusStatus ReadSensorIdentifier(std::uint8_t idSlave, std::int32_t& identifier, int module)
{
    return get(idSlave, map::SensorIdentifier, identifier, module);
}

ModbusStatus ReadGatewayChannel(std::uint8_t idSlave, std::uint8_t& canal, int gateway)
{
    if (!validGateway(gateway))
        return kPelionRefused;
    // Single-gateway firmware knows only gateway 1. Any other gateway reports not supported and
    // sets canal to 0.
    if (singleGateway(idSlave) && gateway != 1) {
        canal = 0;
        return kPelionNotSupported;
    }
    return singleGateway(idSlave) ? get(idSlave, map::OldGatewayChannel, canal) : get(idSlave, map::GatewayChannel, canal, gateway);
}

ModbusStatus WriteGatewayChannel(std::uint8_t idSlave, std::uint8_t canal, int gateway)
{
    // Unlike the read, the write has no single-gateway branch and always goes to
    // GatewayChannelWrite.
    return put(idSlave, map::GatewayChannelWrite, canal, gateway);
}

ModbusStatus ReadGatewayPanId(std::uint8_t idSlave, QString& panId, int gateway)
{
    const transaction_reply r = readGateway(idSlave, map::OldGatewayPanId, map::GatewayPanId, gateway);
    // If the gateway was refused locally, panId is left unchanged. A failure from the recorder
    // clears it.
    if (r.status == kPelionRefused && !validGateway(gateway))
        return r.status;
    panId = r.ok() ? ByteToHex2(r.at(3)) + ByteToHex2(r.at(4)) : QString();
    return r.status;
}

ModbusStatus WriteGatewayPanId(std::uint8_t idSlave, const QString& panId, int gateway)
{
    if (panId.size() != 4)
        return kPelionRefused;
    // Four hexadecimal characters become one register, high pair first. For example, "12AB" gives
    // 0x12 * 256 + 0xAB = 4779.
    return put(idSlave, map::GatewayPanIdWrite, hexPair(panId, 0) * 256 + hexPair(panId, 2), gateway);
}

ModbusStatus ReadGatewayExtPanId(std::uint8_t idSlave, QString& extPanId, int gateway)
{
    const transaction_reply r = readGateway(idSlave, map::OldGatewayExtPanId, map::GatewayExtPanId, gateway);
    // Unlike ReadGatewayPanId, a failed read leaves extPanId as it was.
    if (r.ok()) {
        QString s;
        // Eight bytes, which is four registers, give sixteen hexadecimal characters.
        for (int i = 0; i < 8; ++i)
            s += ByteToHex2(r.at(3 + i));
        extPanId = s;
    }
    return r.status;
}

ModbusStatus WriteGatewayExtPanId(std::uint8_t idSlave, const QString& extPanId, int gateway)
{
    if (extPanId.size() != 16)
        return kPelionRefused;
    std::array<std::uint8_t, 8> b{};
    // Byte i comes from characters 2i and 2i+1, so "0011…" starts with 0x00 and then 0x11.
    for (int i = 0; i < 8; ++i)
        b[static_cast<std::size_t>(i)] = hexPair(extPanId, 2 * i);
    return put_bytes(idSlave, map::GatewayExtPanIdWrite, b, gateway);
}

ModbusStatus ReadGatewayVersion(std::uint8_t idSlave, QString& version, int gateway)
{
    const transaction_reply r = readGateway(idSlave, map::OldGatewayVersion, map::GatewayVersion, gateway);
    if (r.status == kPelionRefused && !validGateway(gateway))
        return r.status;
    version = r.ok() ? versionText(r.at(3), r.at(4)) : QString();
    return r.status;
}

ModbusStatus ReadGatewayStatus(std::uint8_t idSlave, std::uint8_t& status, int gateway)
{
    return get(idSlave, map::GatewayStatus, status, gateway);
}

std::uint16_t RepeaterRegister(int gateway, int repeater)
{
    // Repeaters are laid out gateway after gateway. Gateway 2, repeater 3 is entry kMaxRepeaters +
    // 3.
    return map::Repeater.at(kMaxRepeaters * (gateway - 1) + repeater);
}

ModbusStatus ReadRepeaterRecord(std::uint8_t idSlave, RfRepeater& record, int gateway, int repeater)
{
    // The record is cleared first, so every failure returns a blank record.
    record = RfRepeater{};
    if (!validGateway(gateway) || repeater < 1 || repeater > kMaxRepeaters)
        return kPelionRefused;
    const transaction_reply r = get_raw(idSlave, map::Repeater, kMaxRepeaters * (gateway - 1) + repeater);
    if (!r.ok())
        return r.status;
    // Byte 4 + 2k is the low byte of register k, so State is register 0's low byte.
    record.State = r.at(4);
    record.Model = static_cast<std::uint8_t>(word(r, 1));
    record.Version = versionText(r.at(7), r.at(8));
    // The MAC is register 4 then register 3, each as four hexadecimal digits, joined by a space.
    record.Mac = hex4(static_cast<std::uint16_t>(word(r, 4))) + QLatin1Char(' ') + hex4(static_cast<std::uint16_t>(word(r, 3)));
    record.ShortId = hex4(static_cast<std::uint16_t>(word(r, 5)));
    record.Hops = r.at(4 + 2 * 6);
    // The level is stored 100 above its value. A raw 60 gives -40.
    record.Signal = static_cast<float>(word(r, 7)) - 100.0f;
    record.NeighbourRouters = r.at(4 + 2 * 8);
    record.GoodNeighbourRouters = r.at(4 + 2 * 9);
    record.SensorsConnected = r.at(4 + 2 * 10);
    // KeepAlives is register 11 read unsigned from bytes 25 and 26, high byte first.
    record.KeepAlives = r.at(3 + 2 * 11) * 256 + r.at(4 + 2 * 11);
    return kMbOk;
}

ModbusStatus OpenWirelessNetwork(std::uint8_t idSlave)
{
    // Each network or recorder command writes 1 to its command register.
    return put(idSlave, map::OpenNetwork, 1);
}

ModbusStatus CloseWirelessNetwork(std::uint8_t idSlave)
{
    return put(idSlave, map::CloseNetwork, 1);
}

ModbusStatus ApplyGatewaySettings(std::uint8_t idSlave, int gateway)
{
    return put(idSlave, map::ApplyGateway, 1, gateway);
}

ModbusStatus DissociateGateway(std::uint8_t idSlave, int gateway)
{
    return put(idSlave, map::DissociateGatewayCommand, 1, gateway);
}

ModbusStatus RebootRecorder(std::uint8_t idSlave)
{
    return put(idSlave, map::RebootCommand, 1);
}

} // namespace tessaly::REQ_PELION
