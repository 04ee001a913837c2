/*
 * Applies the shared rules of register entries. admit runs the index check and then the firmware
 * gate; read_raw then asks for as many holding registers as the entry's kind needs, and decode
 * turns the reply's data bytes into one value. A write below the entry's firmware sends nothing
 * and reports kMbOk, so the rest of a configuration goes on. The overloads taking a std::uint8_t
 * index correct the caller's variable in place, then call the int versions.
 */
#include "recorder_access/register_table.h"

#include "core/Global_Log.h"

#include <array>
#include <vector>

namespace tessaly::register_table {

namespace {

// Joins two bytes into a signed 16-bit value: 0xFF, 0xFE gives -2.
std::int16_t toInt16(std::uint8_t high, std::uint8_t low)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>((high << 8) | low));
}

} // namespace

// none leaves index alone. corrected turns an index outside 1..limit into 1 (limit 16, index 20
// gives 1). checked refuses it.
bool check_index(const register_entry& e, int& index)
{
    if (e.check == index_check::none)
        return true;
    if (index >= 1 && index <= e.limit)
        return true;
    if (e.check == index_check::checked)
        return false;
    index = 1;
    return true;
}

// The index check comes first, so a bad index gives kRegisterRefused even on old firmware. With
// min_firmware 0 or no firmware function, the gate is open.
ModbusStatus admit(const register_entry& e, std::uint8_t idSlave, int& index, const firmware_of& firmware)
{
    if (!check_index(e, index))
        return kRegisterRefused;
    if (e.min_firmware > 0 && firmware && firmware(idSlave) < e.min_firmware)
        return kRegisterNotSupported;
    return kMbOk;
}

namespace {

// The gate of a write: send tells whether the request goes. A setting the
// recorder's firmware does not have is not sent, and that is no failure (the
// rest of a configuration goes on): kMbOk.
ModbusStatus admit_write(const register_entry& e, std::uint8_t idSlave, int& index, const firmware_of& firmware, bool& send)
{
    const ModbusStatus admitted = admit(e, idSlave, index, firmware);
    // A refused index also gives send false, and it keeps its kRegisterRefused status.
    send = admitted == kMbOk;
    return admitted == kRegisterNotSupported ? kMbOk : admitted;
}

} // namespace

transaction_reply read_raw(std::uint8_t idSlave, const register_entry& e, int index, const firmware_of& firmware)
{
    const ModbusStatus admitted = admit(e, idSlave, index, firmware);
    if (admitted != kMbOk)
        return {admitted, {}};
    // A pair asks for two registers, raw for the entry's count, and every other kind for one.
    const std::uint8_t count = e.kind == reg_kind::pair ? 2 : (e.kind == reg_kind::raw ? e.count : 1);
    return ReadHoldingRegisters(idSlave, e.at(index), count, e.timeout_ms);
}

double decode(const transaction_reply& r, const register_entry& e)
{
    // The first register's high and low bytes are frame bytes 3 and 4; a pair's second register
    // follows at 5 and 6.
    const std::uint8_t high = r.at(3);
    const std::uint8_t low = r.at(4);
    switch (e.kind) {
    case reg_kind::low_byte:
        return low;
    case reg_kind::value:
    case reg_kind::raw:
        return toInt16(high, low);
    case reg_kind::flag:
        return low != 0 ? 1 : 0;
    case reg_kind::flag_one:
        return low == 1 ? 1 : 0;
    case reg_kind::pair:
        return static_cast<double>(static_cast<std::uint32_t>(high) << 24 | static_cast<std::uint32_t>(low) << 16
                                   | static_cast<std::uint32_t>(r.at(5)) << 8 | r.at(6));
    case reg_kind::tenths:
        // Tenths: bytes 0x00, 0x7B (123) decode as 12.3.
        return toInt16(high, low) / 10.0f;
    }
    // Reached only by a kind value outside the enumeration.
    return 0;
}

ModbusStatus write(std::uint8_t idSlave, const register_entry& e, std::int64_t value, int index, const firmware_of& firmware)
{
    bool send = false;
    const ModbusStatus admitted = admit_write(e, idSlave, index, firmware, send);
    if (!send)
        return admitted;
    // Function 6 sends the value narrowed to 32 bits, whatever the entry's kind.
    if (e.write_function == 6)
        return WriteSingleRegister(idSlave, e.at(index), static_cast<std::int32_t>(value), e.timeout_ms);
    const auto u = static_cast<std::uint32_t>(value);
    std::vector<std::uint8_t> b;
    switch (e.kind) {
    case reg_kind::low_byte:
    case reg_kind::flag:
    case reg_kind::flag_one:
        // For example, a flag written as 1 goes as bytes 0, 1 (one register). A pair 0x12345678
        // goes as 12 34 56 78 (two registers).
        b = {0, static_cast<std::uint8_t>(u)};
        break;
    case reg_kind::pair:
        b = {static_cast<std::uint8_t>(u >> 24), static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 8),
             static_cast<std::uint8_t>(u)};
        break;
    default:
        b = {static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u)};
        break;
    }
    // The register count is half the byte count.
    return WriteMultipleRegisters(idSlave, e.at(index), static_cast<std::uint16_t>(b.size() / 2), b,
                                  static_cast<std::uint8_t>(b.size()), e.timeout_ms);
}

ModbusStatus write(std::uint8_t idSlave, const register_entry& e, std::int64_t value, std::uint8_t& index,
                   const firmware_of& firmware)
{
    int i = index;
    // Only a corrected entry writes the index back to the caller. A checked entry leaves the
    // caller's variable as it was, and the int overload then refuses the write.
    if (e.check == index_check::corrected && check_index(e, i))
        index = static_cast<std::uint8_t>(i);
    return write(idSlave, e, value, i, firmware);
}

ModbusStatus write_bytes(std::uint8_t idSlave, const register_entry& e, std::span<const std::uint8_t> bytes, int index,
                         const firmware_of& firmware)
{
    bool send = false;
    const ModbusStatus admitted = admit_write(e, idSlave, index, firmware, send);
    if (!send)
        return admitted;
    return WriteMultipleRegisters(idSlave, e.at(index), static_cast<std::uint16_t>(bytes.size() / 2), bytes,
                                  static_cast<std::uint8_t>(bytes.size()), e.timeout_ms);
}

// Logs the bytes as decimal numbers. Without unset the read is refused; with it, the clock is
// flagged unset and the read succeeds.
ModbusStatus undated_clock(const transaction_reply& reply, int from, int count, bool* unset)
{
    QStringList bytes;
    for (int i = from; i < from + count; ++i)
        bytes << QString::number(reply.at(i));
    WriteLog(QStringLiteral("Horloge de l'enregistreur sans date : %1").arg(bytes.join(QLatin1Char(' '))));
    if (!unset)
        return kRegisterRefused;
    *unset = true;
    return kMbOk;
}

} // namespace tessaly::register_table
