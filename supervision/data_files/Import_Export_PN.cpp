/*
 * Reads and writes this recorder family's three files: configuration, data and usage log. Each
 * writer gives SaveRecorderFile a lambda that writes the configuration sections, then, as the file
 * kind needs, the comment line, the "[JALM]" event lines, the "[DATAS]" measurement lines and the
 * "[LOG]" entries. Each reader gives OpenRecorderFile one lambda for the configuration sections
 * and one for the rest. Readers fill a copy of the tables and a fresh data set, and swap them into
 * the caller's only on success; TellLeftOutRows then reports what was passed over.
 * EncodeMeasureLine writes measurement lines and decodeMeasure reads them back, four, two or one
 * field at a time.
 */
#include "data_files/Import_Export_PN.h"

#include "core/Global_Data_Routines.h"
#include "core/Global_Texts.h"
#include "core/Program_Info.h"
#include "data_files/Pelion_Config_Sections.h"
#include "data_files/hex_lines.h"
#include "platform/progress.h"
#include "platform/prompt.h"

#include "platform/text_codec.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstddef>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

Q_LOGGING_CATEGORY(lcPelionFiles, "tessaly.data_files.pelion")

namespace tessaly {

namespace {

// An empty comment is written as "..." so the comment line is never blank. A multi-line comment
// keeps only its first line: "a\r\nb" gives "a".
QString commentLine(const QString& comment)
{
    if (comment.isEmpty())
        return QStringLiteral("...");
    // One line: the reader takes the line after "[COMM]" as the whole comment.
    const qsizetype cut = comment.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    return cut < 0 ? comment : comment.left(cut);
}

// parseUsageLog splits at the first ";", so a ";" inside the text survives a save and a reload.
QString usageLogLine(const UsageLogRecord& log)
{
    return FileDateText(log.DateLog) + QLatin1Char(';') + log.Texte;
}

void writeUsageLog(text_writer& out, const LoggerRecord& r, const data_set& set)
{
    const std::size_t logs = count_of(r.NbLogs, kMaxUsageLogs);
    // Usage-log entries are numbered from 1, so the loop runs 1..logs.
    for (std::size_t i = 1; i <= logs; ++i)
        out.line(usageLogLine(set.UsageLogData(static_cast<long long>(i))));
}

// The usage-log entry of a line: the text is everything after the first ";".
bool parseUsageLog(const QString& line, file_date_reader& dates, UsageLogRecord& out)
{
    const qsizetype sep = line.indexOf(QLatin1Char(';'));
    // Rejects a line with no ";" (sep is -1) and one whose date part is empty (";x" gives sep 0).
    if (sep <= 0)
        return false;
    double date = 0;
    if (!dates.read(QStringView(line).left(sep), date))
        return false;
    // out is written only after both checks pass, so a rejected line leaves it unchanged.
    out.DateLog = date;
    out.Texte = line.mid(sep + 1);
    return true;
}

// Rows of the radio or slave tables passed over (in the result's warnings),
// and the entries left out: told to the user in one message, whose
// measurements are open.
void TellLeftOutRows(const QList<left_out_row>& rows, const left_out_entries& entries, file_result& result)
{
    // Each passed-over row also becomes a warning, its text cut to 80 characters.
    for (const left_out_row& row : rows)
        result.warnings.append(QStringLiteral("%1 row %2 left out: %3")
                                   .arg(row.kind == left_out_row::channel  ? QStringLiteral("channel")
                                        : row.kind == left_out_row::module ? QStringLiteral("wireless-module")
                                                                           : QStringLiteral("slave"))
                                   .arg(row.position)
                                   .arg(row.text.left(80)));
    QStringList parts;
    if (!rows.isEmpty())
        parts << LeftOutRowsText(rows);
    if (entries.any())
        parts << LeftOutEntriesText(entries);
    // When file messages are quiet, the warnings above are still kept but no box is shown.
    if (parts.isEmpty() || FileMessagesQuiet())
        return;
    // The reading has ended: its progress window goes before the box.
    platform::progress().set_caption(QString());
    platform::prompt().message(parts.join(QStringLiteral("\n\n")), ProgramTitle(), platform::prompt_icon::Exclamation,
                               platform::prompt_buttons::Ok);
}

void writeEventsAndMeasures(text_writer& out, const LoggerRecord& r, const data_set& set, double start, double end,
                            file_result& result)
{
    out.line(QStringLiteral("[JALM]"));
    const std::size_t events = count_of(r.NbAlarmes, kMaxEvents);
    // Entries dated outside what a packed date holds are left out, and counted.
    left_out_on_save& undated = result.leftOut;
    for (std::size_t i = 1; i <= events; ++i) {
        const EventRecord& e = set.EventData(static_cast<long long>(i));
        // Events outside start..end are skipped without being counted; only unpackable dates are
        // counted.
        if (!InDateWindow(e.DateEvt, start, end))
            continue;
        const std::string line = EncodeEventLine(e);
        if (line.empty())
            ++undated.events;
        else
            out.asciiLine(line);
    }
    out.line(QStringLiteral("[DATAS]"));
    const int channels = r.NbVoies;
    const std::size_t rows = count_of(r.NbMesures, kMaxMeasures);
    // Only the first rows records are walked; the percent is taken over that count.
    const auto data = set.MeasureData.first(rows);
    int saturated = 0;
    auto& progress = platform::progress();
    for (std::size_t i = 0; i < data.size(); ++i) {
        const MeasureRecord& m = data[i];
        // A measurement row is filtered by its channel-1 date.
        if (!InDateWindow(m.DateVoie(1), start, end))
            continue;
        const std::string line = EncodeMeasureLine(m, channels, &saturated);
        if (line.empty())
            ++undated.rows;
        else
            out.asciiLine(line);
        // The progress percent updates at i = 0, 16384, 32768 and so on.
        if ((i & 0x3FFF) == 0)
            progress.set_percent(float(100.0 * double(i) / double(data.size())));
    }
    if (undated.rows + undated.events > 0)
        result.warnings.append(QStringLiteral("%1 records with a date outside 1980..2107 left out")
                                   .arg(undated.rows + undated.events));
    // Clipped values are counted separately from the rows left out and added to
    // result.leftOut.clipped.
    if (saturated) {
        result.warnings.append(QStringLiteral("%1 values beyond -3276.8..3276.7 written as those limits").arg(saturated));
        result.leftOut.clipped += saturated;
    }
}

} // namespace

std::string EncodeEventLine(const EventRecord& e)
{
    std::uint32_t packed = 0;
    if (!hex_lines::dateToPacked(e.DateEvt, packed))
        return {};
    // The layout is 8 hex digits of packed date, 2 of channel, 2 of code and 2 of checksum over
    // the first 12.
    std::string line(14, '0');
    hex_lines::putHex(line.data(), packed, 8);
    hex_lines::putHex(line.data() + 8, e.Voie, 2);
    hex_lines::putHex(line.data() + 10, e.Code, 2);
    hex_lines::putHex(line.data() + 12, hex_lines::checksum(std::string_view(line).substr(0, 12)), 2);
    return line;
}

// The layout is 8 date digits, 4 mask digits, 4 digits per channel, then a 2-digit checksum. For
// example, 3 channels give 14 + 12 = 26 characters.
std::string EncodeMeasureLine(const MeasureRecord& m, int channels, int* saturated)
{
    std::uint32_t packed = 0;
    // It also returns empty for a channel count outside 0..kMaxChannels. The caller counts an
    // empty line as an undated row.
    if (channels < 0 || channels > kMaxChannels || !hex_lines::dateToPacked(m.DateVoie(1), packed))
        return {};
    const std::size_t len = 14 + 4 * static_cast<std::size_t>(channels);
    std::string line(len, '0');
    char* p = line.data();
    hex_lines::putHex(p, packed, 8);
    std::uint32_t mask = 0;
    // Bit n-1 of the mask marks channel n in alarm.
    for (int n = 1; n <= channels; ++n) {
        const MeasureValue& v = m.Valeurs(n);
        if (v.Alarme)
            mask |= 1u << (n - 1);
        // The whole 16-bit range: -3276.8 (raw 0x8000, often a recorder's
        // "no value" mark) is written as it is.
        double scaled = std::nearbyint(static_cast<double>(v.Valeur) * 10.0);
        // The negated test also catches NaN, since every comparison with NaN is false. NaN is
        // written as 0 and counted.
        if (!(scaled <= 32767.0 && scaled >= -32768.0)) {
            scaled = std::isnan(scaled) ? 0.0 : (scaled > 0 ? 32767.0 : -32768.0);
            if (saturated)
                ++*saturated;
        }
        // Field n starts at 8 + 4n (n = 1 at offset 12, right after the mask). The int16 cast
        // writes a negative value in two's complement.
        hex_lines::putHex(p + 8 + 4 * n, static_cast<std::uint16_t>(static_cast<std::int16_t>(scaled)), 4);
    }
    // The mask is written only after the loop has collected every alarm bit.
    hex_lines::putHex(p + 8, mask, 4);
    // The checksum covers every character before it, so it is computed last.
    hex_lines::putHex(p + len - 2, hex_lines::checksum(std::string_view(line).substr(0, len - 2)), 2);
    return line;
}

namespace {

// A 16-bit field of four characters; one cut by a non-digit keeps its leading digits.
std::uint32_t fieldBits(const char* f)
{
    std::uint32_t v = 0;
    return hex_lines::hex4(f, v) ? v : hex_lines::hexPrefix(std::string_view(f, 4));
}

#if defined(__SSE2__)
// Sixteen characters at f as four 16-bit values, stored with their date and
// alarm bits (the lowest four of mask) as the scalar path stores them; false,
// with nothing stored, when one of them is not a hexadecimal digit.
bool putFourFields(const char* f, double date, std::uint32_t mask, double* dates, MeasureValue* values)
{
    // The value occupies bytes 0..3 and the alarm bytes 4..7, so each pair of 32-bit lanes stored
    // below forms one MeasureValue.
    static_assert(sizeof(MeasureValue) == 8 && offsetof(MeasureValue, Alarme) == 4);
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f));
    // Setting bit 5 turns 'A'..'F' into 'a'..'f', so one range test covers both cases.
    const __m128i lower = _mm_or_si128(x, _mm_set1_epi8(0x20));
    // Signed comparisons: a byte at or above 0x80 is below '0' and fails both.
    const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(x, _mm_set1_epi8('9' + 1)));
    const __m128i letter =
        _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)), _mm_cmplt_epi8(lower, _mm_set1_epi8('f' + 1)));
    // All sixteen byte masks must be set, one bit each.
    if (_mm_movemask_epi8(_mm_or_si128(digit, letter)) != 0xFFFF)
        return false;
    // Each byte's value: its low four bits, plus 9 for a letter (bit 6 set).
    const __m128i isLetter = _mm_and_si128(_mm_srli_epi16(x, 6), _mm_set1_epi8(1));
    // The digit values come out as follows: '7' is 7 + 0 = 7, 'a' (0x61) is 1 + 9 = 10, and 'F'
    // (0x46) is 6 + 9 = 15.
    __m128i v = _mm_add_epi8(_mm_and_si128(x, _mm_set1_epi8(0x0F)),
                             _mm_add_epi8(isLetter, _mm_slli_epi16(isLetter, 3)));
    // In each 16-bit lane, the first character's value sits in the low byte. Shifting left by 4
    // and ORing in the high byte's value gives one byte: "1F" becomes 0x1F.
    v = _mm_and_si128(_mm_or_si128(_mm_slli_epi16(v, 4), _mm_srli_epi16(v, 8)), _mm_set1_epi16(0xFF));
    // The same step over 32-bit lanes joins two such bytes into one 16-bit field per lane: "1F2A"
    // becomes 0x1F2A.
    v = _mm_and_si128(_mm_or_si128(_mm_slli_epi32(v, 8), _mm_srli_epi32(v, 16)), _mm_set1_epi32(0xFFFF));
    // Sign-extends the 16-bit field: 0xFFF1 becomes -15, which the division below makes -1.5.
    const __m128i sign = _mm_srai_epi32(_mm_slli_epi32(v, 16), 16);
    const __m128 value = _mm_div_ps(_mm_cvtepi32_ps(sign), _mm_set1_ps(10.0f));
    // Lane k tests bit k of the mask (lane 0 against 1, lane 3 against 8), and the result is
    // turned into 0 or 1.
    const __m128i bit = _mm_set_epi32(8, 4, 2, 1);
    const __m128i alarm = _mm_and_si128(
        _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(static_cast<int>(mask & 0xF)), bit), bit), _mm_set1_epi32(1));
    const __m128i valueBits = _mm_castps_si128(value);
    // The unpack interleaves value0, alarm0, value1, alarm1, giving two MeasureValues per store.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(values), _mm_unpacklo_epi32(valueBits, alarm));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(values + 2), _mm_unpackhi_epi32(valueBits, alarm));
    const __m128d d = _mm_set1_pd(date);
    _mm_storeu_pd(dates, d);
    _mm_storeu_pd(dates + 2, d);
    return true;
}
#endif

