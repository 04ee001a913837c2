#pragma once
// The panel's data log kept as a SQLite database: table "data_format" (one row per
// channel: -, name, type name, size in 16-bit words) and table "data" (one row per
// record: -, time "<seconds since 1970 UTC>.<fraction>", then one value per channel).
// To CSV text chunks and to workbook sheets.
#include "engine/convert_types.h"
#include "engine/csv_output.h"
#include "platform/book.h"
#include "engine/sqlite_db.h"

#include <QString>
#include <cstdint>
#include <string_view>

namespace tabulon {

// Channel type name to DataType code (exact, case-sensitive; unknown names 0).
std::int32_t DbTypeCode(std::string_view typeName);

// Milliseconds of a time text: the fraction digits after its first "." as a
// fraction of a second (".5" 500, ".05" 50, ".1234" 123); 0 without a fraction.
int FractionMilliseconds(std::string_view timeText);

// The file conversion: header line and the rows dated in the range (asked outside
// modes 3 to 7; the whole range otherwise) into the output, cut at every 5 % of
// the rows. channels: none (REAL32 and REAL64 "%f", other numbers with
// no decimals) or one per channel of the file's layout (its digits and scaling; 301
// in mode 7 when it does not fit). millisecond 1: the Millisecond column.
// False when the file cannot be read (61207 / 300 reported), the list does not fit,
// the date question is cancelled, the progress cancelled or the output failed.
[[nodiscard]] bool DtlDbToCsvText(const QString& path, const ChannelSettings& channels, int millisecond,
                    ConversionContext& ctx, LogDateRange& range, CsvOutput& out);

// The view's conversion: asks the date range and the data-series dialog (names and
// formats from "data_format"), converts with the confirmed formats (string channels
// decoded as the chosen text variant; the Millisecond column by the context's
// millisecond setting),
// hands the confirmed list back in channels when a row was written, and fills the
// view (only the first chunks above 6,000,000 values). False when the file cannot be
// read, a dialog or the progress was cancelled.
[[nodiscard]] bool DtlDbRowsToCsv(TextChunks& chunks, const QString& path, ChannelSettings& channels, ConversionContext& ctx,
                    LogDateRange& range, EditView* view, ProgressDialog* dialog);

// The workbook conversion: sheets of the book named after sheetName ("unnamed" when
// empty), continuation sheets "<name>-NN" once a sheet holds 60000 data rows or its
// rows times the row's cells exceed 1,500,000. millisecond 1 on, 255 follow
// the context's millisecond setting, other values off. Modes 3 and 4 keep the range as it is.
// False as for the CSV conversion, or without a book or first sheet (61215).
[[nodiscard]] bool DtlDbToSheet(platform::Book* book, const QString& sheetName, const ChannelSettings& channels,
                  const QString& path, int millisecond, ConversionContext& ctx, LogDateRange& range);

} // namespace tabulon
