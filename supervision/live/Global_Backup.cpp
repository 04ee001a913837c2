/*
 * Converts backup settings to and from command-line options and French summary texts, and keeps
 * scheduled backup jobs as crontab lines whose settings and schedules are stored separately under
 * each job's number through backup_job_store. CreateBackupJob stores the settings first, then
 * replaces every crontab line that carries a job id with the new job's lines in one write, so a
 * failed write leaves the old job in place. DeleteBackupJobs and read_backup_job walk the same
 * lines by job id. read_backup_job takes the first job it finds, adopting its crontab time when no
 * schedule is stored and rewriting lines that differ from a stored one. backup_job_watch caches
 * that result until the store file changes or a reread interval passes.
 */
#include "live/Global_Backup.h"

#include "core/Global_Helpers.h"
#include "core/Global_Log.h"
#include "core/IDevices_Models.h"
#include "core/Global_Texts.h"
#include "live/Monitoring.h"
#include "live/backup_job_store.h"
#include "live/backup_run_record.h"
#include "platform/clock.h"
#include "platform/paths.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaly {

namespace store = backup_job_store;

// The defaults are Format 1, Period 3 (the last 7 days in the tables below), DataKind 3 (measures
// and alarms) and no erase. The folder always ends with '/'.
void InitBackupSettings(BackupSettings& s)
{
    s.Folder = platform::rootPath(QStringLiteral("Sauvegardes/Donnees")) + QLatin1Char('/');
    s.Format = 1;
    s.Period = 3;
    s.Erase = false;
    s.DataKind = 3;
}

void InitBackupSchedule(BackupSchedule& s)
{
    s = BackupSchedule{};
}

namespace {

// Matched case-insensitively; this lets /p tell a following option from a folder it refuses.
bool isOption(const QString& word)
{
    static const QStringList options{QStringLiteral("/p"),  QStringLiteral("/ft"), QStringLiteral("/tb"),
                                     QStringLiteral("/dl"), QStringLiteral("/er"), QStringLiteral("/job")};
    return options.contains(word.toLower());
}

} // namespace

// Always starts from the defaults and always returns 0. Options match case-insensitively, and an
// option with no value or an unknown value keeps the default. A /job with a positive number
// replaces everything parsed with that job's stored settings when they are found. For example, "/p
// /data/bk /tb LD" gives Folder "/data/bk/" and Period 2, provided /data/bk exists.
int ParseBackupArguments(const QStringList& arguments, BackupSettings& s, QString* refusedFolder)
{
    InitBackupSettings(s);
    if (refusedFolder)
        refusedFolder->clear();
    std::optional<int> job;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString arg = arguments[i].toLower();
        const bool hasNext = i + 1 < arguments.size();
        if (arg == QStringLiteral("/p")) {
            // An existing folder, given by its full path ("/" or "\\"); any
            // other word leaves the default and is looked at as the next option.
            if (hasNext) {
                // Quotes are removed, since BuildBackupArguments wraps the folder in single
                // quotes, and backslashes become slashes. Only an absolute, existing folder
                // consumes the word. A refused word containing a slash is logged and reported
                // through refusedFolder but not consumed, so the next turn matches it against no
                // option and it is ignored.
                QString folder = arguments[i + 1];
                folder.remove(QLatin1Char('\'')).remove(QLatin1Char('"'));
                folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
                const QFileInfo info(folder);
                if (info.isAbsolute() && info.isDir()) {
                    ++i;
                    if (!folder.endsWith(QLatin1Char('/')))
                        folder.append(QLatin1Char('/'));
                    s.Folder = folder;
                } else if (folder.contains(QLatin1Char('/')) && !isOption(folder)) {
                    WriteLog(QStringLiteral("Backup : dossier inexistant ignoré : ") + LogOutsideText(folder));
                    if (refusedFolder)
                        *refusedFolder = folder;
                }
            }
        } else if (arg == QStringLiteral("/ft") && hasNext) {
            // The value word is consumed whatever it is; only "vlk" is recognised, and it gives
            // format 1, which is also the default.
            if (arguments[++i].toLower() == QStringLiteral("vlk"))
                s.Format = 1;
        } else if (arg == QStringLiteral("/tb") && hasNext) {
            const QString v = arguments[++i].toLower();
            if (v == QStringLiteral("all")) s.Period = 1;
            else if (v == QStringLiteral("ld")) s.Period = 2;
            else if (v == QStringLiteral("lw")) s.Period = 3;
            else if (v == QStringLiteral("lm")) s.Period = 4;
        } else if (arg == QStringLiteral("/dl") && hasNext) {
            const QString v = arguments[++i].toLower();
            if (v == QStringLiteral("data")) s.DataKind = 1;
            else if (v == QStringLiteral("alm")) s.DataKind = 2;
            else if (v == QStringLiteral("all")) s.DataKind = 3;
        } else if (arg == QStringLiteral("/job") && hasNext) {
            bool ok = false;
            // A value that is not a positive integer is consumed and ignored.
            const int id = arguments[++i].toInt(&ok);
            if (ok && id > 0)
                job = id;
        }
        s.Erase = false;
    }
    if (job) {
        if (const auto stored = store::loadJobSettings(*job))
            s = *stored;
        else
            WriteLog(QStringLiteral("Backup : paramètres de la tâche %1 introuvables, valeurs par défaut").arg(*job));
    }
    return 0;
}

