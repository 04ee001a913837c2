#include "data_files/file_common.h"

#include "core/Global_Log.h"
#include "core/Global_Records.h"
#include "core/Global_Texts.h"
#include "core/Program_Info.h"
#include "core/regular_file.h"
#include "platform/clock.h"
#include "platform/progress.h"
#include "platform/prompt.h"
#include "platform/text_codec.h"

#include <QLocale>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <bit>
#include <charconv>
#include <cmath>
#include <cerrno>
#include <cstring>
#include <sys/mman.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

QString SourceFileProblem(const QString& path, qint64 maxBytes)
{
    return RegularFileProblem(path, maxBytes);
}

bool line_reader::open(const QString& path, QString* error, qint64 maxBytes)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    file_refusal refusal = file_refusal::none;
    const int fd = OpenRegularFile(path, maxBytes, error, &refusal);
    if (fd < 0) {
        m_openDamage = refusal == file_refusal::missing     ? file_damage::missing
                       : refusal == file_refusal::too_large ? file_damage::too_large
                                                            : file_damage::not_a_file;
        return false;
    }
    m_file.setFileName(path);
    if (!m_file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        m_openDamage = file_damage::not_a_file;
        return fail(m_file.errorString());
    }
    m_openDamage = file_damage::unknown;
    m_fd = fd;
    m_size = m_file.size();
    m_pos = 0;
    m_lines = 0;
    m_tooLong = false;
    m_readError.clear();
    m_bufferStart = 0;
    m_bufferLength = 0;
    if (!m_buffer && m_size > 0)
        m_buffer.reset(new char[kReadBufferBytes]);
    m_endsCut = lastLineCut();
    m_ahead = ahead_scan();
    m_dates = file_date_reader();
    m_dates.set_look_ahead([this] { return orderAhead(); });
    return true;
}

namespace {

// The first CR or LF in [p, e), or e: sixteen or eight bytes a step (a file
// may hold only one kind of line end, so each is looked for).
const char* lineEnd(const char* p, const char* e)
{
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; e - p >= 16; p += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int hit = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, cr), _mm_cmpeq_epi8(x, lf)));
        if (hit)
            return p + std::countr_zero(static_cast<unsigned>(hit));
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t ones = 0x0101010101010101ull;
        constexpr std::uint64_t high = ones * 0x80;
        for (; e - p >= 8; p += 8) {
            std::uint64_t x = 0;
            std::memcpy(&x, p, sizeof x);
            const std::uint64_t cr = x ^ (ones * '\r');
            const std::uint64_t lf = x ^ (ones * '\n');
            // The lowest flagged byte is the first zero byte of cr or lf.
            const std::uint64_t hit = (((cr - ones) & ~cr) | ((lf - ones) & ~lf)) & high;
            if (hit)
                return p + std::countr_zero(hit) / 8;
        }
    }
    while (p < e && *p != '\r' && *p != '\n')
        ++p;
    return p;
}

} // namespace

bool line_reader::lastLineCut() const
{
    // The last line, when it has no line end: read from the end of the file.
    constexpr qsizetype kTail = 256;
    char tail[kTail];
    const qsizetype want = std::min(kTail, m_size);
    if (want <= 0 || ::pread(m_fd, tail, static_cast<std::size_t>(want), static_cast<off_t>(m_size - want)) != want)
        return false;
    if (tail[want - 1] == '\r' || tail[want - 1] == '\n')
        return false;
    qsizetype start = want;
    while (start > 0 && tail[start - 1] != '\r' && tail[start - 1] != '\n')
        --start;
    // Longer than any section line: it could be a value cut short.
    if (start == 0 && want < m_size)
        return true;
    // A section line is whole without its line end ("[LOG]" ends a file with
    // no usage-log entries); an empty last line has a line end before it.
    const std::string_view last(tail + start, static_cast<std::size_t>(want - start));
    return !(last.size() >= 2 && last.front() == '[' && last.back() == ']');
}

