/*
 * Turns one recorder's record and data set into the table's lines. BuildNumericTable binds a
 * table_lines to the record, the set and the date range, then appends in order: the header; for
 * all but Talvo models, the channel table and events; the measurements when there is more than
 * one; and the usage log in expert mode. Short parts are stored as text. Measurement lines and
 * grid rows are stored as row indices and formatted on each read by measureLine and grid_line from
 * the bound set, so they read empty once the set's identity changes. AppendChannelGrid and
 * grid_line place grid cells by the same gridSlot rule, so a row read later holds the cells found
 * when it was built.
 */
#include "views/numeric_table.h"

#include "core/Global_Channel_Table.h"
#include "core/Global_Channel_Texts.h"
#include "core/Global_Helpers.h"
#include "core/screen_dates.h"
#include "core/Global_Texts.h"
#include "platform/clock.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace tessaly {

namespace {

// Converts a difference of date values, counted in days, to seconds for gridSlot.
constexpr double kSecondsPerDay = 86400.0;

QString left(const QString& text, int width)
{
    return PadText(text, width, QStringLiteral(" "), 1);
}

QString centred(const QString& text, int width)
{
    return PadText(text, width, QStringLiteral(" "), 3);
}

bool isTalvo(ModelType type)
{
    return FamilyOf(type) == model_family::Talvo;
}

bool inRange(double d, double xMin, double xMax)
{
    return xMin <= d && d <= xMax;
}

int channelCount(const LoggerRecord& record)
{
    return std::clamp<int>(record.NbVoies, 0, kMaxChannels);
}

// Rounds a byte or 16-bit count for the interval lines ("15", not "15.0").
QString whole(double v)
{
    // std::llround rounds halves away from zero, so 14.5 shows as 15.
    return QString::number(static_cast<long long>(std::llround(v)));
}

void appendHeader(table_lines& out, const LoggerRecord& r)
{
    const QString rule = TableRule(channelCount(r));
    out.append(rule);
    out.append(r.Entete1);
    out.append(r.Entete2);
    out.append(rule);
    // A record of no model (another product's events) has no recording interval.
    if (isTalvo(r.Type))
        out.append(ResText(1110) + whole(r.PeriodeTalvo) + ResText(176));
    else if (r.Type != ModelType::Quenby && IsKnownModel(r.Type))
        out.append(ResText(1110) + whole(r.Periode) + ResText(177));
    // Only QV8 records add the TempoAlarmeGenerale line, closed by text 177 like the interval of
    // the other models.
    if (r.Type == ModelType::QV8)
        out.append(ResText(1305) + whole(r.TempoAlarmeGenerale) + ResText(177));
    out.append_empty();
}

void appendChannelsAndEvents(table_lines& out, const LoggerRecord& r, const data_set& set, double xMin, double xMax)
{
    out.append(ChannelTableHeader(r.Type));
    for (int k = 1; k <= channelCount(r); ++k)
        out.append(left(ResText(1306) + QString::number(k), 7) + QLatin1Char('|') + ChannelTableRow(r.Type, r.Voies(k)));
    out.append_empty();
    out.append(TableRule(channelCount(r)));
    out.append(ResText(1307));
    // With no alarm recorded, text 1308 stands in place of the list; otherwise only events dated
    // inside xMin..xMax are listed.
    if (r.NbAlarmes < 1) {
        out.append_empty();
        out.append(ResText(1308));
    } else {
        const std::size_t n = countInArray(r.NbAlarmes, set.EventData.capacity());
        for (const EventRecord& ev : set.EventData.first(n))
            if (inRange(ev.DateEvt, xMin, xMax))
                out.append(AlarmLogLineText(r, ev));
    }
    out.append_empty();
}

// Widest text a value cell can hold besides a number: the fault and contact texts.
int widestMarker()
{
    int w = 0;
    for (int id : {126, 127, 128, 129, 130, 137, 138, 159})
        w = std::max(w, static_cast<int>(ResText(id).size()));
    return w;
}

// Characters of a value cell of the given width once the widest marker or the
// number of largest magnitude (with sign, one decimal and the alarm mark) is in it.
int cellBound(int width, float largest)
{
    // Example: a largest magnitude of 123.4 gives "123.4", 5 characters, plus 2 for the sign and
    // alarm mark, so 7; the widest of this, the marker and the column width is returned.
    const int number = static_cast<int>(QString::number(static_cast<double>(largest), 'f', 1).size()) + 2;
    return std::max({width, widestMarker(), number});
}

void appendMeasures(table_lines& out, const LoggerRecord& r, const data_set& set, double xMin, double xMax)
{
    const int n = channelCount(r);
    out.append(TableRule(n));
    out.append(ResText(1309));
    out.append(ChannelTableLegend(r.Type));
    out.append_empty();
    // A Quenby record gets no measurement lines: each valid channel gets its own per-day grid
    // instead, appended to the same table.
    if (r.Type == ModelType::Quenby) {
        for (int k = 1; k <= n; ++k)
            if (r.Voies(k).Valide)
                AppendChannelGrid(out, r, set, k, xMin, xMax);
        return;
    }
    const bool talvo = isTalvo(r.Type);
    QString head = left(ResText(1310), 22);
    for (int k = 1; k <= n; ++k)
        head += talvo ? centred(r.Voies(k).Nom, 12) : centred(ResText(1306) + QString::number(k), 7);
    out.append(head);
    // Rows are filtered by channel 1's date (DateVoie.items[0]). Only the row index is stored, and
    // largest is taken over the kept rows so widen_view can size the view without formatting any
    // line.
    const std::size_t count = countInArray(r.NbMesures, set.MeasureData.capacity());
    const auto rows = set.MeasureData.first(count);
    float largest = 0;
    out.reserve_measures(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const MeasureRecord& m = rows[i];
        if (!inRange(m.DateVoie.items[0], xMin, xMax))
            continue;
        out.append_measure(static_cast<std::uint32_t>(i));
        for (int k = 0; k < n; ++k)
            largest = std::max(largest, std::fabs(m.Valeurs.items[static_cast<std::size_t>(k)].Valeur));
    }
    // The 22-character date column plus n cells, each widened by cellBound so the longest
    // formatted value fits.
    out.widen_view(22 + n * cellBound(talvo ? 12 : 7, largest));
}

// The cell (1..9) of the row begun at rowStart, from cell `filled` on, whose
// time is the sample's within 30 s; 0 when there is none (the sample starts a
// new row).
int gridSlot(double period, double rowStart, double d, int filled)
{
    // A period of 0 or less can place nothing, so each sample then begins a row of its own.
    if (period <= 0)
        return 0;
    // Example: with a period of 600 s, a sample 1205 s after rowStart and filled at 1, 1205 / 600
    // rounds to 2 and |1205 - 1200| = 5 <= 30, so the slot is 2; at 1250 s the 50 s miss gives 0.
    const double offset = (d - rowStart) * kSecondsPerDay;
    const int nearest = static_cast<int>(std::lround(offset / period));
    // nearest >= filled keeps the cells in time order: a slot the row has already passed cannot
    // take the sample. The 1e-6 absorbs rounding in the day fractions.
    if (nearest >= filled && nearest <= 9 && std::fabs(offset - nearest * period) <= 30.0 + 1e-6)
        return nearest;
    return 0;
}

QString measureLine(const LoggerRecord& r, const MeasureRecord& m)
{
    const int n = channelCount(r);
    QString line = left(DateTimeText(m.DateVoie.items[0]), 22);
    line.reserve(22 + 12 * n);
    const MeasureValue& first = m.Valeurs.items[0];
    if (isTalvo(r.Type)) {
        for (int k = 1; k <= n; ++k)
            line += centred(FormatChannelValue(r.Type, r.Voies(k).NatureCapteur, m.Valeurs(k).Valeur, 0), 12);
    } else if (IsSensorFault(r.Type, first.Valeur)) {
        line += centred(FormatChannelValue(r.Type, r.Voies(1).NatureCapteur, first.Valeur, 0), 7);
    } else {
        for (int k = 1; k <= n; ++k) {
            const MeasureValue& v = m.Valeurs(k);
            line += centred(FormatChannelValue(r.Type, r.Voies(k).NatureCapteur, v.Valeur, v.Alarme ? 1 : 0), 7);
        }
    }
    return line;
}

void appendUsageLog(table_lines& out, const LoggerRecord& r, const data_set& set, double xMin, double xMax)
{
    out.append_empty();
    out.append(ResText(1311));
    out.append_empty();
    out.append(left(ResText(1310), 22) + left(ResText(1312), 40));
    const std::size_t n = countInArray(r.NbLogs, set.UsageLogData.capacity());
    for (const UsageLogRecord& u : set.UsageLogData.first(n))
        if (inRange(u.DateLog, xMin, xMax))
            out.append(left(DateTimeText(u.DateLog), 22) + left(u.Texte, 40));
}

} // namespace

