#pragma once
#include "live/Global_Backup.h"

#include <QDate>
#include <QDateTime>

// The main window's check, every 30 seconds, whether the scheduled backup is
// due now.
namespace tessaly {

// The scheduled minute of the last run started (by the check or by the
// scheduled job's own start): a run that ends within its minute is not
// started again in the same minute.
struct backup_check_memory {
    QDate date;
    int hour = -1;
    int minute = -1;
};

// True when now's hour and minute are the schedule's start and the day
// matches: every day (frequency 1); the weekday, Monday = 1 (2); the day of
// the month, a day past the month's end meaning its last day (3).
bool BackupScheduledAt(const BackupSchedule& schedule, const QDateTime& now);
// True when now is a scheduled minute whose run has not started yet: the
// minute is then remembered in memory, and never due twice. The check and
// the scheduled job's own start handed over both ask it, so each scheduled
// time has one run, whoever starts it first.
bool BackupDue(const BackupSchedule& schedule, const QDateTime& now, backup_check_memory& memory);

} // namespace tessaly