line_reader::ahead_scan line_reader::scanAhead(bool countLines) const
{
    // A line's first field is looked at, up to its first bytes, only while it
    // can be a day and month date, the only kind that tells the order: after
    // blanks and a Sorvex row's letter E, one or two digits, then "/", "." or
    // "-". An ISO date or any other line is passed over at its first bytes.
    constexpr std::size_t kFieldBytes = 48;
    ahead_scan scan;
    scan.from = m_pos;
    bool findOrder = true;
    char field[kFieldBytes];
    std::size_t fieldLength = 0;
    enum class field_state { lead, digits, date, done } state = field_state::lead;
    int digits = 0;
    bool afterE = false;
    bool inLine = false;
    bool afterCr = false;
    qsizetype lineStart = m_pos;
    const auto endLine = [&](qsizetype next) {
        if (findOrder && (state == field_state::date || (state == field_state::done && fieldLength > 0))) {
            if (const day_month_order told = OrderTold(std::string_view(field, fieldLength));
                told != day_month_order::unknown) {
                scan.order = told;
                scan.toldAt = lineStart;
                findOrder = false;
            }
        }
        fieldLength = 0;
        state = field_state::lead;
        digits = 0;
        afterE = false;
        lineStart = next;
    };
    const auto take = [&](char c) {
        switch (state) {
        case field_state::lead:
            if ((c == ' ' || c == '\t' || static_cast<unsigned char>(c) == 0xA0) && fieldLength + 1 < kFieldBytes) {
                field[fieldLength++] = c;
                return;
            }
            if (c == 'E' && !afterE && fieldLength == 0) {
                afterE = true;
                return;
            }
            state = field_state::digits;
            [[fallthrough]];
        case field_state::digits:
            if (c >= '0' && c <= '9' && digits < 2) {
                ++digits;
                field[fieldLength++] = c;
            } else if (digits > 0 && (c == '/' || c == '.' || c == '-')) {
                state = field_state::date;
                field[fieldLength++] = c;
            } else {
                state = field_state::done;
                fieldLength = 0;
            }
            return;
        case field_state::date: // taken by the loop, a field at a time
        case field_state::done:
            return;
        }
    };
    std::unique_ptr<char[]> chunk(new char[kReadBufferBytes]);
    for (qsizetype at = m_pos; at < m_size;) {
        const ssize_t got = ::pread(m_fd, chunk.get(), static_cast<std::size_t>(std::min(kReadBufferBytes, m_size - at)),
                                    static_cast<off_t>(at));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        const char* const base = chunk.get();
        const char* const e = base + got;
        for (const char* p = base; p < e;) {
            const char c = *p;
            const qsizetype next = at + (p - base) + 1;
            if (c == '\n' && afterCr) {
                // The LF of a CR LF: the line ended at the CR.
                afterCr = false;
                lineStart = next;
                ++p;
                continue;
            }
            afterCr = c == '\r';
            if (c == '\r' || c == '\n') {
                ++scan.lines;
                inLine = false;
                endLine(next);
                if (!findOrder && !countLines)
                    return scan;
                ++p;
                continue;
            }
            inLine = true;
            if (findOrder && state == field_state::date) {
                // The rest of the date field at once: up to its separator,
                // the line's end or the chunk's.
                const char* q = p;
                while (q < e && *q != m_dateSeparator && *q != '\r' && *q != '\n')
                    ++q;
                const auto n = static_cast<std::size_t>(q - p);
                if (fieldLength + n > kFieldBytes) {
                    // No date is that long.
                    state = field_state::done;
                    fieldLength = 0;
                } else {
                    std::memcpy(field + fieldLength, p, n);
                    fieldLength += n;
                    if (q < e && *q == m_dateSeparator)
                        state = field_state::done;
                }
                p = q < e && *q == m_dateSeparator ? q + 1 : q;
                continue;
            }
            if (findOrder && state != field_state::done) {
                take(c);
                ++p;
                continue;
            }
            // Nothing more to look at in this line: on to its end.
            p = lineEnd(p + 1, e);
        }
        at += got;
    }
    if (inLine) {
        ++scan.lines;
        endLine(m_size);
    }
    return scan;
}

day_month_order line_reader::orderAhead() const
{
    // What the pass that counted the lines found holds from where it started
    // when the line that told is still ahead, or when no line told.
    if (m_ahead.from >= 0 && m_ahead.from <= m_pos
        && (m_ahead.order == day_month_order::unknown || m_ahead.toldAt >= m_pos))
        return m_ahead.order;
    return scanAhead(false).order;
}

