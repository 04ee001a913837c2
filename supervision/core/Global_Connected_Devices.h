#pragma once
#include "core/one_based.h"

#include <QString>
#include <cstdint>

namespace tessaly {

// Link kinds of DeviceRecord::IfType.
constexpr std::uint8_t kIfSerial = 1;
constexpr std::uint8_t kIfRtuOverTcp = 2;
constexpr std::uint8_t kIfModbusTcp = 3;
constexpr std::uint8_t kFreeSlot = 255;

// One configured link to a recorder.
struct DeviceRecord {
    std::uint8_t IdSlave = kFreeSlot;
    std::uint8_t Model = 255;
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

using DeviceTable = OneBased<DeviceRecord, 20>;

// The 20 links, slots 1 to 20, kept for the whole run.
DeviceTable& ConnectedDevices();

void ClearDevice(DeviceRecord& record);
void ClearAllDevices();
// A copy of the first entry whose IdSlave equals idSlave; a cleared record when none does.
DeviceRecord FindDevice(std::uint8_t idSlave);
std::int16_t AddDevice(DeviceRecord& record);
void RemoveDevice(std::uint8_t idSlave);
void UpdateDevice(const DeviceRecord& record);
void CompactDevices();
std::int16_t CountConnectedDevices();
QString DeviceToText(const DeviceRecord& record);
QString DeviceToLine(const DeviceRecord& record);
DeviceRecord DeviceFromLine(const QString& line);
void CopyConnectionsToLoggers();

} // namespace tessaly