std::optional<int> BackupJobNamed(const QStringList& arguments)
{
    // Only "/job" (any case) followed by a positive integer counts, and the first such pair wins;
    // for example, "/job x /job 5" gives 5.
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        bool ok = false;
        const int id = arguments[i + 1].toInt(&ok);
        if (arguments[i].toLower() == QStringLiteral("/job") && ok && id > 0)
            return id;
    }
    return std::nullopt;
}

// Writes the options that ParseBackupArguments reads; values outside the tables are left out. For
// example, Folder "/srv/b/", Format 1, Period 3 and DataKind 3 give "/p '/srv/b/' /ft vlk /tb lw
// /dl all".
QString BuildBackupArguments(const BackupSettings& s)
{
    QString line = QStringLiteral("/p '") + s.Folder + QStringLiteral("' ");
    if (s.Format == 1)
        line += QStringLiteral("/ft vlk ");
    static const char* const periods[] = {"all", "ld", "lw", "lm"};
    if (s.Period >= 1 && s.Period <= 4)
        line += QStringLiteral("/tb ") + QLatin1String(periods[s.Period - 1]) + QLatin1Char(' ');
    if (s.Erase)
        line += QStringLiteral("/er ");
    static const char* const kinds[] = {"data", "alm", "all"};
    if (s.DataKind >= 1 && s.DataKind <= 3)
        line += QStringLiteral("/dl ") + QLatin1String(kinds[s.DataKind - 1]);
    return line;
}

// Lines are separated by CRLF, and the data-kind label is always present, even with no value after
// it when DataKind is outside 1..3.
QString BackupSettingsText(const BackupSettings& s)
{
    const QString crlf = QStringLiteral("\r\n");
    QString text = QStringLiteral("Dossier de destination : ") + s.Folder + crlf;
    if (s.Format == 1)
        text += QStringLiteral("Format du fichier de sortie : Format Velka") + crlf;
    static const char* const periods[] = {"Toutes les données", "Le jour précédent", "Les 7 derniers jours",
                                          "Les 31 derniers jours"};
    if (s.Period >= 1 && s.Period <= 4)
        text += QStringLiteral("Période de données : ") + QString::fromUtf8(periods[s.Period - 1]) + crlf;
    if (s.Erase)
        text += QStringLiteral("Effacement mémoire après téléchargement") + crlf;
    static const char* const kinds[] = {"Mesures", "Alarmes", "Mesures et Alarmes"};
    text += QStringLiteral("Données téléchargées : ");
    if (s.DataKind >= 1 && s.DataKind <= 3)
        text += QString::fromUtf8(kinds[s.DataKind - 1]);
    return text;
}

QString BackupScheduleText(const BackupSchedule& s)
{
    static const char* const days[] = {"lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi", "dimanche"};
    const QString crlf = QStringLiteral("\r\n");
    QString text;
    // Frequency 1 is daily, 2 weekly and 3 monthly. For weekly, day 1 is Monday and an
    // out-of-range day is shown as Monday. Any other frequency gives the start time alone.
    switch (s.Frequency) {
    case 1:
        text = QStringLiteral("Tous les jours") + crlf;
        break;
    case 2:
        text = QStringLiteral("Toutes les semaines le ")
               + QLatin1String(s.DayOfWeek >= 1 && s.DayOfWeek <= 7 ? days[s.DayOfWeek - 1] : days[0]) + crlf;
        break;
    case 3:
        text = QStringLiteral("Tous les mois le %1 du mois").arg(s.DayOfMonth) + crlf;
        break;
    default:
        break;
    }
    text += QStringLiteral("Début à ") + s.StartTime.toString(QStringLiteral("HH:mm:ss"));
    return text.trimmed();
}

