#pragma once
#include "live/Global_Backup.h"

#include <QString>
#include <QStringList>
#include <optional>

// The user's crontab and the file of job settings behind the scheduled
// backup. The crontab command is run with an argument list, never through a
// shell; its path is settable so tests use a stand-in.
namespace tessaly::backup_job_store {

// The crontab program: $TESSALY_CRONTAB when set, else "crontab" on PATH.
QString crontabProgram();

// The marker comment that ends each of our lines, and the job it names.
QString markerOf(int jobId);
// The job number of a line carrying our marker; nothing for any other line.
std::optional<int> jobIdOfLine(const QString& line);

// The crontab's lines; an absent crontab is an empty list. Nothing (with a
// reason) when the command cannot be run or fails otherwise.
std::optional<QStringList> readCrontab(QString* error = nullptr);
// Replaces the crontab with the lines. False (with a reason) on failure.
bool writeCrontab(const QStringList& lines, QString* error = nullptr);

// The cron time fields ("m h dom mon dow") of a schedule, one entry per line
// of the job: the first is the schedule itself, read back by scheduleFromCron;
// a monthly job on day 29, 30 or 31 has lines for the shorter months' last
// days too (the program decides there whether the day is the job's).
QStringList cronFields(const BackupSchedule& schedule);
std::optional<BackupSchedule> scheduleFromCron(const QString& line);
// A crontab line's command (what follows its time fields, or its special
// string such as "@daily"), and its time fields with single blanks.
QString cronCommandOf(const QString& line);
QString cronTimeOf(const QString& line);

// The stored settings of a job (backup_jobs.ini under the install root). The
// file is written whole, as every file the program replaces (hidden
// temporary, flushed, renamed, folder flushed): a failure leaves it as it was
// and gives the system's reason in why.
QString storePath();
[[nodiscard]] bool saveJobSettings(int jobId, const BackupSettings& settings, const BackupSchedule& schedule,
                                   QString* why = nullptr);
std::optional<BackupSettings> loadJobSettings(int jobId);
// The schedule stored with a job's settings, the job's one schedule: nothing
// when it lacks a frequency, a start time or the day its frequency needs.
std::optional<BackupSchedule> loadJobSchedule(int jobId);
bool removeJobSettings(int jobId, QString* why = nullptr);

// A word for a POSIX shell: between apostrophes, with "%" escaped for cron.
QString shellWord(const QString& text);

} // namespace tessaly::backup_job_store
