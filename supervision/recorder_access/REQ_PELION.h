#pragma once
#include "core/records.h"
#include "recorder_access/B_FONCTIONS_MODBUS.h"
#include "recorder_access/register_table.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <span>

// MODBUS requests of the Pelion family (model types 1, 9 and 10): configuration,
// clock, counts, commands, live values, the three record files, the radio
// network, the MODBUS controllers and the firmware transfer.
//
// The registers are declared in REQ_PELION_map.h and read through the
// generic accessors of register_table.h; the code is split by topic
// (REQ_PELION.cpp, _records, _radio, _controllers, _config).
//
// Every request takes the link's IdSlave first and returns a ModbusStatus. A
// "corrected" channel or number argument (passed by reference) outside 1..16
// becomes 1 in the caller's variable; a "checked" one makes the request return
// kPelionRefused without an exchange.
namespace tessaly {

// The signed 16-bit value of two bytes, high byte first.
std::int16_t ToInt16(std::uint8_t high, std::uint8_t low);

// A refused argument, or a record that could not be decoded.
constexpr ModbusStatus kPelionRefused = kRegisterRefused;
// A read the recorder's firmware is too old for: nothing was sent and the
// output holds its fail value. A write below its firmware sends nothing and
// returns kMbOk.
constexpr ModbusStatus kPelionNotSupported = kRegisterNotSupported;

// The largest firmware line (bytes, after the NUL that makes an odd count
// even) whose function-21 frame fits the send buffer and whose echo stays
// below the 160-byte reply limit of the link: RTU frames carry 12 bytes
// around the line, MODBUS TCP 16.
constexpr int kMaxFirmwareLineBytes = 146;
constexpr int kMaxFirmwareLineBytesTcp = 142;

namespace REQ_PELION {

// Firmware number of the recorder behind a link, which gates registers: the
// version last read on that link (ReadLinkFirmwareVersion, ReadPelionConfig),
// else the version its connection was identified with. A version read is
// forgotten once the slot holds another link (port, address or slave address).
std::int16_t LinkFirmwareVersion(std::uint8_t idSlave);
void SetLinkFirmwareVersion(std::uint8_t idSlave, std::int16_t version);
// Forgets every link's version (a new search, tests).
void ClearLinkFirmwareVersions();
// Reads register 0 of the link and keeps the version for that link.
[[nodiscard]] ModbusStatus ReadLinkFirmwareVersion(std::uint8_t idSlave, QString& versionText, std::int16_t& version);

// Where the long operations report, in the current session: the wait
// window's caption and the download window's progress in percent. Unset
// sinks drop the reports. The program sets both through
// recorder_session::set_progress, with the window as context.
void SetWaitCaptionSink(std::function<void(const QString&)> sink);
void SetProgressSink(std::function<void(float)> sink);

// --- Configuration, clock, counts and live values ---

[[nodiscard]] ModbusStatus ReadChannelValue(std::uint8_t idSlave, float& value, std::uint8_t& channel);
[[nodiscard]] ModbusStatus ReadChannelState(std::uint8_t idSlave, std::uint8_t& state, std::uint8_t& channel);
[[nodiscard]] ModbusStatus ReadPeriod(std::uint8_t idSlave, std::uint8_t& periode);
// Writes only Valide, AlarmeValide, SeuilHaut, SeuilBas, EchelleBasse,
// EchelleHaute, EtorNeutAlarme, TempoAlarme, NatureCapteur and CodeUnite. A
// failed read gives the ten fields their defaults and its status; a channel
// never set up (its sensor-type or unit register holds 0, which names no
// code) gives them their defaults too, with kMbOk.
[[nodiscard]] ModbusStatus ReadChannelConfig(std::uint8_t idSlave, ChannelRecord& channelRecord, std::uint8_t& channel);
[[nodiscard]] ModbusStatus ReadAlarmOutput(std::uint8_t idSlave, std::uint8_t& output, int channel);
[[nodiscard]] ModbusStatus ReadRecordInhibitInput(std::uint8_t idSlave, std::uint8_t& input, int channel);
[[nodiscard]] ModbusStatus ReadChannelOffset(std::uint8_t idSlave, float& offset, int channel);
[[nodiscard]] ModbusStatus ReadChannelName(std::uint8_t idSlave, QString& name, std::uint8_t& channel);
[[nodiscard]] ModbusStatus ReadReminderDelay(std::uint8_t idSlave, std::int16_t& delay, std::uint8_t& channel);
[[nodiscard]] ModbusStatus ReadHeader(std::uint8_t idSlave, QString& header1, QString& header2);
// The clock as a day count and the weekday byte as received. Bytes that
// hold no date are refused (3), unless unset is given: then the read
// succeeds with *unset true and date 0 (see register_table::undated_clock).
[[nodiscard]] ModbusStatus ReadClock(std::uint8_t idSlave, double& date, std::uint8_t& weekday, bool* unset = nullptr);
// The counts are 0 when the read fails.
[[nodiscard]] ModbusStatus ReadMeasureCount(std::uint8_t idSlave, float& count);
[[nodiscard]] ModbusStatus ReadEventCount(std::uint8_t idSlave, std::int16_t& count);
[[nodiscard]] ModbusStatus ReadUsageLogCount(std::uint8_t idSlave, std::int16_t& count);
[[nodiscard]] ModbusStatus ReadSerialNumber(std::uint8_t idSlave, QString& serial);
// nbVoies: the count register's low byte, 16 when above 16; held (when
// given): the register's low byte itself, as the recorder holds it.
[[nodiscard]] ModbusStatus ReadOptions(std::uint8_t idSlave, std::uint8_t& nbVoies, one_based<std::uint8_t, kMaxChannels>& relais,
                         bool& printerFitted, std::uint8_t& optionCode, std::uint8_t* held = nullptr);
// The channel count a write sends for a count: 1, 2, 5, 8 or 16 as they are,
// any other count (one the model cannot have) as 16.
std::uint8_t WrittenChannelCount(std::uint8_t count);
[[nodiscard]] ModbusStatus ReadReminderOption(std::uint8_t idSlave, bool& option);
[[nodiscard]] ModbusStatus ReadLivePrint(std::uint8_t idSlave, bool& printOnTheFly);
[[nodiscard]] ModbusStatus ReadBuzzer(std::uint8_t idSlave, bool& buzzer);

// Record files. Indexes count from 0, oldest first; a negative index or a
// channel count outside 1..16 is refused.
[[nodiscard]] ModbusStatus ReadMeasureRecord(std::uint8_t idSlave, MeasureRecord& record, std::int32_t index, std::uint8_t channels);
// count records from first into out[0..count-1]; count at most out.size() and 10.
[[nodiscard]] ModbusStatus ReadMeasureBlock(std::uint8_t idSlave, std::span<MeasureRecord> out, std::int32_t first,
                              std::uint8_t channels, std::int16_t count);
// Writes DateEvt, Voie and Code.
[[nodiscard]] ModbusStatus ReadEventRecord(std::uint8_t idSlave, EventRecord& event, std::int32_t index);
[[nodiscard]] ModbusStatus ReadUsageLogRecord(std::uint8_t idSlave, UsageLogRecord& line, std::int32_t index);

// File and record numbers of record i of the measurement, alarm-log and usage-log files.
struct file_address {
    std::uint16_t file = 0;
    std::uint16_t record = 0;
};
file_address MeasureFileAddress(std::int32_t index);
file_address EventFileAddress(std::int32_t index);
file_address UsageLogFileAddress(std::int32_t index);
// Record length in registers of a measurement record of that many channels.
std::uint8_t MeasureRecordLength(std::uint8_t channels);

[[nodiscard]] ModbusStatus WritePeriod(std::uint8_t idSlave, std::uint8_t periode);
[[nodiscard]] ModbusStatus WriteChannelConfig(std::uint8_t idSlave, const ChannelRecord& channelRecord, int channel);
[[nodiscard]] ModbusStatus WriteAlarmOutput(std::uint8_t idSlave, std::uint8_t output, int channel);
[[nodiscard]] ModbusStatus WriteRecordInhibitInput(std::uint8_t idSlave, std::uint8_t input, int channel);
// A delay outside 1..360 becomes 60 in the caller's field and is sent so.
[[nodiscard]] ModbusStatus WriteReminderDelay(std::uint8_t idSlave, std::int16_t& delay, std::uint8_t& channel);
[[nodiscard]] ModbusStatus WriteChannelName(std::uint8_t idSlave, const QString& name, std::uint8_t& channel);
[[nodiscard]] ModbusStatus WriteHeader(std::uint8_t idSlave, const QString& header1, const QString& header2);
// A date before 2000 (or after 2255) is refused.
[[nodiscard]] ModbusStatus WriteClock(std::uint8_t idSlave, double date);
// A channel count other than 1, 2, 5, 8, 16 becomes 16 and a relay code
// other than 0..3 becomes 0, in the caller's fields.
[[nodiscard]] ModbusStatus WriteOptions(std::uint8_t idSlave, std::uint8_t& nbVoies, one_based<std::uint8_t, kMaxChannels>& relais);
[[nodiscard]] ModbusStatus WriteReminderOption(std::uint8_t idSlave, bool option);
[[nodiscard]] ModbusStatus WriteLivePrint(std::uint8_t idSlave, bool printOnTheFly);
[[nodiscard]] ModbusStatus WriteBuzzer(std::uint8_t idSlave, bool buzzer);
[[nodiscard]] ModbusStatus EraseData(std::uint8_t idSlave);
[[nodiscard]] ModbusStatus AcknowledgeAlarms(std::uint8_t idSlave);

// --- Radio network, channel sources, MODBUS controllers, firmware ---

[[nodiscard]] ModbusStatus ReadWirelessOption(std::uint8_t idSlave, bool& option);
[[nodiscard]] ModbusStatus ReadSensorCount(std::uint8_t idSlave, std::uint8_t& count);
[[nodiscard]] ModbusStatus ReadSensorBattery(std::uint8_t idSlave, float& millivolts, std::uint8_t& module);
[[nodiscard]] ModbusStatus ReadSensorModel(std::uint8_t idSlave, std::uint8_t& model, int module);
[[nodiscard]] ModbusStatus ReadSensorAddress(std::uint8_t idSlave, std::uint8_t& address, std::uint8_t& module);
[[nodiscard]] ModbusStatus ReadSensorVersion(std::uint8_t idSlave, QString& version, int module);
[[nodiscard]] ModbusStatus ReadSensorCommState(std::uint8_t idSlave, bool& communicating, int module);
[[nodiscard]] ModbusStatus ReadSensorAlarm539(std::uint8_t idSlave, std::uint8_t& alarm2, int module);
[[nodiscard]] ModbusStatus ReadSensorAlarm555(std::uint8_t idSlave, std::uint8_t& alarm1, int module);
[[nodiscard]] ModbusStatus ReadSensorSetting571(std::uint8_t idSlave, std::uint8_t& alarmOutput, int module);
[[nodiscard]] ModbusStatus WriteSensorAlarmOutput(std::uint8_t idSlave, std::uint8_t alarmOutput, int module);
[[nodiscard]] ModbusStatus ReadSensorSignal(std::uint8_t idSlave, float& signal, int module, std::uint8_t& adressageModules);
[[nodiscard]] ModbusStatus ReadSensorGateway(std::uint8_t idSlave, std::uint8_t& gateway, int module);
[[nodiscard]] ModbusStatus ReadSensorIdentifier(std::uint8_t idSlave, std::int32_t& identifier, int module);

[[nodiscard]] ModbusStatus ReadGatewayChannel(std::uint8_t idSlave, std::uint8_t& canal, int gateway);
[[nodiscard]] ModbusStatus WriteGatewayChannel(std::uint8_t idSlave, std::uint8_t canal, int gateway);
[[nodiscard]] ModbusStatus ReadGatewayPanId(std::uint8_t idSlave, QString& panId, int gateway);
// A text that is not exactly 4 characters is refused.
[[nodiscard]] ModbusStatus WriteGatewayPanId(std::uint8_t idSlave, const QString& panId, int gateway);
// A failed read leaves the text unchanged.
[[nodiscard]] ModbusStatus ReadGatewayExtPanId(std::uint8_t idSlave, QString& extPanId, int gateway);
// A text that is not exactly 16 characters is refused.
[[nodiscard]] ModbusStatus WriteGatewayExtPanId(std::uint8_t idSlave, const QString& extPanId, int gateway);
[[nodiscard]] ModbusStatus ReadGatewayVersion(std::uint8_t idSlave, QString& version, int gateway);
[[nodiscard]] ModbusStatus ReadGatewayStatus(std::uint8_t idSlave, std::uint8_t& status, int gateway);
// Repeater 1..128 of gateway 1..7.
[[nodiscard]] ModbusStatus ReadRepeaterRecord(std::uint8_t idSlave, RfRepeater& record, int gateway, int repeater);
// Register of the first of a repeater's 12 registers.
std::uint16_t RepeaterRegister(int gateway, int repeater);

[[nodiscard]] ModbusStatus OpenWirelessNetwork(std::uint8_t idSlave);
[[nodiscard]] ModbusStatus CloseWirelessNetwork(std::uint8_t idSlave);
[[nodiscard]] ModbusStatus ApplyGatewaySettings(std::uint8_t idSlave, int gateway);
[[nodiscard]] ModbusStatus DissociateGateway(std::uint8_t idSlave, int gateway);
// From firmware 1.3 (kRebootFirmware); below it nothing is sent (kMbOk).
[[nodiscard]] ModbusStatus RebootRecorder(std::uint8_t idSlave);
constexpr std::int16_t kRebootFirmware = 259;

[[nodiscard]] ModbusStatus ReadChannelSourceAddress(std::uint8_t idSlave, std::uint8_t& address, std::uint8_t& channel);
[[nodiscard]] ModbusStatus WriteChannelSourceAddress(std::uint8_t idSlave, std::uint8_t address, int channel);
[[nodiscard]] ModbusStatus ReadChannelSourceInput(std::uint8_t idSlave, std::uint8_t& input, std::uint8_t& channel);
[[nodiscard]] ModbusStatus WriteChannelSourceInput(std::uint8_t idSlave, std::uint8_t input, std::uint8_t& channel);
[[nodiscard]] ModbusStatus ReadChannelSourceId(std::uint8_t idSlave, std::int32_t& identifier, int channel);
[[nodiscard]] ModbusStatus WriteChannelSourceId(std::uint8_t idSlave, std::int32_t identifier, int channel);

[[nodiscard]] ModbusStatus ReadModbusMasterOption(std::uint8_t idSlave, bool& option);
[[nodiscard]] ModbusStatus ReadSlaveAddress(std::uint8_t idSlave, std::uint8_t& address, std::uint8_t& entry);
[[nodiscard]] ModbusStatus WriteSlaveAddress(std::uint8_t idSlave, std::uint8_t address, int entry);
[[nodiscard]] ModbusStatus ReadSlaveCode(std::uint8_t idSlave, std::int16_t& code, int entry);
[[nodiscard]] ModbusStatus WriteSlaveCode(std::uint8_t idSlave, std::int16_t code, int entry);
[[nodiscard]] ModbusStatus ReadSlaveEnabled(std::uint8_t idSlave, bool& enabled, int entry);
[[nodiscard]] ModbusStatus ReadSlaveAlarmOutput(std::uint8_t idSlave, std::uint8_t& output, int entry);
[[nodiscard]] ModbusStatus WriteSlaveAlarmOutput(std::uint8_t idSlave, std::uint8_t output, int entry);

[[nodiscard]] ModbusStatus StartFirmwareUpdate(std::uint8_t idSlave);
// Sends one line of a firmware file as record `record` of file 200. A line of
// more bytes (after padding to an even count) than the link's echo allows
// (kMaxFirmwareLineBytes, kMaxFirmwareLineBytesTcp on MODBUS TCP) is refused.
[[nodiscard]] ModbusStatus WriteFirmwareLine(std::uint8_t idSlave, const QString& line, std::int16_t& record);
// The largest firmware line (bytes, made even) the link of idSlave carries.
int FirmwareLineLimit(std::uint8_t idSlave);

} // namespace REQ_PELION

// Reads the whole configuration of a Pelion-family recorder into record, and
// its radio and controller tables into tables. idSlave receives record.IdSlave.
// A count register whose low byte is 0 (0 or 256: no channel) is read by
// every caller as the count a write gives it (16), all those channels read.
// countAsWritten (the configuration window's read): any other count the
// model cannot have (3, above 16) is read so too, so that what is shown is
// what is written; otherwise the count is the recorder's, as its
// measurements are recorded. A count read as written sets
// record.channel_count_unreadable. A clock that holds no date sets
// record.clock_unset and the read goes on.
[[nodiscard]] ModbusStatus ReadPelionConfig(LoggerRecord& record, std::uint8_t& idSlave, pelion_tables& tables,
                                            bool countAsWritten = false);
// Downloads the usage log into the array, entries 1 to its capacity; cut (when given)
// gets the number of lines left on the recorder because the array was full,
// total (when given) the number of lines the recorder holds (-1 when unknown),
// unreadable (when given) the lines passed over because they could not be decoded.
[[nodiscard]] ModbusStatus ReadPelionUsageLog(std::uint8_t idSlave, std::int16_t& nbLogs, bool showProgress,
                                one_based_vector<UsageLogRecord>& into, long long* cut = nullptr,
                                long long* total = nullptr, long long* unreadable = nullptr);

} // namespace tessaly
