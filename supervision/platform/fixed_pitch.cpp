#include "platform/fixed_pitch.h"

#include <QPainter>
#include <algorithm>

namespace tessaly::platform {

namespace {

// Latin, Greek and Cyrillic letters, digits 0-9 and their marks: drawn left
// to right in the fixed-pitch font's own width. From Hebrew on come the
// right-to-left scripts, the Arabic-Indic digits and the direction marks.
bool plain(QChar c)
{
    return c.unicode() < 0x0590;
}

// A blank that ends a cell: the last of the line, or one before another
// blank or a "|".
bool endsCell(const QString& line, qsizetype i)
{
    return line[i] == QLatin1Char(' ')
           && (i + 1 == line.size() || line[i + 1] == QLatin1Char(' ') || line[i + 1] == QLatin1Char('|'));
}

} // namespace

std::vector<fixed_pitch_cell> fixed_pitch_cells(const QString& line)
{
    if (line.isEmpty())
        return {};
    if (std::all_of(line.begin(), line.end(), plain))
        return {{0, line}};
    std::vector<fixed_pitch_cell> cells;
    for (qsizetype i = 0; i < line.size();) {
        if (line[i] == QLatin1Char('|')) {
            cells.push_back({static_cast<int>(i), QStringLiteral("|")});
            ++i;
        } else if (line[i] == QLatin1Char(' ')) {
            ++i;
        } else {
            const qsizetype start = i;
            while (i < line.size() && line[i] != QLatin1Char('|') && !endsCell(line, i))
                ++i;
            cells.push_back({static_cast<int>(start), line.mid(start, i - start)});
        }
    }
    return cells;
}

void draw_fixed_pitch_line(QPainter& painter, const QPointF& origin, double advance, const QString& line)
{
    // The painter takes the program's direction (right to left under Arabic
    // settings), which would lay a line out from its end.
    const Qt::LayoutDirection direction = painter.layoutDirection();
    painter.setLayoutDirection(Qt::LeftToRight);
    for (const fixed_pitch_cell& cell : fixed_pitch_cells(line))
        painter.drawText(QPointF(origin.x() + cell.column * advance, origin.y()), cell.text);
    painter.setLayoutDirection(direction);
}

} // namespace tessaly::platform
