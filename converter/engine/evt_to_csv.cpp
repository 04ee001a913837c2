#include "evt_to_csv.h"

#include "conversion_helpers.h"

#include <charconv>

namespace tabulon {

namespace {

// Above this many cells (columns x rows) the view shows the first chunks only.
constexpr std::uint64_t kViewCellLimit = 6000000;

// Builds one row of quoted fields separated by commas.
class Row {
public:
    explicit Row(QString& out) : m_out(out) {}

    void Number(std::uint32_t value)
    {
        char buf[16];
        char* p = Open(buf);
        p = std::to_chars(p, buf + sizeof buf - 1, value).ptr;
        Close(buf, p);
    }
    void Date(const WallClock& t)
    {
        char buf[16];
        Close(buf, PutCsvDate(Open(buf), t));
    }
    void Time(const WallClock& t)
    {
        char buf[16];
        Close(buf, PutCsvTime(Open(buf), t));
    }
    void Text(const QString& text)
    {
        if (!m_first)
            m_out += QLatin1Char(',');
        m_first = false;
        m_out += CsvField(text);
    }
    void End() { m_out += QLatin1String("\r\n"); }

private:
    char* Open(char* buf)
    {
        char* p = buf;
        if (!m_first)
            *p++ = ',';
        m_first = false;
        *p++ = '"';
        return p;
    }
    void Close(char* buf, char* p)
    {
        *p++ = '"';
        m_out += QLatin1StringView(buf, p - buf);
    }

    QString& m_out;
    bool m_first = true;
};

} // namespace

bool EvtDispatch(const std::uint8_t* bytes, std::size_t size, TextChunks& chunks, std::uint8_t& newLayout,
                 ConvertMode mode, EditView* view, ProgressDialog* dialog, const EvtColumnSwitches& columns)
{
    const std::optional<EvtLog> parsed = EvtLog::Parse(bytes, size);
    if (!parsed)
        return false;
    const EvtLog& log = *parsed;
    const bool layoutB = log.IsNewLayout();
    newLayout = layoutB ? 1 : 0;

    int columnCount = 0;
    TextChunks out;
    out.push_back(EvtHeaderLine(log.Version(), columns, &columnCount));

    const std::uint64_t itemsPerPercent = (size - kEvtHeaderLength) / 100;
    std::uint64_t consumed = 0;
    std::uint16_t lastShown = 0;
    std::uint16_t lastFlushed = 0;
    std::uint16_t start = MillisecondsOfMinute();
    std::uint64_t rows = 0;
    QString current;
    EvtRecord rec;
    for (std::size_t pos = kEvtHeaderLength; log.RecordAt(pos, rec); pos += rec.stride) {
        consumed += rec.stride;
        if (!ReportProgress(itemsPerPercent, consumed, lastShown, start, kStageReading, dialog))
            return false;
        FlushEvery5Percent(itemsPerPercent, consumed, lastFlushed, out, current);

        const WallClock t = LogTimeFields(rec.time);
        Row row(current);
        if (columns.eventNo)
            row.Number(rec.eventNo);
        if (columns.category)
            row.Number(rec.category);
        if (columns.date)
            row.Date(t);
        if (columns.time)
            row.Time(t);
        row.Text(EvtMessageText(rec));
        if (layoutB) {
            if (columns.occurrence)
                row.Number(rec.occurrence);
            if (columns.elapsed)
                row.Number(rec.elapsed);
        }
        row.End();
        ++rows;
    }
    out.push_back(std::move(current));

    const std::uint8_t partial = static_cast<std::uint64_t>(columnCount) * rows > kViewCellLimit ? 1 : 0;
    ShowTextInView(out, mode, partial, view, dialog);
    chunks.insert(chunks.end(), std::make_move_iterator(out.begin()), std::make_move_iterator(out.end()));
    return true;
}

} // namespace tabulon
