/*
 * Describes each QV8 register as a register_entry: its address, register count, decoding kind,
 * timeout, the value a failed read gives, how a channel index is checked and bounded, and the
 * write function code. REQ_QV8.cpp passes these entries to register_table and holding_requests for
 * every request. Several addresses carry two entries: one read and one write entry for the alarm
 * relay and the channel delay, while Period and ChannelBlock share address 11, with ChannelBlock
 * indexed by channel.
 */
#pragma once
#include "recorder_access/REQ_QV8.h"
#include "recorder_access/register_table.h"

// The QV8 register map. Entry n of a channel register is at address + n.
namespace tessaly::REQ_QV8 {

// From this version the channel settings are single registers.
constexpr std::int16_t kSingleRegisters = 768;
// The channel count of every QV8; ReadConfig sets NbVoies to it, and it bounds the channel-indexed
// entries.
constexpr std::uint8_t kChannels = 5;

namespace map {
using enum reg_kind;
// With corrected, a channel outside the limit is changed rather than refused; with checked, it is
// refused. The header says this for WriteAlarmRelay and WriteChannelDelay, whose entries use
// checked.
constexpr index_check corrected = index_check::corrected;
constexpr index_check checked = index_check::checked;

inline constexpr register_entry Version{.address = 0, .count = 1, .kind = raw, .timeout_ms = 1000};
// Channel n reads register 0 + n; register 0 itself is read by the Version entry. A failed read
// gives -100.
inline constexpr register_entry ChannelValue{
    .address = 0, .kind = tenths, .timeout_ms = 5000, .fail = -100, .check = corrected, .limit = kChannels};
inline constexpr register_entry ChannelState{.address = 5, .kind = low_byte, .timeout_ms = 5000, .check = corrected, .limit = kChannels};
inline constexpr register_entry Period{.address = 11, .count = 1, .kind = raw, .timeout_ms = 3000, .write_function = 6};
// Three registers per channel, used only below kSingleRegisters; the same address 11 also serves
// the single Period register.
inline constexpr register_entry ChannelBlock{.address = 11, .count = 3, .kind = raw, .timeout_ms = 3000, .check = corrected, .limit = kChannels};
inline constexpr register_entry ChannelOffset{.address = 16, .kind = tenths, .timeout_ms = 3000, .check = corrected, .limit = kChannels};
inline constexpr register_entry Header{.address = 22, .count = 16, .kind = raw, .timeout_ms = 5000};
inline constexpr register_entry clock_source{.address = 23, .count = 3, .kind = raw, .timeout_ms = 3000};
inline constexpr register_entry Erase{.address = 24, .timeout_ms = 5000, .write_function = 6};
inline constexpr register_entry Command25{.address = 25, .timeout_ms = 1000, .write_function = 6};
inline constexpr register_entry MeasureCount{.address = 26, .count = 1, .kind = raw, .timeout_ms = 3000};
inline constexpr register_entry EventCount{.address = 27, .count = 1, .kind = raw, .timeout_ms = 1000};
// Read through ReadWindowOnce with this address, count and timeout rather than through
// register_table.
inline constexpr register_entry MeasureWindow{.address = 28, .count = 8, .timeout_ms = 10000};
inline constexpr register_entry EventWindow{.address = 29, .count = 3, .timeout_ms = 3000};
inline constexpr register_entry Acknowledge{.address = 30, .timeout_ms = 5000, .write_function = 6};
inline constexpr register_entry ChannelName{.address = 34, .count = 6, .kind = raw, .timeout_ms = 3000, .check = corrected, .limit = kChannels};
inline constexpr register_entry HighThreshold{.address = 41, .kind = tenths, .timeout_ms = 3000, .write_function = 6};
inline constexpr register_entry LowThreshold{.address = 46, .kind = tenths, .timeout_ms = 3000, .write_function = 6};
inline constexpr register_entry ChannelEnabled{.address = 51, .kind = flag, .timeout_ms = 3000, .write_function = 6};
inline constexpr register_entry AlarmEnabled{.address = 56, .kind = flag, .timeout_ms = 3000, .write_function = 6};
// The read entry has no index check, and a failed read gives 2; its write twin, AlarmRelayWrite,
// refuses channels above 5.
inline constexpr register_entry AlarmRelay{.address = 61, .kind = low_byte, .timeout_ms = 3000, .fail = 2};
inline constexpr register_entry AlarmRelayWrite{.address = 61, .timeout_ms = 3000, .check = checked, .limit = kChannels, .write_function = 6};
// Fail value 3 is the code that ReadRelayConfig leaves when the read fails, while it still returns
// status 0.
inline constexpr register_entry RelayConfig{.address = 66, .kind = low_byte, .timeout_ms = 3000, .fail = 3, .write_function = 6};
// A failed read gives a delay of 30, the same default the period and general delay use.
inline constexpr register_entry ChannelDelay{.address = 68, .kind = low_byte, .timeout_ms = 3000, .fail = 30};
inline constexpr register_entry ChannelDelayWrite{.address = 68, .timeout_ms = 3000, .check = checked, .limit = kChannels, .write_function = 6};
} // namespace map

} // namespace tessaly::REQ_QV8
