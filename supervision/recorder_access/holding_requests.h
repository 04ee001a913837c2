#pragma once
#include "core/data_set.h"
#include "core/model_type.h"
#include "core/records.h"
#include "recorder_access/REQ_SORVEX.h"
#include "recorder_access/register_table.h"

#include <QString>
#include <cstdint>
#include <span>

// The requests the two holding-register families (REQ_SORVEX, REQ_QV8) make
// the same way, each over the entry of its own register map it is given.
// Every register is read without a firmware gate.
namespace tessaly::holding_requests {

// Data bytes of a reply from byte 3, bytes long; empty when the reply is shorter.
std::span<const std::uint8_t> reply_data(const transaction_reply& r, int bytes);

// "V <high>.<low>" and the version number; the session keeps the number for
// the family and the link.
[[nodiscard]] ModbusStatus read_version(std::uint8_t idSlave, model_family family, const register_entry& e,
                                        QString& versionText, std::int16_t& version);
// A channel name; a channel outside the entry's range is corrected, also in the caller's variable.
[[nodiscard]] ModbusStatus write_channel_name(std::uint8_t idSlave, const register_entry& e, const QString& name,
                                              std::uint8_t& channel);
// The two header lines (both cleared first).
[[nodiscard]] ModbusStatus read_header(std::uint8_t idSlave, const register_entry& e, QString& header1,
                                       QString& header2);
// The clock: its date, and its weekday byte plus weekdayOffset; unset as
// REQ_PELION::ReadClock (a whole answer without a date).
[[nodiscard]] ModbusStatus read_clock(std::uint8_t idSlave, const register_entry& e, double& date,
                                      std::uint8_t& weekday, int weekdayOffset, bool* unset);
// A count register's value (high byte first; 0 when the reply failed).
[[nodiscard]] ModbusStatus read_count(std::uint8_t idSlave, const register_entry& e, int& count);
// The next record of the event window.
[[nodiscard]] ModbusStatus read_event_record(std::uint8_t idSlave, model_family family, const register_entry& window,
                                             EventRecord& event);
// The event count, then the event window that many times into the set
// (label names the download in the log); record.NbAlarmes gets the records kept.
[[nodiscard]] ModbusStatus download_events(std::uint8_t idSlave, LoggerRecord& record, data_set& set,
                                           window_download& report,
                                           ModbusStatus (*readCount)(std::uint8_t, std::int16_t&),
                                           ModbusStatus (*readEvent)(std::uint8_t, EventRecord&),
                                           const QString& label);

} // namespace tessaly::holding_requests
