#pragma once
#include "core/records.h"

namespace tessaly {

// Fills the record with the defaults of a model from the model catalogue
// (None stands for Pelion). Only the fields a model sets change; a code without
// a model (a free slot's, for one) changes Type only.
void InitLoggerDefaults(LoggerRecord& record, ModelType type);

// A copy of the first MbSlaves entry with this address, or a cleared entry.
MbSlave FindSlave(std::uint8_t address);
// Address 0, slave code 0, alarm output 2, not polled.
void ClearSlave(MbSlave& entry);
// Clears every later entry that repeats an earlier entry's address (in the
// program's table, or in the one given).
void RemoveDuplicateSlaves();
void RemoveDuplicateSlaves(one_based<MbSlave, kMaxMbSlaves>& slaves);

} // namespace tessaly
