#pragma once
#include <QString>

class QLabel;

// Texts sized by the font: a label takes the width its text needs; a text
// that cannot fit the room it has ends with an ellipsis and shows whole in
// its tooltip.
namespace tessaly::platform {

// The width in pixels the label needs to show text whole on one line (its
// font, frame and margins).
int text_width(const QLabel* label, const QString& text);

// Shows text in the label at most width pixels wide: whole when it fits (no
// tooltip of ours), else cut with "…" and whole in the tooltip.
void set_fitted_text(QLabel* label, const QString& text, int width);

} // namespace tessaly::platform
