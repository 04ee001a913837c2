/*
 * Writes the recorder-wide settings into a LoggerRecord, with minute values clamped and relay
 * positions mapped through RelayMode. It also derives the allowed commands from the first header
 * line and the recorder's presence. Header editing takes two steps: EditHeaderLine applies the key
 * rule on each edit, and FinishHeaderLine trims the line when the box is left.
 */
#include "config_editor/recorder_options.h"

#include "config_editor/editor_layout.h"
#include "config_editor/editor_rules.h"

#include <algorithm>

namespace tessaly {

namespace {

std::uint8_t minutes(int v)
{
    // Values outside 1..240 are clamped, so 0 stores 1 and 500 stores 240, and the result always
    // fits a byte.
    return static_cast<std::uint8_t>(std::clamp(v, kMinMinutes, kMaxMinutes));
}

QString& headerOf(LoggerRecord& r, int line)
{
    // Any line number other than 2 addresses the first header.
    return line == 2 ? r.Entete2 : r.Entete1;
}

QString withoutLeadingBlanks(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' '))
        ++i;
    return text.mid(i);
}

} // namespace

void SetRecordingPeriod(LoggerRecord& record, int value)
{
    record.Periode = minutes(value);
}

void SetGeneralAlarmDelay(LoggerRecord& record, int value)
{
    record.TempoAlarmeGenerale = minutes(value);
}

void SetRelayMode(LoggerRecord& record, int relay, int position)
{
    // Relay numbers other than 1 and 2 are ignored.
    if (relay == 1 || relay == 2)
        record.Relais(relay) = RelayMode(position);
}

QString EditHeaderLine(LoggerRecord& record, int line, const QString& edited)
{
    QString& stored = headerOf(record, line);
    // A refused edit leaves the stored text as it was. An accepted one loses its leading blanks
    // and is cut to the header length of the model and version, so "  AB" is stored as "AB".
    if (const std::optional<QString> kept = AcceptTypedText(stored, edited, false))
        stored = withoutLeadingBlanks(*kept).left(EditorLayout(record.Type, record.Version).headerLength);
    return stored;
}

void FinishHeaderLine(LoggerRecord& record, int line)
{
    QString& stored = headerOf(record, line);
    stored = stored.trimmed();
}

command_state CommandState(const LoggerRecord& record)
{
    command_state s;
    // An empty first header blocks save, USB export and configure; the clock depends only on
    // presence.
    const bool named = !record.Entete1.isEmpty();
    const bool present = record.Etat == kEtatPresent;
    s.save = named;
    s.usb = named && record.Type != ModelType::Quenby;
    s.configure = named && present;
    s.clock = present;
    return s;
}

} // namespace tessaly
