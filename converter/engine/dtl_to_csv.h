#pragma once
// ".dtl" data logs to CSV text: for the view (DtlRowsToCsv), as chunks (DtlToCsvText)
// and streamed into any CsvOutput (DtlWriteCsv, the reader's road to CSV files).
#include "engine/conversion_context.h"
#include "engine/convert_types.h"
#include "engine/csv_output.h"
#include "engine/dtl_format.h"
#include "engine/log_reader.h"

#include <cstddef>
#include <cstdint>

namespace tabulon {

// Writes the header line and a row per record of the checked log into out, with the
// settings' digits and scaling (an empty list: REAL32 "%f", other numbers "%.0f",
// strings as text) and the Millisecond column when millisecond is set. Progress and
// Cancel through ctx.Progress(); out is cut at every 5 % of the bytes read. False when
// cancelled or out failed.
[[nodiscard]] bool DtlWriteCsv(ConversionContext& ctx, const LogSource& source, const DtlLog& log,
                 const ChannelSettings& settings, bool millisecond, CsvOutput& out);

// The header line: Date, Time, [Millisecond], the names of the name block.
QString DtlHeaderLine(const DtlLog& log, bool millisecond);
// True when the settings are empty or have the log's layout; else message 301 on the
// console and false.
[[nodiscard]] bool DtlCsvSettingsFit(ConversionContext& ctx, const DtlLog& log, const ChannelSettings& settings);

// The view's conversion: asks the data-series dialog (names from the log), replaces
// settings by the confirmed channels (string channels with the text kind chosen),
// converts the records with the progress dialog, then fills the view (ctx.View()).
// A log of more than kViewCellLimit values is shown in part: only the records of its
// first chunk are converted. The millisecond column follows the setting. False: not
// a data log, dialog or progress cancelled.
[[nodiscard]] bool DtlRowsToCsv(ConversionContext& ctx, const LogSource& source, TextChunks& chunks, ChannelSettings& settings);

// The file conversion as chunks: header line and rows of every record (see
// DtlWriteCsv), the Millisecond column when millisecond is 1 and the log stores
// hundredths. False: not a data log, settings of another layout (301), or
// progress cancelled.
[[nodiscard]] bool DtlToCsvText(ConversionContext& ctx, const std::uint8_t* bytes, std::size_t size, TextChunks& chunks,
                  const ChannelSettings& settings, int millisecond);

} // namespace tabulon
