#pragma once
#include "core/data_set.h"
#include "core/records.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

// The numeric table: the data set of one recorder as lines of fixed-width text
// (header, recording interval, channel table and events, measurements, the
// per-day grid of the operator-panel recorder, the usage log in expert mode).
// Built once from a record and the graph's time range; every line is kept,
// however many the data set gives.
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

struct numeric_table {
    text_lines lines;
    // Index of the first line after the events part (0 when there is none):
    // "Events log" prints lines 0 to this index.
    std::size_t events_end = 0;
};

// The rule above and under the header: channels x 7 + 22 dashes.
QString TableRule(int channels);

// The whole table of record and its data set; samples, events and usage-log
// lines are shown when xMin <= date <= xMax.
numeric_table BuildNumericTable(const LoggerRecord& record, const data_set& set, double xMin, double xMax,
                                bool expertMode);

// The per-day grid of channel 1..16 of an operator-panel recorder: a row
// starts at a sample's time and has ten cells, the sample and the next nine
// recording periods (+1 to +9, within 30 s each); a missing reading leaves a
// blank cell. A sample that fits no cell left in the row closes the row and
// starts the next one at its own time.
void AppendChannelGrid(text_lines& out, const LoggerRecord& record, const data_set& set, int channel, double xMin,
                       double xMax);

} // namespace tessaly
