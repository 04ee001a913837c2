#include "engine/mapped_log.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tabulon {

MappedLog::MappedLog(const QString& path) : m_path(path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        m_error = errno;
        return;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        m_error = errno;
    } else if (S_ISDIR(st.st_mode)) {
        m_error = EISDIR;
    } else if (st.st_size > 0) {
        void* p = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (p == MAP_FAILED) {
            m_error = errno;
        } else {
            m_data = static_cast<const std::uint8_t*>(p);
            m_size = static_cast<std::size_t>(st.st_size);
            ::madvise(p, m_size, MADV_SEQUENTIAL);
        }
    }
    ::close(fd);
}

MappedLog::~MappedLog()
{
    if (m_data)
        ::munmap(const_cast<std::uint8_t*>(m_data), m_size);
}

LogSource MappedLog::Source() const
{
    LogSource s;
    s.path = m_path;
    s.bytes = m_data;
    s.size = m_size;
    s.release = &MappedLog::ReleaseUpTo;
    s.releaseOwner = const_cast<MappedLog*>(this);
    return s;
}

void MappedLog::ReleaseUpTo(void* self, std::size_t upTo)
{
    const MappedLog* log = static_cast<const MappedLog*>(self);
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t whole = std::min(upTo, log->m_size) / page * page;
    // The header stays: readers go back to it (channel table, names).
    if (whole > page)
        ::madvise(const_cast<std::uint8_t*>(log->m_data) + page, whole - page, MADV_DONTNEED);
}

} // namespace tabulon
