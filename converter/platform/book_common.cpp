/*
 * Code shared by the XLS and XLSX books: conversions between wide strings and UTF-8 or UTF-16, the
 * palette lookup, and sheet-name comparison and cleaning. It also chooses the book kind from a
 * file name and converts between calendar dates and serial day numbers. Sheet names are cleaned
 * first, then shortened in UTF-16 units.
 */
#include "platform/book.h"
#include "platform/book_internal.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <ctime>
#include <string_view>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tabulon::platform {

namespace detail {

std::wstring nonFiniteText(double value)
{
    // to_chars gives "inf", "-inf" or "nan" for non-finite values; any text longer than the
    // 16-byte buffer comes back as "nan".
    char buf[16];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() ? std::wstring(buf, end) : std::wstring(L"nan");
}

std::string toUtf8(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        auto c = static_cast<uint32_t>(wc);
        // Values above U+10FFFF and lone surrogate values become U+FFFD. Example: U+20AC is
        // written as E2 82 AC.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::wstring fromUtf8(std::string_view text)
{
    std::wstring out;
    out.reserve(text.size());
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const auto b = static_cast<unsigned char>(text[i]);
        uint32_t c = 0xFFFD;
        size_t len = 1;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            len = 2;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4;
        }
        // The lead byte fixes the length. A sequence that runs past the end, or meets a byte that
        // is not 10xxxxxx, gives one U+FFFD and moves on by a single byte, so the following bytes
        // are decoded on their own. Stray continuation bytes and leads from F8 up also give
        // U+FFFD.
        if (len > 1) {
            if (i + len > n) {
                len = 1;
            } else {
                // 0x7F >> len keeps the payload bits of the lead: 5 for two bytes, 4 for three, 3
                // for four. Example: C3 A9 gives (0x03 << 6) | 0x29 = U+00E9.
                uint32_t v = b & (0x7F >> len);
                bool good = true;
                for (size_t k = 1; k < len; ++k) {
                    const auto cb = static_cast<unsigned char>(text[i + k]);
                    if ((cb & 0xC0) != 0x80) {
                        good = false;
                        break;
                    }
                    v = (v << 6) | (cb & 0x3F);
                }
                if (good)
                    c = v;
                else
                    len = 1;
            }
        }
        out.push_back(static_cast<wchar_t>(c));
        i += len;
    }
    return out;
}

std::u16string toUtf16(std::wstring_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        auto c = static_cast<uint32_t>(wc);
        // Example: U+1F600 minus 0x10000 is 0xF600, giving D83D DE00. Values above U+10FFFF become
        // U+FFFD; BMP values, lone surrogates included, pass as they are.
        if (c >= 0x10000 && c <= 0x10FFFF) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c > 0x10FFFF ? 0xFFFD : c));
        }
    }
    return out;
}

std::wstring fromUtf16(std::u16string_view text)
{
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        // A pair is joined only when a high unit is followed by a low one; a lone surrogate is
        // copied as it is.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00
            && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        out.push_back(static_cast<wchar_t>(c));
    }
    return out;
}

uint32_t paletteRgb(int index)
{
    // The standard 56-colour palette, indexes 8 to 63.
    static const uint32_t kPalette[56] = {
        0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
        0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
        0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
        0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
        0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
        0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
        0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,
    };
    if (index >= 8 && index <= 63)
        return kPalette[index - 8];
    // Indexes 0 to 7 give the same colours as 8 to 15; any other index gives black.
    if (index >= 0 && index < 8)
        return kPalette[index];
    return 0x000000;
}

bool sameSheetName(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // towlower follows the current C locale, so the folding of non-ASCII letters depends on
        // it.
        if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i])))
            return false;
    }
    return true;
}

} // namespace detail

bool IsXlsFileName(const std::filesystem::path& path)
{
    // The path's own bytes: only ASCII letters are folded, so that any name (accents,
    // other scripts, bytes of no encoding) is looked at without a conversion.
    std::string name = path.native();
    const size_t cut = name.find_last_of("\\/");
    if (cut != std::string::npos)
        name.erase(0, cut + 1);
    for (auto& c : name) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    // Searching from position 1 ignores a ".xls" at the very start of the name. Example:
    // "Report.XLS" and "a.xls.bak" give true, "a.xlsx" and "a.xlsx.xls" give false.
    const size_t xls = name.find(".xls", 1);
    return xls != std::string::npos && name.find(".xlsx") == std::string::npos;
}

BookPtr CreateBookForFile(const std::filesystem::path& path)
{
    return IsXlsFileName(path) ? createXlsBook() : createXlsxBook();
}

