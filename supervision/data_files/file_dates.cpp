#include "data_files/file_dates.h"

#include "platform/clock.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <type_traits>

namespace tessaly {

namespace {

// The Julian day of 30 December 1899, day 0 of the files' day counts.
constexpr qint64 kEpochJulianDay = 2415019;

template <typename Ch> constexpr bool isDigit(Ch c)
{
    return c >= Ch('0') && c <= Ch('9');
}

// A blank between the parts of a date: a space, a tab or a no-break space.
template <typename Ch> constexpr bool isBlank(Ch c)
{
    return c == Ch(' ') || c == Ch('\t') || static_cast<std::make_unsigned_t<Ch>>(c) == 0xA0u;
}

// A letter in upper case, as a code (any other character keeps its code).
template <typename Ch> constexpr char32_t upper(Ch c)
{
    const auto code = static_cast<char32_t>(static_cast<std::make_unsigned_t<Ch>>(c));
    return code >= U'a' && code <= U'z' ? code - U'a' + U'A' : code;
}

// A two-digit year, as the original's dates take it: 1930 to 2029.
int fullYear(int twoDigits)
{
    return twoDigits < 30 ? 2000 + twoDigits : 1900 + twoDigits;
}

// The fields of a date text as written.
struct date_text {
    enum class kind { year_first, day_month, named } form = kind::year_first;
    int first = 0; // year first: the month; day and month: the first field; named: the day
    int second = 0; // year first: the day; day and month: the second field; named: the month
    int year = 0;
    int hour = 0;
    int minute = 0;
    int secondOfMinute = 0;
};

template <typename Ch> struct cursor {
    const Ch* p;
    const Ch* e;

    bool at(char c) const { return p < e && *p == Ch(c); }
    void blanks()
    {
        while (p < e && isBlank(*p))
            ++p;
    }
    // One to maxDigits digits (no more follow); their count in digits.
    bool number(int maxDigits, int& value, int& digits)
    {
        value = 0;
        digits = 0;
        while (p < e && isDigit(*p)) {
            if (++digits > maxDigits)
                return false;
            value = value * 10 + static_cast<int>(*p - Ch('0'));
            ++p;
        }
        return digits > 0;
    }
    // An English month abbreviation, in any case: its number, or 0.
    int monthName()
    {
        static constexpr const char* kMonths[]
            = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
        if (e - p < 3)
            return 0;
        const char32_t word[3] = {upper(p[0]), upper(p[1]), upper(p[2])};
        for (int m = 0; m < 12; ++m) {
            if (word[0] == char32_t(kMonths[m][0]) && word[1] == char32_t(kMonths[m][1])
                && word[2] == char32_t(kMonths[m][2])) {
                p += 3;
                return m + 1;
            }
        }
        return 0;
    }
    // The year mark of the Bulgarian short date, " г." after its year: a
    // blank, one character that is no digit, blank or mark of a date (the
    // letter, or 0x1A where Windows-1252 lacks it) and a dot, then the end
    // or a blank. Nothing is taken when it is not there.
    void yearMark()
    {
        const Ch* q = p;
        if (q == e || !isBlank(*q))
            return;
        while (q < e && isBlank(*q))
            ++q;
        if (e - q < 2 || isDigit(*q) || isBlank(*q) || *q == Ch('.') || *q == Ch(':') || *q == Ch('/') || *q == Ch('-')
            || q[1] != Ch('.'))
            return;
        if (q + 2 < e && !isBlank(q[2]))
            return;
        p = q + 2;
    }
};

// The date part, then an optional time part: "H:mm", "H:mm:ss", either
// followed by AM or PM.
template <typename Ch> bool parseText(const Ch* begin, const Ch* end, date_text& d)
{
    cursor<Ch> c {begin, end};
    c.blanks();
    while (c.e > c.p && isBlank(c.e[-1]))
        --c.e;
    int a = 0, na = 0;
    if (!c.number(4, a, na))
        return false;
    if (c.at('-') || c.at('/') || c.at('.')) {
        const char sep = static_cast<char>(*c.p++);
        // A year first with dots may have a blank after each and a last dot:
        // "2026. 03. 05." (the Hungarian and Korean short dates).
        const bool spacedDots = sep == '.' && na == 4;
        if (spacedDots)
            c.blanks();
        int b = 0, nb = 0, y = 0, ny = 0;
        if (!c.number(2, b, nb) || !c.at(sep))
            return false;
        ++c.p;
        if (spacedDots)
            c.blanks();
        if (!c.number(4, y, ny))
            return false;
        if (na == 4) {
            if (ny > 2)
                return false;
            if (spacedDots && c.at('.'))
                ++c.p;
            d.form = date_text::kind::year_first;
            d.year = a;
            d.first = b;
            d.second = y;
        } else {
            if (na > 2 || (ny != 2 && ny != 4))
                return false;
            d.form = date_text::kind::day_month;
            d.first = a;
            d.second = b;
            d.year = ny == 2 ? fullYear(y) : y;
            if (sep == '.')
                c.yearMark();
        }
    } else if (na <= 2 && c.p < c.e && isBlank(*c.p)) {
        c.blanks();
        const int month = c.monthName();
        if (month == 0 || c.p == c.e || !isBlank(*c.p))
            return false;
        c.blanks();
        int y = 0, ny = 0;
        if (!c.number(4, y, ny) || (ny != 2 && ny != 4))
            return false;
        d.form = date_text::kind::named;
        d.first = a;
        d.second = month;
        d.year = ny == 2 ? fullYear(y) : y;
    } else {
        return false;
    }
    if (c.p == c.e)
        return true;
    if (!isBlank(*c.p))
        return false;
    c.blanks();
    int h = 0, nh = 0, mi = 0, nm = 0, s = 0, ns = 0;
    if (!c.number(2, h, nh) || !c.at(':'))
        return false;
    ++c.p;
    if (!c.number(2, mi, nm) || nm != 2)
        return false;
    if (c.at(':')) {
        ++c.p;
        if (!c.number(2, s, ns) || ns != 2)
            return false;
    }
    c.blanks();
    if (c.p != c.e) {
        if (c.e - c.p != 2 || upper(c.p[1]) != U'M' || (upper(c.p[0]) != U'A' && upper(c.p[0]) != U'P'))
            return false;
        if (h < 1 || h > 12)
            return false;
        h = h % 12 + (upper(c.p[0]) == U'P' ? 12 : 0);
    }
    if (h > 23 || mi > 59 || s > 59)
        return false;
    d.hour = h;
    d.minute = mi;
    d.secondOfMinute = s;
    return true;
}

// Whether a day and month date is a real date read day first, and read month first.
bool realDayFirst(const date_text& d)
{
    return QDate::isValid(d.year, d.second, d.first);
}
bool realMonthFirst(const date_text& d)
{
    return QDate::isValid(d.year, d.first, d.second);
}

// The order a date tells: only a real date does, read in one order and no
// date in the other (13/03/2026 day first; 31/4/2026, no day in either
// order, tells nothing).
day_month_order toldBy(const date_text& d)
{
    if (d.form != date_text::kind::day_month)
        return day_month_order::unknown;
    const bool dayFirst = realDayFirst(d);
    if (dayFirst == realMonthFirst(d))
        return day_month_order::unknown;
    return dayFirst ? day_month_order::day_first : day_month_order::month_first;
}

// Two digits of v at p.
char* put2(char* p, int v)
{
    *p++ = static_cast<char>('0' + v / 10 % 10);
    *p++ = static_cast<char>('0' + v % 10);
    return p;
}

QString dateText(double date, bool timeAtMidnight)
{
    const QDateTime t = platform::fromOleDate(date);
    if (!t.isValid())
        return QString();
    const QDate d = t.date();
    const QTime time = t.time();
    char buf[24];
    char* p = buf;
    p = put2(p, d.year() / 100);
    p = put2(p, d.year() % 100);
    *p++ = '-';
    p = put2(p, d.month());
    *p++ = '-';
    p = put2(p, d.day());
    if (timeAtMidnight || time != QTime(0, 0)) {
        *p++ = ' ';
        p = put2(p, time.hour());
        *p++ = ':';
        p = put2(p, time.minute());
        *p++ = ':';
        p = put2(p, time.second());
    }
    return QString::fromLatin1(buf, static_cast<qsizetype>(p - buf));
}

} // namespace

QString FileDateText(double date)
{
    return dateText(date, false);
}

QString FileDateTimeText(double date)
{
    return dateText(date, true);
}

day_month_order UserDayMonthOrder()
{
    const QString format = QLocale().dateFormat(QLocale::ShortFormat);
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && c == u'd')
            return day_month_order::day_first;
        else if (!quoted && c == u'M')
            return day_month_order::month_first;
    }
    return day_month_order::day_first;
}

