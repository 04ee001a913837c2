/*
 * Implements the live sources the synoptic reads, and the acknowledgement work done over them.
 * syno_live_feed keeps its own copy of each slot's record (a default record until set), the events
 * list and the channels marked unread. program_live_source reads the program's LoggerList and the
 * supervision machine in place. ConfiguredSlots copies the configured records of any source, and
 * AcknowledgeSlots acknowledges those copies one by one, collecting the failures.
 */
#include "live/syno_live.h"

#include "core/Global_Connected_Devices.h"
#include "core/IDevices_Models.h"
#include "live/supervision_machine.h"
#include "program_state/global_data.h"
#include "recorder_access/IDevices.h"

namespace tessaly {

bool syno_live_source::present(int slot) const
{
    const LoggerRecord* r = recorder(slot);
    return r && r->Etat == kEtatPresent;
}

// Sizing the records up front lets recorder() return a pointer for every slot 1..kMaxLoggers.
syno_live_feed::syno_live_feed() : m_records(kMaxLoggers) {}

void syno_live_feed::set_recorder(int slot, const LoggerRecord& record)
{
    if (slot >= 1 && slot <= kMaxLoggers)
        m_records[static_cast<std::size_t>(slot - 1)] = record;
}

void syno_live_feed::set_latest_events(QList<syno_event> events)
{
    m_events = std::move(events);
}

const LoggerRecord* syno_live_feed::recorder(int slot) const
{
    if (slot < 1 || slot > kMaxLoggers)
        return nullptr;
    return &m_records[static_cast<std::size_t>(slot - 1)];
}

QList<syno_event> syno_live_feed::latest_events() const
{
    return m_events;
}

void syno_live_feed::set_value_read(int slot, int channel, bool read)
{
    // Removing first keeps each pair listed at most once: marking (2,3) unread twice and then read
    // once leaves it read.
    m_unread.removeAll(qMakePair(slot, channel));
    if (!read)
        m_unread << qMakePair(slot, channel);
}

bool syno_live_feed::value_read(int slot, int channel) const
{
    return !m_unread.contains(qMakePair(slot, channel));
}

bool program_live_source::value_read(int slot, int channel) const
{
    return Supervision().value_read(slot, channel);
}

const LoggerRecord* program_live_source::recorder(int slot) const
{
    if (!gd().LoggerList.valid(slot))
        return nullptr;
    return &gd().LoggerList(slot);
}

QList<syno_event> program_live_source::latest_events() const
{
    // Until an events function is set, the list is empty.
    return m_events ? m_events() : QList<syno_event>{};
}

syno_ack_result AcknowledgeSlots(std::vector<syno_ack_slot> entries, const std::function<int(LoggerRecord&)>& ack)
{
    syno_ack_result out;
    for (syno_ack_slot& s : entries) {
        ++out.asked;
        // A failing slot is only noted and the loop goes on; asked counts every entry, failed or
        // not.
        const int status = ack ? ack(s.record) : IDevices::AcknowledgeAlarms(s.record);
        if (status != 0) {
            out.failed << s.slot;
            out.failedNames << LoggerDisplayName(s.record, true);
        }
    }
    return out;
}

std::vector<syno_ack_slot> ConfiguredSlots(const syno_live_source& live)
{
    std::vector<syno_ack_slot> out;
    for (int slot = 1; slot <= kMaxLoggers; ++slot) {
        const LoggerRecord* r = live.recorder(slot);
        // Presence is not checked here, so recorders that are configured but absent are
        // acknowledged too.
        if (r && r->IdSlave != 0 && r->IdSlave != kFreeSlot)
            out.push_back({slot, *r});
    }
    return out;
}

} // namespace tessaly
