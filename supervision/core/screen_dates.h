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

// A date as the screens show it: in the form of screen_date_format, with
// the locale's digits ("03/09/2024", "09/03/2024"), as the date boxes, the
// graph's time axis and the pop-ups show it.
QString screen_short_date(const QDate& date, const QLocale& locale = screen_locale());

// A date in fixed-pitch text (the numeric table, the printouts, the
// configuration report): the form of screen_date_format in the digits 0-9,
// whatever the language ("09/03/2024" under Arabic settings, "2024/03/09"
// under Persian), so that a table line keeps one digit set and reads left to
// right with each cell under its title.
QString text_date(const QDate& date, const QLocale& locale = screen_locale());

// The locale of the numbers of fixed-pitch text: the user's when it writes
// the digits 0-9 and signs without a direction mark, else C's (with digit
// groups), so that numbers keep the digits of the dates beside them and
// each character of a line takes its column.
QLocale text_number_locale(const QLocale& locale = screen_locale());

} // namespace tessaly