// dateOf turns the packed date into the date of every channel.
template <typename DateOf>
bool decodeMeasure(std::string_view line, int channels, MeasureRecord& out, DateOf&& dateOf)
{
    // The length must match exactly: 4 channels require 14 + 16 = 30 characters.
    if (channels < 0 || channels > kMaxChannels || line.size() != 14 + 4 * static_cast<std::size_t>(channels))
        return false;
    const char* p = line.data();
    std::uint32_t packed = 0;
    // The checksum and a clean date are required. The mask and value fields instead go through
    // fieldBits, which tolerates a non-digit.
    if (!hex_lines::checksumOk(line) || !hex_lines::hex8(p, packed))
        return false;
    const double date = dateOf(packed);
    const std::uint32_t mask = fieldBits(p + 8);
    // k is zero-based: items[k] is channel k+1, and its alarm is bit k of the mask.
    const auto put = [&](std::size_t k, std::uint32_t bits) {
        out.DateVoie.items[k] = date;
        MeasureValue& v = out.Valeurs.items[k];
        v.Valeur = static_cast<float>(static_cast<std::int16_t>(bits)) / 10.0f;
        v.Alarme = (mask >> k) & 1u;
    };
    const auto n = static_cast<std::size_t>(channels);
    std::size_t k = 0;
#if defined(__SSE2__)
    // Four fields at a time where all sixteen characters are digits.
    for (; k + 4 <= n && putFourFields(p + 12 + 4 * k, date, mask >> k, out.DateVoie.items.data() + k,
                                       out.Valeurs.items.data() + k);
         k += 4) {
    }
#endif
    // Two fields at a time (eight digits at once).
    for (; k + 1 < n; k += 2) {
        const char* f = p + 12 + 4 * k;
        std::uint32_t a = 0, b = 0;
        // When the eight characters are not all hex digits, each field is read on its own.
        if (!hex_lines::hex4x2(f, a, b)) {
            a = fieldBits(f);
            b = fieldBits(f + 4);
        }
        put(k, a);
        put(k + 1, b);
    }
    // With an odd count, the last field is read alone. Channels past the count in out are left
    // untouched.
    if (k < n)
        put(k, fieldBits(p + 12 + 4 * k));
    return true;
}

} // namespace

