#pragma once
#include "core/Global_Connected_Devices.h"
#include "recorder_access/B_FONCTIONS_MODBUS.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// What the communication window does to the connection list. The grid rows
// are read from the program's list on the window's thread; the operations
// reach recorders and run inside jobs of the recorder session, on the
// session's list (recorder_session::links()), which the job's completion
// puts in the program's list (ApplyLearnedDevices).
namespace tessaly {

// One grid row: the used entry shown and its six cells.
struct comm_grid_row {
    std::uint8_t idSlave = kFreeSlot;
    QStringList cells;
};

// The six column titles (text 811).
QStringList CommGridHeaders();
// One row per used slot, in slot order.
std::vector<comm_grid_row> CommGridRows();

// Probes the stored entry idSlave. A converter link (kind 2) that does not
// answer is stored as MODBUS TCP (kind 3) and probed once more; when that
// fails too, the entry gets its converter kind back. probed is the record
// learned (IdSlave 255) on success.
[[nodiscard]] ModbusStatus ProbeStoredDevice(std::uint8_t idSlave, DeviceRecord& probed);

// After the dialog stored an entry: probe it; when it answers, replace it by
// the probed record (a new identifier) and log it. False: not found (the
// entry stays as entered).
bool AddProbedDevice(std::uint8_t idSlave);
bool EditProbedDevice(std::uint8_t idSlave);
// Probes the entry in place: its learned fields and Connected on success,
// nothing on failure except a panel marked not connected.
bool ReprobeDevice(std::uint8_t idSlave);
// Logs and removes the entry, then compacts the list.
void DeleteListedDevice(std::uint8_t idSlave);

} // namespace tessaly
