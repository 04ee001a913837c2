/*
 * Shared helpers for field and word splitting, rounding halves to even, padding, hexadecimal and
 * version conversions, date texts, battery levels, file lookups and number texts that use "." as
 * the decimal point. One tokenizer, splitWords, serves SplitCommandLine, FindSwitch and
 * WithoutSwitches, so all three agree on what a whole argument is. ApplyLogSwitch and
 * SetExpertMenuHandler share one function-local handler, and ApplyLogSwitch calls it only after
 * the main window has registered it.
 */
#include "core/Global_Helpers.h"
#include "core/Global_Texts.h"

#include "core/Global_Log.h"
#include "core/screen_dates.h"

#include "platform/clock.h"
#include "platform/prompt.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSysInfo>
#include <cmath>
#include <limits>

namespace tessaly {

namespace {

// A word found by splitWords, with its start kept so that callers can locate or cut the word in
// the original text.
struct Word {
    int start = 0; // index of the first character
    QString text;
};

// Blank-separated words; quotes (" or ') toggle quoting and stay in the word.
// Stops after maxWords words (a negative limit keeps them all).
QList<Word> splitWords(const QString& text, int maxWords)
{
    QList<Word> words;
    bool inQuotes = false;
    bool inWord = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // The quote test comes before the blank test, so an opening quote starts or joins a word
        // and is kept in it, and blanks between quotes stay inside the word.
        if (c == QLatin1Char('"') || c == QLatin1Char('\''))
            inQuotes = !inQuotes;
        if (inQuotes || c != QLatin1Char(' ')) {
            if (!inWord) {
                // The limit is checked only when a new word would begin, so the last word kept is
                // always complete.
                if (maxWords >= 0 && words.size() >= maxWords)
                    break;
                words.append(Word{i, QString()});
                inWord = true;
            }
            words.last().text.append(c);
        } else {
            inWord = false;
        }
    }
    return words;
}

// A function-local static, so it exists on first use whichever of SetExpertMenuHandler or
// ApplyLogSwitch runs first; it stays empty until a handler is registered.
std::function<void(bool)>& expertMenuHandler()
{
    static std::function<void(bool)> h;
    return h;
}

} // namespace

QString GetField(std::uint8_t n, const QString& text, QChar separator)
{
    const int len = static_cast<int>(text.size());
    if (n == 0 || len <= 1)
        return QString();
    // pos marks the separator before the wanted field, and -1 stands for the imagined separator
    // before the first field. Example: n 2 and "a;b;c" move pos to 1, so the field runs from 2 up
    // to the ';' at 3, giving "b".
    int pos = -1;
    for (int step = 1; step < n; ++step) {
        ++pos;
        if (pos >= len)
            return QString();
        const int next = static_cast<int>(text.indexOf(separator, pos));
        pos = next < 0 ? len : next;
    }
    const int start = pos + 1;
    if (start > len)
        return QString();
    int end = static_cast<int>(text.indexOf(separator, start));
    if (end < 0)
        end = len;
    return text.mid(start, end - start);
}

double RoundHalfEven(double value)
{
    const double r = std::round(value);
    // Only exact halves take this path: 2.5 gives 2 * round(1.25) = 2, 3.5 gives 2 * round(1.75) =
    // 4, and -2.5 gives -2. Any other fraction keeps the ordinary rounding.
    if (std::fabs(value - std::trunc(value)) == 0.5)
        return 2.0 * std::round(value / 2.0);
    return r;
}

QString PadText(const QString& text, std::int32_t width, const QString& pad, std::uint8_t mode)
{
    const QChar p = pad.size() == 1 ? pad.at(0) : QLatin1Char(' ');
    const qint64 len = text.size();
    if (len >= width || mode < 1 || mode > 3)
        return text;
    const qint64 missing = width - len;
    switch (mode) {
    case 1:
        return text + QString(missing, p);
    case 2:
        return QString(missing, p) + text;
    default: {
        // Example: a gap of 5 gives RoundHalfEven(2.5) = 2 in front and 3 behind; a gap of 3 gives
        // 2 in front and 1 behind.
        const qint64 front = static_cast<qint64>(RoundHalfEven(missing / 2.0));
        return QString(front, p) + text + QString(missing - front, p);
    }
    }
}

QString ByteToHex2(std::uint8_t value)
{
    // Always two digits: 10 gives "0A".
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

QString ToHex(std::int32_t value)
{
    // Going through the unsigned value writes -1 as "FFFFFFFF" instead of with a minus sign.
    return QString::number(static_cast<std::uint32_t>(value), 16).toUpper();
}

std::int32_t HexToLong(const QString& text)
{
    if (text.isEmpty() || text.size() > 8)
        return 0;
    bool ok = false;
    const uint v = text.toUInt(&ok, 16);
    if (!ok)
        return 0;
    // Eight digits above 7FFFFFFF wrap to negative values: "FFFFFFFF" gives -1, which reverses
    // ToHex.
    return static_cast<std::int32_t>(v);
}

QString IpToText(std::uint32_t value)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg((value >> 24) & 0xFF)
        .arg((value >> 16) & 0xFF)
        .arg((value >> 8) & 0xFF)
        .arg(value & 0xFF);
}

