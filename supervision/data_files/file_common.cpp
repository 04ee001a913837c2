#include "data_files/file_common.h"

#include "core/Global_Log.h"
#include "core/Global_Records.h"
#include "core/Global_Texts.h"
#include "core/Program_Info.h"
#include "platform/clock.h"
#include "platform/progress.h"
#include "platform/prompt.h"

#include <QLocale>
#include <QLoggingCategory>
#include <charconv>
#include <cmath>

Q_LOGGING_CATEGORY(lcDataFiles, "tessaly.data_files")

namespace tessaly {

void init_model_defaults(LoggerRecord& record, ModelType type)
{
    InitLoggerDefaults(record, type);
}

std::size_t count_of(double value, std::size_t cap)
{
    if (!(value > 0))
        return 0;
    const double n = std::nearbyint(value);
    return n >= static_cast<double>(cap) ? cap : static_cast<std::size_t>(n);
}

QString SingleText(float value)
{
    if (value == 0)
        return QStringLiteral("0");
    char buf[64];
    if (!std::isfinite(value)) {
        const auto res = std::to_chars(buf, buf + sizeof buf, value);
        return QString::fromLatin1(buf, static_cast<qsizetype>(res.ptr - buf));
    }
    // The digits of the shortest scientific form read back as the same float;
    // more than 7 of them give way to 7 significant digits.
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    if (sci.find('e') - (sci.front() == '-' ? 1 : 0) - (sci.find('.') != std::string_view::npos ? 1 : 0) > 7) {
        res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 6);
        sci = std::string_view(buf, static_cast<std::size_t>(res.ptr - buf));
    }
    // Written out in plain decimal: "d.ddde+X" with the point moved X places.
    const bool negative = sci.front() == '-';
    const std::size_t e = sci.find('e');
    std::string digits;
    for (char c : sci.substr(negative ? 1 : 0, e - (negative ? 1 : 0)))
        if (c != '.')
            digits += c;
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    int exponent = 0;
    std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);
    std::string out = negative ? "-" : "";
    if (exponent < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
    } else {
        const auto whole = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= whole) {
            out += digits;
            out.append(whole - digits.size(), '0');
        } else {
            out += digits.substr(0, whole);
            out += '.';
            out += digits.substr(whole);
        }
    }
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

