#include "main_window/backup_check.h"

#include <algorithm>

namespace tessaly {

bool BackupScheduledAt(const BackupSchedule& schedule, const QDateTime& now)
{
    const QDate today = now.date();
    const QTime t = now.time();
    if (t.hour() != schedule.StartTime.hour() || t.minute() != schedule.StartTime.minute())
        return false;
    bool day = false;
    switch (schedule.Frequency) {
    case 1:
        day = true;
        break;
    case 2:
        day = today.dayOfWeek() == schedule.DayOfWeek;
        break;
    case 3:
        day = today.day() == std::min<int>(schedule.DayOfMonth, today.daysInMonth());
        break;
    default:
        break;
    }
    return day;
}

bool BackupDue(const BackupSchedule& schedule, const QDateTime& now, backup_check_memory& memory)
{
    if (!BackupScheduledAt(schedule, now))
        return false;
    const QDate today = now.date();
    const QTime t = now.time();
    if (memory.date == today && memory.hour == t.hour() && memory.minute == t.minute())
        return false;
    memory = {today, t.hour(), t.minute()};
    return true;
}

} // namespace tessaly
