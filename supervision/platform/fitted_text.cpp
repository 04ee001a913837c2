#include "platform/fitted_text.h"

#include <QFontMetrics>
#include <QLabel>

namespace tessaly::platform {

int text_width(const QLabel* label, const QString& text)
{
    const QMargins m = label->contentsMargins();
    // One character more than the advance: a label's text never touches its
    // edge (and rounding of the advance never cuts the last letter).
    return label->fontMetrics().horizontalAdvance(text) + label->fontMetrics().averageCharWidth() + 2 * label->margin()
        + m.left() + m.right();
}

void set_fitted_text(QLabel* label, const QString& text, int width)
{
    if (text_width(label, text) <= width) {
        label->setText(text);
        label->setToolTip(QString());
        return;
    }
    const int room = std::max(0, width - (text_width(label, QString())));
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, room));
    label->setToolTip(text);
}

} // namespace tessaly::platform
