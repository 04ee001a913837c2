#pragma once
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace tessaly::platform {

enum class prompt_icon { None, Information, Exclamation, Critical, Question };
// YesNoDefaultNo: Yes and No with No as the default button (Enter), for a
// question whose Yes destroys data.
enum class prompt_buttons { Ok, OkCancel, YesNo, YesNoDefaultNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class prompt_answer { Ok, Cancel, Yes, No, Retry, Abort, Ignore };

// The answer of a box's default button: its first button's, No for
// YesNoDefaultNo.
prompt_answer default_answer(prompt_buttons buttons);
// What a box closed without a choice answers (its close box, the program's
// close): the answer that changes nothing. Ok for a box with one button, No
// for Yes and No, Cancel where there is one, Abort for AbortRetryIgnore.
prompt_answer dismissed_answer(prompt_buttons buttons);

// Every message box, question and file or folder choice of the program goes
// through this interface: the program fills it with dialogs, tests with
// scripted answers.
class user_prompt {
public:
    virtual ~user_prompt() = default;
    virtual prompt_answer message(const QString& text, const QString& caption,
                                 prompt_icon icon = prompt_icon::None,
                                 prompt_buttons buttons = prompt_buttons::Ok) = 0;
    // A folder, or nothing when the user cancelled.
    virtual std::optional<QString> choose_folder(const QString& caption, const QString& start) = 0;
    virtual std::optional<QString> choose_open_file(const QString& caption, const QString& folder,
                                                  const QString& filter) = 0;
    virtual std::optional<QString> choose_save_file(const QString& caption, const QString& suggested,
                                                  const QString& filter) = 0;
    // A line of text, or nothing when cancelled.
    virtual std::optional<QString> ask_text(const QString& text, const QString& caption,
                                           const QString& initial) = 0;
};

// Answers from a script, in order; records every question asked. When the
// script is empty a message gets its default button's answer (or, once
// set_dismissing, the answer of a dismissed box) and a choice gets nothing
// (cancel). A strict script (set_unscripted) reports every question it has no
// answer for (a box with only Ok is no question).
class scripted_prompt : public user_prompt {
public:
    struct asked_entry {
        QString kind;    // "message", "folder", "open", "save", "text"
        QString text;
        QString caption;
        prompt_icon icon = prompt_icon::None;
        prompt_buttons buttons = prompt_buttons::Ok;
    };

    void push_answer(prompt_answer a) { m_answers.push_back(a); }
    // Called with each question asked beyond the script; none: defaults.
    void set_unscripted(std::function<void(const asked_entry&)> handler) { m_unscripted = std::move(handler); }
    void push_choice(std::optional<QString> c) { m_choices.push_back(std::move(c)); }
    // Messages beyond the script are answered as a dismissed box answers.
    void set_dismissing(bool dismissing) { m_dismissing = dismissing; }
    bool dismissing() const { return m_dismissing; }

    prompt_answer message(const QString& text, const QString& caption, prompt_icon icon,
                         prompt_buttons buttons) override;
    std::optional<QString> choose_folder(const QString& caption, const QString& start) override;
    std::optional<QString> choose_open_file(const QString& caption, const QString& folder,
                                          const QString& filter) override;
    std::optional<QString> choose_save_file(const QString& caption, const QString& suggested,
                                          const QString& filter) override;
    std::optional<QString> ask_text(const QString& text, const QString& caption,
                                   const QString& initial) override;

    const std::vector<asked_entry>& asked() const { return m_asked; }
    void clear() { m_asked.clear(); m_answers.clear(); m_choices.clear(); }

private:
    std::optional<QString> nextChoice();
    std::deque<prompt_answer> m_answers;
    std::deque<std::optional<QString>> m_choices;
    std::vector<asked_entry> m_asked;
    std::function<void(const asked_entry&)> m_unscripted;
    bool m_dismissing = false;
};

// The prompt in use. Until one is installed, a scripted_prompt that answers
// with defaults (so headless runs never block).
user_prompt& prompt();
void set_prompt(user_prompt* p);

} // namespace tessaly::platform
