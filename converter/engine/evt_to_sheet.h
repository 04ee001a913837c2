#pragma once
// ".evt" event logs to workbook sheets (XLS and XLSX output, and the merged sheet of
// a multi-file conversion).
#include "engine/conversion_context.h"
#include "engine/convert_types.h"
#include "engine/evt_format.h"
#include "platform/book.h"

#include <QString>
#include <cstddef>
#include <cstdint>

namespace tabulon {

// Holder of the sheet that every file of a merged conversion writes into: none for
// a single-file conversion; replaced by each overflow sheet "All_%02d".
struct EvtConverter {
    platform::Sheet* SharedSheet = nullptr;
};

// Rows 0 to this one are used on a sheet, header rows included.
inline constexpr int kEvtSheetLastRow = 60000;

// Writes every whole record of the log into sheets of the book. A sheet begins with
// the header block: the export time (when the export time is not empty) in row 0 and an
// empty row 1, then the switched-on titles in the header format. Each record gives
// its switched-on cells: event number and category as numbers, the date (format 14)
// and the time (format 46), the message as text, then occurrence count and elapsed
// time (layout B). Overflow sheets "%s-%02d" of the sheet name (or "All_%02d" of
// sheetCounter with a shared sheet) repeat the header block. row carries the shared
// sheet's next row across files (0 without one). False: not an event log, no book,
// or no first sheet (61215, console in mode 7). True otherwise, also when an overflow
// sheet cannot be made (61215; the writing stops there and the shared sheet is given up).
// The columns and the export time come from ctx.Options().
[[nodiscard]] bool EvtToSheet(ConversionContext& ctx, EvtConverter& converter, const std::uint8_t* bytes, std::size_t size,
                platform::Book* book, int& row, const QString& sheetName, std::uint16_t& sheetCounter);

} // namespace tabulon