// Creates or truncates the file and writes "test\r\n", retrying on EINTR and continuing after
// short writes. A close failure counts only if nothing failed before it, and the file is left in
// place. reason gets the system's text, or is cleared on success.
std::int16_t TestWriteFile(const QString& path, QString* reason)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    int error = 0;
    if (fd < 0) {
        error = errno;
    } else {
        static const char line[] = "test\r\n";
        std::size_t done = 0;
        while (done < sizeof line - 1) {
            const ssize_t n = ::write(fd, line + done, sizeof line - 1 - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // A write of zero bytes sets no errno, so EIO is reported for it.
                error = n < 0 ? errno : EIO;
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        if (::close(fd) != 0 && error == 0)
            error = errno;
    }
    if (reason)
        *reason = error == 0 ? QString() : QString::fromLocal8Bit(std::strerror(error));
    // The errno values are grouped: a missing path gives 76, permission or a read-only file system
    // gives 70, no space or a file too large gives 61, and anything else gives 75.
    switch (error) {
    case 0: return 0;
    case ENOENT:
    case ENOTDIR: return 76;
    case EACCES:
    case EPERM:
    case EROFS: return 70;
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return 61;
    default: return 75;
    }
}

QString BackupJobLocale()
{
    // The locale that names the user's language, as the C library and Qt
    // take it: LC_ALL, else LC_MESSAGES, else LANG.
    QString name;
    // The first non-empty variable wins even if it then fails the pattern below, which yields an
    // empty result; for example, LC_ALL=C hides a valid LANG.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        name = qEnvironmentVariable(variable);
        if (!name.isEmpty())
            break;
    }
    // A plain locale name only ("fr_FR.UTF-8", "de_DE@euro"): it goes into a
    // line that a shell runs. C and POSIX are what the job runs under anyway.
    // The whole text: "$" alone would let a final line end through.
    static const QRegularExpression plain(QRegularExpression::anchoredPattern(
        QStringLiteral("[A-Za-z]{2,3}(_[A-Za-z]{2,3})?(\\.[A-Za-z0-9-]{1,20})?(@[A-Za-z0-9]{1,20})?")));
    // For example, "fr_FR.UTF-8" and "de_DE@euro" pass, while "C" and any text with a space or ';'
    // give an empty string.
    return plain.match(name).hasMatch() ? name : QString();
}

// For example, job 4 with LANG=fr_FR.UTF-8 and no TESSALY_ROOT gives "LC_ALL=fr_FR.UTF-8 <quoted
// program path> -backup /job 4".
QString BackupJobCommand(int jobId)
{
    QString command;
    // The run takes the user's language (texts, dates of its log), as the
    // desktop's: cron gives it none.
    if (const QString locale = BackupJobLocale(); !locale.isEmpty())
        command = QStringLiteral("LC_ALL=") + locale + QLatin1Char(' ');
    // The root is passed on only when it was set for this process, so the scheduled run uses the
    // same root.
    const QByteArray root = qgetenv("TESSALY_ROOT");
    if (!root.isEmpty())
        command += QStringLiteral("TESSALY_ROOT=") + store::shellWord(platform::rootFolder()) + QLatin1Char(' ');
    command += store::shellWord(QCoreApplication::applicationFilePath());
    command += QStringLiteral(" -backup /job %1").arg(jobId);
    return command;
}

// The text is chosen by the code and the number is always appended. Codes without a text give only
// the number; for example, 70 gives "err = 70".
QString ScheduledJobResultText(std::int16_t code)
{
    const char* text = "err = ";
    switch (code) {
    case 0: text = "SUCCESS - err = "; break;
    case 1: text = "Not supported - The request is not supported - err = "; break;
    case 2: text = "Access denied - The user does not have the necessary access - err = "; break;
    case 8: text = "Unknown failure - Interactive process - err = "; break;
    case 9: text = "Path not found - The directory path to the service executable file cannot be found - err = "; break;
    case 21: text = "Invalid parameter - Invalid parameters have been passed to the service - err = "; break;
    case 22:
        text = "Service not started - The account that this service runs under is invalid or lacks the "
               "permissions to run the service - err = ";
        break;
    default: break;
    }
    return QLatin1String(text) + QString::number(code);
}

