#pragma once
#include "live/Global_Backup.h"

#include <QDateTime>
#include <optional>

// When a scheduled backup is due, and the record, in the install root, of the
// scheduled times whose run has started. Every process of the root (the
// program's own check, a scheduled start handed over to it, a "-backup" run
// started by cron) reads the record, and the one that runs a job writes its
// scheduled time there first, under a lock: a scheduled time is run once,
// whoever starts it.
namespace tessaly {

// True when the day is one of the schedule's: every day (frequency 1); the
// weekday, Monday = 1 (2); the day of the month, a day past the month's end
// meaning its last day (3).
bool BackupDayMatches(const BackupSchedule& schedule, const QDate& day);
// True when now's hour and minute are the schedule's start and the day matches.
bool BackupScheduledAt(const BackupSchedule& schedule, const QDateTime& now);
// A scheduled start reaches the program some time after cron fired (a busy
// machine, a start that waits its turn): the scheduled time it belongs to.
inline constexpr int kScheduledStartLateMinutes = 5;
// The scheduled time (seconds zero) that now lies in or at most
// kScheduledStartLateMinutes after; nothing when now is no such time.
std::optional<QDateTime> ScheduledTimeOf(const BackupSchedule& schedule, const QDateTime& now);

enum class scheduled_claim {
    claimed, // no run of that time had started: it is recorded now, the caller runs it
    already_started, // a process has started it: the caller does not run it
    unrecorded, // the record cannot be read or written (why, logged): the caller runs it
};
// Records that the job's run of the scheduled time starts, unless a run of
// that time (or of a later one) has already been recorded.
scheduled_claim ClaimScheduledRun(int jobId, const QDateTime& scheduled);
// A new job of that number has run no scheduled time yet: what the record
// holds for the number (an earlier job's) goes.
void ForgetScheduledRuns(int jobId);
// The record's file, and the file its lock is taken on.
QString ScheduledRunsPath();
QString ScheduledRunsLockPath();

} // namespace tessaly
