#include "platform/safe_write.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSysInfo>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcSafeWrite, "tessaly.safe_write")

namespace tessaly::platform {

namespace {

// The parts of a temporary's name, kept short enough for any file system's
// name limit whatever the target's name.
QString nameStem(const QString& fileName)
{
    return fileName.left(120);
}

QString hostPart()
{
    static const QString host = [] {
        QString h = QSysInfo::machineHostName().left(32);
        for (QChar& c : h) {
            if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('.'))
                c = QLatin1Char('_');
        }
        return h.isEmpty() ? QStringLiteral("host") : h;
    }();
    return host;
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool processAlive(qint64 pid)
{
    if (pid <= 0 || pid > 0x7fffffff)
        return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Removes the temporaries of this program, machine and user in the folder
// (of any target, a temporary of a temporary too) whose process has ended: a
// save killed part way leaves one under a name no later save uses (a
// backup's name holds its minute), so each save sweeps its whole folder.
void removeStale(const QString& folder)
{
    const QRegularExpression ours(QStringLiteral("^\\.+.+~") + QRegularExpression::escape(hostPart())
                                  + QStringLiteral("-(\\d+)-\\d+"));
    const qint64 self = QCoreApplication::applicationPid();
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (!name.startsWith(QLatin1Char('.')))
            continue;
        const QRegularExpressionMatch m = ours.match(name);
        if (!m.hasMatch())
            continue;
        const qint64 pid = m.captured(1).toLongLong();
        if (pid == self || processAlive(pid))
            continue;
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        if (::unlink(path.constData()) == 0)
            qCInfo(lcSafeWrite) << "stale temporary removed:" << dir.filePath(name);
    }
}

// Flushes a file's bytes (or a folder's entries) to the disk; a file system
// that cannot (EINVAL) has nothing to flush.
int flushToDisk(const QString& path, bool folder)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0)
        return errno;
    int error = 0;
    if (::fsync(fd) != 0 && errno != EINVAL)
        error = errno;
    ::close(fd);
    return error;
}

} // namespace

QString replacedFile(const QString& path)
{
    QFileInfo info(path);
    int depth = 128;
    while (--depth > 0 && info.isSymLink())
        info.setFile(info.symLinkTarget());
    return depth > 0 ? info.filePath() : path;
}

QString temporaryBeside(const QString& target)
{
    static std::atomic<unsigned> counter{0};
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    removeStale(folder);
    const QString head = folder + QStringLiteral("/.") + nameStem(info.fileName()) + QLatin1Char('~') + hostPart()
                         + QLatin1Char('-') + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-');
    for (;;) {
        const QString name = head + QString::number(++counter) + info.fileName().right(4);
        // Taken only when something is there; any other answer (no such
        // folder, no access) is the open's to report.
        struct stat st {};
        if (::lstat(QFile::encodeName(name).constData(), &st) != 0)
            return name;
    }
}

bool replaceWith(const QString& written, const QString& target, QString* error)
{
    const auto failed = [error](int cause) {
        if (error)
            *error = systemReason(cause);
        return false;
    };
    const QString real = replacedFile(target);
    if (const int cause = flushToDisk(written, false))
        return failed(cause);
    // The file replaced keeps its permissions (a file system without modes
    // keeps its own).
    struct stat st {};
    if (::stat(QFile::encodeName(real).constData(), &st) == 0)
        (void)::chmod(QFile::encodeName(written).constData(), st.st_mode & 07777);
    if (::rename(QFile::encodeName(written).constData(), QFile::encodeName(real).constData()) != 0)
        return failed(errno);
    // The new name on the disk too; the file is in place whatever this says.
    if (const int cause = flushToDisk(QFileInfo(real).absolutePath(), true))
        qCWarning(lcSafeWrite) << "folder of" << real << "not flushed:" << systemReason(cause);
    return true;
}

beside_file::beside_file(const QString& target) : m_target(target) {}

beside_file::~beside_file()
{
    cancel();
}

bool beside_file::fail(int error)
{
    if (!m_failed) {
        m_failed = true;
        m_error = systemReason(error);
    }
    return false;
}

void beside_file::closeFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool beside_file::open()
{
    m_target = replacedFile(m_target);
    const QFileInfo existing(m_target);
    if (existing.isDir())
        return fail(EISDIR);
    if (existing.exists() && !existing.isWritable())
        return fail(EACCES);
    m_temporary = temporaryBeside(m_target);
    m_fd = ::open(QFile::encodeName(m_temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        m_temporary.clear();
        return fail(errno);
    }
    return true;
}

bool beside_file::write(const char* data, qsizetype size)
{
    if (m_failed || m_fd < 0)
        return m_failed ? false : fail(EBADF);
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        data += n;
        size -= n;
    }
    return true;
}

bool beside_file::commit()
{
    if (m_failed || m_fd < 0) {
        if (!m_failed)
            fail(EBADF);
        cancel();
        return false;
    }
    // A full disk on a network share may only say so at the flush or the close.
    if (::fsync(m_fd) != 0 && errno != EINVAL) {
        fail(errno);
        cancel();
        return false;
    }
    const int closed = ::close(m_fd);
    m_fd = -1;
    if (closed != 0) {
        fail(errno);
        cancel();
        return false;
    }
    QString why;
    if (!replaceWith(m_temporary, m_target, &why)) {
        m_failed = true;
        m_error = why;
        cancel();
        return false;
    }
    m_temporary.clear();
    return true;
}

void beside_file::cancel()
{
    closeFile();
    if (!m_temporary.isEmpty())
        ::unlink(QFile::encodeName(m_temporary).constData());
    m_temporary.clear();
}

} // namespace tessaly::platform
