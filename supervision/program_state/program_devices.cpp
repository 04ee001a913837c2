/*
 * Binds the table routines to one function-local device_table that lasts the whole run, and passes
 * it to the routine of the same name. The recorder records in gd().LoggerList change only through
 * CopyConnectionsToLoggers, which ApplyLearnedDevices calls right after it replaces the table.
 */
#include "program_state/program_devices.h"

#include "program_state/global_data.h"

namespace tessaly {

device_table& ConnectedDevices()
{
    static device_table table;
    return table;
}

void ClearAllDevices()
{
    ClearAllDevices(ConnectedDevices());
}

DeviceRecord FindDevice(std::uint8_t idSlave)
{
    return FindDevice(ConnectedDevices(), idSlave);
}

std::int16_t AddDevice(DeviceRecord& record)
{
    return AddDevice(ConnectedDevices(), record);
}

void RemoveDevice(std::uint8_t idSlave)
{
    RemoveDevice(ConnectedDevices(), idSlave);
}

void UpdateDevice(const DeviceRecord& record)
{
    UpdateDevice(ConnectedDevices(), record);
}

void CompactDevices()
{
    CompactDevices(ConnectedDevices());
}

std::int16_t CountConnectedDevices()
{
    return CountConnectedDevices(ConnectedDevices());
}

void CopyConnectionsToLoggers()
{
    CopyConnectionsToLoggers(ConnectedDevices(), gd().LoggerList);
}

void ApplyLearnedDevices(const device_table& table)
{
    ConnectedDevices() = table;
    CopyConnectionsToLoggers();
}

} // namespace tessaly
