#pragma once
#include <QDateTime>
#include <QString>
#include <optional>

// What the progress window computes from the percentages it is given: when it
// repaints, what its label and remaining-time line read and when a new run
// starts. Kept apart from the window so that the rules run without a display.
namespace tessaly {

struct progress_state {
    // Shows the remaining-time line; false whenever the window loads.
    bool RemainingTimeVisible = false;
    // Start of the current run, whole seconds.
    QDateTime ProgressStartTime;
    // The last percentage shown.
    float LastProgressValue = 0;
    // Set by the first estimate request of the program; outlives the window.
    bool EstimateArmed = false;
    // The first report of the current run (value, time): the estimate follows
    // the work done since, not the setting up before it. A negative value: none yet.
    float RateStartValue = -1;
    QDateTime RateStartTime;
};

// What one report changes on the window.
struct progress_update {
    bool repaint = false;          // the display is updated
    bool lineVisible = false;      // the remaining-time line is shown
    int barValue = 0;              // the progress bar
    QString percentText;           // the label, "37 %"
    std::optional<QString> remaining;  // a new text for the remaining-time line
};

// The window loads: a new run starts now, the line is hidden.
void progress_load(progress_state& state, const QDateTime& now);

// One report of a percentage. A value above 100 becomes 100 in the caller's
// variable too; a value below the last shown starts a new run; the display is
// updated only after a growth of at least one point, or at 100. The remaining
// time is the time the points done since the run's first report took, scaled
// to the points left; until 5 points and 3 seconds of work show the pace, the
// line says nothing.
progress_update progress_report(progress_state& state, float& value, const QDateTime& now);

// "Remaining time :" then hours (all of them, past 24 too), " h,", minutes,
// " min,", seconds, " sec", numbers without leading zeros.
QString RemainingTimeText(qint64 seconds);

} // namespace tessaly
