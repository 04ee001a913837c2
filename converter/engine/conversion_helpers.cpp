/*
 * Implements the stateless helpers the log readers share: a calendar conversion that turns stored
 * record seconds into wall-clock fields and into CSV date, time and number text; progress steps
 * that split converted text into chunks or cut CSV output at every fifth percent, and later replay
 * those chunks into the view; the date-range question; path checks; and Windows-1252, OEM and
 * UTF-8 text conversions. Counters such as the last shown percent and the start time belong to the
 * caller and are passed by reference, so each call updates them in place. Number output tries an
 * exact integer path first and falls back to std::to_chars.
 */
#include "engine/conversion_helpers.h"

#include "engine/engine_texts.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QTime>
#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <vector>

namespace tabulon {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, and back (any sign).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Counts years from March, so that February, with any leap day, ends the year; January and
    // February belong to the previous year here.
    y -= m <= 2;
    // Floors the division for negative years, so each 400-year era of 146097 days starts at a
    // multiple of 400.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year: (153 * month index + 2) / 5 gives the days before each month,
    // because from March the month lengths repeat 31-30-31-30-31, which is 153 days in 5 months.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the day count from 0000-03-01 to 1970-01-01. Example 1970-01-01: y = 1969, era 4,
    // yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d)
{
    // This is the inverse of DaysFromCivil: it shifts to days since 0000-03-01, then splits them
    // into era, day of era and year of era. Example z = 0: era 4, doe 135080, yoe 369, doy 306, mp
    // 10, so day 1, month 1 and year 1969 + 1 = 1970.
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The subtractions remove the leap days of the 4-, 100- and 400-year cycles, so one division
    // by 365 gives the year of the era (0 to 399).
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // Months 1 and 2 belong to the next civil year, undoing the shift made at the start of
    // DaysFromCivil.
    y += m <= 2;
}

// Rounds toward negative infinity, unlike C++ truncation: -1 / 86400 gives -1, not 0, so second -1
// falls on the previous day.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

} // namespace

void GmTimeSigned(std::tm& out, std::int64_t time)
{
    // Floor division keeps secs in 0 to 86399 for negative times: time -1 gives days -1 and secs
    // 86399, which is 1969-12-31 23:59:59.
    const std::int64_t days = FloorDiv(time, 86400);
    const std::int64_t secs = time - days * 86400;
    std::int64_t y;
    unsigned m, d;
    CivilFromDays(days, y, m, d);
    out = std::tm{};
    out.tm_year = static_cast<int>(y - 1900);
    out.tm_mon = static_cast<int>(m) - 1;
    out.tm_mday = static_cast<int>(d);
    out.tm_hour = static_cast<int>(secs / 3600);
    out.tm_min = static_cast<int>((secs % 3600) / 60);
    out.tm_sec = static_cast<int>(secs % 60);
    // days % 7 may be negative; adding 11 keeps the sum non-negative, so day 0 gives 4 and day -1
    // gives 3.
    out.tm_wday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    // Day of the year counted from 0, found by subtracting the day number of January 1 of the same
    // year.
    out.tm_yday = static_cast<int>(days - DaysFromCivil(y, 1, 1));
    out.tm_isdst = 0;
}

