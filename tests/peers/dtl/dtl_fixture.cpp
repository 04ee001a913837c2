/*
 * Builds ".dtl" log images in memory for tests. Calls to channel() and record() accumulate the
 * channel list and the record bytes, and trailer() adds raw bytes after them. bytes() lays out, in
 * order, the magic, the version, a zero word, the channel count, the words per record, one
 * type/words pair per channel, a version-dependent tail, the records and the trailer. The value
 * encoders write little-endian fields that everyTypeLog concatenates into records. The builder
 * never checks record values against the channels, so callers must supply them in channel order
 * and width.
 */
#include "dtl_fixture.h"

#include <cstring>

namespace dtlfixture {

using logfixture::put32;

namespace {

// Resizes to exactly 2 × words bytes, zero-filling a short value and cutting a long one;
// "ab,\"c\"" (6 bytes) with 4 words becomes 8 bytes ending in two zeros.
Bytes padded(Bytes b, int words)
{
    b.resize(static_cast<std::size_t>(2 * words), 0);
    return b;
}

} // namespace

DtlBuilder& DtlBuilder::channel(std::int32_t type, std::int32_t words, std::string name)
{
    m_channels.push_back({type, words, std::move(name)});
    return *this;
}

// The hundredths byte is written only for version 0x12000; other versions drop it. The values are
// appended unchecked, so their length decides whether the record matches recordLength().
DtlBuilder& DtlBuilder::record(std::uint32_t time, std::uint8_t hundredths, const Bytes& values)
{
    put32(m_records, time);
    if (m_version == 0x12000)
        m_records.push_back(hundredths);
    m_records.insert(m_records.end(), values.begin(), values.end());
    return *this;
}

DtlBuilder& DtlBuilder::trailer(const Bytes& extra)
{
    m_trailer.insert(m_trailer.end(), extra.begin(), extra.end());
    return *this;
}

std::size_t DtlBuilder::headerLength() const
{
    // The header length is derived from a full bytes() build, so it includes the 0x10000 padding
    // and any name block.
    return bytes().size() - m_records.size() - m_trailer.size();
}

std::size_t DtlBuilder::recordLength() const
{
    std::size_t w = 0;
    for (const Channel& c : m_channels)
        w += static_cast<std::size_t>(c.words);
    // Each record is 2 bytes per word, 4 time bytes, and 1 hundredths byte for 0x12000 only;
    // channels of 1 and 2 words under 0x12000 give 2 × 3 + 4 + 1 = 11.
    return 2 * w + 4 + (m_version == 0x12000 ? 1 : 0);
}

Bytes DtlBuilder::bytes() const
{
    Bytes b = {'_', 'd', 't', 'l'};
    put32(b, m_version);
    put32(b, 0);
    // The overrides let a test write header counts that disagree with the list, while a type/words
    // pair is still written for every channel added.
    put32(b, m_countOverride.value_or(static_cast<std::uint32_t>(m_channels.size())));
    std::uint32_t words = 0;
    for (const Channel& c : m_channels)
        words += static_cast<std::uint32_t>(c.words);
    put32(b, m_wordsOverride.value_or(words));
    for (const Channel& c : m_channels) {
        put32(b, static_cast<std::uint32_t>(c.type));
        put32(b, static_cast<std::uint32_t>(c.words));
    }
    // The fixed part is 20 bytes and each channel pair is 8, so 8 channels fill exactly 84; fewer
    // channels leave zero padding.
    if (m_version == 0x10000) {
        // Fixed header of 84 bytes: room for 8 channel entries.
        if (b.size() < 84)
            b.resize(84, 0);
    } else if (m_names && (m_version == 0x11100 || m_version == 0x12000)) {
        b.insert(b.end(), {'n', 'a', 'm', 'e'});
        for (const Channel& c : m_channels) {
            // Each name is prefixed by its UTF-8 byte length as 16-bit little-endian, so an empty
            // name is just two zero bytes.
            b.push_back(static_cast<std::uint8_t>(c.name.size()));
            b.push_back(static_cast<std::uint8_t>(c.name.size() >> 8));
            b.insert(b.end(), c.name.begin(), c.name.end());
        }
    }
    b.insert(b.end(), m_records.begin(), m_records.end());
    b.insert(b.end(), m_trailer.begin(), m_trailer.end());
    return b;
}

bool DtlBuilder::write(const std::string& path) const
{
    return logfixture::writeFile(path, bytes());
}

// Low byte first.
Bytes u16(std::uint16_t v) { return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)}; }
Bytes i16(std::int16_t v) { return u16(static_cast<std::uint16_t>(v)); }
Bytes u32(std::uint32_t v)
{
    Bytes b;
    put32(b, v);
    return b;
}
Bytes i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
// Stores the IEEE bit pattern of the float, copied through memcpy and then written little-endian.
Bytes real32(float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return u32(bits);
}

