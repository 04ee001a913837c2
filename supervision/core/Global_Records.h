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

// The defaults of a channel's configuration block when its read fails:
// thresholds, validity, scale, alarm-inhibit input, delay, sensor type and
// unit. The recording-inhibit input (EtorNeutEnreg) is not part of the block:
// families that read it in the same block (Sorvex, QV8, panel) clear it too;
// the radio-capable family reads it with a request of its own, whose failure
// value it is.
void ClearChannelConfig(ChannelRecord& c);

// A copy of the first entry with this address, or a cleared entry.
MbSlave FindSlave(const slave_table& slaves, std::uint8_t address);
// Address 0, slave code 0, alarm output 2, not polled.
void ClearSlave(MbSlave& entry);
// Clears every later entry that repeats an earlier entry's address.
void RemoveDuplicateSlaves(slave_table& slaves);

} // namespace tessaly
