/*
 * Wraps the conversion interface and the edit view for a worker thread. Each message, question and
 * text update goes through RunOnGuiThread to the wrapped object, and the caller blocks until it
 * has run. The two dialogs are split: the reader fills a plain copy on its own thread, and only
 * DoModal crosses over, creating the real dialog from the wrapped interface, showing it and
 * copying the answers back. Locals captured by reference stay valid because RunOnGuiThread returns
 * only after the call has run.
 */
#include "shell/gui_thread_ui.h"

#include "shell/gui_thread.h"

#include <algorithm>

namespace tabulon {

namespace {

// The data-series dialog: the reader fills and reads this copy on its thread; the
// window is made from it, shown and read back on the user-interface thread.
class GuiDataSeries final : public DataSeriesDialog {
public:
    GuiDataSeries(ConversionUi& inner, int count, bool namesGiven)
        : DataSeriesDialog(count, namesGiven), m_inner(inner), m_count(count)
    {
    }

    bool DoModal() override
    {
        // A copy is taken before the hand-over and the answer is kept apart, so m_channels changes
        // only when the user confirms; on Cancel the reader keeps what it offered.
        const ChannelSettings offered = m_channels;
        ChannelSettings chosen;
        bool ok = false;
        RunOnGuiThread([&] {
            std::unique_ptr<DataSeriesDialog> dlg = m_inner.CreateDataSeriesDialog(m_count, m_namesGiven);
            for (std::size_t i = 0; i < offered.size(); ++i)
                dlg->SetChannel(static_cast<int>(i), m_namesGiven ? &offered[i].Name : nullptr, offered[i].Type,
                                offered[i].WordSize);
            ok = dlg->DoModal();
            chosen = dlg->GetChannels();
        });
        if (ok)
            m_channels = chosen;
        return ok;
    }

private:
    ConversionUi& m_inner;
    int m_count;
};

class GuiDateInterval final : public DateIntervalDialog {
public:
    explicit GuiDateInterval(ConversionUi& inner) : m_inner(inner) {}

    void SetChoices(const std::vector<std::int32_t>& years, const std::vector<std::int32_t>& months,
                    const std::vector<std::int32_t>& days, const QString& fileTitle) override
    {
        m_years = years;
        m_months = months;
        m_days = days;
        m_title = fileTitle;
    }

    bool DoModal() override
    {
        bool ok = false;
        RunOnGuiThread([&] {
            std::unique_ptr<DateIntervalDialog> dlg = m_inner.CreateDateIntervalDialog();
            dlg->SetChoices(m_years, m_months, m_days, m_title);
            ok = dlg->DoModal();
            // Start and end are copied whatever the answer, so after a Cancel they hold what the
            // dialog reported then.
            m_start = dlg->GetStart();
            m_end = dlg->GetEnd();
        });
        return ok;
    }
    DateYmd GetStart() const override { return m_start; }
    DateYmd GetEnd() const override { return m_end; }

private:
    ConversionUi& m_inner;
    std::vector<std::int32_t> m_years, m_months, m_days;
    QString m_title;
    DateYmd m_start, m_end;
};

} // namespace

void GuiThreadUi::ConsoleMessage(int textId, const QString& text1, const QString& text2)
{
    RunOnGuiThread([&] { m_inner.ConsoleMessage(textId, text1, text2); });
}

MessageAnswer GuiThreadUi::MessageBox(int textId, MessageButtons buttons)
{
    MessageAnswer answer = MessageAnswer::Cancel;
    RunOnGuiThread([&] { answer = m_inner.MessageBox(textId, buttons); });
    return answer;
}

void GuiThreadUi::DetailText(const QString& text, bool console)
{
    RunOnGuiThread([&] { m_inner.DetailText(text, console); });
}

std::unique_ptr<DataSeriesDialog> GuiThreadUi::CreateDataSeriesDialog(int channelCount, bool namesGiven)
{
    return std::make_unique<GuiDataSeries>(m_inner, channelCount, namesGiven);
}

std::unique_ptr<DateIntervalDialog> GuiThreadUi::CreateDateIntervalDialog()
{
    return std::make_unique<GuiDateInterval>(m_inner);
}

void GuiThreadEditView::SetWholeText(const QString& text)
{
    RunOnGuiThread([&] { m_inner.SetWholeText(text); });
}

void GuiThreadEditView::AppendAtCaret(const QString& text)
{
    // A long text goes in piece by piece, each ending a line: the window's thread
    // serves its other events between two pieces.
    qsizetype from = 0;
    while (from < text.size()) {
        // With kAppendPiece at 262144 and a 600000-character text, the first cut at 262144 moves
        // on to just past the next newline, say 262201; with no newline left, the rest goes as one
        // piece. An empty text makes no hand-over.
        qsizetype to = std::min(text.size(), from + kAppendPiece);
        if (to < text.size()) {
            const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), to);
            to = lineEnd < 0 ? text.size() : lineEnd + 1;
        }
        const QString piece = text.mid(from, to - from);
        RunOnGuiThread([&] { m_inner.AppendAtCaret(piece); });
        from = to;
    }
}

LanguageQuestion OnGuiThreadQuestion(LanguageQuestion question)
{
    // An empty question stays empty, so callers can still test it for presence.
    if (!question)
        return {};
    // question is captured by value, so the wrapper stays usable after the caller's copy is gone.
    return [question](const QString& title, int& language, int& askDialog) {
        bool ok = false;
        RunOnGuiThread([&] { ok = question(title, language, askDialog); });
        return ok;
    };
}

} // namespace tabulon
