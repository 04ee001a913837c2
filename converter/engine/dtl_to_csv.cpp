#include "dtl_to_csv.h"

#include "conversion_helpers.h"
#include "dtl_format.h"
#include "engine_texts.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace tabulon {

namespace {

constexpr int kMaxDigits = 100;  // bounds a digit count read from a setting file

// Appends ,"<value with digits decimals>" as "%.*f" gives it.
void AppendNumber(QString& row, double value, int digits)
{
    if (digits < 0)
        digits = 6;  // what "%.*f" does with a negative precision
    digits = std::min(digits, kMaxDigits);
    char buf[512];
    buf[0] = ',';
    buf[1] = '"';
    auto [end, ec] = std::to_chars(buf + 2, buf + sizeof buf - 1, value, std::chars_format::fixed, digits);
    if (ec != std::errc())
        end = std::to_chars(buf + 2, buf + sizeof buf - 1, 0).ptr;
    *end++ = '"';
    row.append(QLatin1StringView(buf, end - buf));
}

// "YYYY/MM/DD","HH:MM:SS"
void AppendDateTime(QString& row, const DtlRecordTime& t)
{
    char buf[32];
    char* p = buf;
    *p++ = '"';
    p = PutCsvDate(p, t);
    *p++ = '"';
    *p++ = ',';
    *p++ = '"';
    p = PutCsvTime(p, t);
    *p++ = '"';
    row.append(QLatin1StringView(buf, p - buf));
}

void AppendInteger(QString& row, int value)
{
    char buf[24];
    buf[0] = ',';
    buf[1] = '"';
    char* end = std::to_chars(buf + 2, buf + sizeof buf - 1, value).ptr;
    *end++ = '"';
    row.append(QLatin1StringView(buf, end - buf));
}

QString TitleLine(bool millisecond)
{
    QString line = CsvField(LoadText(text::kDate));
    AppendCsvField(line, LoadText(text::kTime));
    if (millisecond)
        AppendCsvField(line, LoadText(text::kMillisecond));
    return line;
}

// Rows of every record into chunks (after chunk 0), cut at every 5 % of progress.
// settings: one per channel, or empty (REAL32 "%f", other numbers "%.0f", strings as
// in the file). False when the progress dialog was cancelled.
bool ConvertRecords(const DtlLog& log, std::size_t size, const ChannelSettings& settings,
                    bool millisecond, TextChunks& chunks, ProgressDialog* dialog)
{
    const std::uint64_t itemsPerPercent = (size - log.HeaderLength()) / 100;
    std::uint64_t itemsDone = 0;
    std::uint16_t lastShown = 0;
    std::uint16_t lastFlushed = 0;
    std::uint16_t start = MillisecondsOfMinute();
    const int n = log.ChannelCount();
    const bool withSettings = settings.size() == static_cast<std::size_t>(n);
    QString current;
    QString row;
    for (std::size_t r = 0; r < log.RecordCount(); ++r) {
        itemsDone += log.RecordLength();
        if (!ReportProgress(itemsPerPercent, itemsDone, lastShown, start, kStageReading, dialog))
            return false;
        FlushEvery5Percent(itemsPerPercent, itemsDone, lastFlushed, chunks, current);
        const DtlRecordTime t = log.RecordTime(r);
        row.clear();
        AppendDateTime(row, t);
        if (millisecond)
            AppendInteger(row, t.millisecond);
        for (int c = 0; c < n; ++c) {
            const std::int32_t fileType = log.Type(c);
            const ChannelSetting* s = withSettings ? &settings[static_cast<std::size_t>(c)] : nullptr;
            if (IsNumericType(fileType)) {
                const double v = log.NumericValue(r, c, s);
                const int digits = s ? s->Digits : (fileType == kReal32 ? 6 : 0);
                AppendNumber(row, v, digits);
            } else {
                const std::int32_t type = (s && s->Type >= kString) ? s->Type : fileType;
                AppendCsvField(row, log.StringValue(r, c, type));
            }
        }
        row += QLatin1String("\r\n");
        current += row;
    }
    chunks.push_back(std::move(current));
    return true;
}

void WriteTypeCode(std::uint8_t* bytes, int channel, std::int32_t type)
{
    const std::uint32_t u = static_cast<std::uint32_t>(type);
    std::uint8_t* p = bytes + 20 + 8 * static_cast<std::size_t>(channel);
    p[0] = static_cast<std::uint8_t>(u);
    p[1] = static_cast<std::uint8_t>(u >> 8);
    p[2] = static_cast<std::uint8_t>(u >> 16);
    p[3] = static_cast<std::uint8_t>(u >> 24);
}

} // namespace

bool DtlRowsToCsv(std::uint8_t* bytes, std::size_t size, TextChunks& chunks, ChannelSettings& settings,
                  ConvertMode mode, EditView* view, ProgressDialog* dialog)
{
    const std::optional<DtlLog> parsed = DtlLog::Parse(bytes, size);
    if (!parsed)
        return false;
    std::unique_ptr<DataSeriesDialog> series =
        conversionUi().CreateDataSeriesDialog(parsed->ChannelCount(), parsed->HasNames());
    QString titles;
    if (!DtlReadChannelNames(*series, bytes, size, parsed->FirstNamePos(), titles))
        return false;
    const bool millisecond = g_bMillisecond.load() != 0 && parsed->HasMilliseconds();
    TextChunks out;
    out.push_back(TitleLine(millisecond) + titles + QLatin1String("\r\n"));
    settings = series->GetChannels();

    // A text kind chosen for a string channel is written back into the channel table.
    for (int c = 0; c < parsed->ChannelCount() && static_cast<std::size_t>(c) < settings.size(); ++c) {
        const std::int32_t chosen = settings[static_cast<std::size_t>(c)].Type;
        if (!IsNumericType(parsed->Type(c)) && chosen >= kString)
            WriteTypeCode(bytes, c, chosen);
    }
    const std::optional<DtlLog> log = DtlLog::Parse(bytes, size);
    if (!log || !ConvertRecords(*log, size, settings, millisecond, out, dialog))
        return false;
    const std::uint64_t values = static_cast<std::uint64_t>(log->RecordCount()) * static_cast<std::uint64_t>(log->ChannelCount());
    const std::uint8_t partial = values > 6000000 ? 1 : 0;
    ShowTextInView(out, mode, partial, view, dialog);
    chunks.insert(chunks.end(), std::make_move_iterator(out.begin()), std::make_move_iterator(out.end()));
    return true;
}

bool DtlToCsvText(const std::uint8_t* bytes, std::size_t size, TextChunks& chunks,
                  const ChannelSettings& settings, int millisecond)
{
    const std::optional<DtlLog> log = DtlLog::Parse(bytes, size);
    if (!log)
        return false;
    if (!settings.empty() && !SameChannelLayout(log->Layout(), settings)) {
        conversionUi().ConsoleMessage(text::kArgumentsInvalid);
        return false;
    }
    const bool withMs = millisecond == 1 && log->HasMilliseconds();
    QString header = TitleLine(withMs);
    for (const QString& name : log->Names())
        AppendCsvField(header, name);
    header += QLatin1String("\r\n");
    chunks.push_back(std::move(header));
    ConvertRecords(*log, size, settings, withMs, chunks, nullptr);
    return true;
}

} // namespace tabulon