WallClock LogTimeFields(std::uint32_t recordTime)
{
    std::tm t;
    // The stored seconds are read as UTC, so the fields come out as stored, free of any time zone;
    // an unsigned 32-bit count reaches only from 1970 to 2106.
    GmTimeSigned(t, recordTime);
    return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

namespace {

// Writes exactly two digits, taking the tens digit modulo 10: 7 gives "07", and a value of 100 or
// more keeps only its last two digits.
char* Put2(char* p, int v)
{
    *p++ = static_cast<char>('0' + (v / 10) % 10);
    *p++ = static_cast<char>('0' + v % 10);
    return p;
}

} // namespace

char* PutCsvDate(char* p, const WallClock& t)
{
    // The year is written as two pairs: 2024 gives "20" and then "24".
    p = Put2(p, t.year / 100);
    p = Put2(p, t.year % 100);
    *p++ = '/';
    p = Put2(p, t.month);
    *p++ = '/';
    return Put2(p, t.day);
}

char* PutCsvTime(char* p, const WallClock& t)
{
    p = Put2(p, t.hour);
    *p++ = ':';
    p = Put2(p, t.minute);
    *p++ = ':';
    return Put2(p, t.second);
}

char* PutInteger(char* p, int value)
{
    // Twelve bytes hold the longest 32-bit int, "-2147483648", which has 11 characters.
    return std::to_chars(p, p + 12, value).ptr;
}

namespace {

constexpr std::uint64_t kPow10[] = {1,       10,       100,       1000,       10000,
                                    100000,  1000000,  10000000,  100000000,  1000000000};

// "%.*f" of value for 0 to 9 digits and |value| below 2^33, exact and rounded to the
// nearest with ties to even as printf does; the end, or null for other values.
char* PutFixedFast(char* p, double value, int digits)
{
    // At most 9 digits keeps 10^digits in the table, and values below 2^33 keep the scaled units
    // under 2^63; the negated compare also sends NaN and infinity to the fallback.
    if (digits < 0 || digits > 9 || !(std::fabs(value) < 8589934592.0))
        return nullptr;
    // value = mantissa / 2^shift, read from the bits (shift > 19 here).
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased != 0)
        mantissa |= std::uint64_t{1} << 52;
    // A biased exponent of 0 (zero and subnormals) uses exponent 1 without the hidden bit. Below
    // 2^33 the biased exponent is at most 1055, so shift is at least 20.
    const int shift = 1075 - std::max(biased, 1);
    // Very small non-zero values go to the fallback; zero passes and leaves q at 0.
    if (mantissa != 0 && shift > 120)
        return nullptr;
    using u128 = unsigned __int128;
    // mantissa * 10^digits is below 2^53 * 10^9, which is under 2^83, so the 128-bit product is
    // exact.
    const u128 scaled = static_cast<u128>(mantissa) * kPow10[digits];
    u128 q = 0;
    if (mantissa != 0) {
        q = scaled >> shift;
        const u128 rest = scaled - (q << shift);
        const u128 half = static_cast<u128>(1) << (shift - 1);
        // Rounds half to even. With 0.125 and 2 digits, shift is 55, q is 12 and the rest is
        // exactly half; q is even, so the result is "0.12", as printf writes it.
        if (rest > half || (rest == half && (q & 1)))
            ++q;
    }
    const std::uint64_t units = static_cast<std::uint64_t>(q);  // below 2^63
    // The sign comes from the sign bit, so -0.0, and negative values that round to zero, still
    // print "-" as printf does.
    if (std::signbit(value))
        *p++ = '-';
    p = std::to_chars(p, p + 24, units / kPow10[digits]).ptr;
    if (digits > 0) {
        *p++ = '.';
        std::uint64_t frac = units % kPow10[digits];
        // The fraction digits are filled from the right, so leading zeros stay: frac 5 with 3
        // digits gives "005".
        for (int i = digits - 1; i >= 0; --i) {
            p[i] = static_cast<char>('0' + frac % 10);
            frac /= 10;
        }
        p += digits;
    }
    return p;
}

} // namespace

char* PutCsvNumber(char* p, double value, int digits)
{
    constexpr int kMaxDigits = 100;  // bounds a digit count read from a setting file
    if (digits < 0)
        digits = 6;  // what "%.*f" does with a negative precision
    digits = std::min(digits, kMaxDigits);
    char* const start = p;
    *p++ = ',';
    *p++ = '"';
    // NaN, infinities, large or tiny values and more than 9 digits make this return null and go to
    // std::to_chars.
    char* end = PutFixedFast(p, value, digits);
    if (!end) {
        // to_chars may write only up to the byte before last; the last byte of the room stays free
        // for the closing quote.
        char* const last = start + kCsvNumberRoom - 1;
        auto [e, ec] = std::to_chars(p, last, value, std::chars_format::fixed, digits);
        // A value too long for the room, such as a huge value with 100 digits, is written as 0
        // instead.
        end = ec == std::errc() ? e : std::to_chars(p, last, 0).ptr;
    }
    *end++ = '"';
    return end;
}

