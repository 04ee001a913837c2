/*
 * Holds the four weekly schedules in one function-static object and converts between grid cells
 * and stored times. A grid row from 1 to 4 becomes a period and a start or end slot through
 * ScheduleRowPeriod and ScheduleRowIsStart. Both the cell text and the cell store use that
 * mapping, so what is shown and what is stored stay aligned. Times are parsed leniently and always
 * shown as hh:mm, so typed seconds are stored but never displayed.
 */
#include "config_editor/weekly_schedules.h"

#include "config_editor/editor_rules.h"
#include "core/Global_Texts.h"

#include <QRegularExpression>

namespace tessaly {

WeeklySchedule::WeeklySchedule()
{
    // Every slot starts at midnight, so an untouched schedule shows 00:00 in every cell.
    for (auto& day : Days)
        day.fill(QTime(0, 0));
}

weekly_schedules& WeeklySchedules()
{
    static weekly_schedules schedules;
    return schedules;
}

std::optional<QTime> ParseScheduleTime(const QString& text)
{
    // One or two digits per part: hours alone, hours:minutes, or hours:minutes:seconds, with
    // missing parts taken as zero after trimming.
    static const QRegularExpression form(QStringLiteral("^(\\d{1,2})(?::(\\d{1,2})(?::(\\d{1,2}))?)?$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const int hour = m.captured(1).toInt();
    const int minute = m.captured(2).isEmpty() ? 0 : m.captured(2).toInt();
    const int second = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    const QTime time(hour, minute, second);
    // The pattern admits values such as 99:99, so QTime's validity check rejects hours above 23
    // and minutes or seconds above 59.
    if (!time.isValid())
        return std::nullopt;
    return time;
}

QString ScheduleTimeText(const QTime& time)
{
    return time.toString(QStringLiteral("hh:mm"));
}

int ScheduleRowPeriod(int row)
{
    // Rows 1 and 2 give period 1, and rows 3 and 4 give period 2; for example, (3 - 1) / 2 + 1 =
    // 2.
    return (row - 1) / 2 + 1;
}

bool ScheduleRowIsStart(int row)
{
    // Odd rows are starts and even rows are ends.
    return row % 2 == 1;
}

QString ScheduleRowCaption(int row)
{
    // The period number is zero-padded to two digits, so row 3 shows "02".
    return ResText(2700) + QLatin1Char(' ') + QStringLiteral("%1").arg(ScheduleRowPeriod(row), 2, 10, QLatin1Char('0'))
           + QLatin1Char(' ') + ResText(ScheduleRowIsStart(row) ? 1406 : 1407);
}

QString ScheduleTabCaption(int schedule)
{
    return ResText(2700) + QLatin1Char(' ') + QString::number(schedule);
}

QString ScheduleCellText(const WeeklySchedule& schedule, int row, int day)
{
    const int period = ScheduleRowPeriod(row);
    return ScheduleTimeText(ScheduleRowIsStart(row) ? schedule.start(day, period) : schedule.end(day, period));
}

bool StoreScheduleCell(WeeklySchedule& schedule, int row, int day, const QString& text)
{
    // Rows and days are checked before the accessors are used, since std::array::at throws on an
    // index out of range.
    if (row < 1 || row > 2 * kSchedulePeriods || day < 1 || day > kScheduleDays)
        return false;
    const std::optional<QTime> time = ParseScheduleTime(text);
    if (!time)
        return false;
    const int period = ScheduleRowPeriod(row);
    (ScheduleRowIsStart(row) ? schedule.start(day, period) : schedule.end(day, period)) = *time;
    return true;
}

QString EditScheduleName(WeeklySchedule& schedule, const QString& edited)
{
    // Unlike header lines, the name allows signs; after a refused edit the stored name comes back,
    // so the box restores it.
    if (const std::optional<QString> kept = AcceptTypedText(schedule.Name, edited, true))
        schedule.Name = *kept;
    return schedule.Name;
}

} // namespace tessaly
