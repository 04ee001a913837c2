/*
 * Declares the Sorvex register map as constant register_entry values, each giving a start address,
 * a register count, how the raw value is read (kind), a timeout, and optionally a fail value, an
 * index check and the MODBUS write function. The requests in REQ_SORVEX pass these entries to the
 * generic accessors of register_table.h. Two version constants select between layouts that changed
 * with firmware. Several addresses are shared: 33 (Period and ChannelBlock), 74 (Acknowledge and
 * ChannelName) and 276 (a read entry and a write entry).
 */
#pragma once
#include "recorder_access/REQ_SORVEX.h"
#include "recorder_access/register_table.h"

// The Sorvex register map. Entry n of a channel register is at address + n.
namespace tessaly::REQ_SORVEX {

// Layout switches (major * 256 + minor).
constexpr std::int16_t kLastBlockLayout = 265; // channel settings as one 8-register block
// Both values follow major * 256 + minor: 265 is 1 * 256 + 9, and 768 is 3 * 256 + 0.
constexpr std::int16_t kOptionsMoved = 768;    // options word at 295 instead of 91

namespace map {
using enum reg_kind;
// These aliases let the channel entries below write .check = corrected or .check = checked; what
// each check does is defined in register_table.h.
constexpr index_check corrected = index_check::corrected;
constexpr index_check checked = index_check::checked;

inline constexpr register_entry Version{.address = 0, .count = 1, .kind = raw, .timeout_ms = 3000};
// Channel n's value is at address n, so channel 3 reads register 3. The fail value -100 is what a
// failed read reports.
inline constexpr register_entry ChannelValue{.address = 0, .kind = tenths, .timeout_ms = 5000, .fail = -100, .check = corrected};
inline constexpr register_entry ChannelState{.address = 16, .kind = low_byte, .timeout_ms = 5000, .check = corrected};
// Shares address 33 with ChannelBlock: the period is a single low byte there, while the old
// channel layout reads eight raw registers from the same start.
inline constexpr register_entry Period{.address = 33, .kind = low_byte, .timeout_ms = 3000, .fail = 30, .write_function = 6};
inline constexpr register_entry ChannelBlock{.address = 33, .count = 8, .kind = raw, .timeout_ms = 3000};
inline constexpr register_entry ChannelOffset{.address = 49, .kind = tenths, .timeout_ms = 3000, .check = corrected};
inline constexpr register_entry Header{.address = 66, .count = 16, .kind = raw, .timeout_ms = 5000};
inline constexpr register_entry clock_source{.address = 67, .count = 3, .kind = raw, .timeout_ms = 3000};
inline constexpr register_entry Erase{.address = 68, .timeout_ms = 3000, .write_function = 6};
inline constexpr register_entry MeasureCount{.address = 70, .count = 1, .kind = raw, .timeout_ms = 3000};
inline constexpr register_entry EventCount{.address = 71, .count = 1, .kind = raw, .timeout_ms = 3000};
// No count is given, unlike EventWindow's 3, so the record length comes from the request
// (ReadMeasureRecord takes the channel count).
inline constexpr register_entry MeasureWindow{.address = 72, .timeout_ms = 3000};
inline constexpr register_entry EventWindow{.address = 73, .count = 3, .timeout_ms = 3000};
inline constexpr register_entry Acknowledge{.address = 74, .timeout_ms = 5000, .write_function = 6};
// Shares address 74 with Acknowledge, which is a write-only entry (function 6).
inline constexpr register_entry ChannelName{.address = 74, .count = 6, .kind = raw, .timeout_ms = 3000, .check = corrected};
// OptionsOld and OptionsNew hold the same options word; versions from kOptionsMoved onward use
// 295.
inline constexpr register_entry OptionsOld{.address = 91, .count = 1, .kind = raw, .timeout_ms = 3000, .write_function = 6};
inline constexpr register_entry LivePrint{.address = 92, .kind = flag, .timeout_ms = 3000, .write_function = 6};
// A failed relay read reports 2. Writes go through AlarmRelayWrite at the same address, with its
// own index check.
inline constexpr register_entry AlarmRelay{.address = 276, .kind = low_byte, .timeout_ms = 3000, .fail = 2};
inline constexpr register_entry AlarmRelayWrite{.address = 276, .timeout_ms = 3000, .check = checked, .write_function = 6};
inline constexpr register_entry RelayConfig{.address = 292, .kind = low_byte, .timeout_ms = 3000, .fail = 3, .write_function = 6};
inline constexpr register_entry OptionsNew{.address = 295, .count = 1, .kind = raw, .timeout_ms = 3000, .write_function = 6};

// Channel settings of firmware 266 and later, one register each, in reading order.
inline constexpr register_entry HighThreshold{.address = 100, .kind = tenths, .timeout_ms = 3000, .write_function = 6};
inline constexpr register_entry LowThreshold{.address = 116, .kind = tenths, .timeout_ms = 3000, .write_function = 6};
inline constexpr register_entry ChannelEnabled{.address = 132, .kind = flag, .timeout_ms = 3000, .write_function = 6};
inline constexpr register_entry AlarmEnabled{.address = 148, .kind = flag, .timeout_ms = 3000, .write_function = 6};
inline constexpr register_entry ScaleLow{.address = 164, .kind = tenths, .timeout_ms = 3000, .write_function = 6};
inline constexpr register_entry ScaleHigh{.address = 180, .kind = tenths, .timeout_ms = 3000, .write_function = 6};
inline constexpr register_entry AlarmDelay{.address = 196, .kind = low_byte, .timeout_ms = 3000, .write_function = 6};
inline constexpr register_entry UnitCode{.address = 212, .kind = low_byte, .timeout_ms = 3000, .write_function = 6};
inline constexpr register_entry SensorType{.address = 228, .kind = low_byte, .timeout_ms = 3000, .write_function = 6};
inline constexpr register_entry AlarmInhibitInput{.address = 244, .kind = low_byte, .timeout_ms = 3000, .write_function = 6};
inline constexpr register_entry RecordInhibitInput{.address = 260, .kind = low_byte, .timeout_ms = 3000, .write_function = 6};
} // namespace map

} // namespace tessaly::REQ_SORVEX
