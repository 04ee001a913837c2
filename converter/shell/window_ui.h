#pragma once
#include "shell/console_ui.h"

class QWidget;

namespace tabulon {

// The converters' messages as message boxes over the main window. The
// converters' dialogs of the windowed program come with the view's loads.
class WindowConversionUi : public ConsoleConversionUi {
public:
    explicit WindowConversionUi(QWidget* parent) : m_parent(parent) {}
    MessageAnswer MessageBox(int textId, MessageButtons buttons = MessageButtons::Ok) override;
    void DetailText(const QString& text, bool console) override;

private:
    QWidget* m_parent;
};

} // namespace tabulon