bool line_reader::fill()
{
    const qsizetype held = m_bufferStart + m_bufferLength;
    if (held >= m_size || held - m_pos >= kMaxLineBytes + 2)
        return true;
    // What is held from m_pos on moves to the front; the rest of the buffer is read.
    const qsizetype keep = held - m_pos;
    std::memmove(m_buffer.get(), m_buffer.get() + (m_pos - m_bufferStart), static_cast<std::size_t>(keep));
    m_bufferStart = m_pos;
    m_bufferLength = keep;
    while (m_bufferLength < kReadBufferBytes && m_bufferStart + m_bufferLength < m_size) {
        const qsizetype want = std::min(kReadBufferBytes - m_bufferLength, m_size - m_bufferStart - m_bufferLength);
        const ssize_t got = ::pread(m_fd, m_buffer.get() + m_bufferLength, static_cast<std::size_t>(want),
                                    static_cast<off_t>(m_bufferStart + m_bufferLength));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            m_readError = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        if (got == 0) {
            m_size = m_bufferStart + m_bufferLength; // the file was cut meanwhile
            break;
        }
        m_bufferLength += got;
    }
    return true;
}

bool line_reader::nextBytes(std::string_view& line)
{
    if (m_pos >= m_size || m_tooLong)
        return false;
    if (!fill()) {
        m_tooLong = true;
        line = {};
        return false;
    }
    if (m_pos >= m_size)
        return false;
    const char* const buffer = m_buffer.get();
    const char* p = buffer + (m_pos - m_bufferStart);
    // Either the end of the file or at least kMaxLineBytes + 2 bytes past p.
    const char* e = buffer + m_bufferLength;
    // The line end is looked for no further than the bound.
    const char* q = lineEnd(p, e - p > kMaxLineBytes ? p + kMaxLineBytes + 1 : e);
    ++m_lines;
    if (q - p > kMaxLineBytes) {
        m_tooLong = true;
        line = {};
        return false;
    }
    line = std::string_view(p, static_cast<std::size_t>(q - p));
    if (q < e) {
        if (*q == '\r' && q + 1 < e && q[1] == '\n')
            ++q;
        ++q;
    }
    m_pos = m_bufferStart + (q - buffer);
    return true;
}

bool line_reader::next(QString& line)
{
    std::string_view bytes;
    if (!nextBytes(bytes)) {
        line.clear();
        return false;
    }
    line = platform::fromWindows1252(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return true;
}

bool line_reader::peek(QString& line) const
{
    line_reader& self = const_cast<line_reader&>(*this);
    const qsizetype keep = m_pos;
    const qsizetype lines = m_lines;
    const bool ok = self.next(line);
    self.m_pos = keep;
    self.m_lines = lines;
    return ok;
}

QString line_reader::tooLongText() const
{
    if (!m_readError.isEmpty())
        return QStringLiteral("the file could not be read at line %1: %2").arg(m_lines + 1).arg(m_readError);
    return QStringLiteral("line %1 is longer than %2 bytes").arg(m_lines).arg(kMaxLineBytes);
}

qsizetype line_reader::remainingLines() const
{
    // One pass over the rest of the file counts its lines (CR LF is one end)
    // and finds the first date that tells the day/month order, for the
    // look-ahead.
    m_ahead = scanAhead(true);
    return m_ahead.lines;
}

text_writer::text_writer(const QString& path) : m_path(path), m_file(path) {}

bool text_writer::open()
{
    if (!m_file.open()) {
        fail(m_file.errorString());
        return false;
    }
    return true;
}

void text_writer::fail(const QString& why)
{
    if (!m_failed) {
        m_failed = true;
        m_error = why;
    }
}

void text_writer::line(const QString& text)
{
    if (m_failed)
        return;
    m_buffer += platform::toWindows1252(text);
    m_buffer += "\r\n";
    flushIfFull();
}

void text_writer::asciiLine(std::string_view bytes)
{
    if (m_failed)
        return;
    m_buffer.append(bytes.data(), static_cast<qsizetype>(bytes.size()));
    m_buffer += "\r\n";
    flushIfFull();
}

void text_writer::flushIfFull()
{
    if (m_buffer.size() >= (1 << 20))
        flushBuffer();
}

bool text_writer::flushBuffer()
{
    if (m_failed)
        return false;
    // The system's cause ("File too large", "No space left on device").
    if (!m_buffer.isEmpty() && !m_file.write(m_buffer)) {
        fail(m_file.errorString());
        return false;
    }
    m_buffer.clear();
    return true;
}

file_result text_writer::commit()
{
    if (!m_failed && flushBuffer() && !m_file.commit())
        fail(m_file.errorString());
    if (m_failed) {
        m_file.cancel();
        return file_result::failure(m_error.isEmpty() ? QStringLiteral("write failed") : m_error);
    }
    return {};
}

void text_writer::cancel()
{
    fail(QStringLiteral("cancelled"));
    m_file.cancel();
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
