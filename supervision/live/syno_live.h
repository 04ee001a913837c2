#pragma once
#include "core/records.h"

#include <QList>
#include <QString>
#include <functional>
#include <vector>

// What the synoptic shows live: the recorder records as supervision last read
// them and its list of latest alarm events. The synoptic only reads them,
// on the window's thread, through syno_live_source; supervision feeds them
// there (syno_live_feed), or the program's own records are read in place
// (program_live_source).
namespace tessaly {

// An entry of the latest-events list: a recorder slot (0: an empty entry)
// and one event of that recorder.
struct syno_event {
    std::uint8_t slot = 0;
    EventRecord event;
    bool operator==(const syno_event&) const = default;
};

class syno_live_source {
public:
    virtual ~syno_live_source() = default;
    // The record of slot 1..20; nullptr for another number.
    virtual const LoggerRecord* recorder(int slot) const = 0;
    // The latest alarm events of all recorders, newest first (at most 10).
    virtual QList<syno_event> latest_events() const = 0;

    // Whether a value of the channel was read (else the record holds none
    // yet, whatever its number says).
    virtual bool value_read(int slot, int channel) const
    {
        Q_UNUSED(slot);
        Q_UNUSED(channel);
        return true;
    }

    // A recorder answered the last time supervision looked.
    bool present(int slot) const;
};

// Readings handed over by supervision, kept until the next ones.
class syno_live_feed final : public syno_live_source {
public:
    syno_live_feed();
    void set_recorder(int slot, const LoggerRecord& record);
    void set_latest_events(QList<syno_event> events);
    // A channel whose value has not been read yet (all are read unless said).
    void set_value_read(int slot, int channel, bool read);

    const LoggerRecord* recorder(int slot) const override;
    QList<syno_event> latest_events() const override;
    bool value_read(int slot, int channel) const override;

private:
    std::vector<LoggerRecord> m_records;
    QList<syno_event> m_events;
    QList<QPair<int, int>> m_unread;
};

// The program's recorder records (written by supervision); the events come
// from the function given, none until one is.
class program_live_source final : public syno_live_source {
public:
    void set_events_source(std::function<QList<syno_event>()> events) { m_events = std::move(events); }
    const LoggerRecord* recorder(int slot) const override;
    QList<syno_event> latest_events() const override;
    // What the program's supervision has read in this run.
    bool value_read(int slot, int channel) const override;

private:
    std::function<QList<syno_event>()> m_events;
};

// A recorder slot to acknowledge: a copy of its record.
struct syno_ack_slot {
    int slot = 0;
    LoggerRecord record;
};

struct syno_ack_result {
    int asked = 0;
    // Slots whose acknowledgement failed, with their display names.
    QList<int> failed;
    QStringList failedNames;
};

// The acknowledgement of every slot given, as recorder work: runs inside a
// job of the recorder session on copies of the records. ack is the recorder
// operation (IDevices::AcknowledgeAlarms by default); a non-zero result is a
// failure of that slot, and the others still go on.
syno_ack_result AcknowledgeSlots(std::vector<syno_ack_slot> entries,
                                 const std::function<int(LoggerRecord&)>& ack = {});

// The slots of a source that have a recorder configured (a link: IdSlave
// neither 0 nor the free slot's 255), present or not, as the acknowledgement
// takes them.
std::vector<syno_ack_slot> ConfiguredSlots(const syno_live_source& live);

} // namespace tessaly