// Packs two decimal digits per byte, tens in the high nibble, lowest pair first: 1234 with 2 bytes
// gives 0x34 0x12. Digits beyond 2 × bytes are dropped.
Bytes bcd(std::uint32_t v, int bytes)
{
    Bytes b;
    for (int k = 0; k < bytes; ++k) {
        const unsigned pair = v % 100;
        v /= 100;
        b.push_back(static_cast<std::uint8_t>(((pair / 10) << 4) | (pair % 10)));
    }
    return b;
}

Bytes utf8Text(const std::string& s, int words)
{
    return padded(Bytes(s.begin(), s.end()), words);
}

Bytes utf16Text(const std::u16string& s, int words)
{
    Bytes b;
    for (char16_t c : s) {
        b.push_back(static_cast<std::uint8_t>(c));
        b.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return padded(b, words);
}

// Pads first and then swaps each byte pair, so "ABCD" becomes "BADC" followed by zeros; the padded
// length is always even.
Bytes reversedText(const std::string& s, int words)
{
    Bytes b = utf8Text(s, words);
    for (std::size_t i = 0; i + 1 < b.size(); i += 2)
        std::swap(b[i], b[i + 1]);
    return b;
}

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

DtlBuilder everyTypeLog(std::uint32_t version, bool names, int records)
{
    DtlBuilder b(version);
    b.names(names);
    // Only 8 channels fit the fixed header of version 0x10000.
    const bool small = version == 0x10000;
    b.channel(BCD16, 1, "bcd16").channel(BCD32, 2, "bcd32").channel(UINT16, 1, "u16").channel(INT16, 1, "i16");
    b.channel(UINT32, 2, "u32").channel(INT32, 2, "i32").channel(REAL32, 2, "Température").channel(STRING, 4, "text");
    if (!small) {
        b.channel(UNICODE, 4, "").channel(REVERSE, 4, "rev \"q\", x");
        // Adds the seven codes 10 to 16, each with 2 words and named "t10" to "t16".
        for (std::int32_t t = BCD64; t <= BOOL; ++t)
            b.channel(t, 2, "t" + std::to_string(t));
    }
    for (int r = 0; r < records; ++r) {
        // The values follow channel order: 2 + 4 + 2 + 2 + 4 + 4 + 4 + 8 = 30 bytes, matching the
        // 15 words of the first eight channels.
        Bytes v = cat({bcd(static_cast<std::uint32_t>(1234 + r), 2), bcd(static_cast<std::uint32_t>(12345678 + r), 4),
                       u16(static_cast<std::uint16_t>(65535 - r)), i16(static_cast<std::int16_t>(-3 - r)),
                       u32(4000000000u + static_cast<std::uint32_t>(r)), i32(-2000000000 + r),
                       real32(1.5f + static_cast<float>(r)), utf8Text("ab,\"c\"", 4)});
        if (!small) {
            // The text channels add 8 bytes each, then each of the seven 2-word channels adds 4
            // bytes of text.
            v = cat({v, utf16Text(u"Ωmé", 4), reversedText("ABCD", 4)});
            for (std::int32_t t = BCD64; t <= BOOL; ++t)
                v = cat({v, utf8Text("v" + std::to_string(t), 2)});
        }
        // Seconds cycle with r % 60 and hundredths with r % 100, so records past 60 repeat times.
        b.record(storedTime(2024, 3, 9, 13, 5, r % 60), static_cast<std::uint8_t>(r % 100), v);
    }
    return b;
}

} // namespace dtlfixture
