#include "platform/dialog_prompt.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace tessaly::platform {

PromptAnswer DialogPrompt::message(const QString& text, const QString& caption, PromptIcon icon,
                                   PromptButtons buttons)
{
    QMessageBox box(m_parent);
    box.setWindowTitle(caption);
    box.setText(text);
    switch (icon) {
    case PromptIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case PromptIcon::Information: box.setIcon(QMessageBox::Information); break;
    case PromptIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case PromptIcon::Critical: box.setIcon(QMessageBox::Critical); break;
    case PromptIcon::Question: box.setIcon(QMessageBox::Question); break;
    }
    QMessageBox::StandardButtons sb;
    switch (buttons) {
    case PromptButtons::Ok: sb = QMessageBox::Ok; break;
    case PromptButtons::OkCancel: sb = QMessageBox::Ok | QMessageBox::Cancel; break;
    case PromptButtons::YesNo: sb = QMessageBox::Yes | QMessageBox::No; break;
    case PromptButtons::YesNoCancel: sb = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    case PromptButtons::RetryCancel: sb = QMessageBox::Retry | QMessageBox::Cancel; break;
    case PromptButtons::AbortRetryIgnore: sb = QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore; break;
    }
    box.setStandardButtons(sb);
    switch (box.exec()) {
    case QMessageBox::Ok: return PromptAnswer::Ok;
    case QMessageBox::Yes: return PromptAnswer::Yes;
    case QMessageBox::No: return PromptAnswer::No;
    case QMessageBox::Retry: return PromptAnswer::Retry;
    case QMessageBox::Abort: return PromptAnswer::Abort;
    case QMessageBox::Ignore: return PromptAnswer::Ignore;
    default: return PromptAnswer::Cancel;
    }
}

std::optional<QString> DialogPrompt::chooseFolder(const QString& caption, const QString& start)
{
    const QString d = QFileDialog::getExistingDirectory(m_parent, caption, start);
    if (d.isEmpty())
        return std::nullopt;
    return d;
}

std::optional<QString> DialogPrompt::chooseOpenFile(const QString& caption, const QString& folder,
                                                    const QString& filter)
{
    const QString f = QFileDialog::getOpenFileName(m_parent, caption, folder, filter);
    if (f.isEmpty())
        return std::nullopt;
    return f;
}

std::optional<QString> DialogPrompt::chooseSaveFile(const QString& caption, const QString& suggested,
                                                    const QString& filter)
{
    const QString f = QFileDialog::getSaveFileName(m_parent, caption, suggested, filter);
    if (f.isEmpty())
        return std::nullopt;
    return f;
}

std::optional<QString> DialogPrompt::askText(const QString& text, const QString& caption,
                                             const QString& initial)
{
    bool ok = false;
    const QString s = QInputDialog::getText(m_parent, caption, text, QLineEdit::Normal, initial, &ok);
    if (!ok)
        return std::nullopt;
    return s;
}

} // namespace tessaly::platform
