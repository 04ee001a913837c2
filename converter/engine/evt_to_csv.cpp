/*
 * Streams an event log into CSV text. EvtWriteCsv writes the header and then walks the records.
 * Each row is built by a Row, which collects the quoted number, date and time fields in a reused
 * byte buffer and flushes that buffer to the output before every text field and at the row's end.
 * EvtDispatch parses the bytes, runs this walk into a chunk output and hands the chunks to the
 * view and to the caller.
 */
#include "engine/evt_to_csv.h"

#include "engine/conversion_helpers.h"

#include <charconv>
#include <string>

namespace tabulon {

namespace {

// Formats the ASCII fields of one row; texts go through the output.
class Row {
public:
    // The buffer is shared across rows and cleared here, so each Row starts empty without a fresh
    // allocation.
    Row(std::string& buffer, CsvOutput& out) : m_buffer(buffer), m_out(out) { m_buffer.clear(); }

    void Number(std::uint32_t value)
    {
        Open();
        char buf[16];
        m_buffer.append(buf, std::to_chars(buf, buf + sizeof buf, value).ptr);
        m_buffer += '"';
    }
    void Date(const WallClock& t)
    {
        Open();
        char buf[16];
        m_buffer.append(buf, PutCsvDate(buf, t));
        m_buffer += '"';
    }
    void Time(const WallClock& t)
    {
        Open();
        char buf[16];
        m_buffer.append(buf, PutCsvTime(buf, t));
        m_buffer += '"';
    }
    void Text(const QString& text)
    {
        // Fields already buffered go out first so the message lands after them; the flag asks for
        // a leading comma unless the message is the row's first field.
        m_out.Raw(m_buffer);
        m_buffer.clear();
        m_out.Text(text, !m_first);
        m_first = false;
    }
    void End()
    {
        m_out.Raw(m_buffer);
        m_out.EndRow();
    }

private:
    void Open()
    {
        if (!m_first)
            m_buffer += ',';
        m_first = false;
        m_buffer += '"';
    }

    std::string& m_buffer;
    CsvOutput& m_out;
    bool m_first = true;
};

} // namespace

bool EvtWriteCsv(ConversionContext& ctx, const LogSource& source, const EvtLog& log, CsvOutput& out,
                 std::uint64_t& rows)
{
    const EvtColumnSwitches& columns = ctx.Options().eventColumns;
    const bool layoutB = log.IsNewLayout();
    out.Header(EvtHeaderLine(log.Version(), columns));

    // Progress is measured in record bytes after the header; e.g. a 1016-byte log gives 10 bytes
    // per percent.
    const std::uint64_t itemsPerPercent = (log.Size() - kEvtHeaderLength) / 100;
    std::uint64_t consumed = 0;
    std::uint16_t lastShown = 0;
    std::uint16_t lastCut = 0;
    std::uint16_t start = MillisecondsOfMinute();
    std::size_t released = 0;
    std::string buffer;
    rows = 0;
    // The rows are known only once walked: the view's rule counts them as they come.
    out.Expect(EvtShownColumns(log.Version(), columns).size(), 0);
    EvtRecord rec;
    std::size_t pos = kEvtHeaderLength;
    // Inside the body, pos is the current record's start. The walk also stops once out reports
    // Complete, and then no cut record is reported.
    for (; !out.Complete() && log.RecordAt(pos, rec); pos += rec.stride) {
        consumed += rec.stride;
        if (!ReportProgress(itemsPerPercent, consumed, lastShown, start, kStageReading, ctx.Progress()))
            return false;
        CutEvery5Percent(itemsPerPercent, consumed, lastCut, out);

        const WallClock t = LogTimeFields(rec.time);
        Row row(buffer, out);
        if (columns.eventNo)
            row.Number(rec.eventNo);
        if (columns.category)
            row.Number(rec.category);
        if (columns.date)
            row.Date(t);
        if (columns.time)
            row.Time(t);
        // The message sits between time and occurrence, matching the header's column order.
        row.Text(EvtMessageText(rec));
        if (layoutB) {
            if (columns.occurrence)
                row.Number(rec.occurrence);
            if (columns.elapsed)
                row.Number(rec.elapsed);
        }
        row.End();
        ++rows;
        if (out.Failed())
            return false;
        // Release receives the current record's start once at least kReleaseEvery bytes have
        // passed since the last call.
        if (pos - released >= kReleaseEvery) {
            source.Release(pos);
            released = pos;
        }
    }
    if (!out.Complete() && log.EndsInsideRecordAt(pos))
        ReportCutRecord(ctx, rows);
    return true;
}

bool EvtDispatch(ConversionContext& ctx, const std::uint8_t* bytes, std::size_t size, TextChunks& chunks,
                 std::uint8_t& newLayout)
{
    const std::optional<EvtLog> parsed = EvtLog::Parse(bytes, size);
    if (!parsed)
        return false;
    // This is set before the conversion, so it holds the layout even when EvtWriteCsv returns
    // false.
    newLayout = parsed->IsNewLayout() ? 1 : 0;
    LogSource source;
    source.bytes = bytes;
    source.size = size;
    CsvChunkOutput out;
    std::uint64_t rows = 0;
    if (!EvtWriteCsv(ctx, source, *parsed, out, rows))
        return false;
    // This is read before Take, which hands over the output's chunks.
    const std::uint8_t partial = out.Partial() ? 1 : 0;
    TextChunks text = out.Take();
    ShowTextInView(text, ctx.Mode(), partial, ctx.View(), ctx.Progress());
    // The chunks are appended after whatever the caller already holds. On an early return the
    // local output is dropped and chunks stay untouched.
    chunks.insert(chunks.end(), std::make_move_iterator(text.begin()), std::make_move_iterator(text.end()));
    return true;
}

} // namespace tabulon
