/*
 * Turns a checked data log into CSV text. DtlWriteCsv does the work: it first plans one column per
 * channel (number with digits, or text with a decode type). Then, for each record, it writes the
 * quoted date and time, an optional millisecond field and the channel values into a row buffer,
 * and hands the row to a CsvOutput. DtlRowsToCsv takes the channel settings from the data-series
 * dialog, stores the millisecond choice in the context options for later conversions, and shows
 * the result in the view. DtlToCsvText first checks that the caller's settings match the log's
 * layout, then builds the whole text.
 */
#include "engine/dtl_to_csv.h"

#include "engine/conversion_helpers.h"
#include "engine/dtl_format.h"
#include "engine/engine_texts.h"

#include <string>
#include <vector>

namespace tabulon {

namespace {

// Only the fixed leading titles; callers append the channel titles and the line end.
QString TitleLine(bool millisecond)
{
    QString line = CsvField(LoadText(text::kDate));
    AppendCsvField(line, LoadText(text::kTime));
    if (millisecond)
        AppendCsvField(line, LoadText(text::kMillisecond));
    return line;
}

} // namespace

bool DtlWriteCsv(ConversionContext& ctx, const LogSource& source, const DtlLog& log,
                 const ChannelSettings& settings, bool millisecond, CsvOutput& out)
{
    // Progress is measured in record bytes after the header. For example, 10084 bytes with an
    // 84-byte header gives 100 bytes per percent.
    const std::uint64_t itemsPerPercent = (source.size - log.HeaderLength()) / 100;
    std::uint64_t itemsDone = 0;
    std::uint16_t lastShown = 0;
    std::uint16_t lastCut = 0;
    std::uint16_t start = MillisecondsOfMinute();
    const int n = log.ChannelCount();
    // Settings apply only when there is exactly one per channel; any other count leaves every
    // column on the file's defaults.
    const bool withSettings = settings.size() == static_cast<std::size_t>(n);
    ProgressDialog* dialog = ctx.Progress();

    // Per channel: numeric with its digits, or text with its type.
    struct Column {
        bool numeric = true;
        int digits = 0;
        std::int32_t textType = kString;
        const ChannelSetting* setting = nullptr;
    };
    std::vector<Column> columns(static_cast<std::size_t>(n));
    for (int c = 0; c < n; ++c) {
        Column& col = columns[static_cast<std::size_t>(c)];
        const std::int32_t fileType = log.Type(c);
        col.setting = withSettings ? &settings[static_cast<std::size_t>(c)] : nullptr;
        col.numeric = IsNumericType(fileType);
        // Without a setting, REAL32 gets 6 digits and every other numeric type gets 0.
        col.digits = col.setting ? col.setting->Digits : (fileType == kReal32 ? 6 : 0);
        // A setting overrides the decode type only with a string kind (kString or above). A
        // numeric setting type on a text channel keeps the file's own type.
        col.textType = (col.setting && col.setting->Type >= kString) ? col.setting->Type : fileType;
    }

    // Each row is formatted into this buffer and handed over in one piece (texts go
    // through the output, which quotes and encodes them).
    std::string row;
    // Room for the time fields plus about 40 bytes per channel; 8 channels reserve 384 bytes.
    row.reserve(64 + 40 * static_cast<std::size_t>(n));
    // File offset up to which the source bytes have already been released.
    std::size_t released = 0;
    out.Expect(static_cast<std::uint64_t>(n), log.RecordCount());
    // Stops early once the output reports it is complete, which is how the view keeps only its
    // first part.
    for (std::size_t r = 0; r < log.RecordCount() && !out.Complete(); ++r) {
        itemsDone += log.RecordLength();
        // A false result means the user cancelled, so nothing more is written.
        if (!ReportProgress(itemsPerPercent, itemsDone, lastShown, start, kStageReading, dialog))
            return false;
        CutEvery5Percent(itemsPerPercent, itemsDone, lastCut, out);
        const DtlRecordTime t = log.RecordTime(r);
        // Date, time and milliseconds are formatted into this stack buffer rather than through the
        // output's text path.
        char head[48];
        char* p = head;
        *p++ = '"';
        p = PutCsvDate(p, t);
        p = std::copy_n("\",\"", 3, p);
        p = PutCsvTime(p, t);
        *p++ = '"';
        if (millisecond) {
            p = std::copy_n(",\"", 2, p);
            p = PutInteger(p, t.millisecond);
            *p++ = '"';
        }
        // Replaces the previous row's contents, so each row starts with its own time fields.
        row.assign(head, p);
        for (int c = 0; c < n; ++c) {
            const Column& col = columns[static_cast<std::size_t>(c)];
            if (col.numeric) {
                AppendCsvNumber(row, log.NumericValue(r, c, col.setting), col.digits);
            } else {
                // Before a text field, the numbers gathered so far are flushed raw so that the
                // output's quoted, encoded text lands in its right place. The row is then cleared
                // so that later numbers follow the text.
                out.Raw(row);
                row.clear();
                out.Text(log.StringValue(r, c, col.textType), true);
            }
        }
        out.Raw(row);
        out.EndRow();
        if (out.Failed())
            return false;
        // End offset of record r. With an 84-byte header and 20-byte records, r = 0 gives 104.
        const std::size_t at = log.HeaderLength() + (r + 1) * log.RecordLength();
        if (at - released >= kReleaseEvery) {
            source.Release(at);
            released = at;
        }
    }
    // The cut record is reported only when every record was written, not for a view shown in part.
    if (!out.Complete() && log.EndsInsideRecord())
        ReportCutRecord(ctx, log.RecordCount());
    return true;
}

bool DtlRowsToCsv(ConversionContext& ctx, const LogSource& source, TextChunks& chunks, ChannelSettings& settings)
{
    const std::optional<DtlLog> log = DtlLog::Parse(source.bytes, source.size);
    if (!log)
        return false;
    // The dialog learns the channel count and whether a name block exists.
    std::unique_ptr<DataSeriesDialog> series = ctx.Ui().CreateDataSeriesDialog(log->ChannelCount(), log->HasNames());
    QString titles;
    // Also fills titles with the ,"name" fields that follow the Date and Time titles; false when
    // the dialog is cancelled.
    if (!DtlReadChannelNames(*series, source.bytes, source.size, log->FirstNamePos(), titles))
        return false;
    if (const std::optional<bool> choice = series->MillisecondChoice())
        ctx.Options().millisecondSetting = *choice;
    const bool millisecond = ctx.Options().millisecondSetting && log->HasMilliseconds();
    // The text kind chosen for a string channel goes with the settings (a column's
    // text type follows its setting).
    settings = series->GetChannels();
    // Default construction, unlike DtlToCsvText's kWholeText output.
    CsvChunkOutput out;
    out.Header(TitleLine(millisecond) + titles + QLatin1String("\r\n"));
    if (!DtlWriteCsv(ctx, source, *log, settings, millisecond, out))
        return false;
    // Passed to the view as 0 or 1.
    const std::uint8_t partial = out.Partial() ? 1 : 0;
    TextChunks text = out.Take();
    ShowTextInView(text, ctx.Mode(), partial, ctx.View(), ctx.Progress());
    // Appended after any chunks the caller already holds.
    chunks.insert(chunks.end(), std::make_move_iterator(text.begin()), std::make_move_iterator(text.end()));
    return true;
}

QString DtlHeaderLine(const DtlLog& log, bool millisecond)
{
    QString header = TitleLine(millisecond);
    // A log without a name block gets no channel titles, though its rows still carry channel
    // values.
    for (const QString& name : log.Names())
        AppendCsvField(header, name);
    header += QLatin1String("\r\n");
    return header;
}

bool DtlCsvSettingsFit(ConversionContext& ctx, const DtlLog& log, const ChannelSettings& settings)
{
    // An empty list passes and means file defaults.
    if (!settings.empty() && !SameChannelLayout(log.Layout(), settings)) {
        ctx.Message(text::kArgumentsInvalid, true);
        return false;
    }
    return true;
}

bool DtlToCsvText(ConversionContext& ctx, const std::uint8_t* bytes, std::size_t size, TextChunks& chunks,
                  const ChannelSettings& settings, int millisecond)
{
    const std::optional<DtlLog> log = DtlLog::Parse(bytes, size);
    if (!log || !DtlCsvSettingsFit(ctx, *log, settings))
        return false;
    // Only the value 1 turns the column on, and only for logs that store hundredths.
    const bool withMs = millisecond == 1 && log->HasMilliseconds();
    CsvChunkOutput out(CsvChunkOutput::kWholeText);
    out.Header(DtlHeaderLine(*log, withMs));
    // Only bytes and size are set.
    LogSource source;
    source.bytes = bytes;
    source.size = size;
    if (!DtlWriteCsv(ctx, source, *log, settings, withMs, out))
        return false;
    TextChunks text = out.Take();
    chunks.insert(chunks.end(), std::make_move_iterator(text.begin()), std::make_move_iterator(text.end()));
    return true;
}

} // namespace tabulon
