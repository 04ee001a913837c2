#pragma once
// ".evt" event logs to CSV text chunks, for the view and for CSV files.
#include "conversion_ui.h"
#include "convert_types.h"
#include "evt_format.h"

#include <cstddef>
#include <cstdint>

namespace tabulon {

// Converts every whole record of the log: chunk 0 the header line, then the rows
// (the switched-on columns, each field in double quotes), cut at every 5 % of the
// bytes read. newLayout becomes 1 for layout B and 0 for layout A (left alone when
// the bytes are not an event log). The chunks go to the view (nothing is shown in
// mode 7); without a progress dialog nothing reports progress or can cancel.
// False: not an event log (nothing reported: the caller says so), or cancelled;
// chunks are then left as they were.
bool EvtDispatch(const std::uint8_t* bytes, std::size_t size, TextChunks& chunks, std::uint8_t& newLayout,
                 ConvertMode mode, EditView* view, ProgressDialog* dialog, const EvtColumnSwitches& columns);

} // namespace tabulon