bool DecodeMeasureLine(std::string_view line, int channels, MeasureRecord& out)
{
    // Converts each packed date on its own. The data-file reader passes a packed_dates object
    // instead.
    return decodeMeasure(line, channels, out, hex_lines::packedToDate);
}

bool ParseEventLine(const QString& line, EventRecord& event)
{
    if (line.size() != 14)
        return false;
    const QByteArray bytes = line.toLatin1();
    const std::string_view s(bytes.constData(), 14);
    // Only the date must be all hex digits; the channel and code keep their leading digits.
    if (!hex_lines::allHex(s.substr(0, 8)))
        return false;
    event.DateEvt = hex_lines::packedToDate(hex_lines::hexPrefix(s.substr(0, 8)));
    event.Voie = static_cast<std::uint8_t>(hex_lines::hexPrefix(s.substr(8, 2)));
    event.Code = static_cast<std::uint8_t>(hex_lines::hexPrefix(s.substr(10, 2)));
    // The checksum is tested last, so event is already filled even when this returns false.
    return IsLineChecksumOk(line);
}

bool ParseMeasureLine(const QString& line, int channels, QStringList& parts)
{
    if (channels < 0 || channels > kMaxChannels || line.size() != 14 + 4 * channels || !IsLineChecksumOk(line))
        return false;
    bool ok = false;
    // A line whose date does not decode is refused even though its checksum is right.
    DecodePackedDate(line.left(8), &ok);
    if (!ok)
        return false;
    parts.clear();
    // The value fields are cut at 8 + 4n, the same offsets EncodeMeasureLine writes them at.
    parts << line.left(8) << line.mid(8, 4);
    for (int n = 1; n <= channels; ++n)
        parts << line.mid(8 + 4 * n, 4);
    return true;
}

