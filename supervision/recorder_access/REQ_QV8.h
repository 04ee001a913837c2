#pragma once
#include "core/data_set.h"
#include "core/records.h"
#include "recorder_access/REQ_SORVEX.h"

#include <QString>
#include <cstdint>

// MODBUS requests of the QV8 recorders (model types 3 and 5, 5 channels),
// by plain holding-register access, with the same shape as REQ_SORVEX.
// The channel settings are one 3-register block below version 768 and single
// registers from 768 on. Registers 28 and 29 are record windows (window_read.h).
namespace tessaly::REQ_QV8 {

// The version last read (or configuration read) from the QV8 on this link (0
// before any): it chooses the layout of the channel settings. Kept per link
// by the session.
std::int16_t ModuleVersion(std::uint8_t idSlave);
void SetModuleVersion(std::uint8_t idSlave, std::int16_t version);

[[nodiscard]] ModbusStatus ReadVersion(std::uint8_t idSlave, QString& versionText, std::int16_t& version);
[[nodiscard]] ModbusStatus ReadChannelValue(std::uint8_t idSlave, float& value, std::uint8_t& channel);
[[nodiscard]] ModbusStatus ReadChannelState(std::uint8_t idSlave, std::uint8_t& state, std::uint8_t& channel);
// Periode and TempoAlarmeGenerale (both 30 when the read fails).
[[nodiscard]] ModbusStatus ReadPeriod(std::uint8_t idSlave, std::uint8_t& periode, std::uint8_t& tempoAlarmeGenerale);
// A period or delay outside 1..240 is sent as 30; the delay is also corrected in the caller's field.
[[nodiscard]] ModbusStatus WritePeriod(std::uint8_t idSlave, std::uint8_t periode, std::uint8_t& tempoAlarmeGenerale);
// Valide, AlarmeValide, SeuilHaut and SeuilBas of channel n (outside 1..5: channel 1's registers).
[[nodiscard]] ModbusStatus ReadChannelConfig(std::uint8_t idSlave, ChannelRecord& channelRecord, int channel);
[[nodiscard]] ModbusStatus WriteChannelConfig(std::uint8_t idSlave, const LoggerRecord& record, int channel);
[[nodiscard]] ModbusStatus ReadChannelOffset(std::uint8_t idSlave, float& offset, std::uint8_t& channel);
[[nodiscard]] ModbusStatus ReadChannelName(std::uint8_t idSlave, QString& name, std::uint8_t& channel);
[[nodiscard]] ModbusStatus WriteChannelName(std::uint8_t idSlave, const QString& name, std::uint8_t& channel);
[[nodiscard]] ModbusStatus ReadHeader(std::uint8_t idSlave, QString& header1, QString& header2);
[[nodiscard]] ModbusStatus WriteHeader(std::uint8_t idSlave, const QString& header1, const QString& header2);
// JourSemaine as received (Sunday = 1).
// unset: as REQ_PELION::ReadClock.
[[nodiscard]] ModbusStatus ReadClock(std::uint8_t idSlave, double& date, std::uint8_t& weekday, bool* unset = nullptr);
[[nodiscard]] ModbusStatus WriteClock(std::uint8_t idSlave, double date);
[[nodiscard]] ModbusStatus EraseData(std::uint8_t idSlave);
[[nodiscard]] ModbusStatus SendCommand25(std::uint8_t idSlave);
[[nodiscard]] ModbusStatus ReadMeasureCount(std::uint8_t idSlave, float& count);
[[nodiscard]] ModbusStatus ReadEventCount(std::uint8_t idSlave, std::int16_t& count);
[[nodiscard]] ModbusStatus ReadMeasureRecord(std::uint8_t idSlave, MeasureRecord& record);
[[nodiscard]] ModbusStatus ReadEventRecord(std::uint8_t idSlave, EventRecord& event);
[[nodiscard]] ModbusStatus AcknowledgeAlarms(std::uint8_t idSlave);
[[nodiscard]] ModbusStatus ReadAlarmRelay(std::uint8_t idSlave, std::uint8_t& output, int channel);
// A channel outside 1..5 is refused.
[[nodiscard]] ModbusStatus WriteAlarmRelay(std::uint8_t idSlave, int channel, std::uint8_t value);
// A failed read gives code 3 and status 0.
[[nodiscard]] ModbusStatus ReadRelayConfig(std::uint8_t idSlave, int relay, std::uint8_t& code);
[[nodiscard]] ModbusStatus WriteRelayConfig(std::uint8_t idSlave, int relay, std::uint8_t value);
[[nodiscard]] ModbusStatus ReadChannelDelay(std::uint8_t idSlave, std::uint8_t& delay, int channel);
// A channel outside 1..5 is refused.
[[nodiscard]] ModbusStatus WriteChannelDelay(std::uint8_t idSlave, int channel, std::uint8_t value);

[[nodiscard]] ModbusStatus ReadConfig(LoggerRecord& record);

// As REQ_SORVEX::DownloadMeasures and DownloadEvents.
[[nodiscard]] ModbusStatus DownloadMeasures(std::uint8_t idSlave, LoggerRecord& record, data_set& set, window_download& report);
[[nodiscard]] ModbusStatus DownloadEvents(std::uint8_t idSlave, LoggerRecord& record, data_set& set, window_download& report);

} // namespace tessaly::REQ_QV8
