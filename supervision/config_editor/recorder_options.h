#pragma once
#include "core/records.h"

#include <QString>

// The recorder-wide settings of the configuration window (recording period,
// general alarm delay, buzzer, print-out, snooze option, relays, print-header
// lines) and which file and recorder commands the copy allows.
namespace tessaly {

void SetRecordingPeriod(LoggerRecord& record, int minutes);
void SetGeneralAlarmDelay(LoggerRecord& record, int minutes);
void SetRelayMode(LoggerRecord& record, int relay, int position); // relay 1 or 2

// A header line (1 or 2) typed into: the key rule, then leading blanks
// dropped and the length held. Returns what the box shows afterwards.
QString EditHeaderLine(LoggerRecord& record, int line, const QString& edited);
// Leaving the box: the stored line trimmed at both ends.
void FinishHeaderLine(LoggerRecord& record, int line);

// The commands the copy allows: a first header line is needed for every
// file or recorder command; Configure needs a present recorder; the USB
// export is not offered for the operator panel. The clock is set only on a
// present recorder.
struct command_state {
    bool save = false;
    bool usb = false;
    bool configure = false;
    bool clock = false;
    bool operator==(const command_state&) const = default;
};
command_state CommandState(const LoggerRecord& record);

} // namespace tessaly
