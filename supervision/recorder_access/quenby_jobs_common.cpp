/*
 * Supplies what the recorder download jobs share: finding and running the conversion program under
 * a time-out scaled to the source size, a private per-job folder that refuses any path leading out
 * of it, the check on remote event-log names, the FTP account read from the settings, and the
 * recorder's address. RunConverter blocks its caller but keeps the event loop running while it
 * waits. A job_folder removes itself and its contents when destroyed, and inside and makeFolder
 * return "" for any path that would escape it.
 */
#include "recorder_access/quenby_jobs.h"

#include "recorder_access/A_ETAGE_COMM.h"
#include "core/Global_Connected_Devices.h"
#include "core/Global_Log.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/programs.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QSettings>
#include <QTimer>

Q_LOGGING_CATEGORY(lcQuenbyJobs, "tessaly.recorder.quenby_jobs")

namespace tessaly {

QString ConverterProgramPath()
{
    // The installed copy is taken only when it is executable; the fallback beside the program is
    // returned unchecked, and RunConverter reports kConverterNotStarted when
    // platform::runnableProgram gives nothing for it.
    const QString installed = platform::rootPath(QStringLiteral("tools/tabdir/tabulon"));
    if (QFileInfo(installed).isExecutable())
        return installed;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/tabulon");
}

int RunConverter(const converter_options& options, const QString& source, const QString& destination)
{
    const QString program = options.program.isEmpty() ? ConverterProgramPath() : options.program;
    const QStringList args{QStringLiteral("/cu"), QStringLiteral("/t0"), source, destination};
    WriteLog(QStringLiteral("Conv csv de ") + source, 1);

    const qint64 size = QFileInfo(source).size();
    // Whole MiB are counted by integer division plus one share, so with the defaults a 2.5 MiB
    // source gets 60000 + 20000 * (2 + 1) = 120000 ms, and an empty one gets 80000 ms.
    const qint64 timeoutMs = options.baseTimeoutMs + options.timeoutMsPerMiB * (size / (1024 * 1024) + 1);

    QProcess process;
    // Merged channels put the program's error output into the single readAll used in the failure
    // log.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    int code = 0;
    QString detail;
    // A program that cannot run is not started: a start that fails in the
    // child would leave one of its pipes open in this process.
    const QString runnable = platform::runnableProgram(program, &detail);
    if (!runnable.isEmpty())
        process.start(runnable, args);
    if (runnable.isEmpty()) {
        code = kConverterNotStarted;
    } else if (!process.waitForStarted(30000)) {
        code = kConverterNotStarted;
        detail = process.errorString();
    } else {
        // A local loop that quits on either the end of the process or the timer lets the event
        // loop run while the caller waits.
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        // QTimer takes an int, so a time-out from a very large source is clamped to INT_MAX.
        timer.start(static_cast<int>(std::min<qint64>(timeoutMs, INT_MAX)));
        // A program that already ended before the connections were made would never emit finished
        // into this loop, so the wait is skipped.
        if (process.state() != QProcess::NotRunning)
            loop.exec();
        // Still running here means the timer fired; the kill and the wait let the QProcess be
        // destroyed with no child left running.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(30000);
            code = kConverterTimedOut;
            detail = QStringLiteral("time-out after %1 ms").arg(timeoutMs);
        } else if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            code = kConverterFailed;
            // A crash is logged as exit code -1, since exitCode is only meaningful after a normal
            // exit.
            detail = QStringLiteral("exit code %1").arg(process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1);
        } else if (!QFileInfo(destination).isFile()) {
            code = kConverterNoOutput;
            detail = QStringLiteral("no output");
        }
    }
    if (code != 0) {
        // When nothing was started there is no output to read, so the log line has no output part.
        const QString output =
            process.state() == QProcess::NotRunning && runnable.isEmpty() ? QString() : QString::fromLocal8Bit(process.readAll()).trimmed();
        WriteLog(QStringLiteral("Conv csv de ") + source);
        WriteLog(QStringLiteral("num_err = %1").arg(code));
        WriteLog(QStringLiteral("cmd = ") + program + QLatin1Char(' ') + args.join(QLatin1Char(' ')) +
                 QStringLiteral(" - rc_shell = ") + detail + (output.isEmpty() ? QString() : QStringLiteral(" : ") + output));
        qCInfo(lcQuenbyJobs) << "conversion failed" << source << code << detail;
    }
    return code;
}

