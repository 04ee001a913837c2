#pragma once
// ".dtl" data logs to workbook sheets (XLS and XLSX output, and the merged sheet of
// a multi-file conversion).
#include "engine/conversion_context.h"
#include "engine/convert_types.h"
#include "platform/book.h"

#include <QString>
#include <cstddef>
#include <cstdint>

namespace tabulon {

// Holder of the sheet that every file of a merged conversion writes into: none for
// a single-file conversion; replaced by each overflow sheet "All_%02d".
struct DtlConverter {
    platform::Sheet* SharedSheet = nullptr;
};

// A sheet holds its header row and at most this many data rows ...
inline constexpr int kSheetMaxDataRows = 60000;
// ... and about this many cells (rows used, header counted, times columns).
inline constexpr long kSheetMaxCells = 1500000;

// Writes every record of the log into sheets of the book: a header row in the
// header format (bold dark red, centred), the date (format 14) and the time
// (format 46) cells, the milliseconds (version 0x12000 with the column on), then
// one cell per channel (scaled numbers, or texts). Continuation sheets "%s-%02d"
// of the title (or "All_%02d" of allCounter when the converter has a shared sheet)
// repeat the header. rowCounter carries the shared sheet's next row across files.
// False: not a data log, settings of another layout (301 on the console in mode 7),
// no book, more columns than a sheet of the book holds (kTooManyColumns, nothing
// written), or no first sheet (61215). True otherwise, also when a continuation
// sheet cannot be made (61215, the writing stops there).
// millisecond: 1 on, 0 off, kMillisecondFollowSetting: the context's setting.
[[nodiscard]] bool DtlToSheet(ConversionContext& ctx, DtlConverter& converter, const std::uint8_t* bytes, std::size_t size,
                platform::Book* book, int& rowCounter, const QString& title,
                const ChannelSettings& settings, std::uint16_t& allCounter, int millisecond);

} // namespace tabulon
