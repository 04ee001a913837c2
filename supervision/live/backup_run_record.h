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

enum class scheduled_claim {
    claimed, // no run of that time had started: it is recorded now, the caller runs it
    already_started, // a process has started it: the caller does not run it
    unrecorded, // the record cannot be read or written (why, logged): the caller runs it
};
// Records that the job's run of the scheduled time starts, unless a run of
// that time (or of a later one) has already been recorded.
scheduled_claim ClaimScheduledRun(int jobId, const QDateTime& scheduled);
// What a start of a scheduled job by cron (its line's "-backup /job N") does.
enum class cron_start {
    run,             // claimed for its own minute (or unrecorded, logged): it runs
    other_day,       // a monthly job's start on a day that is not its day
    already_started, // a run of the job in that minute has started: it does not run
};
// A start of the job by cron at now, with the job's stored schedule (none
// when the job has none): claimed for the minute it came in, whatever minute
// the schedule names, so a start is never refused for another minute's claim
// (a line moved by hand runs at its own time). A monthly job's start on a day
// that is not its day is passed over: cron's lines of a job of day 29 to 31
// start it on the shorter months' last days too, of which one is its day.
cron_start ClaimCronStart(int jobId, const std::optional<BackupSchedule>& schedule, const QDateTime& now);
// A new job of that number has run no scheduled time yet: what the record
// holds for the number (an earlier job's) goes.
void ForgetScheduledRuns(int jobId);
// The record's file, and the file its lock is taken on.
QString ScheduledRunsPath();
QString ScheduledRunsLockPath();

} // namespace tessaly
