#pragma once
#include "platform/prompt.h"

class QWidget;

namespace tessaly::platform {

// The prompt interface over Qt's message boxes and file dialogs.
class DialogPrompt final : public Prompt {
public:
    explicit DialogPrompt(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }

    PromptAnswer message(const QString& text, const QString& caption, PromptIcon icon,
                         PromptButtons buttons) override;
    std::optional<QString> chooseFolder(const QString& caption, const QString& start) override;
    std::optional<QString> chooseOpenFile(const QString& caption, const QString& folder,
                                          const QString& filter) override;
    std::optional<QString> chooseSaveFile(const QString& caption, const QString& suggested,
                                          const QString& filter) override;
    std::optional<QString> askText(const QString& text, const QString& caption,
                                   const QString& initial) override;

private:
    QWidget* m_parent = nullptr;
};

} // namespace tessaly::platform
