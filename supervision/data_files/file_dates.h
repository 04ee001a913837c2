#pragma once
// The dates of the stored files, in one place. They are written in one form
// whatever the process's locale ("yyyy-MM-dd HH:mm:ss"), which a locale's
// own date parser takes too; they are read in every form the program or the
// original system wrote: ISO (also "yyyy/MM/dd", the conversion program's),
// a short date of day, month and year in either order ("05/03/2026",
// "3/5/2026"), two- or four-digit years, with a time to the second, to the
// minute or none, with or without AM/PM, "5 Mar 2026" (what the C locale's
// short date gave), and the short dates with a four-digit year an earlier
// version wrote under Hungarian, Korean and Bulgarian settings
// ("2026. 03. 05.", "2026. 3. 5.", "5.03.2026 г."). A date is a calendar date
// and a clock time: no time zone is met on either way.
#include <QString>
#include <QStringView>
#include <functional>
#include <string_view>

namespace tessaly {

// "yyyy-MM-dd HH:mm:ss", or "yyyy-MM-dd" at midnight; empty for a day count
// that is no date.
QString FileDateText(double date);
// The same with the time at midnight too.
QString FileDateTimeText(double date);

// Which of the first two fields of a short date such as 05/03/2026 is the day.
enum class day_month_order { unknown, day_first, month_first };

// The order of the user's short date: month first where the month comes
// before the day (American English, and the year-first dates), else day first
// (French; the C locale's "d MMM yyyy").
day_month_order UserDayMonthOrder();

// The order a text tells by itself: only a real date that is no date in the
// other order tells, day first for 13/03/2026, month first for 3/13/2026;
// unknown for every other text (ISO dates, 05/03/2026, a damaged date such as
// 31/4/2026, no date). Bytes of a file, Windows-1252.
day_month_order OrderTold(std::string_view text);

// The dates of one file. The day/month order is decided once for the file:
// by the first date that tells it; a date that does not (05/03/2026) before
// any did asks the look-ahead for the first later date of the file that
// tells, and failing that takes the user's order. A date that tells the other
// order afterwards is no date, and contradicted() then says the file's dates
// contradict each other (a damaged file). A date with no day in either order
// (31/4/2026) is no date and decides nothing.
class file_date_reader {
public:
    using look_ahead = std::function<day_month_order()>;

    file_date_reader() = default;
    // An order known beforehand (unknown: decided by the dates).
    explicit file_date_reader(day_month_order order) : m_order(order) { }

    // Called at most once, at the first date whose order it must know.
    void set_look_ahead(look_ahead ahead) { m_ahead = std::move(ahead); }

    // The day count of the text; false when it is no date.
    [[nodiscard]] bool read(QStringView text, double& out);
    [[nodiscard]] bool read(std::string_view text, double& out);

    day_month_order order() const { return m_order; }
    bool contradicted() const { return m_contradicted; }

private:
    template <typename Ch> bool readChars(const Ch* begin, const Ch* end, double& out);
    day_month_order m_order = day_month_order::unknown;
    bool m_contradicted = false;
    look_ahead m_ahead;
};

// One date read on its own: a date that does not tell its order is read in
// the user's order.
[[nodiscard]] bool ParseFileDate(const QString& text, double& out);

} // namespace tessaly
