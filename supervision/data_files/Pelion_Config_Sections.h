#pragma once
// The configuration block that opens every file of the radio-capable family
// (".pnc", ".pnd", ".pnl"): firmware, channels, options, relays, header lines
// and, by option, the radio gateways, wireless modules and MODBUS slaves.
#include "data_files/file_common.h"

namespace tessaly {

// The firmware text the block writes: VersionText, or V6.0 for types 9 and 10
// without one.
QString PelionFirmwareText(const LoggerRecord& record);

// Writes the block, ending with "[COMM]". False (nothing more written) when
// the record has more than 16 channels.
[[nodiscard]] bool WritePelionConfigSections(text_writer& out, const LoggerRecord& record, const pelion_tables& tables);

// Reads the block from the first line into the record and tables, and the
// comment line after "[COMM]" when there is one. A file that ends before
// "[COMM]", an unreadable first section, more than 16 channels or an invalid
// option or gateway row fail.
[[nodiscard]] file_result ReadPelionConfigSections(line_reader& in, LoggerRecord& record, pelion_tables& tables);

} // namespace tessaly
