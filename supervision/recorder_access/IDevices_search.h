#pragma once
#include "core/Global_Connected_Devices.h"
#include "core/records.h"
#include "recorder_access/B_FONCTIONS_MODBUS.h"

#include <QString>
#include <cstdint>
#include <functional>

// Finding the recorders the program can reach and learning who they are:
// the probe of one link, the probe of every link of the session's list
// (recorder_session::links()), and the search that rebuilds that list from
// what answers. Every routine runs inside a job of the recorder session (they
// reach recorders) and works on the session's list; the ones that change it
// return it, for the job's completion to put in the program's list
// (ApplyLearnedDevices) and Conf.ini.
namespace tessaly {

// True for a MODBUS exception reply's status (the recorder answered).
constexpr bool IsExceptionReply(ModbusStatus st)
{
    return st >= 1 && st < kMbCrcError;
}

// Reads the firmware version into scratch by its Type ("V 1.0" and 16 when
// the read fails); a QV8 answering with firmware 6 becomes type 10.
[[nodiscard]] ModbusStatus ReadDeviceVersion(const DeviceRecord& device, LoggerRecord& scratch);
// The two print-header lines by Type; a type without them reads nothing (0).
[[nodiscard]] ModbusStatus ReadDeviceHeader(std::uint8_t idSlave, LoggerRecord& scratch);
// Decides the model of a recorder not yet identified and reads the Pelion
// serial number: the status of the last read, -1 when no read was made.
std::int16_t DetectModelType(const DeviceRecord& device, LoggerRecord& scratch);

// Probes one link. On success (0) the device is rewritten with what was
// learned, Connected set and IdSlave 255 (the caller restores or assigns it);
// on failure it is left as it was, except a panel link that did not answer,
// which is marked not connected.
[[nodiscard]] ModbusStatus IdentifyDevice(DeviceRecord& device);

// Probes every link of the session's list and marks each connected or not;
// returns the list.
device_table ProbeDevices();

// "Search at IP 10.77.0.2": the wait window's caption for one address.
QString SearchAtIpCaption(const QString& address);

// Rebuilds the session's list from what answers on the serial ports, the
// converters of the network search and the panels of the UDP discovery, and
// returns it. The wait window's captions (what is searched: a port, a
// network, an address) and how far the search has come (the ports, the
// network, then each address probed) go to the session's progress when
// show is true, and
// to step when given (on the session's thread). A search whose job is asked
// to stop (recorder_session::request_stop) ends at once, between two of its
// steps, and returns what it found until then.
device_table SearchDevices(bool show, const std::function<void(const QString&)>& step = {});

} // namespace tessaly
