#pragma once
#include "shell/console_ui.h"

class QWidget;

namespace tabulon {

// The converters' messages as message boxes over the main window, and their
// data-series and date-range dialogs. User-interface thread only (a worker reaches
// it through GuiThreadUi).
class WindowConversionUi : public ConsoleConversionUi {
public:
    explicit WindowConversionUi(QWidget* parent) : m_parent(parent) {}
    MessageAnswer MessageBox(int textId, MessageButtons buttons = MessageButtons::Ok) override;
    void DetailText(const QString& text, bool console) override;
    std::unique_ptr<DataSeriesDialog> CreateDataSeriesDialog(int channelCount, bool namesGiven) override;
    std::unique_ptr<DateIntervalDialog> CreateDateIntervalDialog() override;

private:
    QWidget* m_parent;
};

} // namespace tabulon
