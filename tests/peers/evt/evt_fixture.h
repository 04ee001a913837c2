#pragma once
// Writes ".evt" event logs byte by byte from the layout of the format, for tests:
//   "_evt", uint32 version, 8 free bytes, then the records back to back;
//   0x10020: uint32 time, uint8 event, uint8 category, uint8 n, n bytes of message;
//   0x10030: uint32 time, uint8 event, 2 free bytes, uint8 category, uint32 occurrence
//            count, uint32 elapsed time, uint8 n, n bytes of message.
#include "log_fixture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace evtfixture {

using logfixture::Bytes;

inline constexpr std::uint32_t kLayoutA = 0x10020;
inline constexpr std::uint32_t kLayoutB = 0x10030;

struct Event {
    std::uint32_t time = 0;     // stored wall-clock seconds since 1970
    std::uint8_t number = 0;
    std::uint8_t category = 0;
    std::uint32_t occurrence = 0;  // layout B only
    std::uint32_t elapsed = 0;     // layout B only
    std::string message;           // bytes as stored (UTF-8), at most 255
};

class EvtBuilder {
public:
    explicit EvtBuilder(std::uint32_t version) : m_version(version) {}

    // The eight header bytes the reader does not interpret (zero by default).
    EvtBuilder& freeHeaderBytes(const Bytes& eight);
    // One record; the message is cut to 255 bytes. freeBytes: record bytes 5 and 6
    // of layout B.
    EvtBuilder& event(const Event& e, std::uint16_t freeBytes = 0);
    // Bytes after the last record (a partial record, for instance).
    EvtBuilder& trailer(const Bytes& extra);

    std::uint32_t version() const { return m_version; }
    Bytes bytes() const;
    bool write(const std::string& path) const;

private:
    std::uint32_t m_version;
    Bytes m_free = Bytes(8, 0);
    Bytes m_records;
    Bytes m_trailer;
};

using logfixture::storedTime;

// A log of `events` events, one a minute from 2024-03-09 13:05:00, with varied
// numbers, categories, counts and messages (ASCII, accented, quotes and commas).
EvtBuilder sampleLog(std::uint32_t version, int events);

} // namespace evtfixture
