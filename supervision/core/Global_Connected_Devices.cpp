#include "core/Global_Connected_Devices.h"

namespace tessaly {

DeviceTable& ConnectedDevices()
{
    static DeviceTable table;
    return table;
}

void ClearDevice(DeviceRecord& record)
{
    record = DeviceRecord{};
}

void ClearAllDevices()
{
    for (auto& d : ConnectedDevices())
        ClearDevice(d);
}

DeviceRecord FindDevice(std::uint8_t idSlave)
{
    for (const auto& d : ConnectedDevices()) {
        if (d.IdSlave == idSlave)
            return d;
    }
    return DeviceRecord{};
}

} // namespace tessaly
