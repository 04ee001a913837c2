/*
 * Reads a panel data log stored in SQLite and writes its rows as CSV text, as chunks for the view,
 * or into workbook sheets. Each conversion first runs DataLogSource::Open, which reads the channel
 * layout, walks every row time once to count rows per day and settle the date range, and checks
 * any given channel list. A second SELECT over the data table then writes the rows. RowClock turns
 * each time text into calendar fields and reuses the cached day while rows stay on it.
 */
#include "engine/sqlite_datalog.h"

#include "engine/conversion_helpers.h"
#include "engine/dtl_format.h"
#include "engine/csv_output.h"
#include "engine/dtl_to_sheet.h"
#include "engine/engine_texts.h"
#include "engine/sheet_formats.h"
#include "engine/sqlite_sheets.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>
#include <vector>

namespace tabulon {

namespace {

// Open clamps word counts from data_format to 0..kMaxWords, so a negative or huge size never
// reaches StringValue's byte limit.
constexpr std::int32_t kMaxWords = 1 << 20;  // bounds a string channel's size

struct DbChannel {
    QString name;  // "" when the file gives none
    std::int32_t type = 0;
    std::int32_t words = 0;
    bool IsString() const { return type == kString || type == kUnicode || type == kReverseString; }
};

// Time of a row: calendar fields and milliseconds.
struct RowTime {
    DateYmd date;
    int hour = 0, minute = 0, second = 0;
    int millisecond = 0;
};

// The times of the rows, read from their texts: rows of one day (they mostly come in
// time order) cost one calendar computation.
class RowClock {
public:
    // Whole seconds go through dayOffset and the fraction is parsed separately. The date comes
    // from the cached day, and only hour, minute and second are divided out of the offset: an
    // offset of 3661 gives 1:01:01.
    RowTime Of(std::string_view text)
    {
        const std::int64_t inDay = dayOffset(TimeSeconds(text));
        RowTime r;
        r.date = m_date;
        r.hour = static_cast<int>(inDay / 3600);
        r.minute = static_cast<int>(inDay / 60 % 60);
        r.second = static_cast<int>(inDay % 60);
        r.millisecond = FractionMilliseconds(text);
        return r;
    }
    // The calendar date of a time (seconds since 1970, UTC).
    const DateYmd& DateOf(std::int64_t seconds)
    {
        dayOffset(seconds);
        return m_date;
    }

private:
    // Seconds since the start of the day of seconds (kept as the current day), in the
    // years 1 to 9999.
    std::int64_t dayOffset(std::int64_t seconds)
    {
        // Example: seconds 90061 lies outside the cached day, GmTimeSigned gives 01:01:01 on its
        // day, so m_dayStart becomes 90061 - 3661 = 86400 and the offset is 3661. Any later time
        // below 172800 reuses that day.
        seconds = std::clamp<std::int64_t>(seconds, -62135596800LL, 253402300799LL);
        if (seconds < m_dayStart || seconds >= m_dayStart + 86400) {
            std::tm t;
            GmTimeSigned(t, seconds);
            m_date = {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday};
            m_dayStart = seconds - (t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec);
        }
        return seconds - m_dayStart;
    }

