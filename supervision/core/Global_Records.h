#pragma once
#include "core/records.h"

namespace tessaly {

// Fills the record with the defaults of a model (0 stands for model 1). Only
// the fields a model sets change; a model code outside 1..10 changes Type only.
void InitLoggerDefaults(LoggerRecord& record, std::uint8_t modelCode);

// A copy of the first MbSlaves entry with this address, or a cleared entry.
MbSlave FindSlave(std::uint8_t address);
// Address 0, slave code 0, alarm output 2, not polled.
void ClearSlave(MbSlave& entry);
// Clears every later entry that repeats an earlier entry's address.
void RemoveDuplicateSlaves();

} // namespace tessaly
