#include "core/screen_dates.h"

#include <QDate>
#include <algorithm>

namespace tessaly {

namespace {

// The first mark between the fields of a format, or fallback when there is
// none (only blanks, letters and quoted text). Marks that only set the
// direction of the text (the right-to-left mark Arabic writes before each
// "/") part nothing and are passed over.
QChar separatorOf(const QString& format, QChar fallback)
{
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && !c.isLetter() && !c.isSpace() && c.category() != QChar::Other_Format)
            return c;
    }
    return fallback;
}

} // namespace

QLocale screen_locale()
{
    return QLocale();
}

QString screen_date_format(const QLocale& locale)
{
    const QString shortFormat = locale.dateFormat(QLocale::ShortFormat);
    // The fields in the order of their first letter outside quotes.
    QString order;
    bool quoted = false;
    for (const QChar c : shortFormat) {
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && (c == u'd' || c == u'M' || c == u'y') && !order.contains(c))
            order += c;
    }
    // A format lacking a field (none known) falls back to the day first.
    if (order.size() != 3)
        order = QStringLiteral("dMy");
    const QChar sep = separatorOf(shortFormat, u'/');
    QString format;
    for (const QChar c : order) {
        if (!format.isEmpty())
            format += sep;
        format += c == u'd' ? QStringLiteral("dd") : c == u'M' ? QStringLiteral("MM") : QStringLiteral("yyyy");
    }
    return format;
}

QString screen_date_time_format(bool seconds, const QLocale& locale)
{
    const QChar sep = separatorOf(locale.timeFormat(QLocale::ShortFormat), u':');
    QString time = QStringLiteral("HH%1mm").arg(sep);
    if (seconds)
        time += sep + QStringLiteral("ss");
    return screen_date_format(locale) + QLatin1Char(' ') + time;
}

QString screen_short_date(const QDate& date, const QLocale& locale)
{
    return locale.toString(date, screen_date_format(locale));
}

QString text_date(const QDate& date, const QLocale& locale)
{
    return QLocale::c().toString(date, screen_date_format(locale));
}

QLocale text_number_locale(const QLocale& locale)
{
    // A direction mark in a sign (Hebrew's and Urdu's "\u200E-") takes a
    // column of the line's text but no width where it is drawn.
    const auto marked = [](const QString& sign) {
        return std::any_of(sign.begin(), sign.end(), [](QChar c) { return c.category() == QChar::Other_Format; });
    };
    if (locale.zeroDigit() == QLatin1String("0") && !marked(locale.negativeSign()) && !marked(locale.positiveSign()))
        return locale;
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::DefaultNumberOptions);
    return c;
}

} // namespace tessaly
