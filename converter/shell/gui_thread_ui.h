#pragma once
// The converters' questions, messages and view updates as a worker thread makes them:
// each call is handed to the user-interface thread and waited for there. The dialogs
// themselves are made, shown and destroyed on the user-interface thread.
#include "engine/conversion_ui.h"

#include <functional>

namespace tabulon {

class GuiThreadUi final : public ConversionUi {
public:
    explicit GuiThreadUi(ConversionUi& inner) : m_inner(inner) {}

    void ConsoleMessage(int textId, const QString& text1 = {}, const QString& text2 = {}) override;
    MessageAnswer MessageBox(int textId, MessageButtons buttons = MessageButtons::Ok) override;
    void DetailText(const QString& text, bool console) override;
    std::unique_ptr<DataSeriesDialog> CreateDataSeriesDialog(int channelCount, bool namesGiven) override;
    std::unique_ptr<DateIntervalDialog> CreateDateIntervalDialog() override;

private:
    ConversionUi& m_inner;
};

// The edit view as a worker reaches it. A long text is appended in pieces of about
// kAppendPiece characters (whole lines), one hand-over each.
class GuiThreadEditView final : public EditView {
public:
    static constexpr qsizetype kAppendPiece = 256 * 1024;
    explicit GuiThreadEditView(EditView& inner) : m_inner(inner) {}
    void SetWholeText(const QString& text) override;
    void AppendAtCaret(const QString& text) override;

private:
    EditView& m_inner;
};

// The event-log language question (file title, language 1 to 8, don't ask again;
// false on Cancel), run on the user-interface thread.
using LanguageQuestion = std::function<bool(const QString& fileTitle, int& language, int& askDialog)>;
LanguageQuestion OnGuiThreadQuestion(LanguageQuestion question);

} // namespace tabulon
