/*
 * Turns the two flags a configuration read leaves on a recorder record into sentences from the
 * text table. Where a sentence cites a button, it names it by its caption, with the trailing
 * colons taken off.
 */
#include "core/recorder_notes.h"

#include "core/Global_Texts.h"

namespace tessaly {

namespace {

// A button's caption as a sentence names it: "Set date : " is "Set date".
QString buttonName(int id)
{
    QString name = ResTextPlain(id).trimmed();
    // Loops so that every trailing colon goes, with the blanks before each one, not just the last
    // colon.
    while (name.endsWith(QLatin1Char(':')))
        name = name.chopped(1).trimmed();
    return name;
}

} // namespace

QStringList ClockUnsetLines()
{
    return {ResText(3142), ResText(3154).arg(buttonName(2060))};
}

QStringList RecorderShortNotes(const LoggerRecord& record)
{
    QStringList notes;
    if (record.clock_unset)
        notes << ResText(3155).arg(buttonName(2060));
    if (record.channel_count_unreadable)
        notes << ResText(3156);
    return notes;
}

QStringList RecorderNotes(const LoggerRecord& record)
{
    QStringList notes;
    if (record.clock_unset)
        notes << ResText(3140).arg(buttonName(2060));
    if (record.channel_count_unreadable)
        notes << ResText(3141).arg(buttonName(2004));
    return notes;
}

} // namespace tessaly
