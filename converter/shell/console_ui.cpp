/*
 * Gives the converters a ConversionUi for command-line runs, where no window may open. Messages,
 * message boxes and detail texts all become lines written through the console functions. Each
 * dialog factory returns an object whose DoModal accepts at once. The data-series dialog keeps
 * what its base constructor set. The date-interval dialog offers the whole span of the dates it is
 * given.
 */
#include "shell/console_ui.h"

#include "shell/console.h"

#include <algorithm>

namespace tabulon {

namespace {

// DoModal reports acceptance without showing anything, so the channels keep the values the base
// constructor derived from channelCount and namesGiven.
class DefaultDataSeries final : public DataSeriesDialog {
public:
    using DataSeriesDialog::DataSeriesDialog;
    bool DoModal() override { return true; }
};

// Offers the whole range of the log.
class WholeRange final : public DateIntervalDialog {
public:
    // The start takes the first entry of each list and the end takes the last. For example, years
    // {2020, 2021}, months {3, 11} and days {1, 30} give 2020-03-01 to 2021-11-30.
    void SetChoices(const std::vector<std::int32_t>& years, const std::vector<std::int32_t>& months,
                    const std::vector<std::int32_t>& days, const QString&) override
    {
        // If any list is empty, start and end keep their default-constructed DateYmd.
        if (years.empty() || months.empty() || days.empty())
            return;
        m_start = {years.front(), months.front(), days.front()};
        m_end = {years.back(), months.back(), days.back()};
    }
    bool DoModal() override { return true; }
    DateYmd GetStart() const override { return m_start; }
    DateYmd GetEnd() const override { return m_end; }

private:
    DateYmd m_start;
    DateYmd m_end;
};

} // namespace

void ConsoleConversionUi::ConsoleMessage(int textId, const QString& text1, const QString& text2)
{
    tabulon::ConsoleMessage(textId, text1, text2);
}

// Every box answers Ok whatever the buttons are, so an OK/Cancel question always goes ahead in
// command-line mode.
MessageAnswer ConsoleConversionUi::MessageBox(int textId, MessageButtons)
{
    tabulon::ConsoleMessage(textId);
    return MessageAnswer::Ok;
}

// The console flag is ignored: detail texts always go to the standard error.
void ConsoleConversionUi::DetailText(const QString& text, bool)
{
    ConsoleLine(text);
}

std::unique_ptr<DataSeriesDialog> ConsoleConversionUi::CreateDataSeriesDialog(int channelCount, bool namesGiven)
{
    return std::make_unique<DefaultDataSeries>(channelCount, namesGiven);
}

std::unique_ptr<DateIntervalDialog> ConsoleConversionUi::CreateDateIntervalDialog()
{
    return std::make_unique<WholeRange>();
}

} // namespace tabulon