void AppendCsvNumber(std::string& row, double value, int digits)
{
    char buf[kCsvNumberRoom];
    // The stack buffer has exactly the kCsvNumberRoom bytes that PutCsvNumber requires.
    row.append(buf, PutCsvNumber(buf, value, digits));
}

std::int64_t LogTimeToTimeT(std::uint32_t& recordTime)
{
    // The stored fields are local wall-clock time: let the C library find the real
    // time that shows them (daylight saving decided by the zone's rules).
    std::tm t;
    GmTimeSigned(t, recordTime);
    // -1 lets mktime choose standard or daylight time for these fields from the zone's rules.
    t.tm_isdst = -1;
    const std::time_t real = std::mktime(&t);
    // When mktime fails, the stored value itself becomes the result.
    const std::int64_t result = real == static_cast<std::time_t>(-1) ? recordTime : static_cast<std::int64_t>(real);
    // Only the low 32 bits are stored back into the caller's value.
    recordTime = static_cast<std::uint32_t>(result);
    return result;
}

std::uint16_t MillisecondsOfMinute()
{
    const QTime now = QTime::currentTime();
    // The result runs from 0 to 59999, which fits 16 bits, and wraps to 0 each minute.
    return static_cast<std::uint16_t>(now.second() * 1000 + now.msec());
}

namespace {

std::uint16_t PercentOf(std::uint64_t itemsPerPercent, std::uint64_t itemsDone)
{
    // A zero step counts as finished instead of dividing by zero.
    if (itemsPerPercent == 0)
        return 100;
    return static_cast<std::uint16_t>(itemsDone / itemsPerPercent);
}

} // namespace

bool ReportProgress(std::uint64_t itemsPerPercent, std::uint64_t& itemsDone,
                    std::uint16_t& lastShownPercent, std::uint16_t& startTime, int stage,
                    ProgressDialog* dialog)
{
    const std::uint16_t percent = PercentOf(itemsPerPercent, itemsDone);
    if (!dialog)
        return true;
    // At 100 every call repeats the update, so the status and the hold check run even when 100 was
    // already shown.
    if (percent != lastShownPercent || percent == 100) {
        dialog->PostProgressPos(percent + 1);
        dialog->SetStatusText(percent, stage);
        lastShownPercent = percent;
        if (percent >= 95)
            dialog->DisableCancel();
        if (percent == 100) {
            // startTime is also a milliseconds-of-minute reading, so a negative difference means
            // the minute rolled over: start 59800 and now 300 give -59500 + 60000 = 500, which
            // means a hold of 200 ms.
            int elapsed = static_cast<int>(MillisecondsOfMinute()) - static_cast<int>(startTime);
            if (elapsed < 0)
                elapsed += 60000;
            if (elapsed < 700)
                dialog->HoldFor(700 - elapsed);
        }
    }
    // Cancel is read even after it was disabled, so a cancel pressed before 95 percent is still
    // reported.
    return !dialog->IsCancelled();
}

bool FlushEvery5Percent(std::uint64_t itemsPerPercent, std::uint64_t& itemsDone,
                        std::uint16_t& lastFlushedPercent, TextChunks& chunks, QString& current)
{
    const std::uint16_t percent = PercentOf(itemsPerPercent, itemsDone);
    // Percent 0 never flushes, so the first chunk ends at 5. A skipped percent, as in a jump from
    // 4 to 7, flushes nothing until the next multiple of 5 is reached.
    if (percent == lastFlushedPercent || percent == 0 || percent % 5 != 0)
        return true;
    chunks.push_back(std::move(current));
    // Assigning a fresh string leaves the moved-from text in a known empty state for the next
    // rows.
    current = QString();
    lastFlushedPercent = percent;
    return true;
}

void CutEvery5Percent(std::uint64_t itemsPerPercent, std::uint64_t itemsDone, std::uint16_t& lastCutPercent,
                      CsvOutput& out)
{
    const std::uint16_t percent = PercentOf(itemsPerPercent, itemsDone);
    // The same rule as FlushEvery5Percent, applied to cutting the CSV output.
    if (percent == lastCutPercent || percent == 0 || percent % 5 != 0)
        return;
    out.Cut();
    lastCutPercent = percent;
}

