#pragma once
#ifdef TESSALY_NO_PROGRAM_STATE
#error "recorder and file code never reach the program's state: take copies in, return values"
#endif
#include "core/Global_Connected_Devices.h"

// The program's connection list: the 20 links of Conf.ini as the window's
// thread knows them. Only that thread touches it. A recorder session works
// on its own copy (recorder_session::links()), handed over with
// recorder_session::set_links; a job that learns links (a search, a probe)
// returns its table and the completion puts it here.
namespace tessaly {

// The 20 links, slots 1 to 20, kept for the whole run.
device_table& ConnectedDevices();

// The table routines of core/Global_Connected_Devices.h over the program's list.
void ClearAllDevices();
DeviceRecord FindDevice(std::uint8_t idSlave);
std::int16_t AddDevice(DeviceRecord& record);
void RemoveDevice(std::uint8_t idSlave);
void UpdateDevice(const DeviceRecord& record);
void CompactDevices();
std::int16_t CountConnectedDevices();
// The program's list into gd().LoggerList.
void CopyConnectionsToLoggers();
// Puts a table learned by a job in place of the program's list, then into
// the recorder records.
void ApplyLearnedDevices(const device_table& table);

} // namespace tessaly