namespace {

constexpr size_t kMaxSheetName = 31;

std::wstring cleanSheetName(std::wstring_view name)
{
    std::wstring out(name);
    for (auto& c : out) {
        if (c == L'[' || c == L']' || c == L':' || c == L'*' || c == L'?' || c == L'/'
            || c == L'\\' || (c >= 0 && c < 0x20))
            c = L'_';
    }
    while (!out.empty() && out.front() == L'\'')
        out.erase(out.begin());
    while (!out.empty() && out.back() == L'\'')
        out.pop_back();
    return out;
}

// Shortens to at most max UTF-16 units without splitting a pair.
void shortenTo(std::wstring& text, size_t max)
{
    size_t units = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Characters above U+FFFF count as two units. Trailing apostrophes are dropped after the
        // cut, because a cut can leave one at the end.
        const size_t w = static_cast<uint32_t>(text[i]) > 0xFFFF ? 2 : 1;
        if (units + w > max) {
            text.resize(i);
            break;
        }
        units += w;
    }
    while (!text.empty() && text.back() == L'\'')
        text.pop_back();
}

} // namespace

std::wstring ValidSheetName(std::wstring_view name)
{
    return ValidSheetName(name, {});
}

std::wstring ValidSheetName(std::wstring_view base, std::wstring_view suffix)
{
    // The suffix is limited to 31 units first, so the room left for the head cannot wrap below
    // zero. Example: a 40-character title with "-01" keeps 28 characters of the title, 31 in all.
    std::wstring tail = cleanSheetName(suffix);
    shortenTo(tail, kMaxSheetName);
    std::wstring head = cleanSheetName(base);
    if (head.empty() && tail.empty())
        head = L"unnamed";
    shortenTo(head, kMaxSheetName - detail::toUtf16(tail).size());
    std::wstring out = head + tail;
    while (!out.empty() && out.back() == L'\'')
        out.pop_back();
    while (!out.empty() && out.front() == L'\'')
        out.erase(out.begin());
    if (out.empty())
        out = L"unnamed";
    // A name the spreadsheet programs keep for themselves.
    if (detail::sameSheetName(out, L"History"))
        out += L"_";
    return out;
}

namespace {

// Days from 1 March of year 0 (proleptic Gregorian) to the date.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // January and February count as months 13 and 14 of the year before, so the leap day falls at
    // the end of a year. The era division rounds down for negative years. Only differences are
    // used here; daysFromCivil(1970, 1, 1) is 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civilFromDays(int64_t z, int* y, int* m, int* d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // Inverse of daysFromCivil: the era and day of era come first, then the year of era, the day
    // of the March-based year and the month.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned dd = doy - (153 * mp + 2) / 5 + 1;
    const unsigned mm = mp < 10 ? mp + 3 : mp - 9;
    *y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (mm <= 2));
    *m = static_cast<int>(mm);
    *d = static_cast<int>(dd);
}

const int64_t kEpoch = daysFromCivil(1899, 12, 30);

} // namespace

double DatePack(int year, int month, int day, int hour, int min, int sec, int msec)
{
    const double time = (hour * 3600.0 + min * 60.0 + sec + msec / 1000.0) / 86400.0;
    // An all-zero date yields only the fraction of a day: 12:00 gives 0.5.
    if (year == 0 && month == 0 && day == 0)
        return time;
    int64_t serial = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day))
                     - kEpoch;
    // The serial numbers count a 29 February 1900 that never was: earlier dates are one less.
    if (serial < 61)
        serial -= 1;
    return static_cast<double>(serial) + time;
}

bool DateUnpack(double value, int* year, int* month, int* day, int* hour, int* min, int* sec,
                int* msec)
{
    if (!std::isfinite(value) || value < 0 || value > 2958466.0)
        return false;
    // The value is rounded to whole milliseconds before it is split, so a value within half a
    // millisecond of midnight lands on the next day at 00:00:00.000.
    int64_t totalMs = std::llround(value * 86400000.0);
    int64_t days = totalMs / 86400000;
    int64_t ms = totalMs % 86400000;
    int y = 0, m = 0, d = 0;
    if (days == 0) {
        // A time alone.
        y = 1899, m = 12, d = 30;
    } else if (days == 60) {
        y = 1900, m = 2, d = 29;
    } else {
        civilFromDays(kEpoch + days + (days < 60 ? 1 : 0), &y, &m, &d);
    }
    if (year)
        *year = y;
    if (month)
        *month = m;
    if (day)
        *day = d;
    if (hour)
        *hour = static_cast<int>(ms / 3600000);
    if (min)
        *min = static_cast<int>(ms / 60000 % 60);
    if (sec)
        *sec = static_cast<int>(ms / 1000 % 60);
    if (msec)
        *msec = static_cast<int>(ms % 1000);
    return true;
}

} // namespace tabulon::platform
