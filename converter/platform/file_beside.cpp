/*
 * Writes a file under a hidden temporary name beside its target and then renames it over the
 * target. The calls go in this order: open, write or stream, close, rename. discard, which the
 * destructor and move assignment also run, closes the file and unlinks a temporary that was not
 * renamed. Temporaries are named ".<name>.tmp~<pid>-<n>". open deletes old ones from the folder
 * and records the folder in a fixed table. A SIGTERM, SIGINT or SIGHUP handler reads that table to
 * unlink this process's temporaries before the signal ends it.
 */
#include "platform/file_beside.h"

#include <atomic>
#include <cstdint>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tabulon::platform {

namespace {

bool allDigits(std::string_view s)
{
    if (s.empty())
        return false;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// ".<name>.tmp~<pid>-<n>": hidden, and recognisable by a later run.
bool isOurTemporary(std::string_view name)
{
    // Matches the temporary of any process: a leading dot, the last ".tmp~" at index 2 or later,
    // then digits, a dash and digits, as in ".a.tmp~123-0".
    constexpr std::string_view kMark = ".tmp~";
    const size_t mark = name.rfind(kMark);
    if (name.size() < 2 || name[0] != '.' || mark == std::string_view::npos || mark < 2)
        return false;
    const std::string_view counters = name.substr(mark + kMark.size());
    const size_t dash = counters.find('-');
    return dash != std::string_view::npos && allDigits(counters.substr(0, dash))
           && allDigits(counters.substr(dash + 1));
}

// The folders temporaries were made in, for the signal handler. A slot is claimed (1),
// filled, then published (2); the handler reads published slots only. Slots are never
// given back: the list is short and a folder stays worth a look.
constexpr int kFolderSlots = 32;
struct FolderSlot {
    std::atomic<int> state{0};
    char path[PATH_MAX];
};
// Fixed storage, so the handler allocates nothing. Once all 32 slots are taken, a further folder
// is not remembered and its temporaries stay on a signal.
FolderSlot g_folders[kFolderSlots];

void rememberFolder(const std::filesystem::path& folder)
{
    // An empty parent means the current folder. A path that cannot fit a slot with its terminating
    // zero is not kept.
    const std::string& path = folder.empty() ? std::string(".") : folder.native();
    if (path.size() >= PATH_MAX)
        return;
    for (FolderSlot& slot : g_folders) {
        if (slot.state.load(std::memory_order_acquire) == 2 && path == slot.path)
            return;
    }
    // The compare-exchange lets a single thread claim a free slot, and the release store publishes
    // the path only after the copy is complete.
    for (FolderSlot& slot : g_folders) {
        int expected = 0;
        if (slot.state.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
            std::memcpy(slot.path, path.c_str(), path.size() + 1);
            slot.state.store(2, std::memory_order_release);
            return;
        }
    }
}

// ".<name>.tmp~<pid>-<digits>" of the process whose pid is given in decimal.
bool isTemporaryOf(const char* name, const char* pid)
{
    if (name[0] != '.')
        return false;
    const char* mark = nullptr;
    // The digits after the last ".tmp~" must equal pid exactly. With pid "4321",
    // ".out.csv.tmp~4321-0" matches, but ".out.csv.tmp~43210-0" fails because '0' stands where the
    // dash must be.
    for (const char* p = std::strstr(name, ".tmp~"); p; p = std::strstr(p + 1, ".tmp~"))
        mark = p;
    if (!mark || mark - name < 2)
        return false;
    const char* p = mark + 5;
    for (const char* q = pid; *q; ++q, ++p) {
        if (*p != *q)
            return false;
    }
    if (*p++ != '-' || *p == 0)
        return false;
    for (; *p; ++p) {
        if (*p < '0' || *p > '9')
            return false;
    }
    return true;
}

// Only async-signal-safe calls from here on: open, getdents64, unlinkat, close.
void removeOwnTemporaries()
{
    // The pid is turned into decimal by hand, with digits first collected in reverse, because the
    // C library's formatting is not async-signal-safe.
    char pid[24];
    {
        char digits[24];
        int n = 0;
        for (long v = static_cast<long>(::getpid()); v > 0 && n < 23; v /= 10)
            digits[n++] = static_cast<char>('0' + v % 10);
        for (int i = 0; i < n; ++i)
            pid[i] = digits[n - 1 - i];
        pid[n] = 0;
    }
    // Mirrors the record getdents64 writes; reclen steps from one record to the next.
    struct Entry {
        std::uint64_t ino;
        std::int64_t off;
        unsigned short reclen;
        unsigned char type;
        char name[1];
    };
    alignas(8) char buffer[4096];
    for (FolderSlot& slot : g_folders) {
        if (slot.state.load(std::memory_order_acquire) != 2)
            continue;
        const int dir = ::open(slot.path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0)
            continue;
        // Names are unlinked as they are read; a directory read on after an unlink
        // still returns every name that stays, which is all that matters here.
        for (;;) {
            // The raw call stands in for readdir, which is not async-signal-safe. A result of 0
            // (end) or below (error) ends this folder.
            const long n = ::syscall(SYS_getdents64, dir, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (long at = 0; at < n;) {
                const Entry* e = reinterpret_cast<const Entry*>(buffer + at);
                if (isTemporaryOf(e->name, pid))
                    ::unlinkat(dir, e->name, 0);
                at += e->reclen;
            }
        }
        ::close(dir);
    }
}

void onEndingSignal(int signo)
{
    const int cause = errno;
    removeOwnTemporaries();
    // The signal's own end: the default action, taken when the handler returns (the
    // signal is blocked until then).
    ::signal(signo, SIG_DFL);
    ::raise(signo);
    errno = cause;
}

} // namespace

void removeTemporariesOnSignals()
{
    // A signal that is already ignored, as SIGHUP is under nohup, stays ignored; any other
    // disposition is replaced.
    for (const int signo : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction old {};
        if (::sigaction(signo, nullptr, &old) != 0 || old.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = &onEndingSignal;
        sigemptyset(&action.sa_mask);
        // One handler at a time: another of these signals waits until the first ends the process.
        sigaddset(&action.sa_mask, SIGTERM);
        sigaddset(&action.sa_mask, SIGINT);
        sigaddset(&action.sa_mask, SIGHUP);
        ::sigaction(signo, &action, nullptr);
    }
}

FileBeside::~FileBeside()
{
    discard();
}

// The moved-from object keeps no temporary, descriptor or stream, so its destructor removes
// nothing.
FileBeside::FileBeside(FileBeside&& other) noexcept
    : target_(std::move(other.target_)), temp_(std::exchange(other.temp_, {})), fd_(std::exchange(other.fd_, -1)),
      stream_(std::exchange(other.stream_, nullptr))
{
}

FileBeside& FileBeside::operator=(FileBeside&& other) noexcept
{
    if (this != &other) {
        discard();
        target_ = std::move(other.target_);
        temp_ = std::exchange(other.temp_, {});
        fd_ = std::exchange(other.fd_, -1);
        stream_ = std::exchange(other.stream_, nullptr);
    }
    return *this;
}

bool FileBeside::open(const std::filesystem::path& target)
{
    discard();
    target_ = target;
    const std::filesystem::path folder = target.parent_path();
    removeStaleTemporaries(folder);
    rememberFolder(folder);
    const std::string prefix = "." + target.filename().native() + ".tmp~" + std::to_string(::getpid()) + "-";
    // O_EXCL never reuses an existing name: on EEXIST the next number is tried, up to 100. Any
    // other error stops at once, leaving errno as open set it.
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp_ = folder / (prefix + std::to_string(attempt));
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0)
            return true;
        if (errno != EEXIST)
            break;
    }
    temp_.clear();
    return false;
}

bool FileBeside::write(const char* data, std::size_t size)
{
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    // Partial writes are resumed and EINTR is retried. These bytes go straight to the descriptor,
    // past any buffer of stream(), so bytes still buffered there would land after them.
    while (size > 0) {
        const ssize_t w = ::write(fd_, data, size);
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

FILE* FileBeside::stream()
{
    // The FILE takes over the descriptor, so from then on close and discard release it only
    // through fclose.
    if (!stream_ && fd_ >= 0) {
        stream_ = ::fdopen(fd_, "wb");
        if (stream_)
            std::setvbuf(stream_, nullptr, _IOFBF, 1 << 20);
    }
    return stream_;
}

bool FileBeside::close(bool sync)
{
    bool good = fd_ >= 0;
    if (!good)
        errno = EBADF;
    // cause holds the errno of the first failure, and later steps do not overwrite it. fd_ is
    // reset in every case while temp_ is kept for rename or discard.
    int cause = 0;
    if (stream_) {
        good = std::fflush(stream_) == 0 && !std::ferror(stream_);
        if (!good)
            cause = errno;
    }
    if (good && sync && ::fsync(fd_) != 0) {
        good = false;
        cause = errno;
    }
    if (stream_) {
        if (std::fclose(std::exchange(stream_, nullptr)) != 0 && good) {
            good = false;
            cause = errno;
        }
    } else if (fd_ >= 0 && ::close(fd_) != 0 && good) {
        good = false;
        cause = errno;
    }
    fd_ = -1;
    if (cause)
        errno = cause;
    return good;
}

bool FileBeside::rename()
{
    if (fd_ >= 0 || temp_.empty()) {
        errno = EBADF;
        return false;
    }
    // A closed file is required. Success clears temp_ so that discard cannot unlink the renamed
    // target; on failure temp_ stays for discard to remove.
    if (std::rename(temp_.c_str(), target_.c_str()) != 0)
        return false;
    temp_.clear();
    return true;
}

void FileBeside::discard()
{
    // The cleanup keeps errno: callers report the failure that led here.
    const int cause = errno;
    if (stream_)
        std::fclose(std::exchange(stream_, nullptr));
    else if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temp_.empty())
        ::unlink(temp_.c_str());
    temp_.clear();
    errno = cause;
}

int removeStaleTemporaries(const std::filesystem::path& folder, std::chrono::seconds age)
{
    const int cause = errno;
    DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!d)
        return errno = cause, 0;
    // Unlinks only regular files, not followed through links, owned by the effective user and
    // changed before now minus age. With age 3600, a file from two hours ago goes and one from a
    // minute ago stays.
    const std::time_t limit = std::time(nullptr) - static_cast<std::time_t>(age.count());
    int removed = 0;
    while (const dirent* e = ::readdir(d)) {
        if (!isOurTemporary(e->d_name))
            continue;
        struct stat st {};
        if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)
            || st.st_uid != ::geteuid() || st.st_mtime >= limit)
            continue;
        if (::unlinkat(::dirfd(d), e->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(d);
    errno = cause;
    return removed;
}

} // namespace tabulon::platform
