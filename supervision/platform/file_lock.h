#pragma once
#include <QString>

namespace tessaly::platform {

// An exclusive lock on a file (flock), shared by every process that opens the
// same file: what two processes of one install root must both know is read
// and written under it. The lock goes with the descriptor: when the process
// ends, however it ends, the lock is released. Programs started from this
// process never inherit it.
class file_lock {
public:
    // Opens (creates, mode 0600) the file; takes no lock yet.
    explicit file_lock(const QString& path);
    ~file_lock();
    file_lock(const file_lock&) = delete;
    file_lock& operator=(const file_lock&) = delete;

    // Takes the lock when nobody holds it; false at once otherwise (or on an error).
    [[nodiscard]] bool try_lock();
    // Takes the lock, waiting for its holder to release it. False on an error.
    [[nodiscard]] bool lock();
    void unlock();
    bool held() const { return m_held; }
    // Why the file could not be opened or locked (English, one line).
    QString error() const { return m_error; }

private:
    int m_fd = -1;
    bool m_held = false;
    QString m_error;
};

} // namespace tessaly::platform
