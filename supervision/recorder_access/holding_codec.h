#pragma once
#include "core/model_type.h"
#include "core/records.h"

#include <QString>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

// Decoding and encoding shared by the two families reached by plain
// holding-register access (Sorvex and QV8): tenths, dates, clock blocks,
// header and name texts, window records and channel-setting blocks. Pure
// functions, so that each rule is tested without a recorder.
namespace tessaly::holding_codec {

// Signed tenths of two bytes, high first.
float tenths(std::uint8_t high, std::uint8_t low);
// A value as tenths, rounded as a box of one decimal shows it (a half away
// from zero, platform::tenths_as_shown); false when it does not fit 16 bits.
bool toTenths(float value, std::int16_t& out);
// Two bytes, high first, of a signed 16-bit value.
std::array<std::uint8_t, 2> be16(std::int16_t v);

// Five bytes: minute, hour, day, month, year - 2000 (seconds 0). False for an impossible date.
bool decodeDate5(std::span<const std::uint8_t> b, double& out);

// The clock block (6 bytes: minute, hour, weekday, day, month, year - 2000).
bool decodeClock(std::span<const std::uint8_t> b, double& date, std::uint8_t& weekdayByte);
// The clock block to send; sundayIs is the weekday number of Sunday (0 for
// Sorvex, counting to 6 on Saturday; 1 for QV8, counting to 7). False for a
// date before 2000 or one the block cannot carry.
bool encodeClock(double date, int sundayIs, std::array<std::uint8_t, 6>& out);

// The two header lines of 32 bytes: 16 characters each, trimmed, NUL as blank, trimmed again.
void decodeHeader(std::span<const std::uint8_t> b, QString& line1, QString& line2);
// The 32 bytes sent for two header lines: each trimmed, cut to 16 and padded with blanks to 16.
std::vector<std::uint8_t> encodeHeader(const QString& line1, const QString& line2);

// The 12 bytes sent for a channel name: trimmed, padded with blanks, cut to 12.
std::vector<std::uint8_t> encodeName(const QString& name);
// A Sorvex name: letters, digits, blank, backspace, "+", "-" and NUL kept,
// anything else a blank; NUL then becomes a blank, the result is trimmed.
QString decodeSorvexName(std::span<const std::uint8_t> b);
// A QV8 name: the bytes as they are, trimmed of blanks.
QString decodeQv8Name(std::span<const std::uint8_t> b);

// Data bytes of a measurement window read: QV8 16, Sorvex 40 (16 channels) or 22.
int measureBytes(model_family family, int channels);
// A measurement window record into record (channels 1 .. 5 for QV8, 1 ..
// channels for Sorvex, at most 8 unless 16). False when the bytes are too
// few or the date impossible.
bool decodeMeasure(model_family family, int channels, std::span<const std::uint8_t> b, MeasureRecord& record);
// An event window record (6 bytes): date, then channel in the high nibble and code in the low one.
bool decodeEvent(model_family family, std::span<const std::uint8_t> b, EventRecord& event);

// Sorvex channel settings of the block layout (firmware 265 and older), 16 bytes.
bool decodeSorvexChannelBlock(std::span<const std::uint8_t> b, ChannelRecord& c);
// False when a value does not fit its field.
bool encodeSorvexChannelBlock(const ChannelRecord& c, std::array<std::uint8_t, 16>& out);
// QV8 channel settings of the block layout (below version 768), 6 bytes.
bool decodeQv8ChannelBlock(std::span<const std::uint8_t> b, ChannelRecord& c);
bool encodeQv8ChannelBlock(const ChannelRecord& c, std::array<std::uint8_t, 6>& out);

// Channel settings a failed read leaves.
void setChannelDefaults(ChannelRecord& c);

} // namespace tessaly::holding_codec
