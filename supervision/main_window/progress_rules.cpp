/*
 * Implements the progress window's rules as pure updates of a progress_state, so they run without
 * the window. progress_load must run when the window loads to start a run; each progress_report
 * then clamps the value, detects a restart, throttles repaints and estimates the remaining time
 * from the pace since the run's first report, formatted by RemainingTimeText.
 */
#include "main_window/progress_rules.h"

#include "core/Global_Texts.h"

#include <algorithm>
#include <cmath>

namespace tessaly {

namespace {

QDateTime wholeSeconds(const QDateTime& t)
{
    QDateTime r = t;
    // Drops the milliseconds so the start time is in whole seconds.
    r.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
    return r;
}

// Half to even, within a byte.
int roundedPercent(float value)
{
    // nearbyint under the default rounding mode rounds half to even: 2.5 gives 2, 3.5 gives 4; the
    // clamp keeps the cast to int in range.
    const double r = std::nearbyint(static_cast<double>(value));
    return static_cast<int>(std::clamp(r, 0.0, 255.0));
}

} // namespace

void progress_load(progress_state& state, const QDateTime& now)
{
    state.ProgressStartTime = wholeSeconds(now);
    state.LastProgressValue = 0;
    state.RemainingTimeVisible = false;
    // -1 marks no first report yet; EstimateArmed is left as is so it outlives the window.
    state.RateStartValue = -1;
}

QString RemainingTimeText(qint64 seconds)
{
    // 3725 seconds gives 1 h, 2 min, 5 sec.
    const qint64 h = seconds / 3600;
    const qint64 m = (seconds % 3600) / 60;
    const qint64 s = seconds % 60;
    return ResText(1001) + QString::number(h) + QStringLiteral(" h,") + QString::number(m) + QStringLiteral(" min,")
        + QString::number(s) + QStringLiteral(" sec");
}

progress_update progress_report(progress_state& state, float& value, const QDateTime& now)
{
    progress_update u;
    if (value > 100.0f)
        value = 100.0f;
    if (value < state.LastProgressValue) {
        state.LastProgressValue = 0;
        state.ProgressStartTime = wholeSeconds(now);
        state.RateStartValue = -1;
    }
    if (state.RateStartValue < 0) {
        state.RateStartValue = value;
        state.RateStartTime = now;
    }
    // From a last shown 10.0, a report of 10.8 returns without a repaint; LastProgressValue stays
    // 10.0, so the growth adds up over reports.
    if (!(value - state.LastProgressValue >= 1.0f || value == 100.0f))
        return u;
    u.repaint = true;
    u.lineVisible = state.RemainingTimeVisible;
    if (state.RemainingTimeVisible) {
        // The first visible-line report of the program only arms the estimate; remaining stays
        // empty, so the line's text is left unchanged.
        if (!state.EstimateArmed) {
            state.EstimateArmed = true;
        } else if (value < 100.0f) {
            constexpr double kPacePoints = 5.0;
            constexpr double kPaceSeconds = 3.0;
            const double done = static_cast<double>(value) - static_cast<double>(state.RateStartValue);
            const double seconds = static_cast<double>(state.RateStartTime.msecsTo(now)) / 1000.0;
            if (done >= kPacePoints && seconds >= kPaceSeconds) {
                // First report at 10 %, now 40 % after 30 s: done is 30, remaining is 30 × 60 / 30
                // = 60 seconds.
                const qint64 remaining = std::llround(seconds * (100.0 - static_cast<double>(value)) / done);
                u.remaining = remaining > 0 ? RemainingTimeText(remaining) : QString();
            } else {
                u.remaining = QString();
            }
        }
    }
    u.barValue = std::clamp(roundedPercent(value), 0, 100);
    u.percentText = QString::number(roundedPercent(value)) + QStringLiteral(" %");
    // Saved only on a repaint, which keeps the one-point threshold measured from what is shown.
    state.LastProgressValue = value;
    return u;
}

} // namespace tessaly
