#pragma once
#include "core/records.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>
#include <optional>

// The rules of the tools window that do not need the window: scale and
// threshold boxes, date boxes, the channel boxes' states and where the window
// stands beside the main window.
namespace tessaly {

// A box's text as a 32-bit whole number ("." decimal separator, rounded to
// the nearest, halves to even); nothing when it is empty, not a number or out
// of range.
std::optional<std::int32_t> WholeNumberOf(const QString& text);

// One box of a pair (minimum, maximum) changed: the whole number to apply for
// that box, or nothing. It applies when both convert and minimum + 0.9 <
// maximum (a difference of at least 1), and also when the other box does not
// convert; a box whose own text does not convert applies nothing.
enum class pair_box { minimum, maximum };
std::optional<std::int32_t> ScaleBoxRule(pair_box changed, const QString& minText, const QString& maxText);

// An axis limit as a scale box shows it: one decimal, trailing zeros left
// out (30.0 gives "30", 12.25 gives "12.2").
QString ScaleText(double value);

// A date box changed (dates are day counts). Either the axis takes a value or
// the other box is corrected and the axis is left alone.
struct date_box_outcome {
    enum class action { set_axis, correct_other_box } what = action::set_axis;
    double value = 0;
    bool operator==(const date_box_outcome&) const = default;
};
// Start changed: start >= end moves the end box to start + 7 days; otherwise
// the axis minimum becomes start.
date_box_outcome StartDateRule(double start, double end);
// End changed: end <= start moves the start box to end - 7 days; otherwise
// the axis maximum becomes end + 1 minute.
date_box_outcome EndDateRule(double start, double end);

// One channel's check box and colour button in the tools window.
struct channel_box_state {
    bool enabled = false;
    bool checked = false;
    QString caption;  // the name's first 16 characters, and "…" when it was longer
    QString toolTip;  // the whole name
};
// curveShown: whether the graph shows the channel's curve now. Beside the
// cooking panel channel 1 is always checked and channel 2 (the cooking value)
// follows its curve.
channel_box_state ChannelBoxState(const LoggerRecord& record, int channel, bool cookingOption, bool curveShown);
// The cooking-value panel belongs to the small temperature model with the
// cooking option.
bool CookingPanelShown(const LoggerRecord& record, bool cookingOption);

// The width the plot leaves free at its right for a tools window standing over
// the graph's far side (where the newest samples are), `gap` pixels included, so
// that no sample is drawn under it. plot and tools are screen rectangles (the
// tools window's frame). 0 when the window does not cover the plot, when it
// stands over the plot's near half (a place the user chose), or when the room
// would take more than half the plot.
int PlotRoomForTools(const QRect& plot, const QRect& tools, int gap = 10);

} // namespace tessaly