void text_lines::append(const QString& line)
{
    // Only each line's end offset is kept: line i runs from the previous end to its own, so "ab",
    // "", "c" give ends 2, 2, 3. The maximum counts QString characters, not UTF-8 bytes.
    m_text += line.toUtf8();
    m_ends.push_back(static_cast<std::size_t>(m_text.size()));
    m_maxLength = std::max(m_maxLength, static_cast<int>(line.size()));
}

QString text_lines::at(std::size_t i) const
{
    if (i >= m_ends.size())
        return QString();
    const std::size_t begin = i == 0 ? 0 : m_ends[i - 1];
    return QString::fromUtf8(m_text.constData() + begin, static_cast<qsizetype>(m_ends[i] - begin));
}

void text_lines::reserve(std::size_t lines, std::size_t textBytes)
{
    m_ends.reserve(m_ends.size() + lines);
    m_text.reserve(m_text.size() + static_cast<qsizetype>(textBytes));
}

void text_lines::squeeze()
{
    m_text.squeeze();
    m_ends.shrink_to_fit();
}

void table_lines::bind(const LoggerRecord& record, const data_set& set, double xMin, double xMax)
{
    m_record = &record;
    m_set = &set;
    m_identity = set.identity();
    m_xMin = xMin;
    m_xMax = xMax;
}

