#pragma once
// ".dtl" data logs to CSV text chunks: for the view (DtlRowsToCsv) and for CSV files
// (DtlToCsvText). The sheet writer lives with the workbook layer.
#include "conversion_helpers.h"
#include "conversion_ui.h"
#include "convert_types.h"
#include <QString>
#include <QStringView>
#include <cstddef>
#include <cstdint>

namespace tabulon {

// The view's conversion: asks the data-series dialog (names from the log), replaces
// settings by the confirmed channels, converts every record with the progress dialog
// (the text types chosen for string channels are written back into the channel table
// of bytes), then fills the view. False: not a data log, dialog or progress cancelled.
bool DtlRowsToCsv(std::uint8_t* bytes, std::size_t size, TextChunks& chunks,
                  ChannelSettings& settings, ConvertMode mode, EditView* view,
                  ProgressDialog* dialog);

// The file conversion: header line and rows of every record, with the settings' digits
// and scaling (an empty list: REAL32 "%f", other numbers "%.0f", strings as text) and
// the Millisecond column when millisecond is 1 and the log stores hundredths.
// False: not a data log, or settings of another layout (301 on the console).
bool DtlToCsvText(const std::uint8_t* bytes, std::size_t size, TextChunks& chunks,
                  const ChannelSettings& settings, int millisecond);

} // namespace tabulon
