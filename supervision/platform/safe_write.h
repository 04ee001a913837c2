#pragma once
#include <QByteArray>
#include <QString>

// Files replaced whole or not at all. The new bytes go to a temporary file
// beside the target (one file system, so the rename is atomic), reach the
// disk (fsync) and only then take the target's name; the folder is flushed
// after the rename, so the new name survives a power cut too. A failure
// gives the system's reason (strerror) and leaves the target as it was.
//
// A temporary is hidden and named after its target, this machine and this
// process: ".<target name>~<host>-<pid>-<n><last four characters of the
// target name>" (a reader that chooses by the extension reads it as the
// target would be read). One that a killed process left behind is removed
// by the next save into the same folder on this machine, once that process
// has ended; nothing else in the folder is touched.
namespace tessaly::platform {

// The file a save to path replaces: a link is followed to its file.
QString replacedFile(const QString& path);

// Removes the stale temporaries of this program in target's folder, then
// gives a temporary name beside target that nothing holds yet.
QString temporaryBeside(const QString& target);

// Puts the file written in place of target: flushes it to disk, gives it the
// permissions of the file it replaces, renames it and flushes the folder. On
// failure the file written stays where it is (the caller removes it) and
// error holds the system's reason.
[[nodiscard]] bool replaceWith(const QString& written, const QString& target, QString* error = nullptr);

// One file written under a temporary name beside its target (a link is
// followed) and put in its place by commit(). Destroyed uncommitted, or
// after a failure, it leaves the target as it was and removes its temporary.
class beside_file {
public:
    explicit beside_file(const QString& target);
    ~beside_file();
    beside_file(const beside_file&) = delete;
    beside_file& operator=(const beside_file&) = delete;

    // Refuses a folder or a file that cannot be written in the target's place.
    [[nodiscard]] bool open();
    [[nodiscard]] bool write(const char* data, qsizetype size);
    [[nodiscard]] bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
    [[nodiscard]] bool commit();
    void cancel();

    // The system's reason of the first failure.
    const QString& errorString() const { return m_error; }

private:
    bool fail(int error);
    void closeFile();
    QString m_target;
    QString m_temporary;
    int m_fd = -1;
    bool m_failed = false;
    QString m_error;
};

} // namespace tessaly::platform
