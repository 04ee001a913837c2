#pragma once
#include "core/one_based.h"
#include "core/records.h"

namespace tessaly {

using slave_table = one_based<MbSlave, kMaxMbSlaves>;

// The cooking option of Conf.ini: a Talvo recorder's defaults carry its
// second channel. Read and set from any thread.
bool CookingOption();
void SetCookingOption(bool on);

// Fills the record with the defaults of a model from the model catalogue
// (None stands for Pelion). Only the fields a model sets change; a code without
// a model (a free slot's, for one) changes Type only.
void InitLoggerDefaults(LoggerRecord& record, ModelType type);

// A copy of the first entry with this address, or a cleared entry.
MbSlave FindSlave(const slave_table& slaves, std::uint8_t address);
// Address 0, slave code 0, alarm output 2, not polled.
void ClearSlave(MbSlave& entry);
// Clears every later entry that repeats an earlier entry's address.
void RemoveDuplicateSlaves(slave_table& slaves);

} // namespace tessaly