    DateYmd m_date;
    // Starting this high puts every clamped time below m_dayStart, so the first call always
    // computes its day, and m_dayStart + 86400 cannot overflow.
    std::int64_t m_dayStart = std::numeric_limits<std::int64_t>::max() - 86400;
};

// The opened log: its channels, its row count and the date range.
class DataLogSource {
public:
    // Opening steps of both conversions; false after the failure was reported (a
    // cancelled date question is not reported).
    bool Open(const QString& path, ConversionContext& ctx, const ChannelSettings& given, bool askRange,
              LogDateRange& range)
    {
        if (!OpenLogDbOrReport(db, path, ctx))
            return false;
        {
            DbStatement format(db, "SELECT * FROM data_format");
            if (!format.ok() || format.ColumnCount() < 4) {
                ReportNotALog(ctx);
                return false;
            }
            int rc;
            // Next gives 1 for a row, 0 at the end and a negative value on failure. On failure
            // Open returns without calling ReportNotALog.
            while ((rc = format.Next(ctx)) == 1) {
                DbChannel c;
                c.name = Utf8UpToNul(format.Text(1));
                c.type = DbTypeCode(format.Text(2));
                c.words = std::clamp<std::int32_t>(format.Int(3), 0, kMaxWords);
                channels.push_back(std::move(c));
            }
            if (rc < 0)
                return false;
        }
        {
            DbStatement data(db, "SELECT * FROM data");
            // Column 0 is unused and column 1 holds the time, with one column per channel from
            // column 2, so the table needs at least 2 + channels columns.
            if (!data.ok() || static_cast<std::size_t>(data.ColumnCount()) < 2 + channels.size()) {
                ReportNotALog(ctx);
                return false;
            }
            // Only the times are read here: the time column alone when it has its
            // usual name (the same rows in the same order: no index is used).
            DbStatement times(db, data.ColumnName(1) == "time" ? "SELECT time FROM data NOT INDEXED" : nullptr);
            // If the time-only statement is not usable (column 1 is not named time, or its prepare
            // failed), the full statement is walked and its column 1 is read.
            DbStatement& walk = times.ok() ? times : data;
            const int timeColumn = times.ok() ? 0 : 1;
            DateListBuilder dates(range);
            RowClock rowClock;
            int rc;
            while ((rc = walk.Step()) == 1) {
                // rowCount counts every row whatever its date. It later sizes the progress and the
                // 5 % cuts, while RowsIn gives the rows actually written.
                ++rowCount;
                const std::int64_t seconds = TimeSeconds(walk.Text(timeColumn));
                const DateYmd& date = rowClock.DateOf(seconds);
                dates.Add(seconds, date);
                CountDay(date);
            }
            if (rc < 0) {
                ReportNotALog(ctx);
                return false;
            }
            dates.Finish();
            // A log whose rows all have the time 0 has no dates: such rows lie
            // outside every range.
            if (dates.Empty())
                range.start = range.end = DateYmd{};
            else if (askRange && !AskDbDateRange(path, ctx, range))
                return false;
            else if (!askRange)
                KeepDateRange(ctx, range);
        }
        // A given list must match the file's channel types and word sizes, because the writers
        // index it by channel position. A mismatch fails the conversion, with a console message
        // only in command-line mode.
        if (!given.empty()) {
            ChannelSettings reference;
            for (const DbChannel& c : channels) {
                ChannelSetting s;
                s.Type = c.type;
                s.WordSize = c.words;
                reference.push_back(s);
            }
            if (!SameChannelLayout(reference, given)) {
                if (ctx.Mode() == kModeCommandLine)
                    ctx.Ui().ConsoleMessage(text::kArgumentsInvalid);
                return false;
            }
        }
        return true;
    }

    QString Title(std::size_t c) const
    {
        // The index starts at 0: an unnamed third channel is titled data_format_2.
        return channels[c].name.isEmpty() ? QStringLiteral("data_format_%1").arg(c) : channels[c].name;
    }

    // The rows dated in the range (their dates as the rows are written).
    std::uint64_t RowsIn(const LogDateRange& range) const
    {
        std::uint64_t n = 0;
        // A date split over several runs is summed once per run, so each row is still counted
        // exactly once.
        for (const auto& [date, rows] : m_days)
            if (InDateRange(date, range))
                n += rows;
        return n;
    }

    LogDb db;
    std::vector<DbChannel> channels;
    std::uint64_t rowCount = 0;

private:
    // Rows of a log come mostly in time order: one entry per run of the same day.
    void CountDay(const DateYmd& d)
    {
        // Only a change from the last entry's date opens a new entry: dates A, A, B, A give (A,2),
        // (B,1), (A,1).
        if (m_days.empty() || !(m_days.back().first == d))
            m_days.emplace_back(d, 0);
        ++m_days.back().second;
    }

