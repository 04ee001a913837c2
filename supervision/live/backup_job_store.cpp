#include "live/backup_job_store.h"

#include "core/Global_Log.h"
#include "core/regular_file.h"
#include "platform/paths.h"
#include "platform/programs.h"
#include "platform/safe_write.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>

namespace tessaly::backup_job_store {

namespace {

// What the job settings file can hold: a few hundred bytes a job.
constexpr qint64 kStoreMaxBytes = qint64(1) << 20;

// Bounds that only catch a crontab command that hangs.
constexpr int kStartMs = 30000;
constexpr int kRunMs = 60000;

// Eight hexadecimal digits naming the install root, so that jobs of another
// root of the same user are never taken for ours.
QString rootTag()
{
    QString root = platform::rootFolder();
    const QString canonical = QFileInfo(root).canonicalFilePath();
    if (!canonical.isEmpty())
        root = canonical;
    return QString::fromLatin1(
        QCryptographicHash::hash(root.toUtf8(), QCryptographicHash::Sha256).toHex().left(8));
}

QString group(int jobId)
{
    return QStringLiteral("job%1").arg(jobId);
}

// Says in the log, once while it lasts, that the crontab cannot be used (an
// empty problem: it can again); the automatic check asks every 30 seconds.
void noteCrontabProblem(const QString& problem)
{
    static std::mutex mutex;
    static QString lastLogged;
    const std::lock_guard lock(mutex);
    if (problem == lastLogged)
        return;
    lastLogged = problem;
    if (!problem.isEmpty())
        WriteLog(QStringLiteral("Planificateur de tâches inutilisable : ") + LogOutsideText(problem));
    else
        WriteLog(QStringLiteral("Planificateur de tâches à nouveau utilisable"));
}

bool runCrontab(const QStringList& arguments, const QByteArray& input, QByteArray& output, QString* error)
{
    // A program that is not there is not started: nothing is left behind.
    QString missing;
    const QString program = platform::runnableProgram(crontabProgram(), &missing);
    if (program.isEmpty()) {
        if (error)
            *error = QStringLiteral("cannot start %1: %2").arg(crontabProgram(), missing);
        return false;
    }
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    p.start();
    if (!p.waitForStarted(kStartMs)) {
        if (error)
            *error = QStringLiteral("cannot start %1: %2").arg(crontabProgram(), p.errorString());
        return false;
    }
    if (!input.isNull())
        p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(kRunMs)) {
        p.kill();
        p.waitForFinished(kStartMs);
        if (error)
            *error = QStringLiteral("%1 did not end").arg(crontabProgram());
        return false;
    }
    output = p.readAllStandardOutput();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        if (error && error->isEmpty())
            *error = QStringLiteral("%1 exited with %2").arg(crontabProgram()).arg(p.exitCode());
        return false;
    }
    return true;
}

} // namespace

QString crontabProgram()
{
    const QString configured = qEnvironmentVariable("TESSALY_CRONTAB");
    return configured.isEmpty() ? QStringLiteral("crontab") : configured;
}

QString markerOf(int jobId)
{
    return QStringLiteral("# tessaly-backup-job %1 %2").arg(jobId).arg(rootTag());
}

std::optional<int> jobIdOfLine(const QString& line)
{
    static const QRegularExpression marker(QStringLiteral("\\s#\\s*tessaly-backup-job (\\d{1,6}) ([0-9a-f]{8})\\s*$"));
    const auto m = marker.match(line);
    if (!m.hasMatch() || m.captured(2) != rootTag() || line.trimmed().startsWith(QLatin1Char('#')))
        return std::nullopt;
    return m.captured(1).toInt();
}

