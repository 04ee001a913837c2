#include "data_files/file_common.h"

#include "core/regular_file.h"
#include "platform/text_codec.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The files' lines: line_reader reads them through its buffer, text_writer
// writes them whole or not at all.
namespace tessaly {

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

} // namespace tessaly