void table_lines::add_line(run_kind kind, std::size_t item)
{
    // A run covers consecutive lines of one kind, and a new run starts only when the kind changes,
    // so thousands of measurement lines form one run. Every added line clears the cached
    // max_length.
    if (m_runs.empty() || m_runs.back().kind != kind)
        m_runs.push_back({kind, m_size, item});
    ++m_size;
    m_maxLength = -1;
}

void table_lines::append(const QString& line)
{
    // For a text run, the item is the line's index in m_text.
    add_line(run_kind::text, m_text.size());
    m_text.append(line);
    m_viewLength = std::max(m_viewLength, static_cast<int>(line.size()));
}

void table_lines::append_measure(std::uint32_t row)
{
    add_line(run_kind::measure, m_measures.size());
    m_measures.push_back(row);
}

void table_lines::append_grid_row(int channel, std::uint32_t begin, std::uint32_t end)
{
    add_line(run_kind::grid, m_grid.size());
    m_grid.push_back({static_cast<std::uint8_t>(channel), begin, end});
}

void table_lines::squeeze()
{
    m_text.squeeze();
    m_runs.shrink_to_fit();
    m_measures.shrink_to_fit();
    m_grid.shrink_to_fit();
}

std::size_t table_lines::bytes() const
{
    return m_text.bytes() + m_runs.capacity() * sizeof(run) + m_measures.capacity() * sizeof(std::uint32_t)
           + m_grid.capacity() * sizeof(grid_row);
}

