#include "platform/prompt.h"

namespace tessaly::platform {

namespace {
ScriptedPrompt g_default;
Prompt* g_prompt = nullptr;

PromptAnswer firstButton(PromptButtons b)
{
    switch (b) {
    case PromptButtons::Ok:
    case PromptButtons::OkCancel:
        return PromptAnswer::Ok;
    case PromptButtons::YesNo:
    case PromptButtons::YesNoCancel:
        return PromptAnswer::Yes;
    case PromptButtons::RetryCancel:
        return PromptAnswer::Retry;
    case PromptButtons::AbortRetryIgnore:
        return PromptAnswer::Abort;
    }
    return PromptAnswer::Ok;
}
} // namespace

PromptAnswer ScriptedPrompt::message(const QString& text, const QString& caption, PromptIcon icon,
                                     PromptButtons buttons)
{
    m_asked.push_back({QStringLiteral("message"), text, caption, icon, buttons});
    if (m_answers.empty())
        return firstButton(buttons);
    const PromptAnswer a = m_answers.front();
    m_answers.pop_front();
    return a;
}

std::optional<QString> ScriptedPrompt::nextChoice()
{
    std::optional<QString> c;
    if (!m_choices.empty()) {
        c.swap(m_choices.front());
        m_choices.pop_front();
    }
    return c;
}

std::optional<QString> ScriptedPrompt::chooseFolder(const QString& caption, const QString& start)
{
    m_asked.push_back({QStringLiteral("folder"), start, caption});
    return nextChoice();
}

std::optional<QString> ScriptedPrompt::chooseOpenFile(const QString& caption, const QString& folder,
                                                      const QString& filter)
{
    Q_UNUSED(filter);
    m_asked.push_back({QStringLiteral("open"), folder, caption});
    return nextChoice();
}

std::optional<QString> ScriptedPrompt::chooseSaveFile(const QString& caption, const QString& suggested,
                                                      const QString& filter)
{
    Q_UNUSED(filter);
    m_asked.push_back({QStringLiteral("save"), suggested, caption});
    return nextChoice();
}

std::optional<QString> ScriptedPrompt::askText(const QString& text, const QString& caption,
                                               const QString& initial)
{
    Q_UNUSED(initial);
    m_asked.push_back({QStringLiteral("text"), text, caption});
    return nextChoice();
}

Prompt& prompt()
{
    return g_prompt ? *g_prompt : static_cast<Prompt&>(g_default);
}

void setPrompt(Prompt* p)
{
    g_prompt = p;
}

} // namespace tessaly::platform
