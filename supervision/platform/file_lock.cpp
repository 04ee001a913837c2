/*
 * Holds a flock lock on a descriptor opened at construction: try_lock and lock retry on EINTR,
 * record failures in m_error, and set m_held only on success, so held() follows this object's
 * lock; unlock and the destructor's close release it.
 */
#include "platform/file_lock.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tessaly::platform {

namespace {

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

file_lock::file_lock(const QString& path)
{
    // O_NOFOLLOW makes open fail when path is a symbolic link; the error is kept and every later
    // lock call returns false.
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0)
        m_error = QStringLiteral("cannot open %1: %2").arg(path, systemText(errno));
}

file_lock::~file_lock()
{
    if (m_fd >= 0)
        ::close(m_fd); // releases the lock
}

bool file_lock::try_lock()
{
    if (m_fd < 0)
        return false;
    if (m_held)
        return true;
    int rc = 0;
    do {
        rc = ::flock(m_fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    // EWOULDBLOCK only means another holder has the lock, so false comes back without setting an
    // error.
    if (rc != 0 && errno != EWOULDBLOCK)
        m_error = QStringLiteral("cannot lock: %1").arg(systemText(errno));
    m_held = rc == 0;
    return m_held;
}

bool file_lock::lock()
{
    if (m_fd < 0)
        return false;
    if (m_held)
        return true;
    int rc = 0;
    do {
        rc = ::flock(m_fd, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0)
        m_error = QStringLiteral("cannot lock: %1").arg(systemText(errno));
    m_held = rc == 0;
    return m_held;
}

void file_lock::unlock()
{
    if (m_fd >= 0 && m_held)
        ::flock(m_fd, LOCK_UN);
    m_held = false;
}

} // namespace tessaly::platform
