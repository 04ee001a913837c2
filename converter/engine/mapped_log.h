#pragma once
// A log file mapped whole, read-only, for the time of one conversion. A reader that
// has passed a part of it lets it go (LogSource::Release), so a long log is not held
// resident as it is read. Another program may cut the file short meanwhile: what then
// lies past its end reads as zeros instead of raising SIGBUS, and Changed() tells the
// caller to drop what was made from it.
#include "engine/log_reader.h"

#include <QString>
#include <cstddef>
#include <cstdint>

namespace tabulon {

class MappedLog {
public:
    explicit MappedLog(const QString& path);
    ~MappedLog();
    MappedLog(const MappedLog&) = delete;
    MappedLog& operator=(const MappedLog&) = delete;

    // False when the file cannot be opened or mapped, or is empty.
    bool Ok() const { return m_data != nullptr; }
    // The errno of the failure; 0 for an empty file.
    int Error() const { return m_error; }
    // The source for a reader (valid while this object lives).
    LogSource Source() const;
    // True when the file was cut short, rewritten or changed in size or time since it
    // was mapped: what was read from it may be a mix of two contents.
    bool Changed() const;

private:
    static void ReleaseUpTo(void* self, std::size_t upTo);

    QString m_path;
    const std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    int m_error = 0;
    int m_fd = -1;
    long long m_mtimeNs = 0;
    int m_slot = -1;  // the guard of the mapping against a file cut short
};

} // namespace tabulon
