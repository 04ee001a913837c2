#pragma once
#include "core/Global_Connected_Devices.h"
#include "core/model_type.h"

#include <QString>

// A recorder as a window or a job that acts on it knows it: by its link and
// its serial number, never by its slot in the list, which a search or the
// communication window gives to another recorder.
namespace tessaly {

struct recorder_identity {
    // Taken from an entry of the list: false for a record of no recorder
    // (a file's, a new configuration).
    bool listed = false;
    // The link: its kind, port or address, MODBUS address.
    std::uint8_t IfType = kFreeSlot;
    std::uint8_t ComPort = 0;
    QString IpAddress;
    std::uint8_t ModbusAddress = 1;
    // Empty when the model gives none or it is not known yet.
    QString SerialNumber;
    ModelType model = ModelType::None;
    // Its first header line, to name it.
    QString name;
};

// The identity of a list entry (a free entry: none).
recorder_identity IdentityOf(const DeviceRecord& entry);
// A serial number as a recorder's text field holds it: up to its first NUL,
// without the blanks around it.
QString PlainSerialNumber(const QString& field);
// Both name one link: the same kind, port or address, and MODBUS address.
bool SameLink(const DeviceRecord& entry, const recorder_identity& id);
// Both can be one recorder: the same link, and the same serial number when
// both give one, else models of the same family.
bool SameRecorder(const recorder_identity& a, const recorder_identity& b);
// Whether the recorder that answered at a link (what IdentifyDevice learned)
// can be the one of id: the same serial number when both give one, else a
// model of the same family.
bool AnswersAs(const recorder_identity& id, const DeviceRecord& answered);
// The slot (1..20) of the list that holds the recorder id: the entry of its
// link that can be it, else, for a recorder with a serial number, the one
// entry that answered with that number at another link. 0: none.
int FindRecorder(const device_table& table, const recorder_identity& id);
// The record aimed at the entry of table that holds the recorder id now
// (its IdSlave). A record of no listed recorder is left as it is. False:
// no entry holds it.
bool AimAtRecorder(LoggerRecord& record, const device_table& table, const recorder_identity& id);
// The recorder named for the user: its name, serial number and link.
QString RecorderText(const recorder_identity& id);

} // namespace tessaly
