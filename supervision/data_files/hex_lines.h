#pragma once
// Byte-level codecs of the hexadecimal data lines: packed dates, 16-bit
// values and line checksums, without building texts line by line.
#include <array>
#include <cstdint>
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
} // namespace detail

// The value of a hexadecimal digit (either case), -1 for any other character.
inline int digit(char c)
{
    return detail::kDigits[static_cast<unsigned char>(c)];
}

// The date of a packed value, as DecodePackedDate gives it.
double packedToDate(std::uint32_t v);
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
