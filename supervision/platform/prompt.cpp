/*
 * Holds the process-wide user prompt, a scripted_prompt with an empty script until set_prompt()
 * installs another. It also maps each button set to the answer of its default button and to that
 * of a dismissed box. The scripted prompt records each question in asked(), then takes messages'
 * answers from one queue and choices from another, in order. An empty queue falls back to defaults
 * and reports the question to the unscripted handler when one is set.
 */
#include "platform/prompt.h"

namespace tessaly::platform {

namespace {
scripted_prompt g_default;
user_prompt* g_prompt = nullptr;
} // namespace

prompt_answer default_answer(prompt_buttons b)
{
    switch (b) {
    case prompt_buttons::Ok:
    case prompt_buttons::OkCancel:
        return prompt_answer::Ok;
    case prompt_buttons::YesNo:
    case prompt_buttons::YesNoCancel:
        return prompt_answer::Yes;
    case prompt_buttons::YesNoDefaultNo:
        return prompt_answer::No;
    case prompt_buttons::RetryCancel:
        return prompt_answer::Retry;
    case prompt_buttons::AbortRetryIgnore:
        return prompt_answer::Abort;
    }
    // A value outside the listed enumerators gets Ok here and Cancel in dismissed_answer().
    return prompt_answer::Ok;
}

prompt_answer dismissed_answer(prompt_buttons b)
{
    switch (b) {
    case prompt_buttons::Ok:
        return prompt_answer::Ok;
    case prompt_buttons::YesNo:
    case prompt_buttons::YesNoDefaultNo:
        return prompt_answer::No;
    case prompt_buttons::OkCancel:
    case prompt_buttons::YesNoCancel:
    case prompt_buttons::RetryCancel:
        return prompt_answer::Cancel;
    case prompt_buttons::AbortRetryIgnore:
        return prompt_answer::Abort;
    }
    return prompt_answer::Cancel;
}

prompt_answer scripted_prompt::message(const QString& text, const QString& caption, prompt_icon icon,
                                     prompt_buttons buttons)
{
    // Recorded before answering, so the handler receives this question as m_asked.back().
    m_asked.push_back({QStringLiteral("message"), text, caption, icon, buttons});
    if (m_answers.empty()) {
        // A box with one button asks nothing; a question needs its answer.
        if (buttons != prompt_buttons::Ok && m_unscripted)
            m_unscripted(m_asked.back());
        // With the script empty, YesNo answers No once set_dismissing(true) was called and Yes
        // otherwise.
        return m_dismissing ? dismissed_answer(buttons) : default_answer(buttons);
    }
    const prompt_answer a = m_answers.front();
    m_answers.pop_front();
    return a;
}

std::optional<QString> scripted_prompt::nextChoice()
{
    // Every choice beyond the script is reported, since choices have no one-button form; each
    // caller records its question first, so back() exists.
    if (m_choices.empty() && m_unscripted)
        m_unscripted(m_asked.back());
    std::optional<QString> c;
    if (!m_choices.empty()) {
        // A pushed nullopt answers as a cancel, like an empty script, but is not reported as
        // unscripted.
        c.swap(m_choices.front());
        m_choices.pop_front();
    }
    return c;
}

std::optional<QString> scripted_prompt::choose_folder(const QString& caption, const QString& start)
{
    m_asked.push_back({QStringLiteral("folder"), start, caption});
    return nextChoice();
}

std::optional<QString> scripted_prompt::choose_open_file(const QString& caption, const QString& folder,
                                                      const QString& filter)
{
    // The filter is neither used nor recorded; only the kind, the folder and the caption are kept.
    Q_UNUSED(filter);
    m_asked.push_back({QStringLiteral("open"), folder, caption});
    return nextChoice();
}

std::optional<QString> scripted_prompt::choose_save_file(const QString& caption, const QString& suggested,
                                                      const QString& filter)
{
    Q_UNUSED(filter);
    m_asked.push_back({QStringLiteral("save"), suggested, caption});
    return nextChoice();
}

std::optional<QString> scripted_prompt::ask_text(const QString& text, const QString& caption,
                                               const QString& initial)
{
    Q_UNUSED(initial);
    m_asked.push_back({QStringLiteral("text"), text, caption});
    return nextChoice();
}

user_prompt& prompt()
{
    return g_prompt ? *g_prompt : static_cast<user_prompt&>(g_default);
}

void set_prompt(user_prompt* p)
{
    g_prompt = p;
}

} // namespace tessaly::platform
