/*
 * Writes a file through a hidden temporary in the target's folder. Open creates it exclusively,
 * Write loops until every byte is out, Close must come before Rename, and Rename moves the file
 * onto the target. Discard closes and removes any temporary not yet renamed; the destructor, move
 * assignment and each new Open run it. RemoveStaleTemporaries deletes, in a folder, such
 * temporaries older than an age.
 */
#include "engine/replace_file.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tabulon {

namespace {

// ".<name>.tmp~<pid>-<n>": hidden, and recognisable by a later run.
const QRegularExpression& TemporaryPattern()
{
    // Matches exactly the names Open builds: a dot, the name, ".tmp~", digits, "-" and digits.
    static const QRegularExpression pattern(QStringLiteral(R"(^\..+\.tmp~[0-9]+-[0-9]+$)"));
    return pattern;
}

} // namespace

FileBeside::~FileBeside()
{
    Discard();
}

FileBeside::FileBeside(FileBeside&& other) noexcept
    : m_target(std::move(other.m_target)), m_temp(std::exchange(other.m_temp, {})), m_fd(std::exchange(other.m_fd, -1))
{
}

FileBeside& FileBeside::operator=(FileBeside&& other) noexcept
{
    if (this != &other) {
        // The object's own temporary is removed before it takes over the other's.
        Discard();
        m_target = std::move(other.m_target);
        m_temp = std::exchange(other.m_temp, {});
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

bool FileBeside::Open(const QString& target)
{
    Discard();
    m_target = QFile::encodeName(target);
    // Without a slash lastIndexOf gives -1, so the folder is empty and the temporary is made in
    // the current directory.
    const qsizetype slash = m_target.lastIndexOf('/');
    const QByteArray folder = m_target.left(slash + 1);
    const QByteArray name = m_target.mid(slash + 1);
    // O_EXCL fails on a name that exists; EEXIST moves on to the next counter (-0, then -1, ...)
    // for up to 100 tries, and any other error stops at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_temp = folder + '.' + name + ".tmp~" + QByteArray::number(::getpid()) + '-' + QByteArray::number(attempt);
        m_fd = ::open(m_temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd >= 0)
            return true;
        if (errno != EEXIST)
            break;
    }
    m_temp.clear();
    return false;
}

bool FileBeside::Write(const char* data, std::size_t size)
{
    while (size > 0) {
        // A short write advances the pointer and writes the rest; EINTR retries the same bytes.
        const ssize_t w = ::write(m_fd, data, size);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += w;
        size -= static_cast<std::size_t>(w);
    }
    return true;
}

bool FileBeside::Close()
{
    // The descriptor is cleared before close, so Discard never closes it a second time even when
    // close fails.
    const int fd = std::exchange(m_fd, -1);
    return fd >= 0 && ::close(fd) == 0;
}

bool FileBeside::Rename()
{
    if (m_fd >= 0 || m_temp.isEmpty() || std::rename(m_temp.constData(), m_target.constData()) != 0)
        return false;
    // Cleared so that a later Discard leaves the renamed file alone.
    m_temp.clear();
    return true;
}

void FileBeside::Discard()
{
    // The cleanup keeps errno: callers report the failure that led here.
    const int cause = errno;
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
    if (!m_temp.isEmpty())
        ::unlink(m_temp.constData());
    m_temp.clear();
    errno = cause;
}

int RemoveStaleTemporaries(const QString& folder, std::chrono::seconds age)
{
    const QByteArray dir = QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder);
    DIR* d = ::opendir(dir.constData());
    if (!d)
        return 0;
    // Entries whose modification time is strictly before now minus the age are removed; with the
    // default, files older than 24 hours.
    const std::time_t limit = std::time(nullptr) - static_cast<std::time_t>(age.count());
    int removed = 0;
    while (const dirent* e = ::readdir(d)) {
        // The first-character test skips most entries before the pattern is matched.
        if (e->d_name[0] != '.' || !TemporaryPattern().match(QFile::decodeName(e->d_name)).hasMatch())
            continue;
        struct stat st {};
        // Symbolic links and anything but regular files are left in place.
        if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (st.st_mtime < limit && ::unlinkat(::dirfd(d), e->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(d);
    return removed;
}

} // namespace tabulon
