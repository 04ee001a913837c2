// The lines of the supervision machine: which line a recorder is on, the
// lines the recorder list gives, when each is due, and the program's state
// drawn from theirs.
#include "live/supervision_machine.h"

#include "core/Global_Connected_Devices.h"
#include "platform/clock.h"

#include <algorithm>

namespace tessaly {

// Recorders that give the same key share a line and its session. The address kinds key on the
// trimmed address, and serial links key on the port alone, so ComPort 3 gives "COM3". A free
// slot's identifier gives the empty key.
QString LineOf(const DeviceRecord& link)
{
    if (link.IdSlave == kFreeSlot)
        return {};
    switch (link.IfType) {
    case kIfRtuOverTcp:
        return QStringLiteral("converter ") + link.IpAddress.trimmed();
    case kIfModbusTcp:
        return QStringLiteral("MODBUS TCP ") + link.IpAddress.trimmed();
    case kIfSerial:
    case 255:
        return QStringLiteral("COM%1").arg(link.ComPort);
    default:
        // Nothing is sent on such a link: one line for all of them.
        return QStringLiteral("none");
    }
}

QString supervision_machine::line_of_slot(int slot) const
{
    // Without a line function, every slot maps to the empty key.
    return m_lineOf ? m_lineOf(m_loggers(slot).IdSlave) : QString();
}

bool supervision_machine::on_line(int slot, const line_state& line) const
{
    // A slot belongs to a line only if it is configured or polled; any other slot is on no line.
    return (configured(slot) || polled(slot)) && line_of_slot(slot) == line.key;
}

supervision_machine::line_state* supervision_machine::find_line(const QString& key)
{
    const auto it = m_lines.find(key);
    return it == m_lines.end() ? nullptr : &it->second;
}

const supervision_machine::line_state* supervision_machine::find_line(const QString& key) const
{
    const auto it = m_lines.find(key);
    return it == m_lines.end() ? nullptr : &it->second;
}

void supervision_machine::refresh_lines()
{
    // Keys are collected in slot order without duplicates: slots 1 and 3 on COM3 and slot 2 on
    // COM4 give COM3, then COM4.
    std::vector<QString> keys;
    for (int s = 1; s <= kMaxLoggers; ++s) {
        if (!configured(s) && !polled(s))
            continue;
        const QString key = line_of_slot(s);
        if (std::find(keys.begin(), keys.end(), key) == keys.end())
            keys.push_back(key);
    }
    // With no supervised recorder, the empty line is kept, so the machine always has a line to
    // step.
    if (keys.empty())
        keys.emplace_back();
    for (auto it = m_lines.begin(); it != m_lines.end();) {
        line_state& line = it->second;
        line.gone = std::find(keys.begin(), keys.end(), it->first) == keys.end();
        // A vanished line whose step is running stays, flagged gone, until step_applied erases it
        // and refreshes again.
        if (line.gone && !line.stepRunning)
            it = m_lines.erase(it);
        else
            ++it;
    }
    for (const QString& key : keys) {
        if (m_lines.count(key))
            continue;
        // A new line starts from the base state, which control() updates alongside every line.
        line_state line = m_base;
        line.key = key;
        line.waiting.clear();
        // Running (waiting for its next pass): its recorders' configurations
        // are read first, once that wait is over.
        if (line.status.State == MONSTATE_WAIT && !line.startAfterWait) {
            line.startAfterWait = true;
            // startOf takes the start already logged, so log_start does not write it a second time
            // when the wait ends.
            line.startOf = m_startLogged;
        }
        m_lines.emplace(key, std::move(line));
    }
}

std::vector<QString> supervision_machine::lines() const
{
    std::vector<QString> keys;
    // Lines flagged gone are left out, and the driver retires their runners once no step is in
    // flight.
    for (const auto& [key, line] : m_lines) {
        if (!line.gone)
            keys.push_back(key);
    }
    return keys;
}

const monitoring_status* supervision_machine::line_status(const QString& key) const
{
    const line_state* line = find_line(key);
    return line ? &line->status : nullptr;
}

void supervision_machine::summarise()
{
    const line_state* pick = nullptr;
    for (const auto& [key, line] : m_lines) {
        // A line reading configurations is shown first. Failing that, the line due soonest is
        // shown, then the first line, and then the base state when no line exists.
        if (line.status.State == MONSTATE_READCONFIGLOGGER) {
            pick = &line;
            break;
        }
    }
    if (!pick) {
        std::optional<QDateTime> first;
        for (const auto& [key, line] : m_lines) {
            const std::optional<QDateTime> due = next_due(key);
            if (due && (!first || *due < *first)) {
                first = due;
                pick = &line;
            }
        }
    }
    if (!pick)
        pick = m_lines.empty() ? &m_base : &m_lines.begin()->second;
    m_status.State = pick->status.State;
    m_status.IndexCurrentLogger = pick->status.IndexCurrentLogger;
    m_status.IndexCurrentChannel = pick->status.IndexCurrentChannel;
    m_status.IndexCurrentModule = pick->status.IndexCurrentModule;
    m_status.NextDate = pick->status.NextDate;
}

std::optional<QDateTime> supervision_machine::next_due(const QString& key) const
{
    const line_state* line = find_line(key);
    if (!line || line->gone)
        return std::nullopt;
    const QDateTime now = clock().now();
    const monitoring_status& st = line->status;
    // A pause request makes the line due at once, so its next plan puts it into MONSTATE_PAUSED.
    // Once paused, it is never due until the request is lifted, and then it is due at once, moving
    // on to MONSTATE_WAIT.
    if (st.PauseRequest == MONSTATE_PAUSED)
        return st.State == MONSTATE_PAUSED ? std::nullopt : std::optional<QDateTime>(now);
    switch (st.State) {
    case MONSTATE_IDLE:
        return std::nullopt;
    case MONSTATE_WAIT: {
        // Steps read the time in whole seconds: the wait ends at the first
        // whole second at or after the date.
        QDateTime due = line->nextDate;
        // For example, 10:00:04.300 becomes 10:00:05.000; a date already past gives now.
        if (due.time().msec() != 0)
            due = due.addMSecs(1000 - due.time().msec());
        return std::max(due, now);
    }
    default:
        return now;
    }
}

std::optional<QDateTime> supervision_machine::next_due() const
{
    std::optional<QDateTime> first;
    for (const auto& [key, line] : m_lines) {
        const std::optional<QDateTime> due = next_due(key);
        if (due && (!first || *due < *first))
            first = due;
    }
    return first;
}

std::optional<QString> supervision_machine::next_line() const
{
    // free is the first line with no step running; it is returned when no line is due, so an idle
    // line can still be stepped by hand.
    std::optional<QString> pick;
    std::optional<QString> free;
    std::optional<QDateTime> first;
    for (const auto& [key, line] : m_lines) {
        if (line.stepRunning || line.gone)
            continue;
        if (!free)
            free = key;
        const std::optional<QDateTime> due = next_due(key);
        if (due && (!first || *due < *first)) {
            first = due;
            pick = key;
        }
    }
    return pick ? pick : free;
}

bool supervision_machine::step_running(const QString& key) const
{
    const line_state* line = find_line(key);
    return line && line->stepRunning;
}

bool supervision_machine::step_running() const
{
    return std::any_of(m_lines.begin(), m_lines.end(), [](const auto& l) { return l.second.stepRunning; });
}

} // namespace tessaly
