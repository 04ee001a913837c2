/*
 * Decides a backup is due only when the schedule matches now and its run was not already started.
 */
#include "main_window/backup_check.h"

namespace tessaly {

bool BackupDue(const BackupSchedule& schedule, const QDateTime& now, int jobId)
{
    if (!BackupScheduledAt(schedule, now))
        return false;
    return ClaimScheduledRun(jobId, now) != scheduled_claim::already_started;
}

} // namespace tessaly
