#pragma once
#include "core/data_set.h"
#include "core/records.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// The numeric table: the data set of one recorder as lines of fixed-width text
// (header, recording interval, channel table and events, measurements, the
// per-day grid of the operator-panel recorder, the usage log in expert mode).
// Built from a record and the graph's time range in one pass that finds the
// lines and where each starts; a measurement line or a grid row is formatted
// only when it is asked for (the lines a view shows, a printout, a search).
namespace tessaly {

// Lines of text held in one block (UTF-8) with their ends: a full data set's
// half million lines cost about their text, not an object each.
class text_lines {
public:
    void append(const QString& line);
    void append_empty() { append(QString()); }
    std::size_t size() const { return m_ends.size(); }
    bool empty() const { return m_ends.empty(); }
    // Line i (from 0); "" past the last line.
    QString at(std::size_t i) const;
    // Characters of the longest line.
    int max_length() const { return m_maxLength; }
    // Bytes held (text and line ends).
    std::size_t bytes() const { return static_cast<std::size_t>(m_text.capacity()) + m_ends.capacity() * sizeof(std::size_t); }
    // Room for that many more lines and bytes; squeeze() gives back the room left.
    void reserve(std::size_t lines, std::size_t textBytes);
    void squeeze();

private:
    QByteArray m_text;
    std::vector<std::size_t> m_ends;
    int m_maxLength = 0;
};

// The table's lines: the short parts (header, channel table, events, usage
// log, day titles) kept as text, the measurement lines and grid rows as the
// rows of the data set they come from, formatted when read. They read the
// record and the data set they were built from in place: both must outlive
// them. Once the set holds other entries (a download, a file, a Clear: its
// identity changed, wherever the new entries lie), stale() is true and the
// rows read "" until the table is built again.
class table_lines {
public:
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    // Line i (from 0); "" past the last line.
    QString at(std::size_t i) const;
    // Characters of the longest line; formats every line the first time.
    int max_length() const;
    // Characters that every line fits in, without formatting them: what a view
    // sizes its rows by.
    int view_length() const { return m_viewLength; }
    // Bytes held.
    std::size_t bytes() const;
    // The data set no longer holds the entries the lines were built on.
    bool stale() const;

    // Building (BuildNumericTable, AppendChannelGrid).
    void bind(const LoggerRecord& record, const data_set& set, double xMin, double xMax);
    void append(const QString& line);
    void append_empty() { append(QString()); }
    // A measurement line of MeasureData row `row` (from 0).
    void append_measure(std::uint32_t row);
    void reserve_measures(std::size_t rows) { m_measures.reserve(m_measures.size() + rows); }
    // A grid row of channel: the channel's points begin..end-1 that lie in the range.
    void append_grid_row(int channel, std::uint32_t begin, std::uint32_t end);
    void widen_view(int length) { m_viewLength = std::max(m_viewLength, length); }
    void squeeze();

private:
    enum class run_kind : std::uint8_t { text, measure, grid };
    struct run {
        run_kind kind;
        std::size_t first_line;
        std::size_t first_item;
    };
    struct grid_row {
        std::uint8_t channel;
        std::uint32_t begin;
        std::uint32_t end;
    };
    void add_line(run_kind kind, std::size_t item);
    QString measure_line(std::uint32_t row) const;
    QString grid_line(const grid_row& g) const;

    const LoggerRecord* m_record = nullptr;
    const data_set* m_set = nullptr;
    data_set_identity m_identity; // the set's entries at build time
    double m_xMin = 0;
    double m_xMax = 0;
    std::size_t m_size = 0;
    std::vector<run> m_runs;
    text_lines m_text;
    std::vector<std::uint32_t> m_measures;
    std::vector<grid_row> m_grid;
    int m_viewLength = 0;
    mutable int m_maxLength = -1;
};

struct numeric_table {
    table_lines lines;
    // Index of the first line after the events part (0 when there is none):
    // "Events log" prints lines 0 to this index.
    std::size_t events_end = 0;
};

// The rule above and under the header: channels x 7 + 22 dashes.
QString TableRule(int channels);

// The whole table of record and its data set; samples, events and usage-log
// lines are shown when xMin <= date <= xMax. The table reads record and set in
// place (see table_lines).
numeric_table BuildNumericTable(const LoggerRecord& record, const data_set& set, double xMin, double xMax,
                                bool expertMode);

// The per-day grid of channel 1..16 of an operator-panel recorder: a row
// starts at a sample's time and has ten cells, the sample and the next nine
// recording periods (+1 to +9, within 30 s each); a missing reading leaves a
// blank cell. A sample that fits no cell left in the row closes the row and
// starts the next one at its own time.
void AppendChannelGrid(table_lines& out, const LoggerRecord& record, const data_set& set, int channel, double xMin,
                       double xMax);

} // namespace tessaly
