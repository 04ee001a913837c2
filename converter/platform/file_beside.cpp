#include "platform/file_beside.h"

#include <cerrno>
#include <ctime>
#include <string>
#include <string_view>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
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
    constexpr std::string_view kMark = ".tmp~";
    const size_t mark = name.rfind(kMark);
    if (name.size() < 2 || name[0] != '.' || mark == std::string_view::npos || mark < 2)
        return false;
    const std::string_view counters = name.substr(mark + kMark.size());
    const size_t dash = counters.find('-');
    return dash != std::string_view::npos && allDigits(counters.substr(0, dash))
           && allDigits(counters.substr(dash + 1));
}

} // namespace

FileBeside::~FileBeside()
{
    discard();
}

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
    const std::string prefix = "." + target.filename().native() + ".tmp~" + std::to_string(::getpid()) + "-";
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