bool IsUsageLogLine(const QString& line)
{
    UsageLogRecord r;
    // Each call uses a fresh date reader.
    file_date_reader dates;
    return parseUsageLog(line, dates, r);
}

file_result SavePelionConfigFile(const QString& path, const LoggerRecord& record, const pelion_tables& tables)
{
    return SaveRecorderFile("SavePelionConfigFile", path, [&](text_writer& out, file_result&) {
        (void)WritePelionConfigSections(out, record, tables); // a failed section fails the writer: the commit says so
    });
}

file_result SavePelionDataFile(const QString& path, const LoggerRecord& record, const data_set& set,
                               const pelion_tables& tables, double start, double end)
{
    return SaveRecorderFile("SavePelionDataFile", path, [&](text_writer& out, file_result& result) {
        // If the configuration sections fail, nothing more is written.
        if (!WritePelionConfigSections(out, record, tables))
            return;
        out.line(commentLine(record.Commentaire));
        writeEventsAndMeasures(out, record, set, start, end, result);
        out.line(QStringLiteral("[LOG]"));
        writeUsageLog(out, record, set);
    });
}

file_result SavePelionLogFile(const QString& path, const LoggerRecord& record, const data_set& set,
                              const pelion_tables& tables)
{
    return SaveRecorderFile("SavePelionLogFile", path, [&](text_writer& out, file_result&) {
        if (!WritePelionConfigSections(out, record, tables))
            return;
        out.line(commentLine(record.Commentaire));
        out.line(QStringLiteral("[LOG]"));
        writeUsageLog(out, record, set);
    });
}

