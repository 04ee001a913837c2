#include "engine/mapped_log.h"

#include <QFile>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tabulon {

namespace {

// The mappings guarded against SIGBUS: reading a page of a file that another program
// has cut short raises it. The handler puts zero pages in place of the rest of the
// mapping and notes it; the read goes on and the caller drops the result.
struct GuardSlot {
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::size_t> size{0};
    std::atomic<bool> hit{false};
};
constexpr int kGuardSlots = 16;
GuardSlot g_slots[kGuardSlots];
struct sigaction g_previous {};
std::uintptr_t g_pageSize = 4096;

void OnSigbus(int sig, siginfo_t* info, void* context)
{
    const auto addr = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (GuardSlot& slot : g_slots) {
        const std::uintptr_t begin = slot.begin.load();
        const std::size_t size = slot.size.load();
        if (begin != 0 && addr >= begin && addr < begin + size) {
            const std::uintptr_t from = addr & ~(g_pageSize - 1);
            ::mmap(reinterpret_cast<void*>(from), begin + size - from, PROT_READ,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
            slot.hit.store(true);
            return;
        }
    }
    // Not a guarded mapping: what was there before, or the default action.
    if ((g_previous.sa_flags & SA_SIGINFO) && g_previous.sa_sigaction) {
        g_previous.sa_sigaction(sig, info, context);
    } else if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
        g_previous.sa_handler(sig);
    } else {
        ::signal(SIGBUS, SIG_DFL);
        ::raise(SIGBUS);
    }
}

void InstallGuard()
{
    static std::once_flag once;
    std::call_once(once, [] {
        g_pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        struct sigaction action {};
        action.sa_sigaction = &OnSigbus;
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &g_previous);
    });
}

int TakeSlot(const std::uint8_t* data, std::size_t size)
{
    InstallGuard();
    for (int i = 0; i < kGuardSlots; ++i) {
        std::uintptr_t none = 0;
        if (g_slots[i].begin.compare_exchange_strong(none, reinterpret_cast<std::uintptr_t>(data))) {
            g_slots[i].hit.store(false);
            g_slots[i].size.store(size);
            return i;
        }
    }
    return -1;  // unguarded: more logs mapped at once than slots
}

long long ModificationNs(const struct stat& st)
{
    return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

} // namespace

MappedLog::MappedLog(const QString& path) : m_path(path)
{
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) {
        m_error = errno;
        return;
    }
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) {
        m_error = errno;
    } else if (S_ISDIR(st.st_mode)) {
        m_error = EISDIR;
    } else if (st.st_size > 0) {
        void* p = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, m_fd, 0);
        if (p == MAP_FAILED) {
            m_error = errno;
        } else {
            m_data = static_cast<const std::uint8_t*>(p);
            m_size = static_cast<std::size_t>(st.st_size);
            m_mtimeNs = ModificationNs(st);
            m_slot = TakeSlot(m_data, m_size);
            ::madvise(p, m_size, MADV_SEQUENTIAL);
        }
    }
}

MappedLog::~MappedLog()
{
    if (m_slot >= 0) {
        g_slots[m_slot].size.store(0);
        g_slots[m_slot].begin.store(0);
    }
    if (m_data)
        ::munmap(const_cast<std::uint8_t*>(m_data), m_size);
    if (m_fd >= 0)
        ::close(m_fd);
}

bool MappedLog::Changed() const
{
    if (m_slot >= 0 && g_slots[m_slot].hit.load())
        return true;
    if (!m_data)
        return false;
    struct stat st {};
    return ::fstat(m_fd, &st) != 0 || static_cast<std::size_t>(st.st_size) != m_size || ModificationNs(st) != m_mtimeNs;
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
    // The first page stays: readers go back to the header (what else is let go is
    // read again from the file when it is needed).
    if (whole > page)
        ::madvise(const_cast<std::uint8_t*>(log->m_data) + page, whole - page, MADV_DONTNEED);
}

} // namespace tabulon
