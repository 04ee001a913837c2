// The graph's cursors and read-out, and the cooking-value curve.
#include "views/Graphique.h"

#include "core/Global_Records.h"
#include "core/Global_Texts.h"
#include "views/readout.h"

#include <algorithm>
#include <cmath>

namespace tessaly {

namespace {

int ChannelCount(const LoggerRecord& record)
{
    // The logger's channel count, at most kMaxChannels.
    return std::min<int>(record.NbVoies, kMaxChannels);
}

} // namespace

void Graphique::placeCursor(int i, double x, double y)
{
    // i must be 1..kMaxChannels, since it indexes the arrays unchecked. The cursor takes (x, y)
    // first, so a curve without a source or without a nearest sample keeps the point given.
    cursor_mark& c = m_cursors[static_cast<std::size_t>(i - 1)];
    c.x = x;
    c.y = y;
    const auto& source = m_sources[static_cast<std::size_t>(i - 1)];
    if (!source)
        return;
    if (const auto sample = NearestSample(*source, x)) {
        c.x = sample->date;
        c.y = sample->value;
    }
}

cursor_mark Graphique::Cursor(int i) const
{
    if (i < 1 || i > kMaxChannels)
        return {};
    return m_cursors[static_cast<std::size_t>(i - 1)];
}

graph_axis Graphique::readoutAxis(int channel) const
{
    const LoggerRecord& logger = m_data.CurrentLogger;
    // Channel 2 is read against the second axis when it is drawn there: TalvoTH's second channel,
    // or TalvoT's cooking value.
    const bool second = logger.Type == ModelType::TalvoTH || (logger.Type == ModelType::TalvoT && CookingOption());
    return channel == 2 && second ? graph_axis::second_value : graph_axis::value;
}

void Graphique::SetCursorMode(bool on)
{
    m_cursorMode = on;
    m_canvas.setMode(on ? graph_mode::cursors : graph_mode::zoom);

    // Every cursor starts at the centre of the current view. The cursors of hidden curves, or all
    // of them when the mode is off, are placed but not shown.
    const double x = (m_canvas.axisMin(graph_axis::time) + m_canvas.axisMax(graph_axis::time)) / 2;
    const double y = (m_canvas.axisMin(graph_axis::value) + m_canvas.axisMax(graph_axis::value)) / 2;
    for (int i = 1; i <= kMaxChannels; ++i) {
        m_cursors[static_cast<std::size_t>(i - 1)].shown = on && m_canvas.curveVisible(i);
        placeCursor(i, x, y);
    }

    // The read-out is hidden and its lines start afresh, in their curves'
    // colours as they are now.
    m_slots.fill(readout_slot{});
    m_pointer.reset();
    m_overlay.date.shown = false;
    m_overlay.framed = false;
    m_overlay.lines.clear();
    // Only the logger's channels get a colour; the rest keep the reset slot's 0.
    if (on) {
        for (int i = 1; i <= ChannelCount(m_data.CurrentLogger); ++i)
            m_slots[static_cast<std::size_t>(i - 1)].colour = m_data.CurveColours(i);
    }
    m_overlay.cursors.assign(m_cursors.begin(), m_cursors.end());
    m_canvas.setOverlay(m_overlay);
}

void Graphique::MoveCursors(double position)
{
    // Each cursor keeps its own y, which is used only when its curve has no sample to snap to.
    for (int i = 1; i <= ChannelCount(m_data.CurrentLogger); ++i)
        placeCursor(i, position, m_cursors[static_cast<std::size_t>(i - 1)].y);
    m_overlay.cursors.assign(m_cursors.begin(), m_cursors.end());
    m_canvas.setOverlay(m_overlay);
}

void Graphique::ShowCursorReadout(double x, double y)
{
    const LoggerRecord& logger = m_data.CurrentLogger;
    const int count = ChannelCount(logger);
    const double xmin = m_canvas.axisMin(graph_axis::time);
    const double xmax = m_canvas.axisMax(graph_axis::time);
    const readout_geometry geometry = m_canvas.readoutGeometry();
    // Remembered so that FollowGraphChange can rebuild the read-out after the view changes.
    m_pointer.emplace(x, y);

    readout_input in;
    in.pointerX = x;
    in.pointerY = y;
    in.graphTop = geometry.graphTop;
    in.graphHeight = geometry.graphHeight;
    in.windowWidth = geometry.windowWidth;
    in.lineHeight = geometry.lineHeight;
    for (int i = 1; i <= count; ++i) {
        readout_slot& slot = m_slots[static_cast<std::size_t>(i - 1)];
        const cursor_mark& c = m_cursors[static_cast<std::size_t>(i - 1)];
        const graph_axis axis = readoutAxis(i);
        const double ymin = m_canvas.axisMin(axis);
        const double ymax = m_canvas.axisMax(axis);
        // A line shows only for a visible curve whose cursor lies strictly inside the view, on the
        // time axis and on its own value axis.
        slot.shown = m_cursorMode && m_canvas.curveVisible(i) && xmin < c.x && c.x < xmax && ymin < c.y && c.y < ymax;
        // A line left out keeps its last text, and its width still counts.
        if (slot.shown)
            slot.caption = ReadoutLineText(logger, i, c.y);
        in.shown.push_back(slot.shown);
        in.lineWidths.push_back(slot.caption.isEmpty() ? 0.0 : m_canvas.readoutTextWidth(slot.caption));
    }
    // The date line uses cursor 1's date for every channel.
    const QString dateText = ReadoutDateText(m_cursors[0].x);
    in.dateWidth = m_canvas.readoutTextWidth(dateText);

    const readout_layout layout = LayoutReadout(in);
    // Each part of the read-out is drawn only while cursor mode is on, so a call made with it off
    // builds a hidden box.
    m_overlay.date = readout_line{dateText, 0, layout.left, layout.dateTop, layout.width, m_cursorMode};
    m_overlay.lines.resize(static_cast<std::size_t>(count));
    for (int i = 1; i <= count; ++i) {
        const readout_slot& slot = m_slots[static_cast<std::size_t>(i - 1)];
        m_overlay.lines[static_cast<std::size_t>(i - 1)] = readout_line{
            slot.caption, slot.colour, layout.left, layout.lineTops[static_cast<std::size_t>(i - 1)], layout.width,
            slot.shown && m_cursorMode};
    }
    m_overlay.framed = layout.framed && m_cursorMode;
    m_overlay.frameLeft = layout.left;
    m_overlay.frameTop = layout.dateTop;
    m_overlay.frameWidth = layout.width;
    m_overlay.frameHeight = layout.height;
    m_overlay.cursors.assign(m_cursors.begin(), m_cursors.end());
    m_canvas.setOverlay(m_overlay);
}

void Graphique::FollowGraphChange()
{
    if (!m_cursorMode)
        return;
    for (int i = 1; i <= kMaxChannels; ++i)
        m_cursors[static_cast<std::size_t>(i - 1)].shown = m_canvas.curveVisible(i);
    for (int i = 1; i <= ChannelCount(m_data.CurrentLogger); ++i)
        m_slots[static_cast<std::size_t>(i - 1)].colour = m_data.CurveColours(i);
    // With a pointer known, ShowCursorReadout rebuilds the box and sends the cursors too;
    // otherwise only the cursors are sent.
    if (m_pointer) {
        ShowCursorReadout(m_pointer->first, m_pointer->second);
        return;
    }
    m_overlay.cursors.assign(m_cursors.begin(), m_cursors.end());
    m_canvas.setOverlay(m_overlay);
}

float Graphique::ComputeCookingValue(const LoggerRecord& record, const cooking_coefficients& c)
{
    return tessaly::ComputeCookingValue(record, m_data.DataSet, CookingOption(), c);
}

void Graphique::ShowCookingValueCurve(const LoggerRecord& record, bool show)
{
    // Cleared first, so a refused request or a removal leaves the flag off.
    m_cookingCurve = false;
    if (!show) {
        clearCurve(2);
        m_canvas.setCurveVisible(2, false);
        m_canvas.setCurveAxis(2, graph_axis::value);
        m_canvas.setAxisVisible(graph_axis::second_value, false);
        m_canvas.replot();
        return;
    }
    // Other models, or no cooking option, leave the canvas as it is.
    if (record.Type != ModelType::TalvoT || !CookingOption())
        return;
    clearCurve(2);
    m_canvas.setCurveVisible(2, false);
    m_canvas.setAxisCaption(graph_axis::second_value, ResText(2402));
    m_canvas.setCurveAxis(2, graph_axis::second_value);
    const std::size_t rows = countInArray(record.NbMesures, m_data.DataSet.MeasureData.capacity());
    // Channel 1's dates stamp the values computed into channel 2.
    const curve_source source{&m_data.DataSet, 1, 2, rows, false};
    setSource(2, source);
    m_canvas.setAxisVisible(graph_axis::second_value, true);
    m_canvas.setCurveVisible(2, true);
    m_cookingCurve = true;

    // The axis fitted to the points, then from 0 with a fifth of room above
    // the highest: maximum + 0.2 * |(|0| + maximum)|.
    bool any = false;
    double high = 0;
    for (const channel_point p : source.points()) {
        if (!std::isfinite(p.value))
            continue;
        // The first finite value replaces the starting 0, so high is the maximum of the finite
        // values even when all of them are negative.
        high = any ? std::max<double>(high, p.value) : p.value;
        any = true;
    }
    if (any)
        m_canvas.setAxisRange(graph_axis::second_value, 0, high + 0.2 * std::fabs(high));
    m_canvas.replot();
}

} // namespace tessaly
