#pragma once
#include <QLocale>
#include <QString>

class QDate;
class QDateTime;

// Dates on the screen, in the order of the user's language: every window,
// box, label and pop-up shows day, month and year in the order of the user's
// short date (month first in American English, day first in French).
// Stored files and logs keep their own fixed formats and do not use these.
namespace tessaly {

// The user's locale for what the screens show: Qt's default locale, which is
// the system's unless the program (or a test) sets another.
QLocale screen_locale();

// A numeric date format with two-digit day and month and a four-digit year,
// in the order and with the separator of the locale's short date:
// "MM/dd/yyyy" (en_US), "dd/MM/yyyy" (fr_FR), "yyyy-MM-dd" (sv_SE). A short
// date without a separator mark (the C locale's "d MMM yyyy") takes "/".
QString screen_date_format(const QLocale& locale = screen_locale());

// screen_date_format, a blank and the 24-hour time "HH:mm" (with ":ss" when
// seconds), the locale's time separator in place of ":".
QString screen_date_time_format(bool seconds, const QLocale& locale = screen_locale());

// The locale's short date ("3/9/24", "09/03/2024"), as the graph's axis and
// the tables show it.
QString screen_short_date(const QDate& date, const QLocale& locale = screen_locale());

} // namespace tessaly
