#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>

// The program started with "-backup" while no instance of it runs (the
// scheduled job): one backup run without any window, then the program ends.
namespace tessaly {

// Loads Conf.ini, starts a recorder session, runs the backup named by the
// command line and closes the links. Later instances that hand a command line
// over meanwhile are answered: a second backup is refused, anything else
// ignored (both logged). Returns the program's exit status: kBackupDone (0)
// when every configured recorder got its file in the folder asked for;
// kBackupIncomplete (1) when a recorder was absent or got no file, when no
// recorder is configured, or when the "/p" folder was not taken (the files
// then go to the default folder); kBackupRefused (2); kBackupStopped (3) when
// SIGTERM, SIGINT or SIGHUP stopped the run: the exchange under way is
// aborted, the links closed and the socket removed before the program ends.
// Any result but 0 is also written as one line on stderr.
//
// TESSALY_CONVERTER_PORT and TESSALY_MODBUS_TCP_PORT, when set, replace the
// TCP ports of the converter and MODBUS TCP links (tests reach loopback peers).
int run_backup_command(const QString& commandLine);

// While it lives, what Qt and the program's logging categories say goes to
// the daily log instead of stderr (debug lines in expert mode only): a
// "-backup" run writes on stderr only its one line of a failure, which cron
// mails. A fatal message still ends the program as Qt's own handler does.
class qt_messages_to_log {
public:
    qt_messages_to_log();
    ~qt_messages_to_log();
    qt_messages_to_log(const qt_messages_to_log&) = delete;
    qt_messages_to_log& operator=(const qt_messages_to_log&) = delete;
};

// True when a start with these arguments, made at started, runs its backup.
// A start that names a scheduled job ("/job" and its number, cron's line) is
// claimed for the minute of started (ClaimCronStart, with the job's stored
// schedule; the crontab is not read): it runs unless a process of the install
// root has started a run of the job in that minute; any other start runs.
// (run_backup_command lets a job stored without its schedule take it from its
// crontab line, JobSchedule, once its work has ended.)
bool ScheduledStartIsDue(const QStringList& arguments, const QDateTime& started);

} // namespace tessaly