bool table_lines::stale() const
{
    // A table that was never bound (no set) is never stale.
    return m_set && m_set->identity() != m_identity;
}

QString table_lines::at(std::size_t i) const
{
    // Lines of a set no longer held (its header, channel table and events
    // included) are never shown beside another set's.
    if (i >= m_size || stale())
        return QString();
    const auto it = std::upper_bound(m_runs.begin(), m_runs.end(), i,
                                     [](std::size_t line, const run& r) { return line < r.first_line; });
    const run& r = *std::prev(it);
    const std::size_t item = r.first_item + (i - r.first_line);
    switch (r.kind) {
    case run_kind::text:
        return m_text.at(item);
    case run_kind::measure:
        return measure_line(m_measures[item]);
    case run_kind::grid:
        return grid_line(m_grid[item]);
    }
    return QString();
}

int table_lines::max_length() const
{
    // Computed once and cached until a line is added; it formats every measurement and grid line,
    // so the first call costs a pass over the whole table.
    if (m_maxLength < 0) {
        int longest = m_text.max_length();
        for (const run& r : m_runs) {
            if (r.kind == run_kind::text)
                continue;
            // The run ends at the next run's first line, or at m_size for the last run.
            const auto next = std::upper_bound(m_runs.begin(), m_runs.end(), r.first_line,
                                               [](std::size_t line, const run& x) { return line < x.first_line; });
            const std::size_t end = next == m_runs.end() ? m_size : next->first_line;
            for (std::size_t i = r.first_line; i < end; ++i)
                longest = std::max(longest, static_cast<int>(at(i).size()));
        }
        m_maxLength = longest;
    }
    return m_maxLength;
}

QString table_lines::measure_line(std::uint32_t row) const
{
    // The row count is taken again from the record, so a row beyond the current NbMesures reads as
    // empty instead of being read past the array.
    const auto rows = m_set->MeasureData.first(countInArray(m_record->NbMesures, m_set->MeasureData.capacity()));
    if (row >= rows.size())
        return QString();
    return measureLine(*m_record, rows[row]);
}

QString table_lines::grid_line(const grid_row& g) const
{
    const LoggerRecord& record = *m_record;
    if (!record.Voies.valid(g.channel))
        return QString();
    const ChannelRecord& ch = record.Voies(g.channel);
    const column_points points = columnOf(*m_set, record, g.channel).points();
    const double period = ch.PeriodeVoie * 60.0;
    QString row;
    int c = 0;
    double rowStart = 0;
    // Out-of-range points are skipped just as AppendChannelGrid skipped them, so the cells come
    // out where the build placed them.
    for (std::size_t i = g.begin; i < std::min<std::size_t>(g.end, points.size()); ++i) {
        const channel_point p = points[i];
        if (!inRange(p.date, m_xMin, m_xMax))
            continue;
        const QString cell = centred(FormatChannelValue(record.Type, ch.NatureCapteur, p.value, p.alarm ? 1 : 0), 7);
        // The first point in range begins the row: its time of day in a 10-character column, then
        // cell 0.
        if (c == 0) {
            row = left(platform::fromOleDate(p.date).toString(QStringLiteral("HH:mm:ss")), 10) + cell;
            rowStart = p.date;
            c = 1;
            continue;
        }
        // For slot 2 with c at 1, one blank cell stands for the missing +1 reading before the cell
        // is added, which leaves c at 3.
        const int slot = gridSlot(period, rowStart, p.date, c);
        for (; c < slot; ++c)
            row += QString(7, QLatin1Char(' '));
        row += cell;
        ++c;
    }
    return row;
}

QString TableRule(int channels)
{
    return QString(channels * 7 + 22, QLatin1Char('-'));
}