std::int16_t ParseVersion(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("[0-9]{1,3}.[0-9]{1,3}"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return 256;
    const QStringList parts = m.captured(0).split(QLatin1Char('.'));
    if (parts.size() != 2)
        return 256;
    // Example: "1.2" gives 1 * 256 + 2 = 258.
    const int v = parts[0].toInt() * 256 + parts[1].toInt();
    // A major number of 128 or more does not fit the 16-bit version.
    if (v > std::numeric_limits<std::int16_t>::max())
        return 256;
    return static_cast<std::int16_t>(v);
}

QString DateTimeText(double date)
{
    const QDateTime t = platform::fromOleDate(date);
    return text_date(t.date()) + QLatin1Char(' ')
           + t.time().toString(QStringLiteral("HH:mm:ss"));
}

bool DateChanged(double a, double b)
{
    return platform::fromOleDate(a).date() != platform::fromOleDate(b).date();
}

bool IsAllowedKey(std::uint8_t key, bool signAllowed)
{
    if ((key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z') || (key >= '0' && key <= '9'))
        return true;
    // 8 is backspace; code 0 is let through as well.
    if (key == ' ' || key == 8 || key == 0)
        return true;
    return signAllowed && (key == '-' || key == '+');
}

std::int32_t BatteryColour(float millivolts)
{
    // Three bands: 3400 mV and above, 3200 up to below 3400, and below 3200.
    if (millivolts >= 3400)
        return 65280;
    if (millivolts >= 3200)
        return 6008319;
    return 255;
}

int BatteryPercent(float millivolts)
{
    if (millivolts >= 3600)
        return 100;
    if (millivolts < 3000)
        return 0;
    // Example: 3300 mV gives 300 * 100 / 600 = 50; 3009 mV gives 1.5, which rounds to 2.
    return static_cast<int>(RoundHalfEven((static_cast<double>(millivolts) - 3000.0) * 100.0 / 600.0));
}

QStringList SplitCommandLine(const QString& text)
{
    // The empty entry comes before the at most 20 words, so the list can hold 21 entries.
    QStringList args{QString()};
    for (const Word& w : splitWords(text, 20))
        args.append(w.text);
    return args;
}

int FindSwitch(const QString& text, const QString& switchText)
{
    for (const Word& w : splitWords(text, -1)) {
        // Only whole words are compared, so "-logs" never matches "-log". The 0-based start
        // becomes 1-based: in "app -log" the switch gives 5.
        if (w.text.compare(switchText, Qt::CaseInsensitive) == 0)
            return w.start + 1;
    }
    return 0;
}

QString WithoutSwitches(const QString& text, const QStringList& switches)
{
    QString rest = text;
    const QList<Word> words = splitWords(text, -1);
    // From the last one back: the positions of the others stay right.
    for (auto w = words.crbegin(); w != words.crend(); ++w) {
        if (switches.contains(w->text, Qt::CaseInsensitive))
            rest.remove(w->start, w->text.size());
    }
    // Only the words are cut and the blanks around them stay, so removing "-x" from "a -x b" gives
    // "a  b" with two blanks; only the ends are trimmed.
    return rest.trimmed();
}

void ApplyLogSwitch(const QString& text)
{
    // The mode is set on every call, so a text without "-log" turns expert mode off.
    SetExpertMode(FindSwitch(text, QStringLiteral("-log")) > 0);
    if (expertMenuHandler())
        expertMenuHandler()(ExpertMode());
}

void SetExpertMenuHandler(std::function<void(bool)> handler)
{
    expertMenuHandler() = std::move(handler);
}

QString SystemVersionText()
{
    QString name = QSysInfo::prettyProductName();
    // When Qt cannot name the system, a fixed French text is used instead.
    if (name.isEmpty() || name == QStringLiteral("Unknown"))
        name = QStringLiteral("Impossible de déterminer la version du système");
    return name + QStringLiteral(" - Build ") + QSysInfo::kernelType() + QLatin1Char(' ')
           + QSysInfo::kernelVersion();
}

bool FileExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    QString p = path;
    // Both separators are made "/" so that the folder-part check below works for either form.
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype cut = p.lastIndexOf(QLatin1Char('/'));
    // A bare name such as "file.txt", or a path that ends in a separator, is rejected before the
    // disk is asked.
    if (cut < 0 || cut == p.size() - 1)
        return false;
    // A folder of that name is no file (a listing of files would not return it).
    const QFileInfo fi(p);
    return fi.exists() && !fi.isDir();
}

QStringList ListFiles(const QString& folder, const QString& patterns)
{
    QString f = folder;
    f.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QList<QRegularExpression> res;
    for (const QString& p : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        res.append(QRegularExpression(QRegularExpression::wildcardToRegularExpression(p.toLower())));
    QStringList out;
    // An empty folder means the current directory; hidden files are listed as well.
    const QDir dir(f.isEmpty() ? QStringLiteral(".") : f);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        const QString lower = name.toLower();
        for (const QRegularExpression& re : res) {
            if (re.match(lower).hasMatch()) {
                out.append(name);
                // A name that matches several patterns is added only once.
                break;
            }
        }
    }
    return out;
}

QString BrowseForFolder(const QString& title)
{
    const std::optional<QString> chosen = platform::prompt().choose_folder(title, QString());
    // A cancel comes back as "".
    return chosen.value_or(QString());
}

QString GetDecimalSeparator()
{
    // The locale gives its separator as a string, and only the first character is returned.
    return QLocale::system().decimalPoint().left(1);
}

QString NumberText(double value, int decimals)
{
    // With negative decimals the text has up to 15 significant digits; otherwise it has exactly
    // that many decimals. The C locale always writes "." in both cases.
    return decimals < 0 ? QLocale::c().toString(value, 'g', 15) : QLocale::c().toString(value, 'f', decimals);
}

double ParseNumber(const QString& text, bool* ok)
{
    return QLocale::c().toDouble(text.trimmed(), ok);
}

double ParseUserNumber(const QString& text, bool* ok)
{
    QString t = text.trimmed();
    if (CurrentTextLanguage() == text_language::French)
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    return QLocale::c().toDouble(t, ok);
}

} // namespace tessaly
