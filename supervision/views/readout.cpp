/*
 * Works out what the cursor read-out shows and where it stands. NearestSample picks the curve's
 * sample closest in date to the pointer. ReadoutLineText and ReadoutDateText make the space-padded
 * texts. LayoutReadout places the date line and the shown channel lines beside the pointer, using
 * sizes the canvas reports.
 */
#include "views/readout.h"

#include "core/Global_Channel_Texts.h"
#include "core/Global_Helpers.h"
#include "core/screen_dates.h"
#include "platform/clock.h"
#include "views/column_search.h"
#include "views/graph_canvas.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace tessaly {

std::optional<channel_point> NearestSample(const curve_source& source, double x)
{
    const column_points pts = source.points();
    const std::size_t n = pts.size();
    if (n == 0)
        return std::nullopt;
    const bool skip = source.skipEmptyDates;
    // With skipEmptyDates set, rows dated 0 hold no sample and are stepped over in both
    // directions.
    const auto kept = [&](std::size_t k) { return !skip || pts[k].date != 0; };

    std::size_t after = FirstRowNotBefore(pts, skip, x);
    while (after < n && !kept(after))
        ++after;
    std::size_t before = after;
    while (before > 0) {
        --before;
        if (kept(before))
            break;
    }
    const bool hasAfter = after < n;
    // before counts only if a kept row was found below after; ending at row 0 on a skipped row
    // leaves none.
    const bool hasBefore = before < after && kept(before);
    if (!hasAfter && !hasBefore)
        return std::nullopt;
    if (!hasAfter)
        return pts[before];
    if (!hasBefore)
        return pts[after];
    // A tie goes to the earlier sample: with dates 10 and 12 and x at 11, the sample at 10 is
    // returned.
    return (x - pts[before].date <= pts[after].date - x) ? pts[before] : pts[after];
}

QString ReadoutLineText(const LoggerRecord& record, int channel, double value)
{
    const ChannelRecord& c = record.Voies(channel);
    // Rounds to one decimal with halves to even: 2.25 gives 22.5, then 22, so 2.2.
    const double rounded = RoundHalfEven(value * 10.0) / 10.0;
    return QLatin1Char(' ') + c.Nom.trimmed() + QStringLiteral(" : ")
        + FormatChannelValue(record.Type, c.NatureCapteur, static_cast<float>(rounded), 0) + QLatin1Char(' ')
        + UnitText(record, c.CodeUnite) + QLatin1Char(' ');
}

QString ReadoutDateText(double date)
{
    return QLatin1Char(' ') + platform::fromOleDate(date).toString(screen_date_time_format(true)) + QLatin1Char(' ');
}

readout_layout LayoutReadout(const readout_input& in)
{
    readout_layout out;
    const double h = in.lineHeight;
    const std::size_t count = in.shown.size();

    int n = 0;
    double w = 0;
    std::vector<double> offsets(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        // Each shown line sits one line height further below the date line, while a hidden line
        // keeps offset 0. The width counts every line, shown or not.
        if (in.shown[i])
            offsets[i] = ++n * h;
        if (i < in.lineWidths.size())
            w = std::max(w, in.lineWidths[i]);
    }

    // Top of the first channel line; "unset" (0) when no line is shown.
    double top = 0;
    if (n > 0) {
        // Centres the n lines and the date line on the pointer, but never higher than one line
        // below graphTop + kReadoutDrop. For example, h 16, n 3, graphTop 20 and pointerY 100 give
        // 72 + kReadoutDrop.
        top = in.graphTop + kReadoutDrop + in.pointerY - h - ((n + 1) / 2.0) * h;
        if (top < in.graphTop + kReadoutDrop + h)
            top = in.graphTop + kReadoutDrop + h;
    }

    w = std::max(w, in.dateWidth);
    const double left = (in.windowWidth - kReadoutRightRoom > in.pointerX + kReadoutGap + w)
        ? in.pointerX + kReadoutGap
        : in.pointerX - kReadoutGap - w;
    const double boxHeight = (n + 1) * h;
    // A box that would pass the plot's bottom is raised so that its bottom sits at graphHeight +
    // kReadoutDrop.
    const double dateTop = (top + boxHeight > in.graphHeight) ? in.graphHeight + kReadoutDrop - boxHeight : top - h;

    out.left = static_cast<int>(RoundHalfEven(left));
    out.width = static_cast<int>(std::ceil(w));
    out.dateTop = static_cast<int>(RoundHalfEven(dateTop));
    out.shownLines = n;
    out.lineTops.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        out.lineTops[i] = out.dateTop + static_cast<int>(std::lround(offsets[i]));
    out.framed = n > 0;
    out.height = static_cast<int>(std::lround(boxHeight));
    return out;
}

} // namespace tessaly
