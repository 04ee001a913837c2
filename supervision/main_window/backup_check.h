#pragma once
#include "live/Global_Backup.h"

#include <QDate>
#include <QDateTime>

// The main window's check, every 30 seconds, whether the scheduled backup is
// due now.
namespace tessaly {

// The minute of the last run started by the check: a run that ends within
// its minute is not started again by the next tick of the same minute.
struct backup_check_memory {
    QDate date;
    int hour = -1;
    int minute = -1;
};

// True when now's hour and minute are the schedule's start and the day
// matches: every day (frequency 1); the weekday, Monday = 1 (2); the day of
// the month, a day past the month's end meaning its last day (3). A true
// answer is remembered in memory, and the same minute is never due twice.
bool BackupDue(const BackupSchedule& schedule, const QDateTime& now, backup_check_memory& memory);

} // namespace tessaly
