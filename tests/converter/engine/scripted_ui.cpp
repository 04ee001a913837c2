/*
 * Implements the scripted test UI's callbacks: console messages and message boxes are recorded in
 * the public vectors, and the two factories return dialogs that keep a reference back to the
 * ScriptedConversionUi. Each dialog's DoModal counts itself and records what it was offered, then
 * takes the front of its own answer queue. An empty queue answers true and leaves the dialog's
 * state as it was filled. The dialogs reach the private queues through friendship, so the
 * ScriptedConversionUi must outlive every dialog it creates.
 */
#include "scripted_ui.h"

#include "engine/engine_texts.h"

namespace tabulon {

// Data-series dialog whose DoModal records the channel list as filled by the constructor and the
// caller, before any scripted edit runs, so lastSeriesOffered shows the offered list and not the
// edited one.
class ScriptedDataSeries final : public DataSeriesDialog {
public:
    ScriptedDataSeries(ScriptedConversionUi& ui, int channelCount, bool namesGiven)
        : DataSeriesDialog(channelCount, namesGiven), m_ui(ui)
    {
    }
    bool DoModal() override
    {
        ++m_ui.dataSeriesShown;
        m_ui.lastSeriesOffered = m_channels;
        m_ui.lastSeriesNamesGiven = m_namesGiven;
        if (m_ui.m_seriesAnswers.empty())
            return true;
        // The pair is moved out of the queue, so the std::function edit is not copied; the edit
        // then changes m_channels in place before ok is returned.
        auto [ok, edit] = std::move(m_ui.m_seriesAnswers.front());
        m_ui.m_seriesAnswers.pop_front();
        if (edit)
            edit(m_channels);
        return ok;
    }

private:
    ScriptedConversionUi& m_ui;
};

class ScriptedDateInterval final : public DateIntervalDialog {
public:
    explicit ScriptedDateInterval(ScriptedConversionUi& ui) : m_ui(ui) {}
    void SetChoices(const std::vector<std::int32_t>& years, const std::vector<std::int32_t>& months,
                    const std::vector<std::int32_t>& days, const QString& fileTitle) override
    {
        m_ui.lastDateTitle = fileTitle;
        // Start and end default to the first and last offered entries of each list; if any list is
        // empty they keep their previous values.
        if (!years.empty() && !months.empty() && !days.empty()) {
            m_start = {years.front(), months.front(), days.front()};
            m_end = {years.back(), months.back(), days.back()};
        }
    }
    bool DoModal() override
    {
        ++m_ui.dateDialogsShown;
        if (m_ui.m_dateAnswers.empty())
            return true;
        const ScriptedConversionUi::DateAnswer a = m_ui.m_dateAnswers.front();
        m_ui.m_dateAnswers.pop_front();
        // A cancelled answer leaves the offered range untouched, so GetStart and GetEnd still
        // report the defaults.
        if (a.ok) {
            m_start = a.start;
            m_end = a.end;
        }
        return a.ok;
    }
    DateYmd GetStart() const override { return m_start; }
    DateYmd GetEnd() const override { return m_end; }

private:
    ScriptedConversionUi& m_ui;
    DateYmd m_start;
    DateYmd m_end;
};

void ScriptedConversionUi::ConsoleMessage(int textId, const QString& text1, const QString& text2)
{
    consoleIds.push_back(textId);
    consoleLines.push_back(FormatText(textId, text1, text2));
}

MessageAnswer ScriptedConversionUi::MessageBox(int textId, MessageButtons buttons)
{
    boxIds.push_back(textId);
    // A box with only an OK button neither uses nor consumes a scripted answer, so queued answers
    // wait for the next box that offers a choice.
    if (m_boxAnswers.empty() || buttons == MessageButtons::Ok)
        return MessageAnswer::Ok;
    const MessageAnswer a = m_boxAnswers.front();
    m_boxAnswers.pop_front();
    return a;
}

std::unique_ptr<DataSeriesDialog> ScriptedConversionUi::CreateDataSeriesDialog(int channelCount, bool namesGiven)
{
    return std::make_unique<ScriptedDataSeries>(*this, channelCount, namesGiven);
}

std::unique_ptr<DateIntervalDialog> ScriptedConversionUi::CreateDateIntervalDialog()
{
    return std::make_unique<ScriptedDateInterval>(*this);
}

} // namespace tabulon
