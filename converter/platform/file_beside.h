#pragma once
// The converter's one way of replacing a file: everything it writes (CSV parts, text
// and setting files, XLS and XLSX books) goes first to a temporary beside the target,
// under a hidden name, and is renamed onto the target when whole. A failure or a kill
// never leaves a half-written file under the target's name, nor a visible one in the
// target's folder; a later run removes what a killed one left.
//
// Paths are the bytes the system gave: nothing here converts them.
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <filesystem>

namespace tabulon::platform {

class FileBeside {
public:
    FileBeside() = default;
    ~FileBeside();  // an open or unrenamed temporary is removed
    FileBeside(const FileBeside&) = delete;
    FileBeside& operator=(const FileBeside&) = delete;
    FileBeside(FileBeside&& other) noexcept;
    FileBeside& operator=(FileBeside&& other) noexcept;

    // Creates ".<target name>.tmp~<pid>-<n>" in the target's folder, with the usual
    // permissions, after removing the stale temporaries of that folder. False, errno
    // set, when it cannot be created.
    bool open(const std::filesystem::path& target);
    // Writes all the bytes; false, errno set, on failure.
    bool write(const char* data, std::size_t size);
    // A buffered stream over the temporary, for writers that use one; the bytes then
    // go through it only. Null, errno set, when it cannot be made.
    FILE* stream();
    // Closes the temporary (flushing the stream, and syncing it to the disk when asked);
    // false, errno set, when the last writes failed. The temporary stays until rename
    // or discard, and may be written again by name (tempPath) in the meantime.
    bool close(bool sync = false);
    // Renames the closed temporary onto the target; false, errno set, on failure.
    bool rename();
    // Closes and removes the temporary, keeping errno.
    void discard();

    const std::filesystem::path& target() const { return target_; }
    const std::filesystem::path& tempPath() const { return temp_; }

private:
    std::filesystem::path target_;
    std::filesystem::path temp_;
    int fd_ = -1;
    FILE* stream_ = nullptr;
};

// From now on, SIGTERM, SIGINT and SIGHUP remove this process's temporaries before they
// end it (with the signal's own status): the handler looks through the folders that
// temporaries were made in (up to 32 of them, kept as they are opened) for the names
// of this process and unlinks them, with system calls only. A signal that the process
// inherited as ignored stays ignored.
void removeTemporariesOnSignals();

// Removes the temporaries of FileBeside in the folder that belong to this user and whose
// last change is older than the age (left behind by a killed run). Returns how many went.
int removeStaleTemporaries(const std::filesystem::path& folder,
                           std::chrono::seconds age = std::chrono::hours(24));

} // namespace tabulon::platform
