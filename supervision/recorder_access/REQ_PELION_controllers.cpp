// Pelion family: channel sources, MODBUS controllers and firmware transfer.
#include "recorder_access/REQ_PELION_map.h"

#include "recorder_access/A_ETAGE_COMM.h"
#include "core/Global_MB_Slaves.h"
#include "core/Global_Connected_Devices.h"
#include "platform/text_codec.h"

#include <QLoggingCategory>
#include <array>
#include <vector>

// Logging category under which WriteFirmwareLine reports a refused line.
Q_DECLARE_LOGGING_CATEGORY(lcPelion)

namespace tessaly::REQ_PELION {

// The channel goes into get by reference, because SourceAddress is a corrected entry. The
// configuration read passes a copy k and sets it back to n before reusing it.
ModbusStatus ReadChannelSourceAddress(std::uint8_t idSlave, std::uint8_t& address, std::uint8_t& channel)
{
    return get(idSlave, map::SourceAddress, address, channel);
}

// Writes go through SourceAddressWrite, a checked entry at the same address, so a bad channel is
// handled differently here than on the corrected read.
ModbusStatus WriteChannelSourceAddress(std::uint8_t idSlave, std::uint8_t address, int channel)
{
    return put(idSlave, map::SourceAddressWrite, address, channel);
}

ModbusStatus ReadChannelSourceInput(std::uint8_t idSlave, std::uint8_t& input, std::uint8_t& channel)
{
    return get(idSlave, map::SourceInput, input, channel);
}

ModbusStatus WriteChannelSourceInput(std::uint8_t idSlave, std::uint8_t input, std::uint8_t& channel)
{
    return put(idSlave, map::SourceInput, input, channel);
}

// SourceId has stride 2 and kind pair, and needs firmware 2.4 or later. For example, channel 3 is
// at 758 + 2 * 3 = 764.
ModbusStatus ReadChannelSourceId(std::uint8_t idSlave, std::int32_t& identifier, int channel)
{
    return get(idSlave, map::SourceId, identifier, channel);
}

ModbusStatus WriteChannelSourceId(std::uint8_t idSlave, std::int32_t identifier, int channel)
{
    return put(idSlave, map::SourceId, identifier, channel);
}

// Shares address 679 with SlaveAddress and needs firmware 1.4. ReadPelionConfig treats
// kPelionNotSupported from this call as a recorder with no controllers.
ModbusStatus ReadModbusMasterOption(std::uint8_t idSlave, bool& option)
{
    return get(idSlave, map::MasterOption, option);
}

ModbusStatus ReadSlaveAddress(std::uint8_t idSlave, std::uint8_t& address, std::uint8_t& entry)
{
    return get(idSlave, map::SlaveAddress, address, entry);
}

// Controller writes need firmware 2.0, while the matching reads need only 1.4.
ModbusStatus WriteSlaveAddress(std::uint8_t idSlave, std::uint8_t address, int entry)
{
    return put(idSlave, map::SlaveAddressWrite, address, entry);
}

ModbusStatus ReadSlaveCode(std::uint8_t idSlave, std::int16_t& code, int entry)
{
    return get(idSlave, map::SlaveCode, code, entry);
}

// A code is read as one value but written as two raw bytes, the maker byte first and then the
// model byte.
ModbusStatus WriteSlaveCode(std::uint8_t idSlave, std::int16_t code, int entry)
{
    const std::array<std::uint8_t, 2> b{SlaveMakerCode(code), SlaveModelCode(code)};
    return put_bytes(idSlave, map::SlaveCodeWrite, b, entry);
}

ModbusStatus ReadSlaveEnabled(std::uint8_t idSlave, bool& enabled, int entry)
{
    return get(idSlave, map::SlaveEnabled, enabled, entry);
}

ModbusStatus ReadSlaveAlarmOutput(std::uint8_t idSlave, std::uint8_t& output, int entry)
{
    return get(idSlave, map::SlaveAlarmOutput, output, entry);
}

ModbusStatus WriteSlaveAlarmOutput(std::uint8_t idSlave, std::uint8_t output, int entry)
{
    return put(idSlave, map::SlaveAlarmOutput, output, entry);
}

// Writes 1 to register 405, which is also the base address of the channel source addresses.
ModbusStatus StartFirmwareUpdate(std::uint8_t idSlave)
{
    return put(idSlave, map::FirmwareUpdateCommand, 1);
}

// MODBUS TCP links get the larger per-line limit. Every other link type gets
// kMaxFirmwareLineBytes.
int FirmwareLineLimit(std::uint8_t idSlave)
{
    return FindDevice(session_links(), idSlave).IfType == kIfModbusTcp ? kMaxFirmwareLineBytesTcp : kMaxFirmwareLineBytes;
}

ModbusStatus WriteFirmwareLine(std::uint8_t idSlave, const QString& line, std::int16_t& record)
{
    QByteArray b = platform::toWindows1252(line);
    // Registers are 16-bit words, so an odd byte count gets a trailing NUL. For example, 5 bytes
    // become 6.
    if (b.size() % 2 != 0)
        b.append('\0');
    const int largest = FirmwareLineLimit(idSlave);
    // An empty line, a line over the link's limit or a negative record number is refused before
    // anything is sent.
    if (b.isEmpty() || b.size() > largest || record < 0) {
        qCWarning(lcPelion) << "firmware line refused:" << b.size() << "bytes, record" << record;
        return kPelionRefused;
    }
    const std::vector<std::uint8_t> data(b.begin(), b.end());
    // The record number is only cast to unsigned after the negative check above. The last argument
    // is the reply timeout in milliseconds.
    return WriteFileRecord(idSlave, map::kFirmwareFile, static_cast<std::uint16_t>(record), data,
                           static_cast<std::uint8_t>(data.size()), 1000);
}

} // namespace tessaly::REQ_PELION
