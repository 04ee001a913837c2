#pragma once
// What the start-up search of the main window's tests finds: a radio-capable
// recorder ("Cold room") on the serial link in slot 1, beside the given links.
#include "core/Global_Connected_Devices.h"
#include "core/model_type.h"

namespace tessaly::testing {

inline device_table OneRecorderInSlotOne(device_table links = {})
{
    DeviceRecord& d = links(1);
    d.IdSlave = 1;
    d.Model = ModelCode(ModelType::Pelion);
    d.IfType = kIfSerial;
    d.ComPort = 1;
    d.HeaderLine1 = "Cold room";
    d.Connected = true;
    return links;
}

} // namespace tessaly::testing
