#pragma once
#include "core/records.h"
#include "recorder_access/B_FONCTIONS_MODBUS.h"
#include "recorder_access/recorder_session.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

// Requests of the operator-panel recorder (MODBUS TCP): its register map,
// the whole configuration read and the UDP discovery of such recorders.
// Every routine takes the recorder's IdSlave (or the record, for its IdSlave)
// and returns the MODBUS status; a channel passed by reference is corrected
// in the caller's variable where the routine corrects it.
namespace tessaly::REQ_QUENBY {

[[nodiscard]] ModbusStatus ReadVersion(std::uint8_t idSlave, QString& versionText, std::int16_t& versionNumber);
[[nodiscard]] ModbusStatus ReadLiveValue(std::uint8_t idSlave, float& value, std::uint8_t& ch);
[[nodiscard]] ModbusStatus ReadChannelStatus(std::uint8_t idSlave, std::uint8_t& status, std::uint8_t& ch);
[[nodiscard]] ModbusStatus ReadChannelConfig(LoggerRecord& record, std::uint8_t& ch);
[[nodiscard]] ModbusStatus WriteChannelConfig(const LoggerRecord& record, std::uint8_t& ch);
[[nodiscard]] ModbusStatus ReadChannelOffset(std::uint8_t idSlave, float& offset, std::uint8_t& ch);
[[nodiscard]] ModbusStatus ReadChannelName(std::uint8_t idSlave, QString& name, std::uint8_t& ch);
[[nodiscard]] ModbusStatus WriteChannelName(std::uint8_t idSlave, const QString& name, std::uint8_t& ch);
[[nodiscard]] ModbusStatus ReadAlarmOutput(std::uint8_t idSlave, std::uint8_t& output, std::uint8_t ch);
[[nodiscard]] ModbusStatus WriteAlarmOutput(std::uint8_t idSlave, std::uint8_t output, std::uint8_t ch);
[[nodiscard]] ModbusStatus ReadHeaderTexts(std::uint8_t idSlave, QString& line1, QString& line2);
[[nodiscard]] ModbusStatus WriteHeaderTexts(std::uint8_t idSlave, const QString& line1, const QString& line2);
// The clock to the minute; weekday 0 = Sunday as the recorder counts.
// unset: as REQ_PELION::ReadClock.
[[nodiscard]] ModbusStatus ReadClock(std::uint8_t idSlave, double& date, std::uint8_t& weekday, bool* unset = nullptr);
[[nodiscard]] ModbusStatus WriteClock(std::uint8_t idSlave, double date);
// Relay configuration codes; a code written reads back as the same code. A
// failed read returns its status and leaves the code as it was.
[[nodiscard]] ModbusStatus ReadRelayConfig(std::uint8_t idSlave, std::uint8_t& code, std::uint8_t relay);
[[nodiscard]] ModbusStatus WriteRelayConfig(std::uint8_t idSlave, std::uint8_t code, std::uint8_t relay);
// Both reads are made; the first failure is returned. A count outside 1..16
// is refused (16 kept, status 3).
[[nodiscard]] ModbusStatus ReadChannelCountAndFlag(std::uint8_t idSlave, std::uint8_t& count, bool& buzzer);
[[nodiscard]] ModbusStatus WriteFlag10699(std::uint8_t idSlave, bool buzzer);
// Erases the recorder's stored data.
[[nodiscard]] ModbusStatus SetCoil139(std::uint8_t idSlave);
// Acknowledges the recorder's alarms.
[[nodiscard]] ModbusStatus SetCoil100(std::uint8_t idSlave);
[[nodiscard]] ModbusStatus ReadRecorderConfig(LoggerRecord& record);

// 20 characters in 10 registers, each register's low byte first: the data
// bytes of a reply (high byte of each register first) to text, NULs as
// blanks, trimmed; and a text (trimmed, blank-padded, cut to 20) to the bytes
// of a write.
QString TextFromRegisters(std::span<const std::uint8_t> data);
std::array<std::uint8_t, 20> TextToRegisters(const QString& text);

} // namespace tessaly::REQ_QUENBY

namespace tessaly {

// Broadcasts the discovery datagram and collects the answers for 5 seconds:
// the number of recorders found, -1 when the local address is unusable.
std::int16_t ScanOstrel();
// The recorders found by the last scan that found any.
QStringList GetScannedRecorderIps();
// The 48-byte discovery datagram for a local IPv4 address; empty when the
// address is not four numbers from 0 to 255.
QByteArray OstrelDiscoveryDatagram(const QString& localIp, quint16 localPort);
// The panel recorders among discovery answers: the IPv4 addresses, each once, in
// order, of the answers whose text carries both of the panel's marks.
QStringList OstrelAnswerIps(const std::vector<UdpAnswerRecord>& answers);

} // namespace tessaly