void ShowTextInView(const TextChunks& chunks, ConvertMode mode, std::uint8_t partial,
                    EditView* view, ProgressDialog* dialog)
{
    std::uint16_t start = MillisecondsOfMinute();
    // 100 differs from the first step (5), so the first step updates the dialog. start is taken
    // now, so the final 100 percent holds the dialog until 700 ms after the view began filling.
    std::uint16_t lastShown = 100;
    const bool toView = mode != kModeCommandLine && view;
    if (mode != kModeCommandLine && dialog)
        dialog->DisableCancel();
    if (toView)
        view->SetWholeText(chunks.empty() ? QString() : chunks.front());
    for (std::size_t i = 1; i < chunks.size(); ++i) {
        // Chunk i stands for step 5 * i, matching the 5-percent steps at which FlushEvery5Percent
        // pushes chunks; beyond 100 the step stays at 100.
        std::uint64_t done = 5 * i;
        if (done > 100 || partial == 1)
            done = 100;
        (void)ReportProgress(1, done, lastShown, start, kStageRefreshing, dialog); // Cancel is disabled here
        if (toView)
            view->AppendAtCaret(chunks[i]);
        // With the partial flag the bar jumps to 100; only one chunk after the first is appended,
        // followed by the partially-shown notice, and then the loop stops.
        if (partial == 1) {
            if (toView)
                view->AppendAtCaret(LoadText(text::kPartiallyShown));
            break;
        }
    }
}

void KeepDateRange(const ConversionContext& ctx, LogDateRange& range)
{
    // A range carried in the options wins over the lists, even when the lists are empty.
    if (const std::optional<DateSpan>& kept = ctx.Options().dateRange) {
        range.start = kept->start;
        range.end = kept->end;
    } else if (!range.years.empty() && !range.months.empty() && !range.days.empty()) {
        // Without such a range, the first entries of the three lists form the start and the last
        // entries form the end.
        range.start = {range.years.front(), range.months.front(), range.days.front()};
        range.end = {range.years.back(), range.months.back(), range.days.back()};
    }
}

bool AskDateRange(ConversionContext& ctx, const QString& sourcePath, LogDateRange& range)
{
    const ConvertMode mode = ctx.Mode();
    // Empty lists give false before the mode or the options are looked at.
    if (range.years.empty() || range.months.empty() || range.days.empty())
        return false;
    // Modes kModeSaveAs through kModeCommandLine, and any carried range, never show the dialog.
    if ((mode >= kModeSaveAs && mode <= kModeCommandLine) || ctx.Options().dateRange) {
        KeepDateRange(ctx, range);
        return true;
    }
    std::unique_ptr<DateIntervalDialog> dlg = ctx.Ui().CreateDateIntervalDialog();
    dlg->SetChoices(range.years, range.months, range.days, FileTitleFromPath(sourcePath));
    // An invalid range shows a message and reopens the same dialog, so the offered choices stay
    // set; only Cancel leaves with false.
    for (;;) {
        if (!dlg->DoModal())
            return false;
        if (dlg->IsRangeValid())
            break;
        ctx.Ui().MessageBox(text::kInvalidDateRange, MessageButtons::Ok);
    }
    range.start = dlg->GetStart();
    range.end = dlg->GetEnd();
    return true;
}

void SortByKey(double* keys, int* indexes, std::size_t n)
{
    if (n < 2)
        return;
    // Pairs keep each index with its key, and stable_sort keeps equal keys in their given order:
    // keys {2, 1, 2} with indexes {0, 1, 2} give indexes {1, 0, 2}.
    std::vector<std::pair<double, int>> pairs(n);
    for (std::size_t i = 0; i < n; ++i)
        pairs[i] = {keys[i], indexes[i]};
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < n; ++i) {
        keys[i] = pairs[i].first;
        indexes[i] = pairs[i].second;
    }
}

