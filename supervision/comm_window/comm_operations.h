#pragma once
#include "core/Global_Connected_Devices.h"
#include "recorder_access/B_FONCTIONS_MODBUS.h"
#include "recorder_access/recorder_session.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <mutex>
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

// True when every slot of the program's list is used: nothing can be added.
bool ConnectionListFull();

// The search under way, shared by the windows (window's thread) and its job
// (session thread): the step it is at (what it searches) and its stop request.
class search_watch {
public:
    void set_step(const QString& step);
    QString step() const;
    const std::shared_ptr<job_stop_request>& stop() const { return m_stop; }

private:
    mutable std::mutex m_mutex;
    QString m_step;
    std::shared_ptr<job_stop_request> m_stop = std::make_shared<job_stop_request>();
};

// What a search did to the list.
struct search_outcome {
    // It was stopped before its end: the list was kept, with what it found.
    bool stopped = false;
    // The entries of the list now (a search that ran to its end), or the
    // entries it added or changed (a stopped one).
    int count = 0;
};

// The list as it was, with what a stopped search found: a recorder found at
// a link of the list takes that entry's place (its identifier kept), any
// other is added while there is room. changed: the entries added, or whose
// line in Conf.ini is not the same.
device_table KeepListWithFound(const device_table& before, const device_table& found, int& changed);

// The search of the communication window, run as a job: it can be stopped
// through watch's request and keeps watch's step up to date. One that runs
// to its end rebuilds the session's list from what answers; a stopped one
// leaves the list as it was, with what it found (KeepListWithFound).
search_outcome SearchRecorders(const std::shared_ptr<search_watch>& watch);
// What the window says of it.
QString SearchOutcomeText(const search_outcome& outcome);

} // namespace tessaly