numeric_table BuildNumericTable(const LoggerRecord& record, const data_set& set, double xMin, double xMax,
                                bool expertMode)
{
    numeric_table t;
    t.lines.bind(record, set, xMin, xMax);
    appendHeader(t.lines, record);
    // Talvo records have no channel table or event part, so events_end stays 0 for them.
    if (!isTalvo(record.Type)) {
        appendChannelsAndEvents(t.lines, record, set, xMin, xMax);
        t.events_end = t.lines.size();
    }
    if (record.NbMesures > 1)
        appendMeasures(t.lines, record, set, xMin, xMax);
    if (expertMode && record.NbLogs > 0)
        appendUsageLog(t.lines, record, set, xMin, xMax);
    // Gives back the room reserved while building.
    t.lines.squeeze();
    return t;
}

void AppendChannelGrid(table_lines& out, const LoggerRecord& record, const data_set& set, int channel, double xMin,
                       double xMax)
{
    if (!record.Voies.valid(channel))
        return;
    // Binding here lets the grid be appended on its own as well as from appendMeasures, which
    // binds the same record, set and range.
    out.bind(record, set, xMin, xMax);
    const ChannelRecord& ch = record.Voies(channel);
    out.append_empty();
    out.append_empty();
    out.append(QStringLiteral("V%1 : ").arg(channel, 2, 10, QLatin1Char('0')) + ch.Nom);

    // Where each row begins and ends is found here; its text is made when read
    // (gridRowText places the cells again the same way).
    const column_points points = columnOf(set, record, channel).points();
    const double period = ch.PeriodeVoie * 60.0; // seconds
    bool haveDay = false;
    double day = 0;
    int c = 0; // cells filled in the row being built
    double rowStart = 0;
    std::uint32_t rowBegin = 0;
    float largest = 0;
    // Closes the row being built, if it holds any cell, with end as its exclusive point index, and
    // resets the cell count.
    auto emitRow = [&](std::uint32_t end) {
        if (c != 0)
            out.append_grid_row(channel, rowBegin, end);
        c = 0;
    };
    for (std::size_t i = 0; i < points.size(); ++i) {
        const channel_point p = points[i];
        const double d = p.date;
        if (!inRange(d, xMin, xMax))
            continue;
        const auto at = static_cast<std::uint32_t>(i);
        largest = std::max(largest, std::fabs(p.value));
        // A new day first closes the open row, so no row spans two days, then adds the day title
        // and the +1..+9 column heads.
        if (!haveDay || DateChanged(d, day)) {
            emitRow(at);
            haveDay = true;
            day = d;
            out.append_empty();
            out.append(ResText(1313) + text_date(platform::fromOleDate(d).date()));
            QString head = left(ResText(1314), 10) + centred(QString(), 7);
            for (int k = 1; k <= 9; ++k)
                head += centred(QStringLiteral("+%1").arg(k), 7);
            out.append(head);
        }
        // Example with a 600 s period: samples at 08:00:00, 08:10:05, 08:30:00 and 09:50:00 fill
        // cells 0, +1 and +3, leaving c at 4. The last sample lies 6600 s after 08:00, and slot 11
        // is past +9, so the row closes before it and a new row starts at 09:50.
        if (c != 0) {
            const int slot = gridSlot(period, rowStart, d, c);
            if (slot == 0) {
                emitRow(at);
            } else {
                c = slot + 1;
                // After slot 9 the row is full, so it closes with this point included (at + 1).
                if (c == 10)
                    emitRow(at + 1);
                continue;
            }
        }
        rowStart = d;
        rowBegin = at;
        c = 1;
    }
    // Closes the last open row at the end of the points.
    emitRow(static_cast<std::uint32_t>(points.size()));
    // A 10-character time column plus ten cells.
    out.widen_view(10 + 10 * cellBound(7, largest));
}

} // namespace tessaly