QString FileTitleFromPath(const QString& path)
{
    // Both separators are searched for. lastIndexOf gives -1 when none is found, so mid(0) keeps
    // the whole path.
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    QString name = path.mid(slash + 1);
    // The dot is searched for only in the name, so dots in folders count for nothing: "a.tar.gz"
    // gives "a.tar", and ".profile" gives an empty title.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    return name;
}

namespace {

// One system's form of an absolute file path: an optional drive letter and ":"
// (Windows), the separator, folders each ended by the separator, then a file name:
// a name, any one character but a line feed, and an extension without dots. No part
// holds a separator or a forbidden character. Read by code points.
bool MatchesPathForm(const QList<uint>& p, uint sep, bool (*forbidden)(uint), bool drive)
{
    qsizetype start = 0;
    // Only ASCII values reach std::isalpha, whose argument must fit an unsigned char.
    if (drive && p.size() >= 2 && p[1] == ':' && p[0] < 128 && std::isalpha(static_cast<int>(p[0])))
        start = 2;
    // After any drive, the path must start with the separator; r holds what follows it.
    if (p.size() <= start || p[start] != sep)
        return false;
    const QList<uint> r = p.mid(start + 1);
    const auto allowed = [&](uint c) { return c != sep && !forbidden(c); };
    // The extension runs to the end: it begins after the last character it may not hold.
    qsizetype lastBad = -1;
    // lastBad is the last separator, dot or forbidden character, and the extension must start
    // after it.
    for (qsizetype i = 0; i < r.size(); ++i)
        if (!allowed(r[i]) || r[i] == '.')
            lastBad = i;
    // Folders and name: the longest beginning without a forbidden character, a
    // leading separator or two separators in a row.
    qsizetype limit = r.size();
    for (qsizetype i = 0; i < r.size(); ++i) {
        // A separator at r[0] would be a second one right after the leading separator.
        if ((r[i] != sep && !allowed(r[i])) || (r[i] == sep && (i == 0 || r[i - 1] == sep))) {
            limit = i;
            break;
        }
    }
    // k: the one character between the name and the extension.
    for (qsizetype k = std::max<qsizetype>(lastBad, 1); k + 1 < r.size(); ++k) {
        // k <= limit keeps the folders and the name within the checked beginning; r[k - 1] != sep
        // demands a non-empty name.
        if (k <= limit && r[k - 1] != sep && r[k] != '\n')
            return true;
    }
    return false;
}

bool WindowsForbidden(uint c)
{
    return c == '?' || c == '/' || c == '*' || c == '|' || c == '<' || c == '>' || c == ':' || c == '"';
}

bool PosixForbidden(uint c)
{
    // Only NUL is refused here; the separator is checked apart from this function.
    return c == 0;
}

} // namespace

bool SplitPath(const QString& path, const QString& removeChars)
{
    QString p = path;
    for (QChar c : removeChars)
        ReplaceAll(p, QString(c), QString());
    // An empty result, including an empty path, counts as a valid path.
    if (p.isEmpty())
        return true;
    const QList<uint> points = p.toUcs4();
    // Either form is enough: the Windows form with "\" and a drive allowed, or the POSIX form with
    // "/".
    return MatchesPathForm(points, '\\', &WindowsForbidden, true) || MatchesPathForm(points, '/', &PosixForbidden, false);
}

void ReplaceAll(QString& text, const QString& needle, const QString& replacement)
{
    // An empty needle would match at every position, and with an empty replacement the search
    // would never move on.
    if (needle.isEmpty())
        return;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(needle, from);
        if (at < 0)
            break;
        text.replace(at, needle.size(), replacement);
        // The search resumes after the inserted text, so replacing "a" with "aa" in "aa" gives
        // "aaaa" and then stops.
        from = at + replacement.size();
    }
}

