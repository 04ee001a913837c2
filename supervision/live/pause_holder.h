#pragma once
#include "live/Monitoring.h"

class QObject;

namespace tessaly {

// Keeps the pause while the window is shown: supervision resumes when the
// window is hidden by the program or closed (a minimised window keeps it),
// or destroyed, whichever comes first.
void HoldPauseWhileShown(QObject* window, monitoring_pause pause);

} // namespace tessaly