namespace {

// A digit-group mark: the no-break space (what a French machine writes, and
// Windows-1252 holds), the narrow no-break space (Qt's French one) or a blank.
bool isGroupMark(QChar c)
{
    return c == QChar(0x00A0) || c == QChar(0x202F) || c == QLatin1Char(' ');
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// How a number field is read.
enum class number_kind {
    decimal,      // a comma is the decimal mark
    commaGroups,  // a comma marks digit groups
    whole,        // as decimal; a comma before three digits (a group mark, or a fraction no writer makes) refused
};

// The number of a file field in the C form, or an empty text when its marks
// stand where no writer puts them. A group mark stands only between groups of
// three digits (1 234 567, 12 345,5); a decimal comma has digits on both sides
// and no point beside it (12,5; never 12, or ,5).
QString plainNumber(const QString& text, number_kind kind)
{
    // The C form already (what the program writes): as it is.
    bool plain = true;
    for (const QChar c : text) {
        if (!isAsciiDigit(c) && c != QLatin1Char('.') && c != QLatin1Char('-') && c != QLatin1Char('+')
            && c != QLatin1Char('e') && c != QLatin1Char('E')) {
            plain = false;
            break;
        }
    }
    if (plain)
        return text;
    const QString t = text.trimmed();
    QString out;
    out.reserve(t.size());
    qsizetype i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        out += t[i++];
    const bool commaMarksGroups = kind == number_kind::commaGroups;
    int leading = 0;  // digits before the first group mark
    int group = -1;   // digits since the last group mark; -1 before any
    while (i < t.size()) {
        const QChar c = t[i];
        if (isAsciiDigit(c)) {
            out += c;
            ++(group < 0 ? leading : group);
            ++i;
            continue;
        }
        const bool mark = isGroupMark(c) || (commaMarksGroups && c == QLatin1Char(','));
        if (!mark || leading == 0 || i + 1 >= t.size() || !isAsciiDigit(t[i + 1]))
            break;
        // A mark between digits: it closes a group of three (or the first group, of one to three).
        if ((group < 0 && leading > 3) || (group >= 0 && group != 3))
            return QString();
        group = 0;
        ++i;
    }
    if (group >= 0 && group != 3)
        return QString();
    QString rest = t.mid(i);
    if (!commaMarksGroups && rest.startsWith(QLatin1Char(','))) {
        qsizetype after = 1;
        while (after < rest.size() && isAsciiDigit(rest[after]))
            ++after;
        if (leading == 0 || after == 1 || rest.contains(QLatin1Char('.')) || rest.count(QLatin1Char(',')) != 1)
            return QString();
        if (kind == number_kind::whole && after == 4)
            return QString();
        rest[0] = QLatin1Char('.');
    }
    return out + rest;
}

double cNumber(const QString& text, bool* ok)
{
    static const QLocale c = [] {
        QLocale l = QLocale::c();
        l.setNumberOptions(QLocale::RejectGroupSeparator);
        return l;
    }();
    return c.toDouble(text, ok);
}

bool toSingle(const QString& plain, float& out)
{
    bool ok = false;
    const double v = cNumber(plain, &ok);
    if (!ok || !std::isfinite(v) || std::fabs(v) > 3.4028234663852886e38)
        return false;
    out = static_cast<float>(v);
    return true;
}

} // namespace

bool ParseSingle(const QString& text, float& out)
{
    return toSingle(plainNumber(text, number_kind::decimal), out);
}

namespace {
bool parseRounded(const QString& text, double lo, double hi, double& out)
{
    bool ok = false;
    const double v = cNumber(plainNumber(text, number_kind::whole), &ok);
    if (!ok || !std::isfinite(v))
        return false;
    const double r = std::nearbyint(v);
    if (r < lo || r > hi)
        return false;
    out = r;
    return true;
}
} // namespace

bool ParseByte(const QString& text, std::uint8_t& out)
{
    double v = 0;
    if (!parseRounded(text, 0, 255, v))
        return false;
    out = static_cast<std::uint8_t>(v);
    return true;
}

bool ParseInt16(const QString& text, std::int16_t& out)
{
    double v = 0;
    if (!parseRounded(text, -32768, 32767, v))
        return false;
    out = static_cast<std::int16_t>(v);
    return true;
}

QString GroupedText(double value, int decimals)
{
    // One form under every locale: "," between groups of three digits, "."
    // before the decimals.
    QString plain = QLocale::c().toString(value, 'f', decimals);
    const qsizetype start = plain.startsWith(QLatin1Char('-')) ? 1 : 0;
    qsizetype point = plain.indexOf(QLatin1Char('.'));
    if (point < 0)
        point = plain.size();
    for (qsizetype i = point - 3; i > start; i -= 3)
        plain.insert(i, QLatin1Char(','));
    return plain;
}

bool ParseGroupedSingle(const QString& text, float& out)
{
    return toSingle(plainNumber(text, number_kind::commaGroups), out);
}

QStringList SplitMax(const QString& text, QChar sep, int maxParts)
{
    QStringList parts;
    qsizetype from = 0;
    while (parts.size() < maxParts - 1) {
        const qsizetype at = text.indexOf(sep, from);
        if (at < 0)
            break;
        parts.append(text.mid(from, at - from));
        from = at + 1;
    }
    parts.append(text.mid(from));
    return parts;
}

QString RowsFileDamage(const line_reader& in, file_damage* kind)
{
    const auto tell = [kind](file_damage d, const char* text) {
        if (kind)
            *kind = d;
        return QString::fromLatin1(text);
    };
    if (in.dates().contradicted())
        return tell(file_damage::dates_contradict, "its dates contradict each other: day first in some, month first in others");
    if (in.endsCut())
        return tell(file_damage::last_line_cut, "its last line has no line end: the file was cut");
    return QString();
}

QString FileDamageText(file_damage damage)
{
    switch (damage) {
    case file_damage::unknown:
        return QString();
    case file_damage::unreadable_line:
        return ResText(2580);
    case file_damage::ends_early:
        return ResText(2581);
    case file_damage::last_line_cut:
        return ResText(2582);
    case file_damage::dates_contradict:
        return ResText(2583);
    case file_damage::other_kind:
        return ResText(2584);
    case file_damage::long_line:
        return ResText(2585);
    case file_damage::not_a_file:
        return ResText(2586);
    case file_damage::too_large:
        return ResText(2587);
    case file_damage::missing:
        return ResText(2064);
    case file_damage::unknown_kind:
        return ResText(3080);
    }
    return QString();
}

QString LeftOutEntriesText(const left_out_entries& left, int headId)
{
    if (!left.any())
        return QString();
    // The head text first; one line per kind and cause.
    QString text = ResText(headId);
    const auto unreadable = [&text](int id, long long n) {
        if (n > 0)
            text += QLatin1Char('\n') + ResText(id).arg(n);
    };
    const auto past = [&text](int id, long long capacity, long long n) {
        if (n > 0)
            text += QLatin1Char('\n') + ResText(id).arg(capacity).arg(n);
    };
    unreadable(2591, left.rows);
    past(2594, kMaxMeasures, left.rowsPast);
    unreadable(2592, left.events);
    past(2595, kMaxEvents, left.eventsPast);
    unreadable(2593, left.logs);
    past(2596, kMaxUsageLogs, left.logsPast);
    return text;
}

QString LeftOutOnSaveText(const left_out_on_save& left)
{
    if (!left.any())
        return QString();
    QString text;
    if (left.rows > 0 || left.events > 0) {
        // Text 2597 heads the dates left out; one line per kind.
        text = ResText(2597);
        if (left.rows > 0)
            text += QLatin1Char('\n') + ResText(2598).arg(left.rows);
        if (left.events > 0)
            text += QLatin1Char('\n') + ResText(2599).arg(left.events);
    }
    if (left.clipped > 0)
        text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + ResText(3153).arg(left.clipped);
    return text;
}

namespace {
thread_local bool t_quietMessages = false;
} // namespace

quiet_file_messages::quiet_file_messages() : m_was(t_quietMessages)
{
    t_quietMessages = true;
}

quiet_file_messages::~quiet_file_messages()
{
    t_quietMessages = m_was;
}

bool FileMessagesQuiet()
{
    return t_quietMessages;
}

void TellLeftOutEntries(const left_out_entries& left, int headId)
{
    if (!left.any() || FileMessagesQuiet())
        return;
    // The reading has ended: its progress window goes before the box.
    platform::progress().set_caption(QString());
    platform::prompt().message(LeftOutEntriesText(left, headId), ProgramTitle(), platform::prompt_icon::Exclamation,
                               platform::prompt_buttons::Ok);
}

void ShowCorruptedFile(bool warningIcon, file_damage damage)
{
    // The reading has ended: its progress window goes before the box.
    platform::progress().set_caption(QString());
    if (FileMessagesQuiet())
        return;
    QString text = ResText(2514);
    if (const QString cause = FileDamageText(damage); !cause.isEmpty())
        text += QLatin1Char('\n') + cause;
    platform::prompt().message(text, ProgramTitle(),
                               warningIcon ? platform::prompt_icon::Exclamation : platform::prompt_icon::None,
                               platform::prompt_buttons::Ok);
}

void ShowSaveFailure(const QString& path, const QString& cause)
{
    if (FileMessagesQuiet())
        return;
    platform::prompt().message(path + QLatin1Char('\n') + cause, ResText(180), platform::prompt_icon::Critical,
                               platform::prompt_buttons::Ok);
}

void LogFileResult(const char* routine, const QString& path, const file_result& result)
{
    // In the program's log too: a refused file, or what an opened one left out.
    const QString head = QLatin1String(routine) + QLatin1Char(' ') + LogOutsideText(path) + QStringLiteral(" : ");
    if (!result.ok) {
        qCWarning(lcDataFiles) << routine << path << "failed:" << result.error;
        WriteLog(head + LogOutsideText(result.error));
    }
    for (const QString& w : result.warnings) {
        qCWarning(lcDataFiles) << routine << path << w;
        WriteLog(head + LogOutsideText(w));
    }
}

file_result FinishSave(text_writer& out, const QString& path, const char* routine)
{
    file_result r = out.commit();
    LogFileResult(routine, path, r);
    if (!r)
        ShowSaveFailure(path, r.error);
    return r;
}

file_result FailedRead(const char* routine, const QString& path, const QString& why, bool warningIcon,
                       file_damage damage)
{
    file_result r = file_result::failure(why, damage);
    LogFileResult(routine, path, r);
    ShowCorruptedFile(warningIcon, damage);
    r.told = true;
    return r;
}

} // namespace tessaly
