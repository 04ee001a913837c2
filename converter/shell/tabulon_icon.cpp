/*
 * Draws the program icon with QPainter at six pixel sizes and puts them into one QIcon, which is
 * built once on first use. Every shape is placed by fractions of the side, so each size keeps the
 * same proportions.
 */
#include "shell/tabulon_icon.h"

#include <algorithm>

#include <QColor>
#include <QPainter>
#include <QPixmap>

namespace tabulon {

namespace {

// One size of the icon: a blue tile holding a white sheet, its dark red header row
// and the lines of its rows and columns.
QPixmap iconPixmap(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x5f, 0x8b));
    p.drawRoundedRect(QRectF(0, 0, s, s), s * 0.18, s * 0.18);

    const QRectF sheet(s * 0.16, s * 0.16, s * 0.68, s * 0.68);
    p.setBrush(Qt::white);
    p.drawRect(sheet);
    const QRectF header(sheet.left(), sheet.top(), sheet.width(), sheet.height() * 0.25);
    p.setBrush(QColor(0x80, 0x00, 0x00));
    p.drawRect(header);

    p.setRenderHint(QPainter::Antialiasing, false);
    QPen grid(QColor(0x1f, 0x5f, 0x8b));
    // Grid lines are at least one pixel wide and grow with the size: 1 at 16 and 32, 4 at 128.
    grid.setWidthF(std::max(1.0, s / 32.0));
    p.setPen(grid);
    for (int r = 1; r < 3; ++r) {
        // Two lines split the part of the sheet below the header into three equal rows; the loop
        // below splits it into three columns the same way.
        const qreal y = header.bottom() + (sheet.bottom() - header.bottom()) * r / 3.0;
        p.drawLine(QPointF(sheet.left(), y), QPointF(sheet.right(), y));
    }
    for (int c = 1; c < 3; ++c) {
        const qreal x = sheet.left() + sheet.width() * c / 3.0;
        p.drawLine(QPointF(x, header.bottom()), QPointF(x, sheet.bottom()));
    }
    return pixmap;
}

} // namespace

QIcon TabulonIcon()
{
    // A function-local static builds the icon once, on the first call, and later calls return that
    // same icon.
    static const QIcon icon = [] {
        QIcon made;
        for (int size : {16, 24, 32, 48, 64, 128})
            made.addPixmap(iconPixmap(size));
        return made;
    }();
    return icon;
}

} // namespace tabulon
