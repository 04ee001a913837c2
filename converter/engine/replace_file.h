#pragma once
// Writing a file beside its target under a hidden temporary name, then renaming it
// onto the target: a failure or a kill never leaves a half-written file under the
// target's name, nor a visible one in the target's folder. The CSV parts and the text
// files of the converter are all written through it.
#include <QByteArray>
#include <QString>
#include <chrono>

namespace tabulon {

class FileBeside {
public:
    FileBeside() = default;
    ~FileBeside();  // an open or unrenamed temporary is removed
    FileBeside(const FileBeside&) = delete;
    FileBeside& operator=(const FileBeside&) = delete;
    FileBeside(FileBeside&& other) noexcept;
    FileBeside& operator=(FileBeside&& other) noexcept;

    // Creates ".<target name>.tmp~<pid>-<n>" in the target's folder. False, errno
    // set, when it cannot be created.
    bool Open(const QString& target);
    // Writes all the bytes; false, errno set, on failure.
    bool Write(const char* data, std::size_t size);
    // Closes the temporary; false, errno set, when the last writes failed.
    bool Close();
    // Renames the closed temporary onto the target; false, errno set, on failure.
    bool Rename();

    const QByteArray& TargetName() const { return m_target; }

private:
    void Discard();

    QByteArray m_target;
    QByteArray m_temp;
    int m_fd = -1;
};

// Removes the temporaries of FileBeside in the folder whose last change is older than
// the age (left behind by a killed run). Returns how many were removed.
int RemoveStaleTemporaries(const QString& folder, std::chrono::seconds age = std::chrono::hours(24));

} // namespace tabulon
