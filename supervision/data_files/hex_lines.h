#pragma once
// Byte-level codecs of the hexadecimal data lines: packed dates, 16-bit
// values and line checksums, without building texts line by line.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tessaly::hex_lines {

namespace detail {
constexpr std::array<std::int8_t, 256> digitTable()
{
    std::array<std::int8_t, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[static_cast<std::size_t>(c)] = c >= '0' && c <= '9'   ? static_cast<std::int8_t>(c - '0')
                                         : c >= 'A' && c <= 'F' ? static_cast<std::int8_t>(c - 'A' + 10)
                                         : c >= 'a' && c <= 'f' ? static_cast<std::int8_t>(c - 'a' + 10)
                                                                : std::int8_t{-1};
    return t;
}
inline constexpr std::array<std::int8_t, 256> kDigits = digitTable();

// Bytes of memory as an integer, the first byte lowest.
template <typename U>
U loadLittle(const char* p)
{
    if constexpr (std::endian::native == std::endian::little) {
        U v;
        std::memcpy(&v, p, sizeof v);
        return v;
    } else {
        U v = 0;
        for (std::size_t i = 0; i < sizeof v; ++i)
            v |= static_cast<U>(static_cast<unsigned char>(p[i])) << (8 * i);
        return v;
    }
}

// Several characters at once: true when every byte of x is a hexadecimal
// digit; nibbles then holds each digit's value in its byte.
template <typename U>
bool hexBytes(U x, U& nibbles)
{
    constexpr U ones = static_cast<U>(0x0101010101010101ull);
    constexpr U high = ones * 0x80;
    // Bytes below 0x80 take these additions without a carry into the next byte;
    // a byte at or above 0x80 fails the test of its own.
    const U lower = x | ones * 0x20;
    const U digit = (x + ones * (0x80 - '0')) & ~(x + ones * (0x80 - '9' - 1));
    const U letter = (lower + ones * (0x80 - 'a')) & ~(lower + ones * (0x80 - 'f' - 1));
    if (((digit | letter) & ~x & high) != high)
        return false;
    nibbles = (x & ones * 0x0F) + ((x >> 6) & ones) * 9;
    return true;
}
} // namespace detail

// The value of a hexadecimal digit (either case), -1 for any other character.
inline int digit(char c)
{
    return detail::kDigits[static_cast<unsigned char>(c)];
}

// Eight hexadecimal digits at p (either case) as their value; false when one
// of them is not a digit.
inline bool hex8(const char* p, std::uint32_t& v)
{
    std::uint64_t n = 0;
    if (!detail::hexBytes(detail::loadLittle<std::uint64_t>(p), n))
        return false;
    n = ((n << 4) | (n >> 8)) & 0x00FF00FF00FF00FFull;  // digit pairs
    n = ((n << 8) | (n >> 16)) & 0x0000FFFF0000FFFFull; // groups of four
    v = static_cast<std::uint32_t>((n << 16) | (n >> 32));
    return true;
}

// Two groups of four hexadecimal digits at p as two 16-bit values; false when
// one of the eight characters is not a digit.
inline bool hex4x2(const char* p, std::uint32_t& first, std::uint32_t& second)
{
    std::uint64_t n = 0;
    if (!detail::hexBytes(detail::loadLittle<std::uint64_t>(p), n))
        return false;
    n = ((n << 4) | (n >> 8)) & 0x00FF00FF00FF00FFull;
    n = ((n << 8) | (n >> 16)) & 0x0000FFFF0000FFFFull;
    first = static_cast<std::uint32_t>(n & 0xFFFF);
    second = static_cast<std::uint32_t>(n >> 32);
    return true;
}

// Four hexadecimal digits at p as their value; false when one is not a digit.
inline bool hex4(const char* p, std::uint32_t& v)
{
    std::uint32_t n = 0;
    if (!detail::hexBytes(detail::loadLittle<std::uint32_t>(p), n))
        return false;
    n = ((n << 4) | (n >> 8)) & 0x00FF00FFu;
    v = ((n << 8) | (n >> 16)) & 0xFFFFu;
    return true;
}

// The date of a packed value, as DecodePackedDate gives it.
double packedToDate(std::uint32_t v);

// The same dates, with the day part of the recent values kept: the lines of a
// data file share their days.
class packed_dates {
public:
    double toDate(std::uint32_t v)
    {
        const std::uint32_t day = v >> 16;
        slot& s = m_slots[day % kSlots];
        if (s.day != day) {
            s.day = day;
            s.days = packedToDate(v & 0xFFFF0000u);
        }
        return s.days + static_cast<int>(((v >> 11) & 0x1F) * 60 + ((v >> 5) & 0x3F)) / 1440.0;
    }

private:
    static constexpr std::size_t kSlots = 1024;
    struct slot {
        std::uint32_t day = ~0u;
        double days = 0;
    };
    std::array<slot, kSlots> m_slots{};
};
// The packed value of a date, as EncodePackedDate gives it; false outside 1980..2107.
[[nodiscard]] bool dateToPacked(double date, std::uint32_t& v);

// Value of the hexadecimal digits of s; the first non-digit ends the number.
std::uint32_t hexPrefix(std::string_view s);
// True when every character of s is a hexadecimal digit.
bool allHex(std::string_view s);
// Two's complement of the sum of the bytes.
std::uint8_t checksum(std::string_view s);
// The bytes of all but the last two characters plus their value are 0 modulo 256.
bool checksumOk(std::string_view line);

// Writes v as n upper-case hexadecimal digits.
void putHex(char* out, std::uint32_t v, int n);

} // namespace tessaly::hex_lines
