#pragma once
#include "core/Global_Connected_Devices.h"
#include "core/records.h"
#include "recorder_access/step_engine.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <cstdint>
#include <optional>

// The automatic backup: what it downloads and where (BackupSettings), when it
// runs (BackupSchedule), the option line after "-backup", the summaries shown
// and logged, and the scheduled job that starts the program with "-backup".
//
// The scheduled job is a line of the user's crontab holding only fixed text:
// the user's locale (a checked name), the program's path, "-backup", "/job"
// and the job's number, then our marker comment. The job's settings and schedule live in backup_jobs.ini under the
// install root, so nothing the user typed ever reaches cron's shell. Only
// lines carrying our marker are read or deleted.
namespace tessaly {

struct BackupSettings {
    QString Folder;               // ends with "/"
    std::uint8_t Format = 1;      // 1: the model's own data file
    std::uint8_t Period = 3;      // 1 all, 2 previous day, 3 last 7 days, 4 last month
    bool Erase = false;
    std::uint8_t DataKind = 3;    // 1 measures, 2 alarms, 3 both
    bool operator==(const BackupSettings&) const = default;
};

struct BackupSchedule {
    std::uint8_t Frequency = 2;   // 1 daily, 2 weekly, 3 monthly
    std::uint8_t DayOfMonth = 1;  // 1..31
    std::uint8_t DayOfWeek = 1;   // 1 Monday .. 7 Sunday
    QTime StartTime{0, 0, 0};
    bool operator==(const BackupSchedule&) const = default;
};

// The defaults: the root's "Sauvegardes/Donnees/" folder, last 7 days, both kinds.
void InitBackupSettings(BackupSettings& settings);
// Weekly on Monday at 00:00:00.
void InitBackupSchedule(BackupSchedule& schedule);

// Defaults, then the "/p", "/ft", "/tb" and "/dl" options of the argument list
// (as SplitCommandLine returns it). "/p" takes only an existing folder given
// by its full path; a path it did not take (missing, relative) is logged and
// given in refusedFolder. "/job" and a number (the scheduled job's line) take
// that job's stored settings instead. Always 0.
int ParseBackupArguments(const QStringList& arguments, BackupSettings& settings, QString* refusedFolder = nullptr);
// The number of the scheduled job the argument list names ("/job" and its
// number: the line of the scheduled job's own start), if any.
std::optional<int> BackupJobNamed(const QStringList& arguments);
// The option line of the settings: "/p '<folder>' /ft vlk /tb lw /dl all".
QString BuildBackupArguments(const BackupSettings& settings);

// French summaries, lines separated by CR LF.
QString BackupSettingsText(const BackupSettings& settings);
QString BackupScheduleText(const BackupSchedule& schedule);

// Creates (or overwrites) the file and writes "test" into it; 0 on success,
// else the file error number (53 not found, 61 disk full, 70 permission
// denied, 75 path/file access error, 76 path not found), with the system's
// reason in reason (in the user's language). The file is left.
std::int16_t TestWriteFile(const QString& path, QString* reason = nullptr);

// The crontab line of a job: the program started with "-backup /job <id>",
// under the user's locale (LC_ALL=, BackupJobLocale) when it has one.
QString BackupJobCommand(int jobId);
// The name of the user's locale (LC_ALL, else LC_MESSAGES, else LANG) when it
// is a plain locale name ("fr_FR.UTF-8"); empty otherwise, and for C and POSIX.
QString BackupJobLocale();

// Creates a job that replaces every job of ours: the new line and the
// removal of the old ones are one write of the crontab, so a failure leaves
// the old job in place. 0 on success, else a code of ScheduledJobResultText
// (2 the job's settings could not be stored, 8 the crontab command failed,
// 9 it was not found), with the reason in why (for 2, a sentence in the
// user's language with the system's reason).
std::int16_t CreateBackupJob(const BackupSchedule& schedule, const BackupSettings& settings, QString* why = nullptr);
// The code of job settings that could not be stored (a full disk, say).
constexpr std::int16_t kJobSettingsNotStored = 2;
// The code of a scheduler that is not there (the crontab command cannot be run).
constexpr std::int16_t kScheduledJobPathNotFound = 9;
// Deletes every crontab line carrying our marker and its stored settings.
void DeleteBackupJobs();
// The schedule of a job: the one stored with its settings (backup_jobs.ini),
// its one source. A job stored without a usable one takes it once from its
// own crontab line (from crontab, or read from the crontab when not given)
// and stores it (logged). Nothing when neither holds one.
std::optional<BackupSchedule> JobSchedule(int jobId, const QStringList* crontab = nullptr);
// The first job of ours (a crontab line with our marker): 1 with its stored
// settings and schedule, 0 with the defaults. Its crontab lines are derived
// from the stored schedule: lines whose times differ (changed by hand) are
// written again from it (logged).
std::int16_t ReadBackupJob(BackupSettings& settings, BackupSchedule& schedule);
// The same, with the job's number (0 when there is none).
std::int16_t read_backup_job(BackupSettings& settings, BackupSchedule& schedule, int& jobId);

// The scheduled job as a check every 30 seconds sees it. The job's lines are
// the program's own and every job it writes or deletes changes the job
// settings file: the crontab is read again when that file changed, and at
// the latest kRereadMinutes after the last reading (a line changed by hand);
// a check in between starts no process.
class backup_job_watch {
public:
    static constexpr int kRereadMinutes = 10;
    std::int16_t read(BackupSettings& settings, BackupSchedule& schedule, int& jobId, const QDateTime& now);

private:
    struct reading {
        std::int16_t found = 0;
        BackupSettings settings;
        BackupSchedule schedule;
        int jobId = 0;
    };
    std::optional<reading> m_last;
    QByteArray m_storeStamp;
    QDateTime m_readAt;
};
QString ScheduledJobResultText(std::int16_t code);

// The file a backup run writes for the recorder of a slot: "BACKUP-", the
// model's name, "-", the recorder's display name, "-", the date "dd-MM-yyyy",
// "_", the hour "hh", "H" and the minute without a leading zero, "-S" and the
// slot (two recorders of one model and name backed up in one minute get two
// files), then the model's data-file extension when the format is 1. Every
// character of the display name other than a letter, a digit, a blank, "_",
// "." or "-" becomes "_".
QString BackupFileName(const LoggerRecord& record, int slot, const QDateTime& now, std::uint8_t format);
// The first date a run downloads for a period: the open bound -1.0 for all
// data, else today 00:00 less one day, seven days or one calendar month.
double BackupStartDate(std::uint8_t period, const QDateTime& now);

// What a run ends with.
constexpr int kBackupDone = 0;       // every configured recorder got its file in the folder asked for
constexpr int kBackupIncomplete = 1; // a configured recorder was absent, got no file, or got it in the
                                     // program's folder instead (reason logged)
constexpr int kBackupRefused = 2;    // not run: another run was under way, or no recorder queue (logged)
constexpr int kBackupStopped = 3;    // a "-backup" run stopped by SIGTERM, SIGINT or SIGHUP (logged)

// What a run did, for a report in one line.
struct backup_summary {
    int configured = 0;     // recorders configured (present or not)
    int saved = 0;          // recorders that got their file
    QStringList failures;   // "recorder <slot> (<model>): <why>", one per recorder not saved (English)
    QStringList elsewhere;  // the same, one per recorder whose file went to the program's folder instead
};

// What a run's recorder work returns: its result, what it did, and the
// session's connection list as the run's probe left it.
struct backup_outcome {
    int result = kBackupRefused;
    backup_summary summary;
    device_table links;
};

// One unattended backup run's recorder work, inside a job of the recorder
// session: probes the links of the session's list, downloads each present
// recorder (its record taken from loggers, a copy of the program's) into a
// fresh data set and writes its file into the settings' folder, logging
// every step ("Backup : ..."). Each recorder works on its own copy of the
// settings. Called on a thread with no session, it refuses.
backup_outcome RunBackup(const BackupSettings& settings, logger_table loggers);

// The backup as a sequence of the step engine (from the window's thread, or
// the headless run's own loop): one run at a time (a request while a run is
// under way or waits for its turn is logged and refused: done gets
// kBackupRefused); supervision paused for the run and restarted after it;
// the program's list handed to the session, the run as one job, the list it
// learned put back in the program's (ApplyLearnedDevices); then done with the
// run's result and what it did. done runs on the engine's thread unless the sequence was
// cancelled.
std::vector<step_phase> BackupSequence(recorder_session& session, BackupSettings settings,
                                       std::function<void(int, const backup_summary&)> done);

// The backup run where no window is shown (a "-backup" start): the sequence
// on an engine of its own, in an event loop of its own until it has ended.
// Returns the run's result; summary, when given, receives what it did.
int RunBackupHeadless(recorder_session& session, const BackupSettings& settings, backup_summary* summary = nullptr);

// True from the moment a run is asked for until it has ended.
bool BackupUnderWay();

} // namespace tessaly
