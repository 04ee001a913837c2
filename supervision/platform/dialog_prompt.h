#pragma once
#include "platform/prompt.h"

#include <QFileDialog>

class QWidget;

namespace tessaly::platform {

// The prompt interface over Qt's message boxes and file dialogs. Each one
// belongs to the window in front (the modal dialog or the active window of the
// program; parent when none is) and opens over it.
class dialog_prompt final : public user_prompt {
public:
    explicit dialog_prompt(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }

    prompt_answer message(const QString& text, const QString& caption, prompt_icon icon,
                         prompt_buttons buttons) override;
    std::optional<QString> choose_folder(const QString& caption, const QString& start) override;
    std::optional<QString> choose_open_file(const QString& caption, const QString& folder,
                                          const QString& filter) override;
    std::optional<QString> choose_save_file(const QString& caption, const QString& suggested,
                                          const QString& filter) override;
    std::optional<QString> ask_text(const QString& text, const QString& caption,
                                   const QString& initial) override;

private:
    QWidget* m_parent = nullptr;
};

// The file and folder choosers' dialog (the caller owns it): it lists names,
// icons and types from the names alone and never reads a file's content, so
// that a file whose read blocks (/proc/kmsg, as root) cannot hold it.
QFileDialog* new_chooser(QWidget* owner, const QString& caption, const QString& start, const QString& filter,
                         QFileDialog::AcceptMode mode, QFileDialog::FileMode files);

} // namespace tessaly::platform
