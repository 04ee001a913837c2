#pragma once
#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <vector>

namespace tessaly::platform {

enum class PromptIcon { None, Information, Exclamation, Critical, Question };
enum class PromptButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class PromptAnswer { Ok, Cancel, Yes, No, Retry, Abort, Ignore };

// Every message box, question and file or folder choice of the program goes
// through this interface: the program fills it with dialogs, tests with
// scripted answers.
class Prompt {
public:
    virtual ~Prompt() = default;
    virtual PromptAnswer message(const QString& text, const QString& caption,
                                 PromptIcon icon = PromptIcon::None,
                                 PromptButtons buttons = PromptButtons::Ok) = 0;
    // A folder, or nothing when the user cancelled.
    virtual std::optional<QString> chooseFolder(const QString& caption, const QString& start) = 0;
    virtual std::optional<QString> chooseOpenFile(const QString& caption, const QString& folder,
                                                  const QString& filter) = 0;
    virtual std::optional<QString> chooseSaveFile(const QString& caption, const QString& suggested,
                                                  const QString& filter) = 0;
    // A line of text, or nothing when cancelled.
    virtual std::optional<QString> askText(const QString& text, const QString& caption,
                                           const QString& initial) = 0;
};

// Answers from a script, in order; records every question asked. When the
// script is empty a message gets the first button's answer and a choice gets
// nothing (cancel).
class ScriptedPrompt : public Prompt {
public:
    struct Asked {
        QString kind;    // "message", "folder", "open", "save", "text"
        QString text;
        QString caption;
        PromptIcon icon = PromptIcon::None;
        PromptButtons buttons = PromptButtons::Ok;
    };

    void pushAnswer(PromptAnswer a) { m_answers.push_back(a); }
    void pushChoice(std::optional<QString> c) { m_choices.push_back(std::move(c)); }

    PromptAnswer message(const QString& text, const QString& caption, PromptIcon icon,
                         PromptButtons buttons) override;
    std::optional<QString> chooseFolder(const QString& caption, const QString& start) override;
    std::optional<QString> chooseOpenFile(const QString& caption, const QString& folder,
                                          const QString& filter) override;
    std::optional<QString> chooseSaveFile(const QString& caption, const QString& suggested,
                                          const QString& filter) override;
    std::optional<QString> askText(const QString& text, const QString& caption,
                                   const QString& initial) override;

    const std::vector<Asked>& asked() const { return m_asked; }
    void clear() { m_asked.clear(); m_answers.clear(); m_choices.clear(); }

private:
    std::optional<QString> nextChoice();
    std::deque<PromptAnswer> m_answers;
    std::deque<std::optional<QString>> m_choices;
    std::vector<Asked> m_asked;
};

// The prompt in use. Until one is installed, a ScriptedPrompt that answers
// with defaults (so headless runs never block).
Prompt& prompt();
void setPrompt(Prompt* p);

} // namespace tessaly::platform
