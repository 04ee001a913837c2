/*
 * Draws the current data set as one curve per channel against time, with dates counted in days,
 * and keeps the time axis, its scrollbar and the legend in step with it. PlotDataSet empties every
 * curve and the threshold lines, then binds each channel to a curve_source over the shared data
 * set according to the recorder model. It then sets each curve's visibility and calls
 * RebuildLegend and SetTimeRange. SetTimeRange finds the first and last data midnights.
 * SyncScrollToRange and ScrollTimeRange both take those midnights as the scrollbar's origin,
 * counting m_scrollUnit hours per step in opposite directions. The sources kept in m_sources are
 * what the cursor code snaps to.
 */
#include "views/Graphique.h"

#include "core/Global_Texts.h"
#include "platform/clock.h"

#include <cmath>
#include <utility>

namespace tessaly {

namespace {

// Dates are in days, so one hour is 1/24 of a unit and one second is 1/86400.
constexpr double kHour = 1.0 / 24.0;
// Highest count the scrollbar can take; a longer span is counted in steps of several hours instead
// (see m_scrollUnit).
constexpr int kScrollLimit = 32767;
constexpr std::int32_t kAxisColour = 0; // black

// Sensor type codes of contact inputs, whose curves are never shown.
bool IsContactInput(std::uint8_t code)
{
    return code == 2 || code == 3 || code == 6 || code == 7;
}

// Whole-day part of a date value (midnight of its day).
double Midnight(double date)
{
    return std::floor(date);
}

double Now()
{
    return platform::toOleDate(platform::app_clock().now());
}

// NbVoies clamped to kMaxChannels, which keeps loops over a record's channels within the curve
// arrays.
int ChannelsOf(const LoggerRecord& record)
{
    return record.NbVoies < kMaxChannels ? record.NbVoies : kMaxChannels;
}

// First and last non-empty date of channel in rows 1..rows, 0 when none.
std::pair<double, double> ChannelDateSpan(const data_set& set, int channel, std::size_t rows)
{
    // Scans inward from both ends; a column with no non-zero date gives {0, 0}, which SetTimeRange
    // takes as a channel with no sample.
    const channel_column column = columnOf(set, channel, rows);
    double first = 0;
    double last = 0;
    for (std::size_t k = 0; k < column.size(); ++k) {
        if (column.dates[k] != 0) {
            first = column.dates[k];
            break;
        }
    }
    for (std::size_t k = column.size(); k > 0; --k) {
        if (column.dates[k - 1] != 0) {
            last = column.dates[k - 1];
            break;
        }
    }
    return {first, last};
}

} // namespace

column_points curve_source::points() const
{
    // Without a data set the curve has no points; otherwise the dates come from dateChannel and
    // the values from valueChannel, which differ for TalvoTH's second channel.
    if (!set)
        return {};
    return column_points(columnOf(*set, dateChannel, rows).dates, columnOf(*set, valueChannel, rows).values);
}

long long WholeHoursBetween(double a, double b)
{
    // Rounds to whole seconds, then floors to whole hours: integer division truncates toward zero,
    // so a negative count that is not a whole hour steps down one. Example: -1800 s gives -1 and
    // 5400 s gives 1, so 10:59:59 to 11:00:00 counts one boundary.
    auto hourIndex = [](double d) {
        const long long secs = std::llround(d * 86400.0);
        long long h = secs / 3600;
        if (secs % 3600 != 0 && secs < 0)
            --h;
        return h;
    };
    return hourIndex(b) - hourIndex(a);
}

std::pair<double, double> log_time_range(double first, double last)
{
    constexpr double kSecond = 1.0 / 86400.0;
    constexpr double kMinute = 60.0 * kSecond;
    if (first > last)
        std::swap(first, last);
    // Example: first = last = 45000 gives 45000 - 1/1440 to 45000 + 1/1440, a window of two
    // minutes.
    if (last - first < kSecond)
        return {first - kMinute, last + kMinute};
    return {first, last};
}

Graphique::Graphique(graph_canvas& canvas, global_data& data) : m_canvas(canvas), m_data(data)
{
    // The overlay holds one cursor mark per channel from the start, matching m_cursors, which the
    // cursor code copies into it whole.
    m_overlay.cursors.assign(kMaxChannels, cursor_mark{});
}

void Graphique::setSource(int curve, const curve_source& source)
{
    // Only curves 1..kMaxChannels are remembered for the cursors to snap to; the canvas takes any
    // curve number.
    if (curve >= 1 && curve <= kMaxChannels)
        m_sources[static_cast<std::size_t>(curve - 1)] = source;
    m_canvas.setCurveSource(curve, source);
}

void Graphique::clearCurve(int curve)
{
    // Without a remembered source, placeCursor leaves that cursor at the point it is given.
    if (curve >= 1 && curve <= kMaxChannels)
        m_sources[static_cast<std::size_t>(curve - 1)].reset();
    m_canvas.clearCurve(curve);
}

void Graphique::InitGraph()
{
    // Cursor mode, the cooking-value flag, the cursors, the read-out and the remembered pointer
    // all start afresh, so nothing from the previous set is drawn or rebuilt.
    m_cursorMode = false;
    m_cookingCurve = false;
    m_cursors.fill(cursor_mark{});
    m_slots.fill(readout_slot{});
    m_pointer.reset();
    m_overlay = graph_overlay{};
    m_overlay.cursors.assign(kMaxChannels, cursor_mark{});
    m_canvas.setOverlay(m_overlay);
    m_canvas.setPlotAreaColour(m_plotAreaColour);
    m_canvas.setMode(graph_mode::zoom);

    // Tomorrow's midnight, so the week shown includes all of today: now at 45010.6 gives end 45011
    // and an axis from 45004 to 45011.
    const double end = Midnight(Now()) + 1;
    m_canvas.setAxisRange(graph_axis::time, end - 7, end);
    m_canvas.setAxisRange(graph_axis::value, m_data.YScaleMin, m_data.YScaleMax);
    m_canvas.setAxisCaption(graph_axis::value, QString());
    m_canvas.setAxisVisible(graph_axis::second_value, false);
    m_canvas.setAxisCaption(graph_axis::second_value, QString());
    m_canvas.setGraphVisible(true);

    for (int i = 1; i <= kMaxChannels; ++i)
        m_canvas.setCurveAxis(i, graph_axis::value);

    // One hour per step and a default scrollbar until SetTimeRange measures the data.
    m_scrollUnit = 1;
    m_canvas.setScroll(scroll_state{});
    m_canvas.replot();
}

void Graphique::PlotDataSet(LoggerRecord& record)
{
    // Every curve is rebuilt below, so a cooking-value curve drawn on the old set is gone.
    m_cookingCurve = false;
    for (int i = 1; i <= kMaxChannels; ++i) {
        // All kMaxChannels curves are emptied and hidden, not only this record's channels, so a
        // recorder with fewer channels leaves none of the previous set's curves on screen.
        clearCurve(i);
        m_canvas.setCurveColour(i, m_data.CurveColours(i));
        m_canvas.setCurveVisible(i, false);
    }
    // The threshold lines belong to the data set that was shown: whatever the
    // channel count of the new one, they go with it.
    m_canvas.clearCurve(kUpperThresholdCurve);
    m_canvas.clearCurve(kLowerThresholdCurve);

    m_canvas.setAxisCaption(graph_axis::value, QString());
    m_canvas.setAxisCaption(graph_axis::second_value, QString());
    m_canvas.setAxisVisible(graph_axis::second_value, false);
    // Every curve goes back to the first value axis; only the TalvoTH case moves curve 2 to the
    // second.
    for (int i = 1; i <= kMaxChannels; ++i)
        m_canvas.setCurveAxis(i, graph_axis::value);

    const data_set* set = &m_data.DataSet;
    // Capacity bounds the rows read; countInArray applies it to the record's declared count for
    // the single-date models.
    const std::size_t capacity = m_data.DataSet.MeasureData.capacity();
    switch (record.Type) {
    case ModelType::TalvoT: {
        m_canvas.setAxisCaption(graph_axis::value, ResText(2400));
        const std::size_t rows = countInArray(record.NbMesures, capacity);
        setSource(1, curve_source{set, 1, 1, rows, false});
        break;
    }
    case ModelType::TalvoTH: {
        m_canvas.setAxisCaption(graph_axis::value, ResText(2400));
        m_canvas.setAxisCaption(graph_axis::second_value, ResText(2401));
        m_canvas.setAxisVisible(graph_axis::second_value, true);
        m_canvas.setCurveAxis(2, graph_axis::second_value);
        const std::size_t rows = countInArray(record.NbMesures, capacity);
        // Both channels are stamped with channel 1's dates.
        setSource(1, curve_source{set, 1, 1, rows, false});
        setSource(2, curve_source{set, 1, 2, rows, false});
        break;
    }
    default:
        // Each channel has its own dates; a record with date 0 holds no sample.
        for (int i = 1; i <= kMaxChannels; ++i)
            setSource(i, curve_source{set, i, i, capacity, true});
        break;
    }

    // Only the record's channels can be shown; curves past them stay hidden from the clearing
    // loop. The sensor code comes from CurrentLogger, so record is expected to be that record.
    for (int i = 1; i <= ChannelsOf(record); ++i) {
        const bool show = m_data.CurveVisible(i) && record.Voies(i).Valide;
        if (show) {
            const std::uint8_t code = m_data.CurrentLogger.Voies(i).NatureCapteur;
            m_canvas.setCurveVisible(i, !IsContactInput(code));
        } else {
            // Hidden for this data set only: the stored choice is the user's
            // (the tools window), so the curve comes back with a recorder
            // whose channel is in use.
            m_canvas.setCurveVisible(i, false);
        }
    }
    // The legend reads the visibility just set, so it must come after this loop.
    RebuildLegend();

    SetTimeRange(record);
    m_canvas.replot();
}

void Graphique::SetTimeRange(const LoggerRecord& record)
{
    // A count of zero or above kMaxMeasures leaves the time range and the scrollbar as they were.
    if (record.NbMesures < 1 || record.NbMesures > kMaxMeasures)
        return;

    const data_set& set = m_data.DataSet;
    const auto& rowsOf = std::as_const(set.MeasureData);
    const double now = Now();
    // Sentinels above and below any real date. A last still at -1 after the loop means no channel
    // gave one, so the range ends today. A first never lowered ends up as tomorrow's midnight.
    double first = now + 1;
    double last = -1;
    const std::size_t n = countInArray(record.NbMesures, rowsOf.capacity());

    for (int i = 1; i <= ChannelsOf(record); ++i) {
        if (!record.Voies(i).Valide)
            continue;
        if (record.Type != ModelType::Quenby) {
            // The first valid channel that holds a sample decides. Its first
            // and last records may hold no sample of it (date 0, another
            // channel's reading): its nearest stamped records stand in.
            double f = n >= 1 ? rowsOf(1).DateVoie(i) : 0;
            double l = n >= 1 ? rowsOf(static_cast<long long>(n)).DateVoie(i) : 0;
            if (f == 0 || l == 0) {
                const auto span = ChannelDateSpan(set, i, n);
                if (f == 0)
                    f = span.first;
                if (l == 0)
                    l = span.second;
            }
            if (f == 0 && l == 0)
                continue;
            first = f != 0 ? f : l;
            last = l != 0 ? l : f;
            break;
        }
        // Quenby channels each have their own count, so the range runs from the earliest first
        // date to the latest last date over all valid channels, zero dates ignored.
        const double f = rowsOf(1).DateVoie(i);
        if (f != 0 && f < first)
            first = f;
        const std::size_t m = countInArray(record.Voies(i).NbMesuresVoie, rowsOf.capacity());
        if (m > 0) {
            const double l = rowsOf(static_cast<long long>(m)).DateVoie(i);
            if (l != 0 && l > last)
                last = l;
        }
    }
    if (last == -1)
        last = now;

    // Both ends are taken to their midnights, because the scrollbar counts hours from
    // m_firstDataDate.
    m_firstDataDate = Midnight(first);
    m_lastDataDate = Midnight(last);

    // The last seven data days: a last data day of 45010 gives an axis from 45004 to 45011, ending
    // at the midnight after it.
    m_canvas.setAxisRange(graph_axis::time, m_lastDataDate - 6, m_lastDataDate + 1);
    // Must follow the axis change, since the scrollbar is derived from the range just set.
    SyncScrollToRange();
    m_canvas.setAxisRange(graph_axis::value, m_data.YScaleMin, m_data.YScaleMax);
    m_canvas.replot();
}

void Graphique::SyncScrollToRange()
{
    const double xmin = m_canvas.axisMin(graph_axis::time);
    const double xmax = m_canvas.axisMax(graph_axis::time);

    scroll_state s;
    // A view wider than the data on both sides has nothing to scroll to, so the scrollbar is reset
    // at one hour per step.
    if (xmin < m_firstDataDate && xmax > m_lastDataDate) {
        m_scrollUnit = 1;
        m_canvas.setScroll(s);
        return;
    }

    s.min = 0;
    // Hours from the first to the last data midnight, e.g. 720 for days 30 apart.
    const long long total = WholeHoursBetween(m_firstDataDate, m_lastDataDate);
    // A set longer than the bar's 32767 steps is counted in steps of several
    // hours, so that the bar still reaches every part of it.
    m_scrollUnit = total > kScrollLimit ? (total + kScrollLimit - 1) / kScrollLimit : 1;
    const long long unit = m_scrollUnit;
    // Example: 40000 hours gives 2 hours per step and 20000 steps.
    const long long steps = (total + unit - 1) / unit;
    // First and last data on the same day gives 0 steps, which falls back to a maximum of 1.
    s.max = (s.min < steps && steps <= kScrollLimit) ? static_cast<int>(steps) : 1;

    // The view's width in steps, at least 1 when steps span several hours. A week at one hour per
    // step is 168 and becomes the page size unless it is past the maximum.
    const long long span = unit == 1 ? WholeHoursBetween(xmin, xmax) : std::max<long long>(1, WholeHoursBetween(xmin, xmax) / unit);
    s.largeChange = (span >= 1 && span <= s.max) ? static_cast<int>(span) : kScrollLimit;

    int divisions = m_canvas.majorDivisions(graph_axis::time);
    if (divisions < 1)
        divisions = 1;
    // The arrow step is one major division of the time axis: 168 hours over 7 divisions gives 24.
    const double step = std::nearbyint(static_cast<double>(span) / divisions);
    s.smallChange = (step >= 1 && step <= s.max) ? static_cast<int>(step) : s.max;

    // The value marks the view's right edge. It is 0 when the view starts at or before the first
    // data day and the maximum when it reaches the last; otherwise it is the hours from the first
    // midnight to xmax, e.g. 120 for xmax five days in.
    long long position = s.min;
    if (xmin > m_firstDataDate)
        position = xmax >= m_lastDataDate ? s.max : WholeHoursBetween(m_firstDataDate, xmax) / unit;
    s.value = (position >= s.min && position <= s.max) ? static_cast<int>(position) : s.min;
    s.enabled = true;
    m_canvas.setScroll(s);
}

void Graphique::show_log_range(double first, double last)
{
    const auto [min, max] = log_time_range(first, last);
    m_canvas.setAxisRange(graph_axis::time, min, max);
    // The scrollbar moves through the measurements' days: without any, it
    // has nowhere to take the view.
    if (m_data.DataSet.MeasureData.stored() == 0)
        m_canvas.setScroll(scroll_state{});
    else
        SyncScrollToRange();
}

void Graphique::ScrollTimeRange()
{
    const scroll_state s = m_canvas.scroll();
    if (!s.enabled)
        return;
    // Inverse of SyncScrollToRange's position: value 120 at one hour per step puts the right edge
    // five days after the first data midnight.
    const double right = m_firstDataDate + static_cast<double>(s.value * m_scrollUnit) * kHour;
    // In steps of several hours the view keeps its width as it is.
    const double width = m_scrollUnit == 1 ? s.largeChange * kHour
                                           : m_canvas.axisMax(graph_axis::time) - m_canvas.axisMin(graph_axis::time);
    const double left = right - width;
    m_canvas.setAxisRange(graph_axis::time, left, right);
    m_canvas.replot();
    // Cursors and read-out follow the new range when cursor mode is on.
    FollowGraphChange();
}

void Graphique::SetCurveVisible(int channel, int visible)
{
    if (channel < 1 || channel > kMaxChannels)
        channel = 1;
    if (visible > 1 || visible < 0)
        visible = 0;
    // The contact-input check overrides the request, as in PlotDataSet.
    if (IsContactInput(m_data.CurrentLogger.Voies(channel).NatureCapteur))
        visible = 0;
    m_canvas.setCurveVisible(channel, visible == 1);
    RebuildLegend();
    m_canvas.replot();
}

void Graphique::RebuildLegend()
{
    const LoggerRecord& logger = m_data.CurrentLogger;
    std::vector<legend_label> labels;
    // Slot 0 is channel 1's, and each later shown channel takes the next slot, so with channel 1
    // hidden the first label starts at slot 1.
    int slot = 0;
    for (int j = 1; j <= ChannelsOf(logger); ++j) {
        if (!m_canvas.curveVisible(j))
            continue;
        if (j != 1)
            ++slot;
        legend_label label;
        label.slot = slot;
        // Two rows of eight, as fractions of the plot: slot 3 sits at left 0.41, top 0.01, and
        // slot 9 at left 0.17, top 0.05.
        if (slot < 8) {
            label.left = slot * 0.12 + 0.05;
            label.top = 0.01;
        } else {
            label.left = (slot - 8) * 0.12 + 0.05;
            label.top = 0.05;
        }
        // The caption is cut to 18 characters, and the tooltip keeps the full name.
        label.caption = logger.Voies(j).Nom.left(18);
        label.toolTip = logger.Voies(j).Nom;
        label.colour = m_data.CurveColours(j);
        labels.push_back(label);
    }
    m_canvas.setLegend(labels);

    // The small models' scales take their curves' colours; any other
    // recorder's take the plain colour back, not those of the set before.
    if (logger.Type == ModelType::TalvoT) {
        m_canvas.setAxisColour(graph_axis::value, m_data.CurveColours(1));
    } else if (logger.Type == ModelType::TalvoTH) {
        m_canvas.setAxisColour(graph_axis::value, m_data.CurveColours(1));
        m_canvas.setAxisColour(graph_axis::second_value, m_data.CurveColours(2));
    } else {
        m_canvas.setAxisColour(graph_axis::value, kAxisColour);
        m_canvas.setAxisColour(graph_axis::second_value, kAxisColour);
    }
}

} // namespace tessaly
