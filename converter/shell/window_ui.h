#pragma once
#include "shell/console_ui.h"

#include <functional>

class QWidget;

namespace tabulon {

// Runs the function on the user-interface thread and waits for it (at once when
// called there): the converters on a worker thread reach the windows through it.
void RunOnGuiThread(const std::function<void()>& function);

// The converters' messages as message boxes over the main window, and their
// data-series and date-range dialogs; callable from a worker thread.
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