file_result OpenPelionConfigFile(const QString& path, LoggerRecord& record, pelion_tables& tablesOut)
{
    // Reading works on a copy, so a refused file leaves the caller's tables as they were.
    pelion_tables tables = tablesOut;
    QList<left_out_row> leftOutRows;
    // A configuration is written into recorders as it was read: a module or
    // slave row that cannot be read refuses the file rather than leave that
    // entry to whatever the tables held before. A channel row that cannot be
    // read is passed over and told: its channel has the settings of a
    // channel never set up.
    file_result r = OpenRecorderFile("OpenPelionConfigFile", path, true, record, [&](line_reader& in, LoggerRecord& work) {
        return ReadPelionConfigSections(in, work, tables, invalid_rows::refuse, &leftOutRows);
    });
    if (r) {
        tablesOut = std::move(tables);
        // A configuration file has no events, measurements or log entries, so the entries part of
        // the message is empty.
        TellLeftOutRows(leftOutRows, left_out_entries{}, r);
    }
    return r;
}

file_result OpenPelionDataFile(const QString& path, LoggerRecord& record, data_set& set, pelion_tables& tablesOut)
{
    const char* routine = "OpenPelionDataFile";
    auto& progress = platform::progress();
    progress.set_caption(ResText(2201));
    // The tables and the data are built apart from the caller's and handed over together only on
    // success.
    pelion_tables tables = tablesOut;
    data_set fresh;
    QList<left_out_row> leftOutRows;
    left_out_entries left;
    const auto sections = [&](line_reader& in, LoggerRecord& work) {
        // Unlike the configuration file, a bad module or slave row here is passed over and
        // reported, not refused.
        return ReadPelionConfigSections(in, work, tables, invalid_rows::pass_over, &leftOutRows);
    };
    const auto rest = [&](line_reader& in, LoggerRecord& work) {
        // The channel count comes from the configuration sections just read into work.
        const int channels = work.NbVoies;
        file_result result;

        // "[JALM]" header, then events until "[DATAS]".
        QString line;
        // Consumes one line without looking at its text. Otherwise a "[JALM]" header would reach
        // ParseEventLine and be counted as left out.
        if (!in.next(line))
            return file_result::failure(QStringLiteral("no alarm section"), file_damage::ends_early);
        long long events = 0;
        int eventsCut = 0;
        long long measureLines = 0;
        bool sawData = false;
        EventRecord event;
        while (in.next(line)) {
            if (line == QLatin1String("[DATAS]")) {
                sawData = true;
                break;
            }
            if (!ParseEventLine(line, event)) {
                // Empty lines are skipped without being counted.
                left.events += line.isEmpty() ? 0 : 1;
                continue;
            }
            if (events >= kMaxEvents) {
                ++eventsCut;
                continue;
            }
            // Entries are numbered from 1, so the count is raised before storing.
            fresh.EventData(++events) = event;
        }
        if (!sawData)
            return file_result::failure(QStringLiteral("no [DATAS] line"), file_damage::ends_early);

        // Measure lines, then the usage log after "[LOG]". Room for every line the
        // rest of the file can hold is reserved once; each row is written once.
        const auto lineBytes = static_cast<qsizetype>(15 + 4 * std::clamp(channels, 0, kMaxChannels));
        fresh.MeasureData.reserve(static_cast<std::size_t>(in.remainingBytes() / lineBytes + 1));
        long long measuresCut = 0;
        long long logs = 0;
        int logsCut = 0;
        bool sawLog = false;
        std::string_view bytes;
        MeasureRecord row; // channels past NbVoies stay empty
        hex_lines::packed_dates dates;
        std::size_t lineNo = 0;
        // Raw bytes are read here so measurement lines are decoded without building a QString.
        while (in.nextBytes(bytes)) {
            if ((++lineNo & 0x3FFF) == 0)
                progress.set_percent(in.percent());
            if (!sawLog) {
                if (bytes == "[LOG]") {
                    sawLog = true;
                    continue;
                }
                if (bytes.empty())
                    continue;
                // Counts every non-empty line before "[LOG]", read or not, for the other-kind test
                // below.
                ++measureLines;
                if (!decodeMeasure(bytes, channels, row, [&dates](std::uint32_t v) { return dates.toDate(v); }))
                    ++left.rows;
                else if (!fresh.MeasureData.append(row))
                    ++measuresCut;
                continue;
            }
            UsageLogRecord log;
            // Log lines are decoded from Windows-1252, and fromRawData wraps the bytes without
            // copying them.
            if (!parseUsageLog(platform::fromWindows1252(
                                   QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()))),
                               in.dates(), log)) {
                left.logs += bytes.empty() ? 0 : 1;
                continue;
            }
            if (logs >= kMaxUsageLogs) {
                ++logsCut;
                continue;
            }
            fresh.UsageLogData(++logs) = std::move(log);
        }
        // A file with no "[LOG]" is refused as cut, even when its measurements read well.
        if (!sawLog)
            return file_result::failure(QStringLiteral("the file ends before [LOG]: it was cut"), file_damage::ends_early);
        const std::size_t stored = fresh.MeasureData.stored();
        // Not one measurement line of this file: another kind of file under this name.
        if (measureLines > 0 && stored == 0 && measuresCut == 0)
            return file_result::failure(
                QStringLiteral("none of the %1 measurement lines is one of this file").arg(measureLines),
                file_damage::other_kind);
        // Lines that are none of the file's rows (damaged, or another file's).
        if (const long long leftOut = left.events + left.rows + left.logs)
            result.warnings.append(QStringLiteral("%1 lines that are no row of this file left out").arg(leftOut));
        // The cut counts also go into left, so the closing message reports them with the damaged
        // lines.
        left.eventsPast += eventsCut;
        left.rowsPast += measuresCut;
        left.logsPast += logsCut;
        if (eventsCut)
            result.warnings.append(QStringLiteral("%1 alarm events past %2 left out").arg(eventsCut).arg(kMaxEvents));
        if (measuresCut)
            result.warnings.append(
                QStringLiteral("%1 measurement records past %2 left out").arg(measuresCut).arg(kMaxMeasures));
        if (logsCut)
            result.warnings.append(
                QStringLiteral("%1 usage-log entries past %2 left out").arg(logsCut).arg(kMaxUsageLogs));

        // events never exceeds kMaxEvents, because events past it were only counted.
        work.NbAlarmes = static_cast<std::int16_t>(events);
        work.NbMesures = static_cast<float>(stored);
        // Every channel up to the count gets the stored row count; the channels past it get 0.
        for (int n = 1; n <= kMaxChannels; ++n)
            work.Voies(n).NbMesuresVoie = n <= channels ? static_cast<float>(stored) : 0.f;
        work.NbLogs = static_cast<std::int16_t>(logs);
        return result;
    };
    // A measurement line: a packed date, alarm bits and four digits a channel, a checksum.
    file_result result = OpenRecorderFile(routine, path, MaxTextDataBytes(96), false, record, sections, rest);
    if (result) {
        // The swap gives the caller the new data, and the old data leaves with fresh when the
        // function returns.
        set.swap(fresh);
        tablesOut = std::move(tables);
        progress.set_percent(100);
        TellLeftOutRows(leftOutRows, left, result);
        LogFileResult(routine, path, result);
    }
    return result;
}

