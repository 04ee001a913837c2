#include "live/backup_run_record.h"

#include "core/Global_Log.h"
#include "core/regular_file.h"
#include "platform/file_lock.h"
#include "platform/paths.h"
#include "platform/text_codec.h"

#include <QMap>
#include <functional>
#include <algorithm>

namespace tessaly {

namespace {

// A line a job: a few hundred bytes in all.
constexpr qint64 kRecordMaxBytes = 64 * 1024;
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm");

// Job number and its last scheduled time started, from the record's lines
// "<job> <yyyy-MM-dd HH:mm>"; a line of any other form is left out.
QMap<int, QDateTime> parseRecord(const QByteArray& bytes)
{
    QMap<int, QDateTime> runs;
    for (const QByteArray& raw : bytes.split('\n')) {
        const QString line = QString::fromLatin1(raw).trimmed();
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        if (blank <= 0)
            continue;
        bool ok = false;
        const int job = line.left(blank).toInt(&ok);
        const QDateTime when = QDateTime::fromString(line.mid(blank + 1), kTimeFormat);
        if (ok && job >= 0 && when.isValid())
            runs.insert(job, when);
    }
    return runs;
}

QByteArray recordText(const QMap<int, QDateTime>& runs)
{
    QByteArray text;
    for (auto it = runs.cbegin(); it != runs.cend(); ++it)
        text += QByteArray::number(it.key()) + ' ' + it.value().toString(kTimeFormat).toLatin1() + '\n';
    return text;
}

scheduled_claim unrecorded(const QString& why)
{
    WriteLog(QStringLiteral("Backup : mémoire des sauvegardes planifiées inutilisable : ") + LogOutsideText(why));
    return scheduled_claim::unrecorded;
}

} // namespace

bool BackupDayMatches(const BackupSchedule& schedule, const QDate& day)
{
    switch (schedule.Frequency) {
    case 1:
        return true;
    case 2:
        return day.dayOfWeek() == schedule.DayOfWeek;
    case 3:
        return day.day() == std::min<int>(schedule.DayOfMonth, day.daysInMonth());
    default:
        return false;
    }
}

bool BackupScheduledAt(const BackupSchedule& schedule, const QDateTime& now)
{
    const QTime t = now.time();
    return t.hour() == schedule.StartTime.hour() && t.minute() == schedule.StartTime.minute()
        && BackupDayMatches(schedule, now.date());
}

QString ScheduledRunsPath()
{
    return platform::rootPath(QStringLiteral("backup_runs.txt"));
}

QString ScheduledRunsLockPath()
{
    return platform::rootPath(QStringLiteral("backup_runs.lock"));
}

namespace {

// Reads the record under its lock, lets change() alter it and writes it back
// when it changed. The outcome of change, or unrecorded (logged) when the
// record cannot be used.
scheduled_claim updateRecord(const std::function<scheduled_claim(QMap<int, QDateTime>&)>& change)
{
    if (!platform::ensureFolder(platform::rootFolder()))
        return unrecorded(QStringLiteral("the folder %1 cannot be made").arg(platform::rootFolder()));
    platform::file_lock lock(ScheduledRunsLockPath());
    if (!lock.lock())
        return unrecorded(lock.error());
    QByteArray bytes;
    QString why;
    file_refusal kind = file_refusal::none;
    if (!ReadRegularFile(ScheduledRunsPath(), kRecordMaxBytes, bytes, &why, &kind) && kind != file_refusal::missing)
        return unrecorded(why);
    QMap<int, QDateTime> runs = parseRecord(bytes);
    const QMap<int, QDateTime> before = runs;
    const scheduled_claim outcome = change(runs);
    if (runs != before && !platform::writeFileAtomic(ScheduledRunsPath(), recordText(runs), &why))
        return unrecorded(why);
    return outcome;
}

} // namespace

scheduled_claim ClaimScheduledRun(int jobId, const QDateTime& scheduled)
{
    const QDateTime minute(scheduled.date(), QTime(scheduled.time().hour(), scheduled.time().minute()));
    return updateRecord([jobId, &minute](QMap<int, QDateTime>& runs) {
        if (runs.contains(jobId) && runs.value(jobId) >= minute)
            return scheduled_claim::already_started;
        runs.insert(jobId, minute);
        return scheduled_claim::claimed;
    });
}

cron_start ClaimCronStart(int jobId, const std::optional<BackupSchedule>& schedule, const QDateTime& now)
{
    // cron's lines of a monthly job of day 29 to 31 start it on the 28th,
    // 29th or 30th of the shorter months too: only the job's own day runs.
    if (schedule && schedule->Frequency == 3 && !BackupDayMatches(*schedule, now.date()))
        return cron_start::other_day;
    return ClaimScheduledRun(jobId, now) == scheduled_claim::already_started ? cron_start::already_started
                                                                             : cron_start::run;
}

void ForgetScheduledRuns(int jobId)
{
    (void)updateRecord([jobId](QMap<int, QDateTime>& runs) {
        runs.remove(jobId);
        return scheduled_claim::claimed;
    });
}

} // namespace tessaly
