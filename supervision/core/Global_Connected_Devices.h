#pragma once
#include "core/model_type.h"
#include "core/one_based.h"
#include "core/records.h"

#include <QString>
#include <cstdint>

namespace tessaly {

// Link kinds of DeviceRecord::IfType.
constexpr std::uint8_t kIfSerial = 1;
constexpr std::uint8_t kIfRtuOverTcp = 2;
constexpr std::uint8_t kIfModbusTcp = 3;
constexpr std::uint8_t kFreeSlot = 255;
// Serial ports are numbered 1 to 16 (0 none).
constexpr std::uint8_t kMaxComPort = 16;

// One configured link to a recorder.
struct DeviceRecord {
    std::uint8_t IdSlave = kFreeSlot;
    // The model code as the "[Devices]" line stores it (ModelTypeFromCode reads it).
    std::uint8_t Model = ModelCode(ModelType::FreeSlot);
    QString Version;
    std::int16_t VersionNumber = 0;
    QString SerialNumber;
    QString HeaderLine1;
    QString HeaderLine2;
    std::uint8_t IfType = 255;
    std::uint8_t ComPort = 0;
    QString IpAddress = QStringLiteral("0.0.0.0");
    std::uint8_t ModbusAddress = 1;
    bool Connected = false;

    bool operator==(const DeviceRecord&) const = default;
};

using device_table = one_based<DeviceRecord, 20>;
using logger_table = one_based<LoggerRecord, kMaxLoggers>;

// The routines over a table of links. The program's own list is
// ConnectedDevices() (program_state/program_devices.h); a recorder session
// keeps its copy (recorder_session::links()).
void ClearDevice(DeviceRecord& record);
void ClearAllDevices(device_table& table);
// A copy of the first entry whose IdSlave equals idSlave; a cleared record when none does.
DeviceRecord FindDevice(const device_table& table, std::uint8_t idSlave);
// Stores the record in the first free slot with the lowest identifier that no
// entry carries (written back into the record too): 0 stored, -1 the table is full.
std::int16_t AddDevice(device_table& table, DeviceRecord& record);
// Clears the first entry with that identifier.
void RemoveDevice(device_table& table, std::uint8_t idSlave);
// Replaces the first entry whose identifier is the record's (free records are ignored).
void UpdateDevice(device_table& table, const DeviceRecord& record);
// Moves the used entries down over the free slots, keeping their order and identifiers.
void CompactDevices(device_table& table);
// Used entries whose last probe got an answer.
std::int16_t CountConnectedDevices(const device_table& table);
// Eleven lines for the log.
QString DeviceToText(const DeviceRecord& record);
// One "[Devices]" line of Conf.ini: IdSlave;Model;SerialNumber;IfType;ComPort;IpAddress;ModbusAddress
QString DeviceToLine(const DeviceRecord& record);
// Parses a "[Devices]" line; a missing or bad field ends the parse and leaves
// the cleared values for the rest (a port outside 0..16 counts as bad).
DeviceRecord DeviceFromLine(const QString& line);
// Copies model, identifier, version, serial number, header lines and presence
// of slot i into loggers(i), for the 20 slots.
void CopyConnectionsToLoggers(const device_table& table, logger_table& loggers);

} // namespace tessaly