file_result OpenPelionLogFile(const QString& path, LoggerRecord& record, data_set& set, pelion_tables& tablesOut)
{
    const char* routine = "OpenPelionLogFile";
    auto& progress = platform::progress();
    progress.set_caption(ResText(2201));
    pelion_tables tables = tablesOut;
    // The usage log is read into its own one-based store, sized to the capacity.
    one_based_vector<UsageLogRecord> logs(kMaxUsageLogs);
    QList<left_out_row> leftOutRows;
    left_out_entries left;
    const auto sections = [&](line_reader& in, LoggerRecord& work) {
        return ReadPelionConfigSections(in, work, tables, invalid_rows::pass_over, &leftOutRows);
    };
    const auto rest = [&](line_reader& in, LoggerRecord& work) {
        QString line;
        bool sawLog = false;
        // Everything up to "[LOG]" is skipped, so events and measurements are never parsed here.
        while (in.next(line))
            if (line == QLatin1String("[LOG]")) {
                sawLog = true;
                break;
            }
        if (!sawLog)
            return file_result::failure(QStringLiteral("no [LOG] line"), file_damage::ends_early);
        file_result result;
        long long count = 0;
        int cut = 0;
        UsageLogRecord log;
        while (in.next(line)) {
            if (!parseUsageLog(line, in.dates(), log)) {
                left.logs += line.isEmpty() ? 0 : 1;
                continue;
            }
            if (count >= kMaxUsageLogs) {
                ++cut;
                continue;
            }
            // Entries are numbered from 1, as in the data file.
            logs(++count) = log;
        }
        if (cut)
            result.warnings.append(
                QStringLiteral("%1 usage-log entries past %2 left out").arg(cut).arg(kMaxUsageLogs));
        if (left.logs)
            result.warnings.append(QStringLiteral("%1 lines that are no usage-log entry left out").arg(left.logs));
        left.logsPast += cut;
        work.NbLogs = static_cast<std::int16_t>(count);
        return result;
    };
    file_result result = OpenRecorderFile(routine, path, MaxTextDataBytes(0), false, record, sections, rest);
    if (result) {
        // Only the usage log is replaced; the set's events and measurements stay as they were.
        set.UsageLogData.swap(logs);
        tablesOut = std::move(tables);
        progress.set_percent(100);
        TellLeftOutRows(leftOutRows, left, result);
        LogFileResult(routine, path, result);
    }
    return result;
}

} // namespace tessaly