namespace {

// Removes a job's stored settings; a failure is logged (the job's line is
// gone: its settings are never read again).
void forgetJobSettings(int jobId)
{
    QString why;
    if (!store::removeJobSettings(jobId, &why))
        WriteLog(QStringLiteral("Réglages de la tâche planifiée %1 non supprimés de %2 (%3)")
                     .arg(jobId)
                     .arg(LogOutsideText(store::storePath()), why));
}

// 9 when the crontab command cannot be run at all, 8 when it failed.
std::int16_t crontabFailureCode(const QString& error)
{
    // Relies on the error text that store::readCrontab and writeCrontab produce when the command
    // cannot be launched.
    return error.startsWith(QStringLiteral("cannot start")) ? kScheduledJobPathNotFound : 8;
}

} // namespace

// Reads the crontab, drops every line that carries a job id and writes the rest back once. Nothing
// is written when there are no job lines. Each job is logged with 0 or 8, and its stored settings
// are removed only after the write succeeded, so a failed write leaves jobs and settings together.
void DeleteBackupJobs()
{
    QString error;
    const auto lines = store::readCrontab(&error);
    if (!lines) {
        WriteLog(QStringLiteral("Suppression des tâches planifiées impossible : ") + error);
        return;
    }
    QStringList kept;
    QList<int> removed;
    for (const QString& line : *lines) {
        if (const auto id = store::jobIdOfLine(line)) {
            // A job of several lines is one job.
            if (!removed.contains(*id)) {
                WriteLog(QStringLiteral("Suppression d'une tâche planifiée : JobId %1").arg(*id));
                removed.append(*id);
            }
        } else {
            kept.append(line);
        }
    }
    if (removed.isEmpty())
        return;
    const bool ok = store::writeCrontab(kept, &error);
    for (int id : removed) {
        WriteLog(QStringLiteral("Suppression d'une tâche planifiée : JobId %1 = %2").arg(id).arg(ok ? 0 : 8));
        if (ok)
            forgetJobSettings(id);
    }
    if (!ok)
        WriteLog(QStringLiteral("Suppression des tâches planifiées impossible : ") + error);
}

// Returns 0 on success; otherwise it returns the crontab failure code or kJobSettingsNotStored,
// with why set to the error text. Settings are stored before the crontab is touched and are
// removed again if the crontab write fails.
std::int16_t CreateBackupJob(const BackupSchedule& schedule, const BackupSettings& settings, QString* why)
{
    QString error;
    std::int16_t result = 0;
    int jobId = 1;
    auto lines = store::readCrontab(&error);
    if (!lines) {
        result = crontabFailureCode(error);
    } else {
        // The new job takes the lowest number with no stored settings; for example, with 1 and 2
        // stored, it becomes 3.
        while (store::loadJobSettings(jobId))
            ++jobId;
        QString reason;
        if (!store::saveJobSettings(jobId, settings, schedule, &reason)) {
            result = kJobSettingsNotStored;
            WriteLog(QStringLiteral("Création tâche planifiée : réglages non écrits dans %1 (%2)")
                         .arg(LogOutsideText(store::storePath()), reason));
            // Said to the user in the user's language, with the system's reason.
            error = ResText(3171).arg(store::storePath(), reason);
        } else {
            // The new lines take the place of our old ones in one write of the
            // crontab: when that write fails, the old job is still there.
            QStringList replaced;
            QList<int> old;
            for (const QString& line : *lines) {
                const auto id = store::jobIdOfLine(line);
                if (!id)
                    replaced.append(line);
                else if (!old.contains(*id))
                    old.append(*id);
            }
            // cronFields can give several time fields for one schedule, and each one becomes a
            // line with the same command and the job's marker.
            for (const QString& fields : store::cronFields(schedule))
                replaced.append(fields + QLatin1Char(' ') + BackupJobCommand(jobId) + QLatin1Char(' ')
                                + store::markerOf(jobId));
            if (!store::writeCrontab(replaced, &error)) {
                result = crontabFailureCode(error);
                forgetJobSettings(jobId);
            } else {
                // The replaced jobs' settings are removed only now, after their lines are gone.
                for (int id : old) {
                    WriteLog(QStringLiteral("Suppression d'une tâche planifiée : JobId %1 = 0").arg(id));
                    forgetJobSettings(id);
                }
                // The number may have been an earlier job's: the new one has run nothing.
                ForgetScheduledRuns(jobId);
            }
        }
    }
    WriteLog(QStringLiteral("Création tâche planifiée : JobId  %1 = %2").arg(jobId).arg(ScheduledJobResultText(result)));
    if (result != 0 && !error.isEmpty())
        WriteLog(QStringLiteral("Création tâche planifiée : ") + error);
    if (why)
        *why = result != 0 ? error : QString();
    return result;
}