QString CsvField(QStringView text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (QChar c : text) {
        // Each double quote is doubled: ab"c becomes "ab""c".
        if (c == QLatin1Char('"'))
            out += QLatin1Char('"');
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

void AppendCsvField(QString& line, QStringView text)
{
    line += QLatin1Char(',');
    line += CsvField(text);
}

namespace {

// Windows-1252 code points of the bytes 0x80 to 0x9F (0 where the code page has none).
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

char AnsiByte(char16_t c)
{
    // Below 0x80, and from 0xA0 to 0xFF, Windows-1252 uses the code point's own value, so the byte
    // is that value.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    // Any other code point is searched for in the table of bytes 0x80 to 0x9F, and its index gives
    // the byte.
    for (int i = 0; i < 32; ++i) {
        if (kCp1252High[i] == c && c != 0)
            return static_cast<char>(0x80 + i);
    }
    return '?';
}

} // namespace

QByteArray EncodeAnsi(QStringView text)
{
    // Each UTF-16 unit gives at most one byte, so text.size() bytes are enough; a surrogate pair
    // gives a single byte, hence the truncation to j.
    QByteArray out(text.size(), Qt::Uninitialized);
    char* o = out.data();
    const char16_t* s = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    qsizetype j = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (c < 0x80) {
            o[j++] = static_cast<char>(c);
            continue;
        }
        // A pair of surrogates is one character outside the code page.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1]))
            ++i;
        // For a pair, c is the high surrogate, which AnsiByte turns into "?".
        o[j++] = AnsiByte(c);
    }
    out.truncate(j);
    return out;
}

QString DecodeAnsi(const char* bytes, std::size_t count)
{
    QString out(static_cast<qsizetype>(count), Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        char16_t c = b;
        // Bytes 0x80 to 0x9F whose table entry is 0 keep their own value as the code point; each
        // byte gives exactly one character.
        if (b >= 0x80 && b <= 0x9F && kCp1252High[b - 0x80] != 0)
            c = kCp1252High[b - 0x80];
        o[i] = c;
    }
    return out;
}

QString AnsiOrUtf8ToWide(const char* bytes, bool utf8)
{
    if (!bytes)
        return {};
    // Only the bytes up to the first NUL are read.
    const std::size_t n = std::strlen(bytes);
    if (utf8)
        return QString::fromUtf8(bytes, static_cast<qsizetype>(n));
    return DecodeAnsi(bytes, n);
}

std::unique_ptr<char, FreeDeleter> WideToUtf8Alloc(const QString& text)
{
    QStringEncoder enc(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    const QByteArray utf8 = enc.encode(text);
    // Any error that the encoder reports gives null.
    if (enc.hasError())
        return nullptr;
    char* p = static_cast<char*>(std::malloc(static_cast<std::size_t>(utf8.size()) + 1));
    if (!p)
        return nullptr;
    // size() + 1 bytes are copied, taking along the NUL that QByteArray keeps after its data.
    std::memcpy(p, utf8.constData(), static_cast<std::size_t>(utf8.size()) + 1);
    return std::unique_ptr<char, FreeDeleter>(p);
}

std::string WideToOemString(const QString& text)
{
    QStringEncoder enc("IBM850");
    // When Qt has no codec for code page 850, the text is written as Windows-1252 instead.
    if (!enc.isValid()) {
        const QByteArray a = EncodeAnsi(text);
        return std::string(a.constData(), static_cast<std::size_t>(a.size()));
    }
    const QByteArray a = enc.encode(text);
    return std::string(a.constData(), static_cast<std::size_t>(a.size()));
}

std::string WideToOemA(const QString& text)
{
    return WideToOemString(text);
}

std::string WideToUtf8String(const QString& text)
{
    const QByteArray a = text.toUtf8();
    return std::string(a.constData(), static_cast<std::size_t>(a.size()));
}

QString Utf8ToWideString(const char* bytes)
{
    return AnsiOrUtf8ToWide(bytes, true);
}

QString AnsiToWideString(const char* bytes)
{
    return AnsiOrUtf8ToWide(bytes, false);
}

bool AllZero(const std::uint8_t* bytes, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        if (bytes[i] != 0)
            return false;
    }
    return true;
}

void ReportCutRecord(ConversionContext& ctx, std::uint64_t wholeRecords)
{
    // The count goes in as the text argument of kEndsInsideRecord; the context decides between the
    // console and a message box.
    ctx.TextMessage(text::kEndsInsideRecord, QString::number(wholeRecords));
}

} // namespace tabulon
