/*
 * The connection-list operations behind the communication window. Grid rows are read from the
 * program's list, while the probes, adds, edits, deletes and the search work on the session's list
 * inside recorder-session jobs. ProbeStoredDevice is the common probe under adding, editing and
 * reprobing. A search can be stopped: SearchRecorders then merges what it found into the list it
 * started from through KeepListWithFound. search_watch carries the search's step across threads
 * under a mutex.
 */
#include "comm_window/comm_operations.h"

#include "core/Global_Helpers.h"
#include "core/Global_Log.h"
#include "core/Global_Texts.h"
#include "core/IDevices_Models.h"
#include "core/recorder_identity.h"
#include "program_state/program_devices.h"
#include "recorder_access/A_ETAGE_COMM.h"
#include "recorder_access/IDevices_search.h"

namespace tessaly {

namespace {

// An IfType equal to kFreeSlot counts as serial too, so such a row shows a COM port and no IP
// address.
bool serialLink(const DeviceRecord& d)
{
    return d.IfType == kIfSerial || d.IfType == kFreeSlot;
}

// Talvo models show an empty Modbus address cell.
bool talvoModel(const DeviceRecord& d)
{
    const ModelType t = ModelTypeFromCode(d.Model);
    return t == ModelType::TalvoT || t == ModelType::TalvoTH;
}

// Probes and, on success, puts the probed record in place of the stored entry.
bool replaceWithProbed(std::uint8_t idSlave, const QString& logPrefix, bool logBeforeAdd)
{
    DeviceRecord probed;
    if (ProbeStoredDevice(idSlave, probed) != kMbOk)
        return false;
    // The stored entry is removed before the probed record is added, so AddDevice chooses where
    // the probed record goes. logBeforeAdd only moves the log line before or after that add.
    RemoveDevice(session_links(), idSlave);
    if (logBeforeAdd)
        WriteLog(logPrefix + DeviceToText(probed));
    AddDevice(session_links(), probed);
    if (!logBeforeAdd)
        WriteLog(logPrefix + DeviceToText(probed));
    return true;
}

// Only used entries count; free slots are skipped.
int CountListed(const device_table& table)
{
    int n = 0;
    for (const DeviceRecord& d : table)
        if (d.IdSlave != kFreeSlot)
            ++n;
    return n;
}

} // namespace

QStringList CommGridHeaders()
{
    return ResText(811).split(QLatin1Char('|'));
}

std::vector<comm_grid_row> CommGridRows()
{
    std::vector<comm_grid_row> rows;
    const device_table& table = ConnectedDevices();
    // Slots are read from 1 to size, and a row's first cell is its slot number, not its IdSlave.
    // Used slots 1 and 3 give rows numbered "1" and "3".
    for (int i = 1; i <= static_cast<int>(device_table::size()); ++i) {
        const DeviceRecord& d = table(i);
        if (d.IdSlave == kFreeSlot)
            continue;
        comm_grid_row row;
        row.idSlave = d.IdSlave;
        // The six cells are: slot number, "model - version", COM port (serial only), IP address
        // (otherwise), Modbus address (not for Talvo) and the connected or not-connected text.
        row.cells << QString::number(i) << ModelName(ModelTypeFromCode(d.Model)) + QStringLiteral(" - ") + d.Version
                  << (serialLink(d) ? QString::number(d.ComPort) : QString()) << (serialLink(d) ? QString() : d.IpAddress)
                  << (talvoModel(d) ? QString() : QString::number(d.ModbusAddress)) << ResText(d.Connected ? 170 : 171);
        rows.push_back(std::move(row));
    }
    return rows;
}

ModbusStatus ProbeStoredDevice(std::uint8_t idSlave, DeviceRecord& probed)
{
    DeviceRecord entry = FindDevice(session_links(), idSlave);
    if (entry.IdSlave == kFreeSlot)
        return kMbLinkUnusable;
    probed = entry;
    ModbusStatus st = IdentifyDevice(probed);
    // The second try is made only for a converter link. The stored entry becomes MODBUS TCP before
    // that probe, so on success the list keeps TCP.
    if (st != kMbOk && entry.IfType == kIfRtuOverTcp) {
        entry.IfType = kIfModbusTcp;
        UpdateDevice(session_links(), entry);
        probed = entry;
        st = IdentifyDevice(probed);
        if (st != kMbOk) {
            // Neither kind answered: the entry keeps the kind it was given.
            entry.IfType = kIfRtuOverTcp;
            UpdateDevice(session_links(), entry);
        }
    }
    return st;
}

bool AddProbedDevice(std::uint8_t idSlave)
{
    return replaceWithProbed(idSlave, QStringLiteral("Ajout Enregistreur : "), false);
}

bool EditProbedDevice(std::uint8_t idSlave)
{
    return replaceWithProbed(idSlave, QStringLiteral("Modif Enregistreur : "), true);
}

bool ReprobeDevice(std::uint8_t idSlave)
{
    DeviceRecord probed;
    if (ProbeStoredDevice(idSlave, probed) == kMbOk) {
        // The learned record does not carry the stored identifier, so it is put back before the
        // update.
        probed.IdSlave = idSlave;
        probed.Connected = true;
        UpdateDevice(session_links(), probed);
        return true;
    }
    DeviceRecord entry = FindDevice(session_links(), idSlave);
    // On failure, only a Quenby entry is changed, and only its Connected flag.
    if (entry.IdSlave != kFreeSlot && ModelTypeFromCode(entry.Model) == ModelType::Quenby) {
        entry.Connected = false;
        UpdateDevice(session_links(), entry);
    }
    return false;
}

void DeleteListedDevice(std::uint8_t idSlave)
{
    const DeviceRecord entry = FindDevice(session_links(), idSlave);
    if (entry.IdSlave == kFreeSlot)
        return;
    WriteLog(QStringLiteral("Suppr Enregistreur : ") + DeviceToText(entry));
    RemoveDevice(session_links(), idSlave);
    // Compacting after the removal may move later entries to lower slots, which renumbers the grid
    // rows.
    CompactDevices(session_links());
}

bool ConnectionListFull()
{
    // This reads the program's list, not the session's: one free slot is enough for room.
    for (const DeviceRecord& d : ConnectedDevices()) {
        if (d.IdSlave == kFreeSlot)
            return false;
    }
    return true;
}

void search_watch::set_step(const QString& step)
{
    // Written from the session thread during the search and read on the window's thread by its
    // timer, hence the lock.
    std::lock_guard lock(m_mutex);
    m_step = step;
}

QString search_watch::step() const
{
    std::lock_guard lock(m_mutex);
    return m_step;
}

device_table KeepListWithFound(const device_table& before, const device_table& found, int& changed)
{
    device_table kept = before;
    changed = 0;
    for (const DeviceRecord& f : found) {
        if (f.IdSlave == kFreeSlot)
            continue;
        DeviceRecord entry = f;
        bool placed = false;
        for (DeviceRecord& k : kept) {
            // First match by link. It counts as a change only when the Conf.ini line differs: a
            // recorder found unchanged at its listed link leaves changed at 0.
            if (k.IdSlave == kFreeSlot || !SameLink(k, IdentityOf(f)))
                continue;
            entry.IdSlave = k.IdSlave;
            if (DeviceToLine(entry) != DeviceToLine(k))
                ++changed;
            k = entry;
            placed = true;
            break;
        }
        // Not at a listed link: a recorder the list holds at another link (by
        // its serial number) has moved, and its entry follows it.
        const QString serial = PlainSerialNumber(f.SerialNumber);
        for (DeviceRecord& k : kept) {
            // Skipped once placed or when the serial number is empty. A match by serial number
            // always counts as one change.
            if (placed || serial.isEmpty() || k.IdSlave == kFreeSlot || PlainSerialNumber(k.SerialNumber) != serial)
                continue;
            entry.IdSlave = k.IdSlave;
            k = entry;
            ++changed;
            placed = true;
        }
        if (placed)
            continue;
        // Here an answer of 0 means added; any other answer leaves the entry out and logs that the
        // list is full.
        if (AddDevice(kept, entry) == 0) {
            ++changed;
        } else {
            WriteLog(QStringLiteral("Recherche des enregisteurs - Liste pleine, non ajouté : ") + DeviceToText(f));
        }
    }
    return kept;
}

search_outcome SearchRecorders(const std::shared_ptr<search_watch>& watch)
{
    const job_stop_scope stoppable(session(), watch->stop());
    // A copy of the list from before the search, which the stopped case merges with what was
    // found.
    const device_table before = session_links();
    const device_table found = SearchDevices(true, [&watch](const QString& step) { watch->set_step(step); });
    search_outcome outcome;
    // Stopped, it has not tried every link: what it did not reach stays.
    outcome.stopped = session().stop_requested();
    if (outcome.stopped) {
        // Stopped: the session's list becomes the merged one, and count is the number added or
        // changed. Run to its end: count is the number of used entries found.
        session_links() = KeepListWithFound(before, found, outcome.count);
        WriteLog(QStringLiteral("Recherche des enregisteurs - Arrêtée : liste conservée, "
                                "entrées ajoutées ou changées : ")
                 + QString::number(outcome.count));
    } else {
        outcome.count = CountListed(found);
    }
    return outcome;
}

QString SearchOutcomeText(const search_outcome& outcome)
{
    if (!outcome.stopped)
        return ResText(3105).arg(outcome.count);
    // Three texts: a complete search with its count, a stopped one that changed nothing, and a
    // stopped one with its count of changes.
    return outcome.count == 0 ? ResText(3107) : ResText(3106).arg(outcome.count);
}

} // namespace tessaly