job_folder::job_folder()
{
    const QString temp = platform::rootPath(QStringLiteral("Sauvegardes/Temp"));
    (void)platform::ensureFolder(temp); // the job folder below fails then, and says so
    const QString stamp = platform::app_clock().now().toString(QStringLiteral("dd-MM-yyyy-HH'h'mm'm'ss"));
    // QTemporaryDir replaces XXXXXX with a random suffix, so two jobs started in the same second
    // still get different folders.
    m_dir = std::make_unique<QTemporaryDir>(temp + QLatin1Char('/') + stamp + QStringLiteral("-XXXXXX"));
    if (m_dir->isValid()) {
        m_dir->setAutoRemove(true);
        // The folder is made readable and writable by its owner only.
        QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        WriteLog(QStringLiteral("Dossier de sortie : ") + m_dir->path(), 1);
    } else {
        WriteLog(QStringLiteral("Dossier de sortie impossible : ") + m_dir->errorString());
    }
}

job_folder::~job_folder()
{
    remove();
}

bool job_folder::isValid() const
{
    return m_dir && m_dir->isValid();
}

QString job_folder::path() const
{
    return isValid() ? m_dir->path() : QString();
}

QString job_folder::inside(const QString& relative) const
{
    if (!isValid())
        return {};
    QString rel = relative;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Backslashes become slashes first, so cleanPath also collapses ".." written with them;
    // "datalog/../../x" cleans to a path above base and is refused, and "" cleans to base itself,
    // which lacks the trailing slash and is refused too.
    const QString base = QDir::cleanPath(m_dir->path());
    const QString full = QDir::cleanPath(base + QLatin1Char('/') + rel);
    if (!full.startsWith(base + QLatin1Char('/')))
        return {};
    // A link inside the folder must not lead out of it either.
    const QFileInfo info(full);
    // Canonical paths resolve links, but only for something that already exists; a path not made
    // yet passes on the textual check alone.
    if (info.exists() && !info.canonicalFilePath().startsWith(QFileInfo(base).canonicalFilePath() + QLatin1Char('/')))
        return {};
    return full;
}

QString job_folder::makeFolder(const QString& relative)
{
    const QString full = inside(relative);
    // mkpath also makes the missing parent folders, as for "datalog/V01".
    if (full.isEmpty() || !QDir().mkpath(full))
        return {};
    return full;
}

void job_folder::remove()
{
    if (!m_dir || !m_dir->isValid())
        return;
    WriteLog(QStringLiteral("Suppression dossiers temporaires"), 1);
    WriteLog(QStringLiteral("RmDir ( ") + m_dir->path() + QStringLiteral(" )"), 1);
    if (!m_dir->remove())
        WriteLog(QStringLiteral("RmDir impossible : ") + m_dir->path());
    // Resetting the pointer makes each later call, including the destructor's, return at the first
    // check.
    m_dir.reset();
}

bool IsSafeEventLogName(const QString& name)
{
    if (name.isEmpty() || name.size() > 100 || !name.endsWith(QStringLiteral(".evt"), Qt::CaseInsensitive))
        return false;
    // A leading dot or any ".." is refused even where no separator follows it.
    if (name.startsWith(QLatin1Char('.')) || name.contains(QStringLiteral("..")))
        return false;
    static const QString refused = QStringLiteral("/\\\":;?#%&=@[]");
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || refused.contains(c))
            return false;
    }
    return true;
}

quenby_ftp_account LoadQuenbyFtpAccount()
{
    quenby_ftp_account account;
    QSettings settings;
    account.user = settings.value(QStringLiteral("QuenbyFtp/User"), account.user).toString();
    account.password = settings.value(QStringLiteral("QuenbyFtp/Password"), account.password).toString();
    account.port = settings.value(QStringLiteral("QuenbyFtp/Port"), account.port).toInt();
    // toInt gives 0 for a missing or non-numeric value, so, like any value below 1, it keeps the
    // default; user, password and port are taken as stored, with no such bound.
    const auto bound = [&settings](const char* key, int& value) {
        const int v = settings.value(QLatin1String(key), value).toInt();
        if (v > 0)
            value = v;
    };
    bound("QuenbyFtp/RequestTimeout", account.requestTimeoutS);
    bound("QuenbyFtp/ConnectTimeout", account.limits.connectTimeoutS);
    bound("QuenbyFtp/LowSpeedBytes", account.limits.lowSpeedBytes);
    bound("QuenbyFtp/LowSpeedTime", account.limits.lowSpeedTimeS);
    bound("QuenbyFtp/TransferFloor", account.limits.transferFloorS);
    bound("QuenbyFtp/TransferBytesPerSecond", account.limits.transferBytesPerS);
    return account;
}

QString QuenbyRecorderHost(const LoggerRecord& record)
{
    const QString ip = FindDevice(session_links(), record.IdSlave).IpAddress.trimmed();
    return ip == QLatin1String("0.0.0.0") ? QString() : ip;
}

} // namespace tessaly
