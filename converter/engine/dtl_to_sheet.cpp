/*
 * Writes every record of a data log into workbook sheets, one row per record. The layout, the book
 * and the column count are checked before any sheet is touched. The code then reuses the
 * converter's shared sheet or adds a new one, writes the header row, and writes a date cell, a
 * time cell, an optional millisecond cell and one cell per channel. Once the row or cell limit is
 * passed, it moves to a continuation sheet with the header repeated. For a shared sheet,
 * rowCounter carries the next free row from one file to the next.
 */
#include "engine/dtl_to_sheet.h"

#include "engine/dtl_format.h"
#include "engine/engine_texts.h"
#include "engine/sheet_formats.h"

#include <optional>
#include <string>
#include <vector>

namespace tabulon {

using platform::Sheet;

bool DtlToSheet(ConversionContext& ctx, DtlConverter& converter, const std::uint8_t* bytes, std::size_t size,
                platform::Book* book, int& rowCounter, const QString& title,
                const ChannelSettings& settings, std::uint16_t& allCounter, int millisecond)
{
    const ConvertMode mode = ctx.Mode();
    // Null bytes are treated as not a data log.
    const std::optional<DtlLog> parsed = bytes ? DtlLog::Parse(bytes, size) : std::nullopt;
    if (!parsed)
        return false;
    const DtlLog& log = *parsed;
    const int channels = log.ChannelCount();
    const bool withSettings = !settings.empty();
    if (withSettings && !SameChannelLayout(settings, log.Layout())) {
        // The mismatch message is given only on the command line; the result is false in every
        // mode.
        if (mode == kModeCommandLine)
            ctx.Message(text::kArgumentsInvalid);
        return false;
    }
    if (!book)
        return false;
    // The column needs a version 0x12000 log, plus either millisecond == 1 or the follow-setting
    // value with the context's setting on; 0 turns it off.
    const bool msColumn = log.HasMilliseconds()
                          && (millisecond == 1 || (millisecond == kMillisecondFollowSetting && ctx.Options().millisecondSetting));
    // Columns 0 and 1 hold date and time. For example, 5 channels with milliseconds give channel
    // columns 3 to 7 and 8 columns in all.
    const int firstChannelCol = msColumn ? 3 : 2;
    const long columns = firstChannelCol + channels;
    if (columns > book->maxColumns()) {
        // Refused whole rather than cut: the columns past the format's last are data.
        ctx.Message(text::kTooManyColumns);
        return false;
    }
    // An empty title becomes "unnamed".
    const std::wstring sheetTitle = title.isEmpty() ? std::wstring(L"unnamed") : title.toStdWString();

    Sheet* sheet = converter.SharedSheet ? converter.SharedSheet : book->addSheet(sheetTitle);
    if (!sheet) {
        ctx.Message(text::kFailedNewWorksheet);
        return false;
    }
    const SheetFormats formats = MakeSheetFormats(*book);


    // Header texts: Date, Time, [Millisecond], the names of the name block.
    std::vector<std::wstring> header{LoadText(text::kDate).toStdWString(), LoadText(text::kTime).toStdWString()};
    if (msColumn)
        header.push_back(LoadText(text::kMillisecond).toStdWString());
    for (const QString& name : log.Names())
        header.push_back(name.toStdWString());
    auto writeHeader = [&](Sheet* s) {
        for (std::size_t c = 0; c < header.size(); ++c) {
            // Empty texts leave their cell blank, and channels without a name block get no header
            // cell.
            if (!header[c].empty())
                s->writeStr(0, static_cast<int>(c), header[c], formats.header);
        }
    };

    // Per channel: numeric or text, and the text type to decode with: the setting's
    // text type when it gives one, else the channel's own (as the CSV rows do).
    std::vector<bool> numeric(static_cast<std::size_t>(channels));
    std::vector<std::int32_t> textType(static_cast<std::size_t>(channels), kString);
    for (int c = 0; c < channels; ++c) {
        const auto ci = static_cast<std::size_t>(c);
        numeric[ci] = IsNumericType(log.Type(c));
        textType[ci] = withSettings && settings[ci].Type >= kString ? settings[ci].Type : log.Type(c);
    }

    // On a shared sheet, a rowCounter of 0 or less means its header has not been written yet.
    int row = converter.SharedSheet ? rowCounter : 0;
    int sheetCounter = 0;
    bool walked = true;
    if (row <= 0) {
        writeHeader(sheet);
        row = 1;
    }
    for (std::size_t r = 0; r < log.RecordCount(); ++r) {
        const DtlRecordTime t = log.RecordTime(r);
        sheet->writeNum(row, 0,
                        book->datePack(t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond),
                        formats.date);
        // The time cell packs only the time of day, with the date fields and milliseconds at 0.
        sheet->writeNum(row, 1, book->datePack(0, 0, 0, t.hour, t.minute, t.second, 0), formats.time);
        if (msColumn)
            sheet->writeNum(row, 2, t.millisecond);
        for (int c = 0; c < channels; ++c) {
            const auto ci = static_cast<std::size_t>(c);
            if (numeric[ci]) {
                sheet->writeNum(row, firstChannelCol + c,
                                log.NumericValue(r, c, withSettings ? &settings[ci] : nullptr));
            } else {
                sheet->writeStr(row, firstChannelCol + c, log.StringValue(r, c, textType[ci]).toStdWString());
            }
        }
        ctx.CountRow();
        ++row;
        // After writing data row N, row is N + 1. With 10 columns the 60000-row limit moves on
        // after 60000 data rows; with 100 columns, 15001 × 100 passes 1500000, so the move comes
        // after 15000 data rows.
        if (static_cast<long>(row) * columns > kSheetMaxCells || row > kSheetMaxDataRows) {
            // A continuation sheet begins, even when no record is left for it.
            Sheet* next =
                AddContinuationSheet(*book, converter.SharedSheet, allCounter, sheetCounter, sheetTitle, ctx);
            // Writing stops here, but the result stays true; the cut record is then left
            // unreported.
            if (!next) {
                walked = false;
                break;
            }
            sheet = next;
            writeHeader(sheet);
            row = 1;
        }
    }
    // Hands the next free row back for the next file on the shared sheet.
    rowCounter = converter.SharedSheet ? row : 0;
    if (walked && log.EndsInsideRecord())
        ReportCutRecord(ctx, log.RecordCount());
    return true;
}

} // namespace tabulon
