#pragma once
#include "live/backup_run_record.h"

#include <QDateTime>

// The main window's check, every 30 seconds, whether the scheduled backup is
// due now.
namespace tessaly {

// True when now is the job's scheduled minute and no process of the install
// root has started its run yet: the scheduled time is then recorded as
// started (ClaimScheduledRun), and never due twice, whoever asks (the check,
// the scheduled job's own start handed over, a "-backup" run of cron).
bool BackupDue(const BackupSchedule& schedule, const QDateTime& now, int jobId);

} // namespace tessaly
