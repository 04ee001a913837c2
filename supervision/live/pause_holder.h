#pragma once
#include "live/Monitoring.h"

class QObject;

namespace tessaly {

// Keeps the pause while the window is shown: supervision resumes when the
// window is hidden by the program or closed (a minimised window keeps it),
// or destroyed, whichever comes first.
void HoldPauseWhileShown(QObject* window, monitoring_pause pause);

// A window that holds a pause only now and then (around its own exchanges
// with a recorder) says when it holds one with this property (a bool) of
// its own; the main window names it only then. A window without it holds
// its pause while it is shown.
inline constexpr const char* kHoldsPauseProperty = "holds_supervision_pause";

} // namespace tessaly
