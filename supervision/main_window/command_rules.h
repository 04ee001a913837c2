#pragma once
#include "core/records.h"

#include <cstdint>

// The small decisions of the main window's commands, without windows.
namespace tessaly {

// Which record the configuration command edits.
enum class configuration_source {
    new_configuration, // no file opened at start, the slot is absent: the model choice first
    slot_record, // no file opened at start: the slot's record
    opened_file, // a file was opened at start: the current record as it is
};
configuration_source ConfigurationSource(bool startPathEmpty, std::uint8_t slotState);
// The record the configuration window edits for the record shown: that
// record; for another product's data (a record of no model) the record the
// start gives, the default model's, whose channels take the names and states
// of those the file named (the others off) when it named any.
LoggerRecord RecordToConfigure(const LoggerRecord& shown);

// What the synoptic and live-table commands do to supervision: start it
// now (its state is "read configurations"), or set it back to idle and
// resume polling in 2 seconds.
enum class live_start { start_now, resume };
live_start LiveStartRule(std::uint8_t monitoringState);

} // namespace tessaly
