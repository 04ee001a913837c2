/*
 * Turns the rows of a CSV text or a workbook sheet into the bytes of log records. ParseCsvText
 * splits the text into numbered lines of fields. CsvDataRow, CsvEventRow, SheetDataRow and
 * SheetEventRow each take a stored time from the date and time fields (through ParseLogTimeText or
 * the book's serial dates, both ending in StoredLogTime), then pass the other fields to
 * AppendDataRecord or AppendEventRecord. A data record is built in a local buffer and appended
 * only when every channel value encodes, and an event's fields are all checked before any byte is
 * appended, so a refused row leaves out as it was. RowFaultText gives the text number for the
 * fault a row function returns.
 */
#include "engine/excel_to_log_rows.h"

#include "engine/engine_texts.h"
#include "platform/book.h"

#include <QRegularExpression>

#include <cmath>
#include <cstring>
#include <limits>

namespace tabulon {

CsvText ParseCsvText(QStringView text)
{
    CsvText result;
    const qsizetype n = text.size();
    qsizetype i = 0;
    qsizetype lineNo = 1;
    if (n > 0 && text[0] == QChar(0xFEFF))
        i = 1;  // a byte-order mark the decoding left in place
    while (i < n) {
        CsvLine line;
        line.line = lineNo;
        bool lineEnded = false;
        while (!lineEnded) {
            QString field;
            // A quote opens a quoted field only as the field's first character. A quote later in
            // an unquoted field is kept as text, because the unquoted scan below stops only at a
            // comma, CR or LF.
            if (i < n && text[i] == u'"') {
                ++i;
                for (;;) {
                    if (i >= n)
                        break;  // a quote left open runs to the end of the text
                    const QChar c = text[i];
                    if (c == u'"') {
                        if (i + 1 < n && text[i + 1] == u'"') {
                            field += u'"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    // A lone CR or an LF counts a line. A CR followed by LF is counted once, at
                    // the LF.
                    if (c == u'\n' || (c == u'\r' && !(i + 1 < n && text[i + 1] == u'\n')))
                        ++lineNo;
                    field += c;
                    ++i;
                }
            }
            // Unquoted text (or text after a closing quote) up to the separator.
            const qsizetype start = i;
            // Text after a closing quote joins the same field, so "ab"cd gives abcd.
            while (i < n && text[i] != u',' && text[i] != u'\r' && text[i] != u'\n')
                ++i;
            field += text.mid(start, i - start);
            line.fields.push_back(std::move(field));
            // A comma just before the end still leads to one more turn, so "a," ends with an empty
            // last field.
            if (i >= n) {
                lineEnded = true;
            } else if (text[i] == u',') {
                ++i;
            } else {
                // CR LF is consumed as a single line break.
                if (text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                    ++i;
                ++i;
                ++lineNo;
                lineEnded = true;
            }
        }
        // A line whose fields are all empty or whitespace (",,  " for example) goes to blankLines
        // only by its number.
        bool blank = true;
        for (const QString& f : line.fields) {
            if (!f.trimmed().isEmpty()) {
                blank = false;
                break;
            }
        }
        if (blank)
            result.blankLines.push_back(line.line);
        else
            result.lines.push_back(std::move(line));
    }
    return result;
}

bool IsExportTimeLine(const CsvLine& line)
{
    // Compiled once, on first use. Quotes are already removed by ParseCsvText, so a quoted and an
    // unquoted time match alike.
    static const QRegularExpression re(QStringLiteral("^\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2}$"));
    return line.fields.size() == 1 && re.match(line.fields[0].trimmed()).hasMatch();
}

namespace {

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // The year is counted from March, so the leap day falls at the end of the year. The bool
    // subtracts 1 for January and February.
    y -= m <= 2;
    // An era is 400 years, or 146097 days. Rounding down for negative years keeps yoe in 0..399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the day count from 0000-03-01 to 1970-01-01. For 1970-01-01: y=1969, era=4,
    // yoe=369, doy=306, doe=135080, and 4*146097+135080-719468=0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

int daysInMonth(int year, int month)
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must be 1..12. StoredLogTime checks the month before it calls this, and the ||
    // short-circuits.
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0))
        return 29;
    return kDays[month - 1];
}

// A run of decimal digits at pos (at most 9); false when there is none.
bool readNumber(QStringView t, qsizetype& pos, int& value)
{
    const qsizetype start = pos;
    value = 0;
    // At most 9 digits, so value stays below 1,000,000,000 and cannot overflow int. Only ASCII
    // digits add to the value.
    while (pos < t.size() && t[pos].isDigit() && t[pos].unicode() < 128 && pos - start < 9) {
        value = value * 10 + (t[pos].unicode() - '0');
        ++pos;
    }
    // Fails when a digit (a tenth one, or a non-ASCII one) comes right after the run. For example,
    // "2024000000" is refused instead of being cut.
    return pos > start && !(pos < t.size() && t[pos].isDigit());
}

// A whole number: the integer part of a decimal text; empty text 0.
bool parseWhole(QStringView text, std::int64_t& value)
{
    const QStringView t = text.trimmed();
    if (t.isEmpty()) {
        value = 0;
        return true;
    }
    bool ok = false;
    // The integer reading comes first so that large integers keep every digit. Decimal and
    // exponent texts fall through to the double reading.
    value = t.toLongLong(&ok);
    if (ok)
        return true;
    const double d = t.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return false;
    // Truncates toward zero: "12.9" gives 12, "-3.7" gives -3, "1e3" gives 1000.
    const double whole = std::trunc(d);
    if (whole < -9.2e18 || whole > 9.2e18) {
        // The clamped extremes lie outside every channel range, so AppendChannelValue refuses them
        // as OutOfRange.
        value = whole < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
        return true;  // caught by the range check of the caller
    }
    value = static_cast<std::int64_t>(whole);
    return true;
}

void appendLe(QByteArray& out, std::uint64_t v, int bytes)
{
    // Lowest byte first. A negative value cast to uint64 gives its two's-complement low bytes.
    for (int k = 0; k < bytes; ++k)
        out.append(static_cast<char>((v >> (8 * k)) & 0xFF));
}

// The longest prefix of the UTF-8 bytes that ends on a character boundary and fits.
qsizetype utf8Cut(const QByteArray& bytes, qsizetype room)
{
    // When everything fits, nothing is cut. Otherwise bytes[cut] exists and is the first byte left
    // out.
    if (bytes.size() <= room)
        return bytes.size();
    qsizetype cut = room;
    // A continuation byte (10xxxxxx) at the cut would split a character, so the cut moves back to
    // that character's lead byte. For example, "é" (C3 A9) with room 1 gives cut 0.
    while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

} // namespace

bool StoredLogTime(int year, int month, int day, int hour, int minute, int second, std::uint32_t& stored)
{
    // Range checks come first. The year 2106 passes here, but times after 2106-02-07 06:28:15 fail
    // the 32-bit check below.
    if (year < 1970 || year > 2106 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)
        || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return false;
    // The fields are counted as if they were universal time; no time zone is applied.
    const std::int64_t t = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400
                           + hour * 3600 + minute * 60 + second;
    if (t < 0 || t > 0xFFFFFFFFLL)
        return false;
    stored = static_cast<std::uint32_t>(t);
    return true;
}

bool ParseLogTimeText(QStringView text, std::uint32_t& stored)
{
    const QStringView t = text.trimmed();
    qsizetype pos = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The date is required. Each separator is checked before it is consumed with pos++.
    if (!readNumber(t, pos, year) || pos >= t.size() || t[pos++] != u'/')
        return false;
    if (!readNumber(t, pos, month) || pos >= t.size() || t[pos++] != u'/')
        return false;
    if (!readNumber(t, pos, day))
        return false;
    // A time part is optional. If anything follows the day, it must start with a space, so
    // "2024/01/05T07" is refused.
    if (pos < t.size()) {
        if (t[pos] != u' ')
            return false;
        while (pos < t.size() && t[pos] == u' ')
            ++pos;
        if (!readNumber(t, pos, hour))
            return false;
        // Minute and second are optional: "2024/1/5 7" gives 07:00:00, and a date alone gives
        // midnight.
        if (pos < t.size() && t[pos] == u':') {
            ++pos;
            if (!readNumber(t, pos, minute))
                return false;
            if (pos < t.size() && t[pos] == u':') {
                ++pos;
                if (!readNumber(t, pos, second))
                    return false;
            }
        }
        // Text after the last number is refused.
        if (pos != t.size())
            return false;
    }
    return StoredLogTime(year, month, day, hour, minute, second, stored);
}

int RowFaultText(RowFault fault)
{
    switch (fault) {
    case RowFault::None:
        return 0;
    case RowFault::BadTime:
        return text::kRowBadTime;
    case RowFault::OutOfRange:
        return text::kRowOutOfRange;
    case RowFault::NotANumber:
        return text::kRowNotANumber;
    case RowFault::FieldCount:
        return text::kRowFieldCount;
    case RowFault::BadEventField:
        return text::kRowBadEventField;
    }
    // Reached only for a value outside the enumerators.
    return 0;
}

bool EncodeBcd16(std::uint32_t value, std::uint8_t out[2])
{
    // 1234 gives bytes 0x34, 0x12: the tens digit in the high nibble, the lowest pair first.
    if (value > 9999)
        return false;
    for (int k = 0; k < 2; ++k) {
        const std::uint32_t pair = value % 100;
        out[k] = static_cast<std::uint8_t>(((pair / 10) << 4) | (pair % 10));
        value /= 100;
    }
    return true;
}

bool EncodeBcd32(std::uint32_t value, std::uint8_t out[4])
{
    if (value > 99999999)
        return false;
    for (int k = 0; k < 4; ++k) {
        const std::uint32_t pair = value % 100;
        out[k] = static_cast<std::uint8_t>(((pair / 10) << 4) | (pair % 10));
        value /= 100;
    }
    return true;
}

RowFault AppendChannelValue(const ChannelFormat& channel, QStringView text, QByteArray& out)
{
    // A word count of zero or less is refused before the text is read.
    const int size = ChannelBytes(channel);
    if (size <= 0)
        return RowFault::OutOfRange;
    QByteArray bytes;
    switch (channel.type) {
    case kBcd16:
    case kBcd32:
    case kUint16:
    case kInt16:
    case kUint32:
    case kInt32: {
        std::int64_t v = 0;
        if (!parseWhole(text, v))
            return RowFault::NotANumber;
        // The 32-bit types take 4 bytes and the others 2. A channel with fewer words than that
        // fails the size check at the end.
        const bool wide = channel.type == kBcd32 || channel.type == kUint32 || channel.type == kInt32;
        std::int64_t low = 0, high = 0;
        switch (channel.type) {
        case kBcd16: high = 9999; break;
        case kBcd32: high = 99999999; break;
        case kUint16: high = 0xFFFF; break;
        case kInt16: low = -32768; high = 32767; break;
        case kUint32: high = 0xFFFFFFFFLL; break;
        // In this case set, only kInt32 reaches the default.
        default: low = std::numeric_limits<std::int32_t>::min(); high = std::numeric_limits<std::int32_t>::max(); break;
        }
        if (v < low || v > high)
            return RowFault::OutOfRange;
        if (channel.type == kBcd16 || channel.type == kBcd32) {
            std::uint8_t b[4] = {};
            // In range (checked above): the encoding cannot fail.
            if (channel.type == kBcd16)
                (void)EncodeBcd16(static_cast<std::uint32_t>(v), b);
            else
                (void)EncodeBcd32(static_cast<std::uint32_t>(v), b);
            bytes.append(reinterpret_cast<const char*>(b), wide ? 4 : 2);
        } else {
            // For example, -1 in an INT16 channel gives FF FF.
            appendLe(bytes, static_cast<std::uint64_t>(v), wide ? 4 : 2);
        }
        break;
    }
    case kReal32: {
        const QStringView t = text.trimmed();
        // Empty text stores 0.0.
        float f = 0.0f;
        if (!t.isEmpty()) {
            bool ok = false;
            const double d = t.toDouble(&ok);
            // "nan" and "inf" name no number, as "1e999" does not.
            if (!ok || std::isnan(d) || std::isinf(d))
                return RowFault::NotANumber;
            // Checked before the cast so the conversion stays defined. Very small values round
            // silently toward zero.
            if (std::fabs(d) > std::numeric_limits<float>::max())
                return RowFault::OutOfRange;
            f = static_cast<float>(d);
        }
        std::uint32_t bits;
        std::memcpy(&bits, &f, 4);
        appendLe(bytes, bits, 4);
        break;
    }
    case kUnicode: {
        // One UTF-16 unit per 2 bytes. For example, a 1-word channel with "😀" (a surrogate pair)
        // keeps no unit and is all zeros.
        qsizetype units = std::min<qsizetype>(text.size(), size / 2);
        if (units > 0 && units < text.size() && text[units - 1].isHighSurrogate())
            --units;  // never half a character
        for (qsizetype k = 0; k < units; ++k)
            appendLe(bytes, text[k].unicode(), 2);
        break;
    }
    default: {
        // 7, 9 and the codes the ".dtl" reader shows as text: UTF-8.
        const QByteArray utf8 = text.toUtf8();
        // The text is cut to the channel's bytes at a character boundary.
        bytes = utf8.left(utf8Cut(utf8, size));
        if (channel.type == kReverseString) {
            // With the padding byte, "abc" becomes b a \0 c. An odd cut length is below the even
            // channel size, so the padding still fits.
            if (bytes.size() % 2 != 0)
                bytes.append('\0');  // an odd last byte changes place with the zero after it
            for (qsizetype k = 0; k + 1 < bytes.size(); k += 2)
                std::swap(bytes[k], bytes[k + 1]);
        }
        break;
    }
    }
    if (bytes.size() > size)
        return RowFault::OutOfRange;  // a numeric type wider than the channel's words
    out.append(bytes);
    // Pads with zero bytes up to the full channel width.
    out.append(QByteArray(size - bytes.size(), '\0'));
    return RowFault::None;
}

RowFault AppendDataRecord(const ChannelFormats& channels, bool withHundredths, std::uint32_t time, int hundredths,
                          const QStringList& values, qsizetype firstValue, QByteArray& out)
{
    // Exactly one value per channel after the leading fields.
    if (values.size() - firstValue != static_cast<qsizetype>(channels.size()))
        return RowFault::FieldCount;
    QByteArray record;
    // Layout: 4-byte time, the optional hundredths byte, then each channel's bytes in channel
    // order.
    appendLe(record, time, 4);
    if (withHundredths)
        record.append(static_cast<char>(hundredths & 0xFF));
    for (std::size_t c = 0; c < channels.size(); ++c) {
        // Stops at the first failing channel. record is then dropped and out is not touched.
        const RowFault f = AppendChannelValue(channels[c], values[firstValue + static_cast<qsizetype>(c)], record);
        if (f != RowFault::None)
            return f;
    }
    out.append(record);
    return RowFault::None;
}

RowFault AppendEventRecord(std::uint32_t time, QStringView eventNo, QStringView category, QStringView message,
                           QByteArray& out)
{
    std::int64_t number = 0, cat = 0;
    // Empty text parses as 0, so an empty event number or category is taken as 0.
    if (!parseWhole(eventNo, number) || !parseWhole(category, cat) || number < 0 || number > 255 || cat < 0
        || cat > 255)
        return RowFault::BadEventField;
    const QByteArray utf8 = message.toUtf8();
    // The message may take at most 255 bytes because its length is stored in one byte. The record
    // is 7 + n bytes.
    const qsizetype n = utf8Cut(utf8, 255);
    appendLe(out, time, 4);
    out.append(static_cast<char>(number));
    out.append(static_cast<char>(cat));
    out.append(static_cast<char>(n));
    out.append(utf8.constData(), n);
    return RowFault::None;
}

namespace {

bool csvRowTime(const QString& date, const QString& time, std::uint32_t& stored)
{
    // An empty time field leaves a trailing space, which ParseLogTimeText trims away, so the row
    // time is midnight.
    return ParseLogTimeText(QString(date.trimmed() + u' ' + time.trimmed()), stored);
}

// Hundredths of a millisecond text: (ms modulo 1000) / 10.
bool hundredthsOf(QStringView text, int& hundredths)
{
    std::int64_t ms = 0;
    if (!parseWhole(text, ms) || ms < 0)
        return false;
    // "1234" gives (234)/10 = 23. Decimal text is truncated first, so "5.9" gives 0.
    hundredths = static_cast<int>((ms % 1000) / 10);
    return true;
}

// A sheet's date (serial number or date text) and time (serial number, time text or
// nothing) cells; the milliseconds of the date cell come back too. Serial numbers are
// read in the book's own date system.
bool sheetRowTime(platform::Book& book, const QString& dateCell, const QString& timeCell, std::uint32_t& stored,
                  int& msec)
{
    msec = 0;
    bool ok = false;
    // A non-numeric date cell means a date typed as text.
    const double date = dateCell.trimmed().toDouble(&ok);
    if (!ok) {
        // A date typed as text: "year/month/day", the time cell as "h:m:s" text.
        const QString joined = timeCell.trimmed().isEmpty() ? dateCell : dateCell.trimmed() + u' ' + timeCell.trimmed();
        return ParseLogTimeText(joined, stored);
    }
    int y = 0, m = 0, d = 0, h = 0, mi = 0, s = 0;
    // A serial of zero or less is refused. msec comes from the date cell and is kept even when a
    // time cell is given.
    if (date <= 0 || !book.dateUnpack(date, &y, &m, &d, &h, &mi, &s, &msec))
        return false;
    const QString t = timeCell.trimmed();
    if (!t.isEmpty()) {
        const double time = t.toDouble(&ok);
        if (ok) {
            int ty = 0, tm = 0, td = 0, tms = 0;
            // Only the hour, minute and second of a numeric time cell are used, and they replace
            // those of the date cell. Its date part is discarded.
            if (!book.dateUnpack(time, &ty, &tm, &td, &h, &mi, &s, &tms))
                return false;
            h %= 24;  // a time cell holding a date too keeps its time of day
        } else {
            // Time text here is "h[:m[:s]]" with no blanks, read with readNumber directly.
            qsizetype pos = 0;
            if (!readNumber(t, pos, h))
                return false;
            mi = s = 0;
            if (pos < t.size() && t[pos] == u':' && (++pos, readNumber(t, pos, mi)) && pos < t.size() && t[pos] == u':')
                ++pos, readNumber(t, pos, s);
            if (pos != t.size())
                return false;
        }
    }
    return StoredLogTime(y, m, d, h, mi, s, stored);
}

} // namespace

RowFault CsvDataRow(const ChannelFormats& channels, bool withHundredths, const QStringList& fields, QByteArray& out)
{
    const qsizetype ch = static_cast<qsizetype>(channels.size());
    // The leading field count is the total minus the channels: 2 for date and time, 3 with a
    // millisecond field. For example, 4 channels in 7 fields give 3.
    const qsizetype leading = fields.size() - ch;
    if (leading != 2 && leading != 3)
        return RowFault::FieldCount;
    std::uint32_t time = 0;
    if (!csvRowTime(fields[0], fields[1], time))
        return RowFault::BadTime;
    int hundredths = 0;
    // Without the millisecond field, hundredths stays 0.
    if (leading == 3 && !hundredthsOf(fields[2], hundredths))
        return RowFault::NotANumber;
    return AppendDataRecord(channels, withHundredths, time, hundredths, fields, leading, out);
}

RowFault CsvEventRow(const QStringList& fields, QByteArray& out)
{
    if (fields.size() != 5)
        return RowFault::FieldCount;
    std::uint32_t time = 0;
    if (!csvRowTime(fields[2], fields[3], time))
        return RowFault::BadTime;
    return AppendEventRecord(time, fields[0], fields[1], fields[4], out);
}

RowFault SheetDataRow(platform::Book& book, const ChannelFormats& channels, bool withHundredths, int leading,
                      const std::vector<QString>& cells, QByteArray& out)
{
    // leading comes from the caller; it is not derived from the cell count as in CsvDataRow.
    if (leading < 2 || leading > 3 || cells.size() != channels.size() + static_cast<std::size_t>(leading))
        return RowFault::FieldCount;
    std::uint32_t time = 0;
    int msec = 0;
    if (!sheetRowTime(book, cells[0], cells[1], time, msec))
        return RowFault::BadTime;
    // By default, the hundredths come from the date cell's milliseconds.
    int hundredths = msec / 10;
    if (leading == 3) {
        bool ok = false;
        // An empty millisecond cell counts as 0. The 1e9 cap keeps llround within range.
        const double ms = cells[2].trimmed().isEmpty() ? 0.0 : cells[2].trimmed().toDouble(&ok);
        if (!cells[2].trimmed().isEmpty() && (!ok || !std::isfinite(ms) || ms < 0 || ms > 1e9))
            return RowFault::NotANumber;
        // 1234.6 rounds to 1235, giving (235)/10 = 23.
        hundredths = static_cast<int>((std::llround(ms) % 1000) / 10);
    }
    // The cells are copied into a QStringList because AppendDataRecord takes one.
    QStringList values;
    values.reserve(static_cast<qsizetype>(cells.size()));
    for (const QString& c : cells)
        values.push_back(c);
    return AppendDataRecord(channels, withHundredths, time, hundredths, values, leading, out);
}

RowFault SheetEventRow(platform::Book& book, const std::vector<QString>& cells, QByteArray& out)
{
    // Fields are: event number, category, date, time, message.
    if (cells.size() != 5)
        return RowFault::FieldCount;
    std::uint32_t time = 0;
    int msec = 0;
    if (!sheetRowTime(book, cells[2], cells[3], time, msec))
        return RowFault::BadTime;
    // msec is not used, because event records have no hundredths byte.
    return AppendEventRecord(time, cells[0], cells[1], cells[4], out);
}

bool IsBlankRow(const std::vector<QString>& cells)
{
    for (const QString& c : cells)
        if (!c.trimmed().isEmpty())
            return false;
    // A row with no cells also counts as blank.
    return true;
}

} // namespace tabulon
