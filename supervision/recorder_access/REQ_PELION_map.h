/*
 * Describes each Pelion register as a constexpr register_entry: its base address, stride, word
 * count, kind, timeout, firmware floor, index check, index limit and write function. It also wraps
 * register_table's read and write calls so that every request passes the family's firmware gate.
 * The request files call get or put with one entry and an index, and register_table does the
 * addressing and the checks. Several registers appear twice at one address, once for reading and
 * once for writing. The two may differ in firmware floor, index check or kind, so editing one
 * entry leaves its twin unchanged.
 */
#pragma once
#include "recorder_access/REQ_PELION.h"
#include "recorder_access/register_table.h"

#include <QDateTime>
#include <QString>
#include <vector>

// The Pelion family's register map, and the helpers its request files share.
// Entry n of an indexed register (channel, module, gateway, controller
// entry) is at address + stride * n.
namespace tessaly::REQ_PELION {

// Firmware thresholds (major * 256 + minor).
constexpr std::int16_t kFw1_2 = 258;
// For example, 1.3 is 1 * 256 + 3 = 259.
constexpr std::int16_t kFw1_3 = 259;
constexpr std::int16_t kFw1_4 = 260;
constexpr std::int16_t kFw2_0 = 512;
constexpr std::int16_t kFw2_4 = 516;
// 8.0 is 8 * 256 = 2048.
constexpr std::int16_t kFw8_0 = 2048;

namespace map {

using enum reg_kind;
// Short aliases so that each entry below can write .check = corrected or .check = checked.
constexpr index_check corrected = index_check::corrected;
constexpr index_check checked = index_check::checked;

// --- Configuration, clock, counts and live values ---
inline constexpr register_entry ChannelValue{.address = 0, .kind = tenths, .timeout_ms = 3000, .fail = -100, .check = corrected};
inline constexpr register_entry ChannelState{.address = 16, .kind = low_byte, .timeout_ms = 3000, .check = corrected};
// Period and ChannelName share base address 33. They are told apart by the index and by their
// kind.
inline constexpr register_entry Period{.address = 33, .kind = low_byte, .fail = 30, .write_function = 6};
inline constexpr register_entry ChannelName{.address = 33, .count = 6, .kind = raw, .check = corrected};
inline constexpr register_entry ChannelOffset{.address = 113, .kind = tenths, .check = checked};
inline constexpr register_entry AlarmOutput{.address = 337, .kind = low_byte, .fail = 2, .check = checked};
inline constexpr register_entry RecordInhibitInput{.address = 823, .kind = low_byte, .check = checked};
inline constexpr register_entry ReminderDelay{.address = 209, .kind = value, .fail = 60, .check = corrected};
// The channel configuration, in reading order.
inline constexpr register_entry HighThreshold{.address = 145, .kind = value, .check = corrected};
inline constexpr register_entry LowThreshold{.address = 161, .kind = value, .check = corrected};
inline constexpr register_entry ChannelEnabled{.address = 49, .kind = value, .check = corrected};
inline constexpr register_entry AlarmEnabled{.address = 129, .kind = value, .check = corrected};
inline constexpr register_entry ScaleLow{.address = 97, .kind = value, .check = corrected};
inline constexpr register_entry ScaleHigh{.address = 81, .kind = value, .check = corrected};
inline constexpr register_entry AlarmInhibitInput{.address = 193, .kind = value, .check = corrected};
inline constexpr register_entry AlarmDelay{.address = 177, .kind = value, .check = corrected};
inline constexpr register_entry SensorType{.address = 65, .kind = value, .check = corrected};
inline constexpr register_entry UnitCode{.address = 225, .kind = value, .check = corrected};
// The two headers are at neighbouring addresses and are read together by ReadHeader. Each one
// spans 8 words.
inline constexpr register_entry Header1{.address = 354, .count = 8, .kind = raw, .timeout_ms = 3000};
inline constexpr register_entry Header2{.address = 355, .count = 8, .kind = raw, .timeout_ms = 3000};
inline constexpr register_entry clock_source{.address = 356, .count = 4, .kind = raw};
inline constexpr register_entry MeasureCount{.address = 358, .kind = pair, .timeout_ms = 1000};
inline constexpr register_entry EventCount{.address = 359, .kind = value, .timeout_ms = 1000};
inline constexpr register_entry UsageLogCount{.address = 371, .kind = value};
inline constexpr register_entry SerialNumber{.address = 382, .count = 9, .kind = raw, .timeout_ms = 3000};
// write_function 6 is the standard MODBUS Write Single Register function. It is what makes this
// count writable.
inline constexpr register_entry ChannelCount{.address = 374, .kind = low_byte, .timeout_ms = 1000, .write_function = 6};
inline constexpr register_entry OptionCode{.address = 373, .kind = low_byte, .timeout_ms = 1000};
inline constexpr register_entry Relays{.address = 258, .count = 2, .kind = raw, .timeout_ms = 1000};
// One address with a separate read entry and write entry. Only the write entry carries function 6.
inline constexpr register_entry ReminderOption{.address = 375, .kind = flag, .timeout_ms = 1000};
inline constexpr register_entry ReminderOptionWrite{.address = 375, .kind = flag, .write_function = 6};
inline constexpr register_entry LivePrint{.address = 380, .kind = flag_one, .timeout_ms = 1000, .write_function = 6};
// Needs firmware 1.2 (258). ReadPelionConfig ignores a failure here and keeps the record's value.
inline constexpr register_entry Buzzer{
    .address = 383, .kind = flag_one, .timeout_ms = 1000, .fail = 1, .min_firmware = kFw1_2, .write_function = 6};
// Commands have no kind and are only ever written, with function 6.
inline constexpr register_entry EraseCommand{.address = 357, .timeout_ms = 1000, .write_function = 6};
inline constexpr register_entry AcknowledgeCommand{.address = 362, .timeout_ms = 3000, .write_function = 6};

// --- Radio network ---
inline constexpr register_entry WirelessOption{.address = 471, .kind = flag, .timeout_ms = 1000};
// WirelessOption and SensorAddress share 471: the option is at index 0, and module n is at 471
// plus the stride times n.
inline constexpr register_entry SensorCount{.address = 470, .kind = low_byte};
inline constexpr register_entry SensorBattery{.address = 453, .kind = value, .timeout_ms = 3000, .check = corrected};
inline constexpr register_entry SensorModel{.address = 437, .kind = low_byte, .check = checked};
inline constexpr register_entry SensorAddress{.address = 471, .kind = low_byte, .check = corrected};
// Shares 507 with OldGatewayVersion. The index and the firmware decide which register a read
// means.
inline constexpr register_entry SensorVersion{.address = 507, .kind = raw, .check = checked};
inline constexpr register_entry SensorCommState{.address = 523, .kind = flag, .check = checked};
inline constexpr register_entry SensorAlarm539{.address = 539, .kind = low_byte, .check = checked};
inline constexpr register_entry SensorAlarm555{.address = 555, .kind = low_byte, .check = checked};
inline constexpr register_entry SensorAlarmOutput{.address = 571, .kind = low_byte, .fail = 2, .check = checked};
inline constexpr register_entry SensorSignal{.address = 629, .kind = raw, .min_firmware = kFw1_2, .check = checked};
inline constexpr register_entry SensorGateway{.address = 661, .kind = low_byte, .min_firmware = kFw1_3, .check = checked};
// Stride 2 and kind pair, so module n is at 790 + 2n. readWirelessPart asks for modules 1 to 16
// whatever the module count.
inline constexpr register_entry SensorIdentifier{.address = 790, .stride = 2, .kind = pair, .min_firmware = kFw2_4, .check = checked};

// Gateways 1..7; firmware 1.0 and older have one gateway, at 504 to 507.
constexpr std::uint8_t kGateways = kMaxRfGateways;
// limit = kGateways bounds the gateway index, matching readWirelessPart's loop from 1 to
// kMaxRfGateways.
inline constexpr register_entry GatewayChannel{.address = 587, .kind = low_byte, .check = checked, .limit = kGateways};
inline constexpr register_entry GatewayChannelWrite{
    .address = 587, .timeout_ms = 3000, .min_firmware = kFw1_3, .check = checked, .limit = kGateways, .write_function = 6};
inline constexpr register_entry GatewayPanId{.address = 594, .kind = raw, .check = checked, .limit = kGateways};
inline constexpr register_entry GatewayPanIdWrite{
    .address = 594, .timeout_ms = 3000, .min_firmware = kFw1_3, .check = checked, .limit = kGateways, .write_function = 6};
// The extended PAN identifier spans 4 raw words per gateway.
inline constexpr register_entry GatewayExtPanId{.address = 601, .count = 4, .kind = raw, .check = checked, .limit = kGateways};
inline constexpr register_entry GatewayExtPanIdWrite{
    .address = 601, .count = 4, .kind = raw, .timeout_ms = 3000, .min_firmware = kFw1_3, .check = checked, .limit = kGateways};
inline constexpr register_entry GatewayVersion{.address = 608, .kind = raw, .check = checked, .limit = kGateways};
inline constexpr register_entry GatewayStatus{
    .address = 622, .kind = low_byte, .timeout_ms = 3000, .min_firmware = kFw1_2, .check = checked, .limit = kGateways};
// The single gateway of the oldest firmware (index 0).
inline constexpr register_entry OldGatewayChannel{.address = 504, .kind = low_byte};
// These are unindexed and read at index 0, the single gateway's only position.
inline constexpr register_entry OldGatewayPanId{.address = 505, .kind = raw};
inline constexpr register_entry OldGatewayExtPanId{.address = 506, .count = 4, .kind = raw};
inline constexpr register_entry OldGatewayVersion{.address = 507, .kind = raw};
// CloseNetwork shares 647 with ApplyGateway. ApplyGateway is indexed by gateway, needs firmware
// 1.3 and waits up to 10000 ms.
inline constexpr register_entry OpenNetwork{.address = 646, .timeout_ms = 3000, .write_function = 6};
inline constexpr register_entry CloseNetwork{.address = 647, .timeout_ms = 3000, .write_function = 6};
inline constexpr register_entry ApplyGateway{
    .address = 647, .timeout_ms = 10000, .min_firmware = kFw1_3, .check = checked, .limit = kGateways, .write_function = 6};
inline constexpr register_entry DissociateGatewayCommand{
    .address = 654, .timeout_ms = 3000, .min_firmware = kFw1_3, .check = checked, .limit = kGateways, .write_function = 6};
inline constexpr register_entry RebootCommand{.address = 678, .timeout_ms = 10000, .min_firmware = kRebootFirmware, .write_function = 6};
// Repeater r (1..128) of gateway g: 12 registers from 988 + 1536 (g - 1) + 12 r.
inline constexpr register_entry Repeater{.address = 988, .stride = 12, .count = 12, .kind = raw, .timeout_ms = 3000, .min_firmware = kFw1_2};

// --- Channel sources, MODBUS controllers, firmware ---
inline constexpr register_entry SourceAddress{.address = 405, .kind = low_byte, .check = corrected};
// Same address as the read entry, but with a checked index rather than a corrected one.
inline constexpr register_entry SourceAddressWrite{.address = 405, .kind = low_byte, .check = checked};
inline constexpr register_entry SourceInput{.address = 421, .kind = low_byte, .check = corrected};
inline constexpr register_entry SourceId{.address = 758, .stride = 2, .kind = pair, .min_firmware = kFw2_4, .check = checked};
// MasterOption is the flag at index 0 of 679, and SlaveAddress holds entry n there.
inline constexpr register_entry MasterOption{.address = 679, .kind = flag, .timeout_ms = 1000, .min_firmware = kFw1_4};
inline constexpr register_entry SlaveAddress{.address = 679, .kind = low_byte, .min_firmware = kFw1_4, .check = corrected};
// Writing controller entries needs firmware 2.0 (512), while reading them needs 1.4 (260).
inline constexpr register_entry SlaveAddressWrite{.address = 679, .kind = low_byte, .min_firmware = kFw2_0, .check = checked};
inline constexpr register_entry SlaveCode{.address = 695, .kind = value, .min_firmware = kFw1_4, .check = checked};
// Raw kind, so WriteSlaveCode can send its two bytes as they are.
inline constexpr register_entry SlaveCodeWrite{.address = 695, .kind = raw, .min_firmware = kFw2_0, .check = checked};
inline constexpr register_entry SlaveEnabled{.address = 711, .kind = flag, .min_firmware = kFw1_4, .check = checked};
inline constexpr register_entry SlaveAlarmOutput{.address = 743, .kind = low_byte, .fail = 2, .min_firmware = kFw1_4, .check = checked};
// Shares 405 with the source addresses and is written unindexed with the value 1.
inline constexpr register_entry FirmwareUpdateCommand{.address = 405, .timeout_ms = 1000, .write_function = 6};
// File number that WriteFirmwareLine passes to WriteFileRecord for each line of firmware.
constexpr std::uint16_t kFirmwareFile = 200;

} // namespace map

// The firmware gate of the family: LinkFirmwareVersion.
const firmware_of& firmware();

// The generic accessors over the family's gate.
template <typename T, typename Index = int>
[[nodiscard]] ModbusStatus get(std::uint8_t idSlave, const register_entry& e, T& out, Index&& index = 0)
{
    // Index is a forwarding reference: a named variable such as the callers' k binds by reference,
    // and a literal binds as a temporary. The default 0 serves unindexed registers.
    return register_table::read(idSlave, e, out, index, firmware());
}
template <typename Index = int>
[[nodiscard]] ModbusStatus put(std::uint8_t idSlave, const register_entry& e, std::int64_t value, Index&& index = 0)
{
    // The value is widened to int64 so that one template covers flags, bytes and pairs.
    return register_table::write(idSlave, e, value, index, firmware());
}
// Returns the whole reply rather than a decoded value. bytesText then picks characters out of it.
inline transaction_reply get_raw(std::uint8_t idSlave, const register_entry& e, int index = 0)
{
    return register_table::read_raw(idSlave, e, index, firmware());
}
// Sends the bytes as given, as WriteSlaveCode does with its maker and model bytes.
[[nodiscard]] inline ModbusStatus put_bytes(std::uint8_t idSlave, const register_entry& e, std::span<const std::uint8_t> bytes, int index = 0)
{
    return register_table::write_bytes(idSlave, e, bytes, index, firmware());
}

bool below(std::uint8_t idSlave, std::int16_t threshold);
// Wait-window caption and progress of the current session.
void setWaitCaption(const QString& text);
// ReadPelionUsageLog reports i / n * 100 before each record. For example, record 5 of 20 reports
// 25.
void reportProgress(float percent);

// Text of count data bytes of a reply from byte first: ANSI characters.
QString bytesText(const transaction_reply& r, int first, int count);
// The register text rules: at most 16 characters, NUL as blank, trimmed.
QString registerText(QString s);
// A text written: trimmed, padded with NUL to width, cut to width.
std::vector<std::uint8_t> textBytes(const QString& text, int width);
QString versionText(std::uint8_t high, std::uint8_t low);
// The date of a record or of the clock; false when the bytes are no date.
bool decodeDate(int day, int month, int year2000, int hour, int minute, int second, double& out);

} // namespace tessaly::REQ_PELION
