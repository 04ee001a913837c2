#pragma once
#include "engine/conversion_ui.h"

namespace tabulon {

// What the converters reach of the program when no window may appear: console
// lines for messages and message boxes alike, and dialogs that keep their
// defaults (the converters ask none in command-line mode).
class ConsoleConversionUi : public ConversionUi {
public:
    void ConsoleMessage(int textId, const QString& text1 = {}, const QString& text2 = {}) override;
    MessageAnswer MessageBox(int textId, MessageButtons buttons = MessageButtons::Ok) override;
    void DetailText(const QString& text, bool console) override;
    std::unique_ptr<DataSeriesDialog> CreateDataSeriesDialog(int channelCount, bool namesGiven) override;
    std::unique_ptr<DateIntervalDialog> CreateDateIntervalDialog() override;
};

} // namespace tabulon
