#pragma once
// A ConversionUi for tests: answers from a script and records what it was asked.
#include "engine/conversion_context.h"
#include "engine/conversion_ui.h"
#include <deque>
#include <functional>
#include <optional>

namespace tabulon {

class ScriptedConversionUi : public ConversionUi {
public:
    struct DateAnswer {
        bool ok = true;
        DateYmd start;
        DateYmd end;
    };
    // Edits applied to the data-series list before the scripted answer.
    using DataSeriesEdit = std::function<void(ChannelSettings&)>;

    void ConsoleMessage(int textId, const QString& text1, const QString& text2) override;
    MessageAnswer MessageBox(int textId, MessageButtons buttons) override;
    void DetailText(const QString& text, bool console) override { (console ? consoleDetails : boxDetails).push_back(text); }
    std::unique_ptr<DataSeriesDialog> CreateDataSeriesDialog(int channelCount, bool namesGiven) override;
    std::unique_ptr<DateIntervalDialog> CreateDateIntervalDialog() override;

    // Scripted answers, taken in order; when a queue is empty: OK. A box with only an
    // OK button takes no answer from the queue.
    void pushBoxAnswer(MessageAnswer a) { m_boxAnswers.push_back(a); }
    void pushDataSeriesAnswer(bool ok, DataSeriesEdit edit = {}) { m_seriesAnswers.push_back({ok, std::move(edit)}); }
    // When the date queue is empty the dialog answers OK with the first and last offered dates.
    void pushDateAnswer(DateAnswer a) { m_dateAnswers.push_back(a); }

    // What was asked.
    std::vector<int> consoleIds;        // numbers written to the console
    std::vector<QString> consoleLines;  // their texts
    std::vector<int> boxIds;            // numbers shown in message boxes
    std::vector<QString> consoleDetails; // texts of their own, on the console
    std::vector<QString> boxDetails;     // and in message boxes
    int dataSeriesShown = 0;
    int dateDialogsShown = 0;
    // The last data-series dialog's list as it was filled before it was shown.
    ChannelSettings lastSeriesOffered;
    bool lastSeriesNamesGiven = false;
    QString lastDateTitle;

private:
    friend class ScriptedDataSeries;
    friend class ScriptedDateInterval;
    std::deque<MessageAnswer> m_boxAnswers;
    std::deque<std::pair<bool, DataSeriesEdit>> m_seriesAnswers;
    std::deque<DateAnswer> m_dateAnswers;
};

// A context for one conversion in the given mode, with the given dialog and view.
inline ConversionContext MakeContext(ConversionUi& ui, ConvertMode mode = kModeCommandLine,
                                     ProgressDialog* progress = nullptr, EditView* view = nullptr)
{
    ConversionOptions options;
    options.mode = mode;
    return ConversionContext(ui, options, progress, view);
}

} // namespace tabulon