std::int16_t ReadBackupJob(BackupSettings& settings, BackupSchedule& schedule)
{
    int jobId = 0;
    // For callers that do not need the job number.
    return read_backup_job(settings, schedule, jobId);
}

namespace {

// The job's schedule taken from its own crontab line (its first) and
// stored with its settings, once: the job had no usable stored one.
std::optional<BackupSchedule> adoptCronSchedule(int jobId, const QStringList& lines)
{
    // Only the job's first line decides. If its time cannot be read as a schedule, nothing is
    // adopted. The schedule is saved with the stored settings, or the defaults when none are
    // stored, and it is returned even when that save failed, which is only noted in the log.
    for (const QString& line : lines) {
        if (store::jobIdOfLine(line) != jobId)
            continue;
        const std::optional<BackupSchedule> when = store::scheduleFromCron(line);
        if (!when)
            break;
        BackupSettings settings;
        InitBackupSettings(settings);
        if (const auto stored = store::loadJobSettings(jobId))
            settings = *stored;
        const bool saved = store::saveJobSettings(jobId, settings, *when);
        WriteLog(QStringLiteral("Backup : planification de la tâche %1 absente, reprise de sa ligne crontab (%2)%3")
                     .arg(jobId)
                     .arg(BackupScheduleText(*when).replace(QStringLiteral("\r\n"), QStringLiteral(", ")),
                          saved ? QString() : QStringLiteral(", non enregistrée")));
        return when;
    }
    WriteLog(QStringLiteral("Backup : planification de la tâche %1 introuvable").arg(jobId));
    return std::nullopt;
}

// The job's lines are derived from its stored schedule: lines whose times
// differ (changed by hand, or a crontab restored from a copy) are written
// again from it, in one write of the crontab that touches no other line.
void rederiveJobLines(int jobId, const BackupSchedule& schedule, const QStringList& lines)
{
    // Gathers the job's time fields in crontab order; a different count of lines also counts as a
    // difference from the derived list.
    QStringList times;
    qsizetype first = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (store::jobIdOfLine(lines[i]) != jobId)
            continue;
        if (first < 0)
            first = i;
        times << store::cronTimeOf(lines[i]);
    }
    const QStringList derived = store::cronFields(schedule);
    if (first < 0 || times == derived)
        return;
    // All the rewritten lines reuse the first line's command and marker, at the first line's
    // position; the job's other lines are dropped.
    const QString command = store::cronCommandOf(lines[first]);
    QStringList written;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i == first) {
            for (const QString& fields : derived)
                written << fields + QLatin1Char(' ') + command;
        } else if (store::jobIdOfLine(lines[i]) != jobId) {
            written << lines[i];
        }
    }
    QString error;
    const bool ok = store::writeCrontab(written, &error);
    const QString text = QStringLiteral("Tâche planifiée : JobId %1, horaire de la ligne crontab (%2) %3 selon sa planification (%4)")
                             .arg(jobId)
                             .arg(LogOutsideText(times.join(QStringLiteral(" | "))),
                                  ok ? QStringLiteral("rétabli") : QStringLiteral("non rétabli : ") + LogOutsideText(error),
                                  derived.join(QStringLiteral(" | ")));
    // A write that keeps failing is said once, not at every reading.
    static std::mutex mutex;
    static QString lastFailure;
    const std::lock_guard lock(mutex);
    // lastFailure is cleared after a success, so the same failure is logged again if it returns
    // later.
    if (ok || text != lastFailure)
        WriteLog(text);
    lastFailure = ok ? QString() : text;
}

} // namespace

// The stored schedule comes first. Otherwise it is adopted from the given crontab lines, or from a
// fresh read; an unreadable crontab gives none.
std::optional<BackupSchedule> JobSchedule(int jobId, const QStringList* crontab)
{
    if (const auto stored = store::loadJobSchedule(jobId))
        return stored;
    if (crontab)
        return adoptCronSchedule(jobId, *crontab);
    const std::optional<QStringList> lines = store::readCrontab();
    return lines ? adoptCronSchedule(jobId, *lines) : std::nullopt;
}

