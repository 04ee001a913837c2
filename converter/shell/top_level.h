#pragma once
class QPushButton;
class QString;
class QWidget;

namespace tabulon {

// Readies a top-level window once its layout is set: on a platform without a window
// manager (offscreen) the layout sets no size limits, which such a platform cannot
// take (it warns on each); elsewhere nothing changes.
void PrepareTopLevel(QWidget* window);

// A push button of a dialog, named by its text id (tests find it by that name).
QPushButton* NumberedButton(const QString& text, int id, QWidget* parent);

} // namespace tabulon
