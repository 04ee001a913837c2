/*
 * Writes an event log's records into workbook cells, one row per record, in the same column order
 * as the CSV path. It either continues the shared sheet of a merged conversion at the row carried
 * in from the previous file, or adds a sheet of its own. Whenever a row passes the limit, it opens
 * a continuation sheet and repeats the header block there.
 */
#include "engine/evt_to_sheet.h"

#include "engine/conversion_helpers.h"
#include "engine/engine_texts.h"
#include "engine/sheet_formats.h"

#include <optional>
#include <string>
#include <vector>

namespace tabulon {

using platform::Sheet;

bool EvtToSheet(ConversionContext& ctx, EvtConverter& converter, const std::uint8_t* bytes, std::size_t size,
                platform::Book* book, int& rowCounter, const QString& sheetName, std::uint16_t& sheetCounter)
{
    const EvtColumnSwitches& columns = ctx.Options().eventColumns;
    const QString& exportTime = ctx.Options().exportTime;
    const std::optional<EvtLog> parsed = EvtLog::Parse(bytes, size);
    if (!parsed || !book)
        return false;
    const EvtLog& log = *parsed;
    const bool layoutB = log.IsNewLayout();
    const std::wstring name = sheetName.isEmpty() ? std::wstring(L"unnamed") : sheetName.toStdWString();

    Sheet* sheet = converter.SharedSheet ? converter.SharedSheet : book->addSheet(name);
    if (!sheet) {
        ctx.Message(text::kFailedNewWorksheet);
        return false;
    }
    const SheetFormats formats = MakeSheetFormats(*book);

    std::vector<std::wstring> titles;
    for (int c : EvtShownColumns(log.Version(), columns))
        titles.push_back(EvtColumnTitle(c).toStdWString());
    const std::wstring exportText = exportTime.toStdWString();
    // A shared sheet resumes at the carried row and a new sheet starts at 0; any row of 0 or below
    // gets the header block.
    int row = converter.SharedSheet ? rowCounter : 0;
    auto writeHeader = [&](Sheet* s) {
        if (!exportText.empty()) {
            s->writeStr(row, 0, exportText);
            // This leaves the next row empty; e.g. with an export time the titles land in row 2
            // and the first record in row 3.
            row += 2;
        }
        for (std::size_t c = 0; c < titles.size(); ++c)
            s->writeStr(row, static_cast<int>(c), titles[c], formats.header);
        ++row;
    };
    if (row <= 0) {
        row = 0;
        writeHeader(sheet);
    }

    int ownCounter = 0;
    EvtRecord rec;
    std::size_t pos = kEvtHeaderLength;
    std::uint64_t records = 0;
    bool walked = true;
    for (; log.RecordAt(pos, rec); pos += rec.stride) {
        const WallClock t = LogTimeFields(rec.time);
        int col = 0;
        if (columns.eventNo)
            sheet->writeNum(row, col++, rec.eventNo);
        if (columns.category)
            sheet->writeNum(row, col++, rec.category);
        if (columns.date)
            sheet->writeNum(row, col++, book->datePack(t.year, t.month, t.day, t.hour, t.minute, t.second, 0),
                            formats.date);
        if (columns.time)
            sheet->writeNum(row, col++, book->datePack(0, 0, 0, t.hour, t.minute, t.second, 0), formats.time);
        sheet->writeStr(row, col++, EvtMessageText(rec).toStdWString());
        if (layoutB) {
            if (columns.occurrence)
                sheet->writeNum(row, col++, rec.occurrence);
            if (columns.elapsed)
                sheet->writeNum(row, col++, rec.elapsed);
        }
        ctx.CountRow();
        ++records;
        ++row;
        // E.g. writing row 60000 moves row to 60001, which opens the next sheet.
        if (row > kEvtSheetLastRow) {
            // The next sheet begins right after the row that passed the limit, even
            // when no record is left for it.
            Sheet* made = AddContinuationSheet(*book, converter.SharedSheet, sheetCounter, ownCounter, name, ctx);
            if (!made) {
                // Later files of a merged conversion start sheets of their own.
                converter.SharedSheet = nullptr;
                // Clearing walked skips the cut-record check, because the walk stopped before the
                // end of the bytes.
                walked = false;
                break;
            }
            sheet = made;
            row = 0;
            writeHeader(sheet);
        }
    }
    // Only a merged conversion carries the next row on to the following file; a single file leaves
    // 0.
    rowCounter = converter.SharedSheet ? row : 0;
    if (walked && log.EndsInsideRecordAt(pos))
        ReportCutRecord(ctx, records);
    return true;
}

} // namespace tabulon