// Returns 1, with jobId set, for the first crontab line that carries a job id. It returns 0, with
// defaults and jobId 0, when there is none or the crontab cannot be read. Settings and schedule
// are loaded separately, so missing settings keep their defaults.
std::int16_t read_backup_job(BackupSettings& settings, BackupSchedule& schedule, int& jobId)
{
    InitBackupSettings(settings);
    InitBackupSchedule(schedule);
    jobId = 0;
    const auto lines = store::readCrontab();
    if (!lines)
        return 0;
    for (const QString& line : *lines) {
        const auto id = store::jobIdOfLine(line);
        if (!id)
            continue;
        // A job of ours: its settings and schedule are those stored.
        if (const auto stored = store::loadJobSettings(*id))
            settings = *stored;
        if (const auto when = store::loadJobSchedule(*id)) {
            schedule = *when;
            rederiveJobLines(*id, schedule, *lines);
        } else if (const auto adopted = adoptCronSchedule(*id, *lines)) {
            schedule = *adopted;
        }
        jobId = *id;
        return 1;
    }
    return 0;
}

namespace {

// What tells a changed job settings file: its identity, size and time.
QByteArray storeStamp()
{
    // A missing file gives "none", so creating or deleting the store also counts as a change.
    struct stat st = {};
    if (::stat(QFile::encodeName(store::storePath()).constData(), &st) != 0)
        return QByteArrayLiteral("none");
    return QByteArray::number(quint64(st.st_ino)) + ' ' + QByteArray::number(qint64(st.st_size)) + ' '
        + QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' + QByteArray::number(qint64(st.st_mtim.tv_nsec));
}

} // namespace

std::int16_t backup_job_watch::read(BackupSettings& settings, BackupSchedule& schedule, int& jobId,
                                    const QDateTime& now)
{
    const QByteArray stamp = storeStamp();
    // Rereads when nothing is cached, the store stamp changed, there is no valid read time, the
    // clock went back before the last read, or kRereadMinutes have passed since it.
    const bool stale = !m_last || stamp != m_storeStamp || !m_readAt.isValid() || now < m_readAt
        || now >= m_readAt.addSecs(60LL * kRereadMinutes);
    if (stale) {
        reading r;
        r.found = read_backup_job(r.settings, r.schedule, r.jobId);
        m_last = r;
        m_storeStamp = stamp;
        m_readAt = now;
    }
    settings = m_last->settings;
    schedule = m_last->schedule;
    jobId = m_last->jobId;
    return m_last->found;
}

QString BackupFileName(const LoggerRecord& record, int slot, const QDateTime& now, std::uint8_t format)
{
    // Every character other than a letter, digit, space, '_', '.' or '-' becomes '_'.
    QString name = LoggerDisplayName(record, true).trimmed();
    for (QChar& c : name) {
        if (!c.isLetterOrNumber() && c != QLatin1Char(' ') && c != QLatin1Char('_') && c != QLatin1Char('.')
            && c != QLatin1Char('-'))
            c = QLatin1Char('_');
    }
    // Minutes are not zero-padded; for example, 09:07 on slot 2 gives a name ending "_09H7-S2".
    QString file = QStringLiteral("BACKUP-") + ModelName(record.Type) + QLatin1Char('-') + name + QLatin1Char('-')
                   + now.toString(QStringLiteral("dd-MM-yyyy")) + now.toString(QStringLiteral("_HH"))
                   + QLatin1Char('H') + QString::number(now.time().minute()) + QStringLiteral("-S")
                   + QString::number(slot);
    if (format == 1) {
        // The model's own data file; ".txt" for a code without a model.
        const char* data = modelTraits(record.Type).files.data[0];
        file += QString::fromLatin1(*data ? data : ".txt");
    }
    return file;
}

// Period 2 starts at yesterday's midnight, 3 seven days back and 4 one calendar month back; QDate
// pins a missing day, so 31 March goes to the last day of February. Period 1 and any unknown value
// give -1.
double BackupStartDate(std::uint8_t period, const QDateTime& now)
{
    // A midnight of the recorders' calendar, counted from today's date.
    const QDate today = now.date();
    switch (period) {
    case 2: return platform::toOleDate(today.addDays(-1), QTime(0, 0));
    case 3: return platform::toOleDate(today.addDays(-7), QTime(0, 0));
    case 4: return platform::toOleDate(today.addMonths(-1), QTime(0, 0));
    default: return -1.0;
    }
}

} // namespace tessaly