    std::vector<std::pair<DateYmd, std::uint64_t>> m_days;
};

// A string channel's value: the stored bytes, at most two per word, as the type decodes them.
QString StringValue(const DbStatement& st, int column, const DbChannel& c, std::int32_t type)
{
    const std::string_view v = st.Text(column);
    // Example: a channel of 3 words whose value holds 10 bytes decodes 6 bytes. An empty value or
    // 0 words gives an empty string without calling the decoder.
    const std::size_t n = std::min(v.size(), 2 * static_cast<std::size_t>(c.words));
    if (n == 0)
        return QString();
    return ChannelStringText(reinterpret_cast<const std::uint8_t*>(v.data()), n, type);
}

// Cuts the text at each new non-zero multiple of 5 % of the rows.
class ChunkCutter {
public:
    explicit ChunkCutter(std::uint64_t total) : m_perPercent(total / 100) {}
    void Step(std::uint64_t done, CsvOutput& out)
    {
        // Example: 1000 rows give 10 per percent, so cuts fall at rows 50, 100, 150 and so on,
        // each once because a repeated percent is skipped. Under 100 rows the percent is 100 from
        // the first call, which gives one cut before the first row.
        const std::uint64_t percent = m_perPercent == 0 ? 100 : done / m_perPercent;
        if (percent == m_last || percent == 0 || percent % 5 != 0)
            return;
        m_last = percent;
        out.Cut();
    }

private:
    std::uint64_t m_perPercent;
    std::uint64_t m_last = 0;
};

} // namespace

std::int32_t DbTypeCode(std::string_view n)
{
    static constexpr struct {
        const char* name;
        std::int32_t code;
    } kTypes[] = {{"BOOL", kBool},     {"INT8", kInt8},     {"INT16", kInt16},   {"INT32", kInt32},
                  {"INT64", kInt64},   {"UINT8", kUint8},   {"UINT16", kUint16}, {"UINT32", kUint32},
                  {"UINT64", kUint64}, {"BCD16", kBcd16},   {"BCD32", kBcd32},   {"BCD64", kBcd64},
                  {"REAL32", kReal32}, {"REAL64", kReal64}, {"STRING", kString}};
    for (const auto& t : kTypes)
        if (n == t.name)
            return t.code;
    return 0;
}

int FractionMilliseconds(std::string_view text)
{
    const std::size_t dot = text.find('.');
    if (dot == std::string_view::npos)
        return 0;
    int ms = 0;
    int scale = 100;
    // At most three digits count, each with a tenth of the previous weight, so further digits are
    // dropped, not rounded: ".1239" gives 123. A non-digit ends the fraction early.
    for (std::size_t i = dot + 1; i < text.size() && scale > 0 && text[i] >= '0' && text[i] <= '9'; ++i) {
        ms += (text[i] - '0') * scale;
        scale /= 10;
    }
    return ms;
}

namespace {

QString HeaderLine(const DataLogSource& src, bool withMs)
{
    // The fields are Date, Time, the optional Millisecond and one title per channel, and the line
    // ends with CRLF.
    QString header = CsvField(LoadText(text::kDate));
    AppendCsvField(header, LoadText(text::kTime));
    if (withMs)
        AppendCsvField(header, LoadText(text::kMillisecond));
    for (std::size_t c = 0; c < src.channels.size(); ++c)
        AppendCsvField(header, src.Title(c));
    header += QLatin1String("\r\n");
    return header;
}

// The header line and the rows dated in the range. list: none or one entry per
// channel (digits and scaling; with stringTypes, the text variant of string
// channels too). written receives the rows written.
bool WriteCsvRows(DataLogSource& src, const ChannelSettings& list, bool withMs, bool stringTypes,
                  ConversionContext& ctx, const LogDateRange& range, CsvOutput& out, std::uint64_t& written)
{
    DbStatement st(src.db, "SELECT * FROM data");
    if (!st.ok()) {
        ReportNotALog(ctx);
        return false;
    }
    out.Header(HeaderLine(src, withMs));

    const bool withList = !list.empty();
    const std::size_t n = src.channels.size();
    // The output is told the channel count and the number of rows that will pass the date filter.
    // The loop ends once the output reports itself complete.
    out.Expect(n, src.RowsIn(range));
    ShortDateText dates;
    RowClock rowClock;
    ChunkCutter cutter(src.rowCount);
    written = 0;
    char buf[1024];
    char* const bufEnd = buf + sizeof buf;
    DbProgress progress(ctx, src.rowCount, kStageReading);
    // r counts rows read, including those skipped by date, so progress and cuts follow the
    // position in the table rather than the rows written.
    for (std::uint64_t r = 0; !out.Complete(); ++r) {
        if (!progress.Step(r))
            return false;
        cutter.Step(r, out);
        const int rc = st.Next(ctx);
        if (rc < 0)
            return false;
        if (rc == 0)
            break;
        const RowTime t = rowClock.Of(st.Text(1));
        // Rows out of the range are skipped: a panel whose clock was set back may
        // have later rows dated inside it.
        if (!InDateRange(t.date, range))
            continue;
        out.Text(dates.Of(t.date), false);
        // The date has already gone out as a text field, so buf starts with the separator and the
        // quoted time. Numeric fields collect in buf and reach the output through Raw in one
        // piece.
        char* p = buf;
        *p++ = ',';
        *p++ = '"';
        p = PutTimeOfDay(p, t.hour, t.minute, t.second);
        *p++ = '"';
        if (withMs) {
            *p++ = ',';
            *p++ = '"';
            p = std::to_chars(p, bufEnd, t.millisecond).ptr;
            *p++ = '"';
        }
        for (std::size_t c = 0; c < n; ++c) {
            const DbChannel& ch = src.channels[c];
            const int column = static_cast<int>(c) + 2;
            if (ch.IsString()) {
                // A string field flushes buf first, because Text writes straight to the output and
                // would otherwise come before the bytes still held in buf.
                out.Raw(std::string_view(buf, static_cast<std::size_t>(p - buf)));
                p = buf;
                // The list's text variant is used only with stringTypes, a list and a list type at
                // or above kString. Otherwise the bytes decode as kString.
                const std::int32_t type = stringTypes && withList && list[c].Type >= kString ? list[c].Type : kString;
                out.Text(StringValue(st, column, ch, type), true);
                continue;
            }
            // buf is flushed whenever fewer than kCsvNumberRoom bytes remain, so the next number
            // cannot run past bufEnd.
            if (bufEnd - p < static_cast<std::ptrdiff_t>(kCsvNumberRoom)) {
                out.Raw(std::string_view(buf, static_cast<std::size_t>(p - buf)));
                p = buf;
            }
            const double v = st.Double(column);
            if (withList)
                p = PutCsvNumber(p, ApplyScaling(v, list[c]), list[c].Digits);
            else
                p = PutCsvNumber(p, v, ch.type == kReal32 || ch.type == kReal64 ? 6 : 0);
        }
        out.Raw(std::string_view(buf, static_cast<std::size_t>(p - buf)));
        out.EndRow();
        if (out.Failed())
            return false;
        ++written;
    }
    return !out.Failed();
}

} // namespace

bool DtlDbToCsvText(const QString& path, const ChannelSettings& channels, int millisecond,
                    ConversionContext& ctx, LogDateRange& range, CsvOutput& out)
{
    DataLogSource src;
    if (!src.Open(path, ctx, channels, true, range))
        return false;
    std::uint64_t written = 0;
    // Save As writes the text the view shows: string channels as the kind chosen there.
    const bool stringTypes = ctx.Mode() == kModeSaveAs;
    return WriteCsvRows(src, channels, millisecond == 1, stringTypes, ctx, range, out, written);
}

bool DtlDbRowsToCsv(TextChunks& chunks, const QString& path, ChannelSettings& channels, ConversionContext& ctx,
                    LogDateRange& range, EditView* view, ProgressDialog* dialog)
{
    DataLogSource src;
    // Open gets no channel list, so no layout check is made here; the dialog supplies the list
    // used for writing.
    if (!src.Open(path, ctx, {}, true, range))
        return false;
    bool namesGiven = false;
    for (const DbChannel& c : src.channels)
        namesGiven = namesGiven || !c.name.isEmpty();
    std::unique_ptr<DataSeriesDialog> series =
        ctx.Ui().CreateDataSeriesDialog(static_cast<int>(src.channels.size()), namesGiven);
    for (std::size_t j = 0; j < src.channels.size(); ++j)
        series->SetChannel(static_cast<int>(j), &src.channels[j].name, src.channels[j].type, src.channels[j].words);
    if (!series->DoModal())
        return false;
    // The millisecond setting changes only when the dialog returns a choice; otherwise the stored
    // setting decides the column.
    if (const std::optional<bool> choice = series->MillisecondChoice())
        ctx.Options().millisecondSetting = *choice;
    const ChannelSettings chosen = series->GetChannels();
    std::uint64_t written = 0;
    CsvChunkOutput chunkOut;
    const bool ok = WriteCsvRows(src, chosen, ctx.Options().millisecondSetting, true, ctx, range, chunkOut, written);
    const std::uint8_t partial = chunkOut.Partial() ? 1 : 0;
    TextChunks out = chunkOut.Take();
    // The confirmed list goes back to the caller whenever a row was written, even when the writing
    // then failed.
    if (written > 0)
        channels = chosen;
    if (!ok)
        return false;
    ShowTextInView(out, ctx.Mode(), partial, view, dialog);
    chunks.insert(chunks.end(), std::make_move_iterator(out.begin()), std::make_move_iterator(out.end()));
    return true;
}

bool DtlDbToSheet(platform::Book* book, const QString& sheetName, const ChannelSettings& channels,
                  const QString& path, int millisecond, ConversionContext& ctx, LogDateRange& range)
{
    DataLogSource src;
    // Save As and Export do not ask for the date range; Open passes it to KeepDateRange instead.
    const bool askRange = ctx.Mode() != kModeSaveAs && ctx.Mode() != kModeExport;
    if (!src.Open(path, ctx, channels, askRange, range))
        return false;
    // Open, including any date question, runs before this check, so a null book still reads the
    // whole file first.
    if (!book)
        return false;
    const bool withMs = millisecond == 1 || (millisecond == kMillisecondFollowSetting && ctx.Options().millisecondSetting);
    const bool withList = !channels.empty();
    const std::wstring name = sheetName.isEmpty() ? std::wstring(L"unnamed") : sheetName.toStdWString();
    platform::Sheet* sheet = book->addSheet(name);
    if (!sheet) {
        ctx.Message(text::kFailedNewWorksheet);
        return false;
    }
    const SheetFormats formats = MakeSheetFormats(*book);
    std::vector<std::wstring> titles{LoadText(text::kDate).toStdWString(), LoadText(text::kTime).toStdWString()};
    if (withMs)
        titles.push_back(LoadText(text::kMillisecond).toStdWString());
    for (std::size_t c = 0; c < src.channels.size(); ++c)
        titles.push_back(src.Title(c).toStdWString());
    const auto writeHeader = [&](platform::Sheet* s) {
        for (std::size_t c = 0; c < titles.size(); ++c)
            s->writeStr(0, static_cast<int>(c), titles[c], formats.header);
    };
    writeHeader(sheet);

    DbStatement st(src.db, "SELECT * FROM data");
    if (!st.ok()) {
        ReportNotALog(ctx);
        return false;
    }
    ShortDateText dates;
    RowClock rowClock;
    int row = 1;
    int ownCounter = 0;
    for (;;) {
        const int rc = st.Next(ctx);
        if (rc < 0)
            return false;
        if (rc == 0)
            break;
        const RowTime t = rowClock.Of(st.Text(1));
        if (!InDateRange(t.date, range))
            continue;
        int col = 0;
        sheet->writeStr(row, col++, dates.Of(t.date).toStdWString());
        // The time of day is written as an elapsed-time number with the time format, while the
        // date stays a text cell from ShortDateText.
        sheet->writeNum(row, col++, book->datePack(0, 0, 0, t.hour, t.minute, t.second, 0), formats.time);
        if (withMs)
            sheet->writeNum(row, col++, t.millisecond);
        for (std::size_t c = 0; c < src.channels.size(); ++c) {
            const DbChannel& ch = src.channels[c];
            const int column = static_cast<int>(c) + 2;
            if (ch.IsString()) {
                // Unlike the CSV path, a list's text variant applies in every mode here.
                const std::int32_t type = withList && channels[c].Type >= kString ? channels[c].Type : kString;
                sheet->writeStr(row, col++, StringValue(st, column, ch, type).toStdWString());
            } else {
                const double v = st.Double(column);
                sheet->writeNum(row, col++, withList ? ApplyScaling(v, channels[c]) : v);
            }
        }
        ctx.CountRow();
        ++row;
        // After the increment, row counts the header plus the rows written, and col holds the
        // cells of the row just written. The limits are therefore checked after each row, before
        // the next one is placed.
        if (static_cast<long long>(row) * col > kSheetMaxCells || row > kSheetMaxDataRows) {
            // When a sheet cannot be added the writing stops; the rows written so far stay and the
            // function still returns true.
            platform::Sheet* next = AddDbContinuationSheet(*book, name, ownCounter, ctx);
            if (!next)
                break;
            sheet = next;
            writeHeader(sheet);
            row = 1;
        }
    }
    return true;
}

} // namespace tabulon
