#pragma once
#include "core/data_set.h"
#include "core/records.h"
#include "recorder_access/B_FONCTIONS_MODBUS.h"
#include "recorder_access/register_table.h"
#include "recorder_access/window_read.h"

#include <QString>
#include <cstdint>

// MODBUS requests of the Sorvex recorders (model types 2 and 4, 8 or 16
// channels), by plain holding-register access. Registers are declared as
// tables read by the generic accessors of register_table.h; the layouts that
// changed with the firmware (channel settings at 265 / 266, the options word
// at 768) are chosen by version.
//
// Every request takes the link's IdSlave first and returns a ModbusStatus.
// Registers 72 and 73 are record windows: see window_read.h.
namespace tessaly {

// A window download: records asked for, kept, skipped (undecodable), lost
// (a reply that did not come: a possible gap) and left out over the capacity.
struct window_download {
    int asked = 0;
    int stored = 0;
    int skipped = 0;
    int lost = 0;
    int cut = 0;
};

namespace REQ_SORVEX {

// The version last read from the Sorvex on this link (0 before any): it
// chooses the layout of the options word. Kept per link by the session.
std::int16_t ModuleVersion(std::uint8_t idSlave);
void SetModuleVersion(std::uint8_t idSlave, std::int16_t version);

[[nodiscard]] ModbusStatus ReadVersion(std::uint8_t idSlave, QString& versionText, std::int16_t& version);
[[nodiscard]] ModbusStatus ReadVersionText(std::uint8_t idSlave, QString& versionText);
[[nodiscard]] ModbusStatus ReadChannelValue(std::uint8_t idSlave, float& value, std::uint8_t& channel);
[[nodiscard]] ModbusStatus ReadChannelState(std::uint8_t idSlave, std::uint8_t& state, std::uint8_t& channel);
[[nodiscard]] ModbusStatus ReadPeriod(std::uint8_t idSlave, std::uint8_t& periode);
// A period outside 1..240 is sent as 30; a general alarm delay, when given,
// outside 1..240 becomes 30 in the caller's field and is not sent.
[[nodiscard]] ModbusStatus WritePeriod(std::uint8_t idSlave, std::uint8_t periode, std::uint8_t* tempoAlarmeGenerale = nullptr);
// NbVoies, Relais(1) (register 91 only), Buzzer and PrinterFitted of record.
[[nodiscard]] ModbusStatus ReadOptions(std::uint8_t idSlave, LoggerRecord& record);
// A count other than 8 or 16 becomes 16, a relay code above 3 becomes 0, in the caller's fields.
[[nodiscard]] ModbusStatus WriteOptions(std::uint8_t idSlave, std::uint8_t& nbVoies, std::uint8_t& relay1, bool buzzer);
[[nodiscard]] ModbusStatus ReadLivePrint(std::uint8_t idSlave, bool& printOnTheFly);
[[nodiscard]] ModbusStatus WriteLivePrint(std::uint8_t idSlave, bool printOnTheFly);
// Channel n of record (0 or above record.NbVoies reads channel 1, also in the caller's variable).
[[nodiscard]] ModbusStatus ReadChannelConfig(std::uint8_t idSlave, LoggerRecord& record, std::uint8_t& channel);
[[nodiscard]] ModbusStatus WriteChannelConfig(std::uint8_t idSlave, const LoggerRecord& record, std::uint8_t& channel);
[[nodiscard]] ModbusStatus ReadChannelOffset(std::uint8_t idSlave, float& offset, std::uint8_t& channel);
[[nodiscard]] ModbusStatus ReadChannelName(std::uint8_t idSlave, QString& name, std::uint8_t& channel);
[[nodiscard]] ModbusStatus WriteChannelName(std::uint8_t idSlave, const QString& name, std::uint8_t& channel);
[[nodiscard]] ModbusStatus ReadHeader(std::uint8_t idSlave, QString& header1, QString& header2);
[[nodiscard]] ModbusStatus WriteHeader(std::uint8_t idSlave, const QString& header1, const QString& header2);
// JourSemaine counts from Sunday = 1.
// unset: as REQ_PELION::ReadClock.
[[nodiscard]] ModbusStatus ReadClock(std::uint8_t idSlave, double& date, std::uint8_t& weekday, bool* unset = nullptr);
// A date before 2000 is refused (3), nothing sent.
[[nodiscard]] ModbusStatus WriteClock(std::uint8_t idSlave, double date);
[[nodiscard]] ModbusStatus EraseData(std::uint8_t idSlave);
[[nodiscard]] ModbusStatus ReadMeasureCount(std::uint8_t idSlave, float& count);
[[nodiscard]] ModbusStatus ReadEventCount(std::uint8_t idSlave, std::int16_t& count);
// The next record of the measurement window; 3 when it cannot be decoded,
// kWindowReplyLost when its reply was lost.
[[nodiscard]] ModbusStatus ReadMeasureRecord(std::uint8_t idSlave, MeasureRecord& record, std::uint8_t channels);
[[nodiscard]] ModbusStatus ReadEventRecord(std::uint8_t idSlave, EventRecord& event);
[[nodiscard]] ModbusStatus AcknowledgeAlarms(std::uint8_t idSlave);
[[nodiscard]] ModbusStatus ReadAlarmRelay(std::uint8_t idSlave, std::uint8_t& output, int channel);
// A channel outside 1..16 is refused.
[[nodiscard]] ModbusStatus WriteAlarmRelay(std::uint8_t idSlave, int channel, std::uint8_t value);
// A failed read gives code 3 and status 0.
[[nodiscard]] ModbusStatus ReadRelayConfig(std::uint8_t idSlave, int relay, std::uint8_t& code);
[[nodiscard]] ModbusStatus WriteRelayConfig(std::uint8_t idSlave, int relay, std::uint8_t value);

// The whole configuration into record (its IdSlave, Type and Version say
// which recorder and which layout).
[[nodiscard]] ModbusStatus ReadConfig(LoggerRecord& record);

// Reads the measurement (or event) count, then the window that many times,
// into set from entry 1; at most the set's capacity (the rest is logged as
// cut). A lost reply is counted and the download goes on; the result is then
// kWindowReplyLost with what arrived kept. record.NbMesures (NbAlarmes) is
// set to the records kept.
[[nodiscard]] ModbusStatus DownloadMeasures(std::uint8_t idSlave, LoggerRecord& record, data_set& set, window_download& report);
[[nodiscard]] ModbusStatus DownloadEvents(std::uint8_t idSlave, LoggerRecord& record, data_set& set, window_download& report);

} // namespace REQ_SORVEX

} // namespace tessaly
