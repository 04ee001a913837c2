#pragma once
// Writes ".dtl" data logs byte by byte from the layout of the format, for tests:
// every version, with or without the name block, every channel type.
#include "log_fixture.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dtlfixture {

using logfixture::Bytes;

// Channel type codes as the format stores them.
enum Type : std::int32_t {
    BCD16 = 0, BCD32 = 1, UINT16 = 2, INT16 = 3, UINT32 = 4, INT32 = 5, REAL32 = 6,
    STRING = 7, UNICODE = 8, REVERSE = 9, BCD64 = 10, UINT8 = 11, INT8 = 12,
    UINT64 = 13, INT64 = 14, REAL64 = 15, BOOL = 16,
};

struct Channel {
    std::int32_t type = UINT16;
    std::int32_t words = 1;
    std::string name;  // UTF-8
};

class DtlBuilder {
public:
    explicit DtlBuilder(std::uint32_t version) : m_version(version) {}

    DtlBuilder& channel(std::int32_t type, std::int32_t words, std::string name = {});
    // With a name block (versions 0x11100 and 0x12000 only carry one).
    DtlBuilder& names(bool on) { m_names = on; return *this; }
    // Overrides the words-per-record field (default: the sum of the word counts).
    DtlBuilder& wordsPerRecord(std::uint32_t w) { m_wordsOverride = w; return *this; }
    // Overrides the channel-count field (default: the channels added).
    DtlBuilder& channelCountField(std::uint32_t n) { m_countOverride = n; return *this; }
    // One record: time (stored wall-clock seconds since 1970), hundredths (0x12000
    // only) and the values of every channel, back to back (2 x words bytes each).
    DtlBuilder& record(std::uint32_t time, std::uint8_t hundredths, const Bytes& values);
    // Bytes after the last record (a partial record, for instance).
    DtlBuilder& trailer(const Bytes& extra);

    const std::vector<Channel>& channels() const { return m_channels; }
    std::uint32_t version() const { return m_version; }
    std::size_t headerLength() const;
    std::size_t recordLength() const;

    Bytes bytes() const;
    bool write(const std::string& path) const;

private:
    std::uint32_t m_version;
    bool m_names = false;
    std::optional<std::uint32_t> m_wordsOverride;
    std::optional<std::uint32_t> m_countOverride;
    std::vector<Channel> m_channels;
    Bytes m_records;
    Bytes m_trailer;
};

// Value encoders (little-endian, as stored).
Bytes u16(std::uint16_t v);
Bytes i16(std::int16_t v);
Bytes u32(std::uint32_t v);
Bytes i32(std::int32_t v);
Bytes real32(float v);
Bytes bcd(std::uint32_t v, int bytes);  // 2 or 4 bytes, lowest digit pair first
Bytes utf8Text(const std::string& s, int words);       // zero-padded to 2 x words
Bytes utf16Text(const std::u16string& s, int words);   // UTF-16LE, zero-padded
Bytes reversedText(const std::string& s, int words);   // bytes swapped in pairs
Bytes cat(std::initializer_list<Bytes> parts);

using logfixture::storedTime;

// A log with one channel of every type code 0 to 16 (numbers in their own size,
// text channels of 4 words) and `records` records with varied values.
DtlBuilder everyTypeLog(std::uint32_t version, bool names, int records);

} // namespace dtlfixture
