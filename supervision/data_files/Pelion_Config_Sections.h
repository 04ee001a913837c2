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

// What an invalid wireless-module or MODBUS-slave row does: refuse the block,
// or be passed over (its module or slave, when the row names one, is then
// left without address).
enum class invalid_rows { refuse, pass_over };

// A row passed over: its table, its place in the section (from 1), its text.
struct left_out_row {
    enum kind_t { channel, module, slave } kind;
    int position;
    QString text;
};

// Reads the block from the first line into the record and tables, and the
// comment line after "[COMM]" when there is one. A file that ends before
// "[COMM]" or inside a section, an unreadable first section, more than 16
// channels, an invalid option or gateway row fail; so does an invalid module
// or slave row unless rows passes them over. An invalid channel row is
// passed over, its channel left with the settings of a channel never set up.
// The rows passed over are listed in leftOutRows.
[[nodiscard]] file_result ReadPelionConfigSections(line_reader& in, LoggerRecord& record, pelion_tables& tables,
                                                   invalid_rows rows = invalid_rows::refuse,
                                                   QList<left_out_row>* leftOutRows = nullptr);

// The message telling the user which rows were passed over, in the user's
// language.
QString LeftOutRowsText(const QList<left_out_row>& rows);

} // namespace tessaly
