#pragma once
#include <QPointF>
#include <QString>
#include <vector>

class QPainter;

// Lines of a fixed-pitch table (the numeric table, the printouts, the
// configuration report) drawn as they are laid out: left to right whatever
// the language, each character at its column. Drawn as one text, a line holding
// right-to-left letters (an Arabic channel name) or Arabic-Indic digits would be
// reordered by the text's own direction, and characters the font lacks would
// come from a font of other widths, moving every cell after them.
namespace tessaly::platform {

// A piece of a line drawn at its own column: a run of characters between
// "|" separators and runs of two or more blanks (a single blank stays
// inside: "Recording interval : 15", an Arabic name of two words), or a "|".
struct fixed_pitch_cell {
    int column = 0;
    QString text;
};

// The cells of a line; a line of plain Latin text and digits is one cell at
// column 0, since it can be drawn whole.
std::vector<fixed_pitch_cell> fixed_pitch_cells(const QString& line);

// Draws line with its first character's left edge at origin.x() and its
// baseline at origin.y(), a column `advance` wide, left to right.
void draw_fixed_pitch_line(QPainter& painter, const QPointF& origin, double advance, const QString& line);

} // namespace tessaly::platform
