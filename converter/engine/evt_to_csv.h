#pragma once
// ".evt" event logs to CSV text, for the view (EvtDispatch) and streamed into any
// CsvOutput (EvtWriteCsv, the reader's road to CSV files).
#include "engine/conversion_context.h"
#include "engine/convert_types.h"
#include "engine/csv_output.h"
#include "engine/evt_format.h"
#include "engine/log_reader.h"

#include <cstddef>
#include <cstdint>

namespace tabulon {

// Writes the header line and a row per whole record of the log into out: the
// switched-on columns of ctx.Options().eventColumns, each field in double quotes.
// Progress and Cancel through ctx.Progress(); out is cut at every 5 % of the bytes
// read. Returns false when cancelled or out failed; rows counts the rows written.
[[nodiscard]] bool EvtWriteCsv(ConversionContext& ctx, const LogSource& source, const EvtLog& log, CsvOutput& out,
                 std::uint64_t& rows);

// Converts every whole record of the log into chunks (chunk 0 the header line),
// then fills ctx.View() (nothing is shown in mode 7). newLayout becomes 1 for layout
// B and 0 for layout A (left alone when the bytes are not an event log). False: not
// an event log (nothing reported: the caller says so), or cancelled; chunks are then
// left as they were.
[[nodiscard]] bool EvtDispatch(ConversionContext& ctx, const std::uint8_t* bytes, std::size_t size, TextChunks& chunks,
                 std::uint8_t& newLayout);

} // namespace tabulon
