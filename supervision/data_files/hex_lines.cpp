/*
 * Converts between packed recorder timestamps and fractional day counts, where day 0 is midnight
 * of 30 December 1899, and reads and writes the hexadecimal digits of data lines. packedToDate and
 * dateToPacked both pass through the two civil-calendar helpers, offset by kEpoch. checksum gives
 * the byte that checksumOk expects as a line's last two digits.
 */
#include "data_files/hex_lines.h"

#include <cmath>

namespace tessaly::hex_lines {

namespace {

// Days from 1 January 1970 of a proleptic Gregorian date (any month and day carry).
long long daysFromCivil(long long y, long long m, long long d)
{
    // Years start in March, so January and February are months 10 and 11 of the year before and a
    // leap day falls at the end of the year. For example, 1970-01-01 gives 0.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(long long z, int& y, int& m, int& d)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

const long long kEpoch = daysFromCivil(1899, 12, 30);

} // namespace

double packedToDate(std::uint32_t v)
{
    const int year = 1980 + static_cast<int>(v >> 25);
    const int month = static_cast<int>((v >> 21) & 0x0F);
    const int day = static_cast<int>((v >> 16) & 0x1F);
    const int hour = static_cast<int>((v >> 11) & 0x1F);
    const int minute = static_cast<int>((v >> 5) & 0x3F);
    // A month field of 0 or of 13 to 15 carries into the year. Month 0 gives December of the year
    // before (m0 -1, carryYears -1, monthOfYear 12), and month 13 gives January of the next year.
    // A day of 0 gives the last day of the month before. Bits 0 to 4 are not read.
    const int m0 = month - 1;
    const int carryYears = m0 < 0 ? -1 : m0 / 12;
    const int monthOfYear = m0 - carryYears * 12 + 1;
    const long long days = daysFromCivil(year + carryYears, monthOfYear, 1) - kEpoch + (day - 1);
    return static_cast<double>(days) + (hour * 60 + minute) / 1440.0;
}

bool dateToPacked(double date, std::uint32_t& v)
{
    if (!std::isfinite(date) || date < 0 || date > 1.0e6)
        return false;
    // The time is rounded to the whole second, and 86400 rounded seconds roll over into the next
    // day, so 1.9999999 gives day 2 at 00:00. Seconds within the minute are dropped rather than
    // rounded, and bits 0 to 4 stay 0.
    double whole = std::floor(date);
    long long seconds = std::llround((date - whole) * 86400.0);
    if (seconds >= 86400) {
        seconds -= 86400;
        whole += 1;
    }
    int y = 0, m = 0, d = 0;
    civilFromDays(static_cast<long long>(whole) + kEpoch, y, m, d);
    // The year has seven bits above 1980, so 2107 is the last year that fits.
    if (y < 1980 || y > 2107)
        return false;
    v = (static_cast<std::uint32_t>(y - 1980) << 25) | (static_cast<std::uint32_t>(m) << 21)
        | (static_cast<std::uint32_t>(d) << 16) | (static_cast<std::uint32_t>(seconds / 3600) << 11)
        | (static_cast<std::uint32_t>((seconds % 3600) / 60) << 5);
    return true;
}

std::uint32_t hexPrefix(std::string_view s)
{
    std::uint32_t v = 0;
    for (char c : s) {
        const int d = digit(c);
        if (d < 0)
            break;
        v = (v << 4) | static_cast<std::uint32_t>(d);
    }
    return v;
}

bool allHex(std::string_view s)
{
    for (char c : s)
        if (digit(c) < 0)
            return false;
    return !s.empty();
}

std::uint8_t checksum(std::string_view s)
{
    unsigned sum = 0;
    for (char c : s)
        sum += static_cast<unsigned char>(c);
    return static_cast<std::uint8_t>(0u - sum);
}

bool checksumOk(std::string_view line)
{
    if (line.size() < 2)
        return false;
    const std::size_t n = line.size() - 2;
    const int high = digit(line[n]), low = digit(line[n + 1]);
    // (high | low) is non-negative only when both digits are, because -1 has every bit set. If
    // either character is not a digit, given is 0.
    const auto given = static_cast<std::uint8_t>((high | low) >= 0 ? high * 16 + low : 0);
    // Summed modulo 256 from the start, a loop the compiler widens.
    const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
    std::uint8_t sum = given;
    for (std::size_t i = 0; i < n; ++i)
        sum = static_cast<std::uint8_t>(sum + bytes[i]);
    return sum == 0;
}

void putHex(char* out, std::uint32_t v, int n)
{
    static const char digits[] = "0123456789ABCDEF";
    for (int i = n - 1; i >= 0; --i) {
        out[i] = digits[v & 0xF];
        v >>= 4;
    }
}

} // namespace tessaly::hex_lines
