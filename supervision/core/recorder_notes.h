#pragma once
#include "core/records.h"

#include <QStringList>

// What the last configuration read found odd about a recorder that answers
// (a clock with no date, a channel count its model cannot have), in words
// for the user, one sentence per fact in the user's language. Every view
// that tells it (the configuration window, the synoptic, the downloads)
// takes these sentences.
namespace tessaly {

QStringList RecorderNotes(const LoggerRecord& record);
// The same facts in a few words each, for a line that holds little (the
// synoptic's information line).
QStringList RecorderShortNotes(const LoggerRecord& record);
// The configuration window's own words in its date frame for a clock that is
// not set, two short lines over its "Set date" button: that the clock is not
// set, and that the button sets it.
QStringList ClockUnsetLines();

} // namespace tessaly
