#pragma once
#include "recorder_access/B_FONCTIONS_MODBUS.h"

#include <cstdint>
#include <functional>
#include <span>
#include <type_traits>

// Register maps as tables. A request module declares each register (or run
// of registers) it uses as one register_entry and reads or writes it through
// the few generic accessors below, which carry out the rules every entry
// shares: the argument check, the firmware gate, the request, the decoding
// and the value given on failure.
namespace tessaly {

// A refused argument, or a reply that could not be decoded.
constexpr ModbusStatus kRegisterRefused = 3;
// A read of an entry the recorder's firmware is too old for: nothing was
// sent and the output holds the entry's value on failure. (A write below the
// firmware sends nothing and returns kMbOk: the recorder has no such setting.)
constexpr ModbusStatus kRegisterNotSupported = 69;

// How the registers of an entry read as one value.
enum class reg_kind : std::uint8_t {
    low_byte, // one register, its low byte
    value,    // one register, signed 16 bits
    flag,     // one register, true when its low byte is not 0
    flag_one, // one register, true when its low byte is 1
    pair,     // two registers, high first, one unsigned 32-bit value
    tenths,   // one register, signed tenths
    raw,      // count registers decoded by the module (texts, dates)
};

// How the index argument of an entry (channel, module, gateway, entry) is checked.
enum class index_check : std::uint8_t {
    none,      // the entry has no index
    corrected, // an index outside 1..limit becomes 1, in the caller's variable when passed by reference
    checked,   // an index outside 1..limit refuses the request: kRegisterRefused, nothing sent
};

struct register_entry {
    // Register of index 0; index n uses address + stride * n.
    std::uint16_t address = 0;
    std::uint16_t stride = 1;
    std::uint8_t count = 1;
    reg_kind kind = reg_kind::value;
    std::int16_t timeout_ms = 2000;
    // The decoded value given when the read fails or the firmware is too old.
    double fail = 0;
    // Lowest firmware (major * 256 + minor) that has the entry; 0: every one.
    std::int16_t min_firmware = 0;
    index_check check = index_check::none;
    std::uint8_t limit = 16;
    // Writes: function 6 (the value in one register) or 16 (the entry's
    // registers: a low byte goes as 0 and the byte, a pair high register first).
    std::uint8_t write_function = 16;

    std::uint16_t at(int index) const { return static_cast<std::uint16_t>(address + stride * index); }
};

// The firmware gate of the request modules: the version of the recorder
// behind the link, as the module knows it.
using firmware_of = std::function<std::int16_t(std::uint8_t idSlave)>;

namespace register_table {

// Applies the entry's index check: false refuses; a corrected index becomes 1.
bool check_index(const register_entry& e, int& index);
// Index check, then firmware gate. kMbOk when the request may go.
[[nodiscard]] ModbusStatus admit(const register_entry& e, std::uint8_t idSlave, int& index, const firmware_of& firmware);

// The entry's registers for index, raw: the reply to decode, or the
// refusal (3) or gate (69) with an empty frame.
transaction_reply read_raw(std::uint8_t idSlave, const register_entry& e, int index, const firmware_of& firmware);
// The value of the first registers of a reply as the entry's kind reads them.
double decode(const transaction_reply& reply, const register_entry& e);

template <typename T>
void assign(T& out, double v)
{
    if constexpr (std::is_same_v<T, bool>)
        out = v != 0;
    else if constexpr (std::is_floating_point_v<T>)
        out = static_cast<T>(v);
    else
        out = static_cast<T>(static_cast<std::int64_t>(v));
}

// Reads the entry into out; on failure (or an old firmware) out takes the
// entry's fail value; a refused index leaves it alone.
template <typename T>
[[nodiscard]] ModbusStatus read(std::uint8_t idSlave, const register_entry& e, T& out, int index, const firmware_of& firmware)
{
    const transaction_reply r = read_raw(idSlave, e, index, firmware);
    if (r.status == kRegisterRefused && r.frame.empty() && !check_index(e, index))
        return r.status;
    assign(out, r.ok() ? decode(r, e) : e.fail);
    return r.status;
}

// The same with the caller's index variable, corrected in place.
template <typename T>
[[nodiscard]] ModbusStatus read(std::uint8_t idSlave, const register_entry& e, T& out, std::uint8_t& index, const firmware_of& firmware)
{
    int i = index;
    if (e.check == index_check::corrected && check_index(e, i))
        index = static_cast<std::uint8_t>(i);
    return read(idSlave, e, out, i, firmware);
}

// Writes value to the entry (see write_function). Below the entry's
// firmware nothing is sent and the result is kMbOk.
[[nodiscard]] ModbusStatus write(std::uint8_t idSlave, const register_entry& e, std::int64_t value, int index, const firmware_of& firmware);
[[nodiscard]] ModbusStatus write(std::uint8_t idSlave, const register_entry& e, std::int64_t value, std::uint8_t& index,
                   const firmware_of& firmware);
// Writes bytes (an even count) from the entry's register with function 16;
// below the entry's firmware nothing is sent and the result is kMbOk.
[[nodiscard]] ModbusStatus write_bytes(std::uint8_t idSlave, const register_entry& e, std::span<const std::uint8_t> bytes, int index,
                         const firmware_of& firmware);

// A clock read whose bytes (frame bytes from..from+count-1 of the reply) hold
// no date, such as after a flat clock battery: when unset is given the
// recorder answered, so the read succeeds with *unset true; without it the
// reply is refused (kRegisterRefused). The bytes are logged.
[[nodiscard]] ModbusStatus undated_clock(const transaction_reply& reply, int from, int count, bool* unset);

} // namespace register_table

} // namespace tessaly