std::optional<QStringList> readCrontab(QString* error)
{
    QByteArray out;
    QString why;
    if (!runCrontab({QStringLiteral("-l")}, QByteArray(), out, &why)) {
        // A user without a crontab: crontab -l says so and fails.
        if (why.contains(QStringLiteral("no crontab"), Qt::CaseInsensitive)) {
            noteCrontabProblem(QString());
            return QStringList{};
        }
        noteCrontabProblem(why);
        if (error)
            *error = why;
        return std::nullopt;
    }
    noteCrontabProblem(QString());
    QStringList lines = QString::fromLocal8Bit(out).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool writeCrontab(const QStringList& lines, QString* error)
{
    QByteArray text;
    for (const QString& l : lines)
        text += l.toLocal8Bit() + '\n';
    QByteArray out;
    QString why;
    const bool ok = runCrontab({QStringLiteral("-")}, text.isNull() ? QByteArray("") : text, out, &why);
    noteCrontabProblem(why);
    if (error)
        *error = why;
    return ok;
}

QStringList cronFields(const BackupSchedule& s)
{
    const QString time = QStringLiteral("%1 %2").arg(s.StartTime.minute()).arg(s.StartTime.hour());
    switch (s.Frequency) {
    case 1:
        return {time + QStringLiteral(" * * *")};
    case 3: {
        const int day = std::clamp<int>(s.DayOfMonth, 1, 31);
        QStringList lines{time + QStringLiteral(" %1 * *").arg(day)};
        // A month without that day runs the job on its last day: cron starts
        // the program on those days too, and the program takes the one day
        // that is the job's (February's 28th or 29th by the year).
        if (day == 31)
            lines << time + QStringLiteral(" 30 4,6,9,11 *");
        if (day >= 30)
            lines << time + QStringLiteral(" 28,29 2 *");
        else if (day == 29)
            lines << time + QStringLiteral(" 28 2 *");
        return lines;
    }
    default:
        // cron counts Sunday as 0; ours runs Monday 1 to Sunday 7.
        return {time + QStringLiteral(" * * %1").arg(std::clamp<int>(s.DayOfWeek, 1, 7) % 7)};
    }
}

QString cronCommandOf(const QString& line)
{
    // After the five time fields, or after a special string ("@daily").
    static const QRegularExpression fields(QStringLiteral("^\\s*(@\\S+|(\\S+\\s+){4}\\S+)\\s+"));
    const auto m = fields.match(line);
    return m.hasMatch() ? line.mid(m.capturedEnd()) : QString();
}

QString cronTimeOf(const QString& line)
{
    const QString command = cronCommandOf(line);
    return line.left(line.size() - command.size()).simplified();
}

std::optional<BackupSchedule> scheduleFromCron(const QString& line)
{
    const QStringList f = line.simplified().split(QLatin1Char(' '));
    if (f.size() < 5)
        return std::nullopt;
    bool okM = false, okH = false;
    const int minute = f[0].toInt(&okM);
    const int hour = f[1].toInt(&okH);
    if (!okM || !okH || minute < 0 || minute > 59 || hour < 0 || hour > 23)
        return std::nullopt;
    BackupSchedule s;
    s.StartTime = QTime(hour, minute, 0);
    bool ok = false;
    if (f[2] == QLatin1String("*") && f[4] == QLatin1String("*")) {
        s.Frequency = 1;
    } else if (const int dom = f[2].toInt(&ok); ok && dom >= 1 && dom <= 31) {
        s.Frequency = 3;
        s.DayOfMonth = static_cast<std::uint8_t>(dom);
    } else if (const int dow = f[4].toInt(&ok); ok && dow >= 0 && dow <= 7) {
        s.Frequency = 2;
        s.DayOfWeek = static_cast<std::uint8_t>(dow == 0 ? 7 : dow);
    } else {
        return std::nullopt;
    }
    return s;
}

QString storePath()
{
    return platform::rootPath(QStringLiteral("backup_jobs.ini"));
}

namespace {

// The store is read only when it is a regular file within its bound (or is
// not there yet): a pipe or a device would hold the reader for ever. A
// refusal is logged once while it lasts, not at every check of the schedule.
bool storeUsable()
{
    static std::mutex mutex;
    static QString lastLogged;
    file_refusal kind = file_refusal::none;
    const QString problem = RegularFileProblem(storePath(), kStoreMaxBytes, &kind);
    const bool usable = kind == file_refusal::none || kind == file_refusal::missing;
    const std::lock_guard lock(mutex);
    if (usable) {
        lastLogged.clear();
    } else if (problem != lastLogged) {
        lastLogged = problem;
        WriteLog(QStringLiteral("Backup : réglages des tâches non lus : ") + LogOutsideText(problem));
    }
    return usable;
}

// The store's keys ("job1/Folder") and values, in the order they are written.
using store_entries = QList<QPair<QString, QString>>;

// A key as QSettings writes it in an INI file: letters, digits, "_", "-"
// and "." as they are, "/" as a backslash, any other character as "%XX" or "%UXXXX".
QByteArray iniKey(const QString& key)
{
    QByteArray out;
    for (const QChar c : key) {
        const char16_t ch = c.unicode();
        if (ch == u'/')
            out += '\\';
        else if ((ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9') || ch == u'_'
                 || ch == u'-' || ch == u'.')
            out += static_cast<char>(ch);
        else if (ch <= 0xff)
            out += '%' + QByteArray::number(ch, 16).toUpper().rightJustified(2, '0');
        else
            out += "%U" + QByteArray::number(ch, 16).toUpper().rightJustified(4, '0');
    }
    return out;
}

// A text value as QSettings writes it in an INI file (UTF-8, its escapes,
// between double quotes when it holds ";", "," or "=" or starts or ends with
// a blank), so that QSettings reads back the very text.
QByteArray iniValue(const QString& value)
{
    // A text beginning with "@" would be read as a typed value.
    const QString text = value.startsWith(QLatin1Char('@')) ? QLatin1Char('@') + value : value;
    QByteArray out;
    bool quote = false;
    bool escapeNextHex = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text.at(i).unicode();
        if (ch == u';' || ch == u',' || ch == u'=')
            quote = true;
        const bool hex = (ch >= u'0' && ch <= u'9') || (ch >= u'a' && ch <= u'f') || (ch >= u'A' && ch <= u'F');
        if (escapeNextHex && hex) {
            out += "\\x" + QByteArray::number(ch, 16);
            continue;
        }
        escapeNextHex = false;
        switch (ch) {
        case u'"': out += "\\\""; break;
        case u'\\': out += "\\\\"; break;
        case u'\a': out += "\\a"; break;
        case u'\b': out += "\\b"; break;
        case u'\f': out += "\\f"; break;
        case u'\n': out += "\\n"; break;
        case u'\r': out += "\\r"; break;
        case u'\t': out += "\\t"; break;
        case u'\v': out += "\\v"; break;
        default:
            if (ch < 0x20 || ch == 0x7f) {
                out += "\\x" + QByteArray::number(ch, 16);
                escapeNextHex = true;
            } else if (QChar::isHighSurrogate(ch) && i + 1 < text.size()) {
                out += text.mid(i, 2).toUtf8();
                ++i;
            } else {
                out += QString(QChar(ch)).toUtf8();
            }
        }
    }
    if (quote || text.startsWith(QLatin1Char(' ')) || text.endsWith(QLatin1Char(' ')))
        out = '"' + out + '"';
    return out;
}

// What the store holds; nothing, with the reason, when it cannot be used.
std::optional<store_entries> readStore(QString* why)
{
    if (!platform::ensureFolder(platform::rootFolder())) {
        if (why)
            *why = QString::fromLocal8Bit(std::strerror(errno ? errno : EACCES));
        return std::nullopt;
    }
    file_refusal kind = file_refusal::none;
    const QString problem = RegularFileProblem(storePath(), kStoreMaxBytes, &kind);
    if (kind != file_refusal::none && kind != file_refusal::missing) {
        if (why)
            *why = problem;
        return std::nullopt;
    }
    store_entries entries;
    if (kind == file_refusal::missing)
        return entries;
    QSettings ini(storePath(), QSettings::IniFormat);
    for (const QString& key : ini.allKeys()) {
        const QVariant v = ini.value(key);
        entries.append({key, v.typeId() == QMetaType::QStringList ? v.toStringList().join(QStringLiteral(", "))
                                                                  : v.toString()});
    }
    return entries;
}

// Writes the store whole, in the place of the one there (hidden temporary,
// flushed, renamed, folder flushed): a failure leaves it as it was.
bool writeStore(const store_entries& entries, QString* why)
{
    QByteArray text;
    QString current;
    bool first = true;
    for (const auto& [key, value] : entries) {
        const QString g = key.contains(QLatin1Char('/')) ? key.section(QLatin1Char('/'), 0, 0) : QStringLiteral("General");
        const QString name = key.contains(QLatin1Char('/')) ? key.section(QLatin1Char('/'), 1) : key;
        if (first || g != current) {
            if (!first)
                text += '\n';
            text += '[' + iniKey(g) + "]\n";
            current = g;
            first = false;
        }
        text += iniKey(name) + '=' + iniValue(value) + '\n';
    }
    const QString path = storePath();
    struct stat before {};
    const bool existed = ::stat(QFile::encodeName(path).constData(), &before) == 0;
    platform::beside_file file(path);
    if (!(file.open() && file.write(text) && file.commit())) {
        if (why)
            *why = file.errorString();
        return false;
    }
    // QSettings keeps a file it has read until its size or time changes:
    // a new file of the same size within the same millisecond gets a later time.
    struct stat after {};
    if (existed && ::stat(QFile::encodeName(path).constData(), &after) == 0 && after.st_size == before.st_size
        && after.st_mtim.tv_sec == before.st_mtim.tv_sec
        && after.st_mtim.tv_nsec / 1000000 == before.st_mtim.tv_nsec / 1000000) {
        timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
        times[1].tv_nsec = (times[1].tv_nsec / 1000000 + 1) * 1000000;
        if (times[1].tv_nsec >= 1000000000) {
            times[1].tv_nsec -= 1000000000;
            ++times[1].tv_sec;
        }
        (void)::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
    }
    return true;
}

} // namespace

bool saveJobSettings(int jobId, const BackupSettings& settings, const BackupSchedule& schedule, QString* why)
{
    std::optional<store_entries> entries = readStore(why);
    if (!entries)
        return false;
    const QString g = group(jobId);
    entries->removeIf([&g](const auto& e) { return e.first.section(QLatin1Char('/'), 0, 0) == g; });
    const auto put = [&](const char* key, const QString& value) {
        entries->append({g + QLatin1Char('/') + QLatin1String(key), value});
    };
    put("Folder", settings.Folder);
    put("Format", QString::number(settings.Format));
    put("Period", QString::number(settings.Period));
    put("DataKind", QString::number(settings.DataKind));
    put("Frequency", QString::number(schedule.Frequency));
    put("DayOfMonth", QString::number(schedule.DayOfMonth));
    put("DayOfWeek", QString::number(schedule.DayOfWeek));
    put("StartTime", schedule.StartTime.toString(QStringLiteral("HH:mm:ss")));
    return writeStore(*entries, why);
}

std::optional<BackupSettings> loadJobSettings(int jobId)
{
    if (!storeUsable())
        return std::nullopt;
    QSettings ini(storePath(), QSettings::IniFormat);
    if (!ini.childGroups().contains(group(jobId)))
        return std::nullopt;
    ini.beginGroup(group(jobId));
    BackupSettings s;
    InitBackupSettings(s);
    s.Folder = ini.value(QStringLiteral("Folder"), s.Folder).toString();
    if (!s.Folder.endsWith(QLatin1Char('/')))
        s.Folder.append(QLatin1Char('/'));
    auto small = [&ini](const char* key, int low, int high, std::uint8_t fallback) {
        bool ok = false;
        const int v = ini.value(QLatin1String(key)).toInt(&ok);
        return ok && v >= low && v <= high ? static_cast<std::uint8_t>(v) : fallback;
    };
    s.Format = small("Format", 1, 1, s.Format);
    s.Period = small("Period", 1, 4, s.Period);
    s.DataKind = small("DataKind", 1, 3, s.DataKind);
    return s;
}

std::optional<BackupSchedule> loadJobSchedule(int jobId)
{
    if (!storeUsable())
        return std::nullopt;
    QSettings ini(storePath(), QSettings::IniFormat);
    if (!ini.childGroups().contains(group(jobId)))
        return std::nullopt;
    ini.beginGroup(group(jobId));
    auto small = [&ini](const char* key, int low, int high) -> std::optional<std::uint8_t> {
        bool ok = false;
        const int v = ini.value(QLatin1String(key)).toInt(&ok);
        return ok && v >= low && v <= high ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(v)) : std::nullopt;
    };
    const auto frequency = small("Frequency", 1, 3), day = small("DayOfMonth", 1, 31), weekday = small("DayOfWeek", 1, 7);
    const QTime start = QTime::fromString(ini.value(QStringLiteral("StartTime")).toString(), QStringLiteral("HH:mm:ss"));
    // Usable: a frequency, a start time and the day the frequency needs.
    if (!frequency || !start.isValid() || (*frequency == 3 && !day) || (*frequency == 2 && !weekday))
        return std::nullopt;
    BackupSchedule schedule;
    schedule.Frequency = *frequency;
    schedule.DayOfMonth = day.value_or(schedule.DayOfMonth);
    schedule.DayOfWeek = weekday.value_or(schedule.DayOfWeek);
    schedule.StartTime = start;
    return schedule;
}

bool removeJobSettings(int jobId, QString* why)
{
    std::optional<store_entries> entries = readStore(why);
    if (!entries)
        return false;
    const QString g = group(jobId);
    if (entries->removeIf([&g](const auto& e) { return e.first.section(QLatin1Char('/'), 0, 0) == g; }) == 0)
        return true;
    return writeStore(*entries, why);
}

QString shellWord(const QString& text)
{
    QString w = text;
    // cron turns "\\" into "\" and a bare "%" into a line end before the shell sees the line.
    w.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    w.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    w.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + w + QLatin1Char('\'');
}

} // namespace tessaly::backup_job_store