day_month_order OrderTold(std::string_view text)
{
    date_text d;
    if (!parseText(text.data(), text.data() + text.size(), d))
        return day_month_order::unknown;
    return toldBy(d);
}

template <typename Ch> bool file_date_reader::readChars(const Ch* begin, const Ch* end, double& out)
{
    date_text d;
    if (!parseText(begin, end, d))
        return false;
    int day = d.second;
    int month = d.first;
    if (d.form == date_text::kind::named) {
        day = d.first;
        month = d.second;
    } else if (d.form == date_text::kind::day_month) {
        // No day in either order: no date, and it decides nothing.
        if (!realDayFirst(d) && !realMonthFirst(d))
            return false;
        const day_month_order told = toldBy(d);
        if (told != day_month_order::unknown) {
            if (m_order == day_month_order::unknown) {
                m_order = told;
            } else if (m_order != told) {
                m_contradicted = true;
                return false;
            }
        } else if (d.first != d.second && m_order == day_month_order::unknown) {
            // The date reads two ways: the file's first date that tells
            // decides, else the user's order.
            if (m_ahead) {
                m_order = m_ahead();
                m_ahead = nullptr;
            }
            if (m_order == day_month_order::unknown)
                m_order = UserDayMonthOrder();
        }
        const bool dayFirst = m_order != day_month_order::month_first;
        day = dayFirst ? d.first : d.second;
        month = dayFirst ? d.second : d.first;
    }
    if (!QDate::isValid(d.year, month, day))
        return false;
    const qint64 days = QDate(d.year, month, day).toJulianDay() - kEpochJulianDay;
    const double fraction = (d.hour * 3600 + d.minute * 60 + d.secondOfMinute) * 1000 / 86400000.0;
    out = days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
    return true;
}

bool file_date_reader::read(QStringView text, double& out)
{
    return readChars(text.utf16(), text.utf16() + text.size(), out);
}

bool file_date_reader::read(std::string_view text, double& out)
{
    return readChars(text.data(), text.data() + text.size(), out);
}

bool ParseFileDate(const QString& text, double& out)
{
    file_date_reader dates;
    return dates.read(QStringView(text), out);
}

} // namespace tessaly
