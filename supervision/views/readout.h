#pragma once
#include "core/records.h"
#include "core/data_set.h"

#include <QString>
#include <optional>
#include <vector>

// The cursor read-out of the graph: what its lines say and where the box
// stands. Pure functions; Graphique feeds them and hands the result to the
// canvas, which draws it on an overlay above the curves.
namespace tessaly {

struct curve_source;

// The read-out's distances, in pixels (15 twips each).
constexpr double kReadoutDrop = 25.0;        // 375 twips: the box stands this much lower
constexpr double kReadoutGap = 10.0;         // 150 twips between the pointer and the box
constexpr double kReadoutRightRoom = 400.0 / 15.0; // the box keeps this far from the right edge

// The sample of a curve nearest to date x (the earlier one on a tie): found
// by bisection on the curve's dates, which run in order in a data set.
// Nothing when the curve holds no sample.
std::optional<channel_point> NearestSample(const curve_source& source, double x);

// " name : value unit ": the channel's name without its surrounding blanks,
// the value rounded to one decimal (halves to even) as the tables show it.
QString ReadoutLineText(const LoggerRecord& record, int channel, double value);
// " dd/MM/yyyy HH:mm:ss " in the order of the user's short date, with its
// date and time separators (core/screen_dates.h).
QString ReadoutDateText(double date);

// Where the box goes. Coordinates are pixels in the graph area: pointer is
// relative to the plot, whose top stands at graphTop.
struct readout_input {
    double pointerX = 0;
    double pointerY = 0;
    double graphTop = 0;
    double graphHeight = 0;
    double windowWidth = 0;
    double lineHeight = 0;
    // Per channel line (channels 1..n in order): shown, and the width of its
    // label (a line not shown still counts with its last text).
    std::vector<bool> shown;
    std::vector<double> lineWidths;
    double dateWidth = 0;
};

struct readout_layout {
    int left = 0;
    int width = 0;
    int dateTop = 0;
    // Top of each channel line, in the order of readout_input::shown (only
    // those shown are meaningful).
    std::vector<int> lineTops;
    int shownLines = 0;
    // The frame around the date line and the shown lines (none when no line
    // is shown: then the date line stands above the graph).
    bool framed = false;
    int height = 0;
};

// The box's layout: the shown lines close up below the date line, the box
// roughly centred on the pointer but never above the graph's top nor below
// its bottom, right of the pointer or left of it near the right edge.
// Positions are rounded once, halves to even.
readout_layout LayoutReadout(const readout_input& in);

} // namespace tessaly
