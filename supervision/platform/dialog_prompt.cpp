#include "platform/dialog_prompt.h"

#include "platform/window_owner.h"

#include <QEvent>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QMimeDatabase>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <memory>
#include <QWindow>

namespace tessaly::platform {

namespace {

// A box stands over its owner by the placement rule, frames included: once
// shown (its size is final then). A box made while the window manager had
// yet to place its owner (a message during the program's start) follows the
// owner to where the window manager puts it and frames it.
class over_owner final : public QObject {
public:
    explicit over_owner(QWidget* box) : QObject(box), m_box(box)
    {
        box->installEventFilter(this);
        QWidget* owner = box->parentWidget() ? box->parentWidget()->window() : nullptr;
        QWindow* handle = owner ? owner->windowHandle() : nullptr;
        if (handle && owner->isVisible() && !owner->isMinimized() && !handle->isExposed())
            handle->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        const bool shown = watched == m_box && e->type() == QEvent::Show;
        const bool owner_placed = watched != m_box && (e->type() == QEvent::Expose || e->type() == QEvent::Move);
        if (shown || owner_placed)
            QMetaObject::invokeMethod(this, [this] { place(); }, Qt::QueuedConnection);
        return false;
    }

private:
    void place()
    {
        if (m_box && m_box->isVisible())
            place_over_owner(m_box);
    }
    QPointer<QWidget> m_box;
};

// Room for the caption in the box's title bar: the box takes its width from
// its text, and a short text would leave the caption cut. The title's font
// (the window manager's, bold) is taken as the box's bold font, and the bar's
// icon and buttons as a few lines' height.
void fit_caption(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid || box.windowTitle().isEmpty())
        return;
    QFont bold = box.font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    const int width = fm.horizontalAdvance(box.windowTitle()) + 8 * fm.height();
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

// Icons and types from names alone. Qt's own provider asks the MIME database,
// which reads a file's first bytes when its name says nothing: a file that
// blocks when read (/proc/kmsg, as root) then holds the chooser's worker
// thread, and the window waits for that thread when the chooser goes.
class names_only_icons final : public QFileIconProvider {
public:
    names_only_icons() { setOptions(DontUseCustomDirectoryIcons); }
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override
    {
        if (info.isRoot())
            return icon(Drive);
        return icon(info.isDir() ? Folder : File);
    }
    QString type(const QFileInfo& info) const override
    {
        if (!info.isFile())
            return QFileIconProvider::type(info); // a folder, a drive: nothing is read
        const QMimeType byName = m_mime.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
        return byName.comment().isEmpty() ? byName.name() : byName.comment();
    }

private:
    QMimeDatabase m_mime;
};

QString chooseWith(QWidget* owner, const QString& caption, const QString& start, const QString& filter,
                   QFileDialog::AcceptMode mode, QFileDialog::FileMode files)
{
    const std::unique_ptr<QFileDialog> d(new_chooser(owner, caption, start, filter, mode, files));
    if (d->exec() != QDialog::Accepted || d->selectedFiles().isEmpty())
        return {};
    return d->selectedFiles().constFirst();
}

} // namespace

QFileDialog* new_chooser(QWidget* owner, const QString& caption, const QString& start, const QString& filter,
                         QFileDialog::AcceptMode mode, QFileDialog::FileMode files)
{
    static names_only_icons icons;
    auto* d = new QFileDialog(owner, caption, start, filter);
    d->setAcceptMode(mode);
    d->setFileMode(files);
    if (files == QFileDialog::Directory)
        d->setOption(QFileDialog::ShowDirsOnly, true);
    d->setIconProvider(&icons);
    return d;
}

prompt_answer dialog_prompt::message(const QString& text, const QString& caption, prompt_icon icon,
                                   prompt_buttons buttons)
{
    QWidget* owner = current_owner(m_parent);
    QMessageBox box(owner);
    box.setWindowTitle(caption);
    box.setText(text);
    switch (icon) {
    case prompt_icon::None: box.setIcon(QMessageBox::NoIcon); break;
    case prompt_icon::Information: box.setIcon(QMessageBox::Information); break;
    case prompt_icon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case prompt_icon::Critical: box.setIcon(QMessageBox::Critical); break;
    case prompt_icon::Question: box.setIcon(QMessageBox::Question); break;
    }
    QMessageBox::StandardButtons sb;
    switch (buttons) {
    case prompt_buttons::Ok: sb = QMessageBox::Ok; break;
    case prompt_buttons::OkCancel: sb = QMessageBox::Ok | QMessageBox::Cancel; break;
    case prompt_buttons::YesNo:
    case prompt_buttons::YesNoDefaultNo: sb = QMessageBox::Yes | QMessageBox::No; break;
    case prompt_buttons::YesNoCancel: sb = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    case prompt_buttons::RetryCancel: sb = QMessageBox::Retry | QMessageBox::Cancel; break;
    case prompt_buttons::AbortRetryIgnore: sb = QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore; break;
    }
    box.setStandardButtons(sb);
    if (buttons == prompt_buttons::YesNoDefaultNo)
        box.setDefaultButton(QMessageBox::No);
    fit_caption(box);
    if (owner)
        new over_owner(&box);
    const int chosen = box.exec();
    // Closed without a choice (the program's close ends every box so).
    if (!box.clickedButton())
        return dismissed_answer(buttons);
    switch (chosen) {
    case QMessageBox::Ok: return prompt_answer::Ok;
    case QMessageBox::Yes: return prompt_answer::Yes;
    case QMessageBox::No: return prompt_answer::No;
    case QMessageBox::Retry: return prompt_answer::Retry;
    case QMessageBox::Abort: return prompt_answer::Abort;
    case QMessageBox::Ignore: return prompt_answer::Ignore;
    default: return prompt_answer::Cancel;
    }
}

std::optional<QString> dialog_prompt::choose_folder(const QString& caption, const QString& start)
{
    const QString d = chooseWith(current_owner(m_parent), caption, start, QString(), QFileDialog::AcceptOpen,
                                 QFileDialog::Directory);
    if (d.isEmpty())
        return std::nullopt;
    return d;
}

std::optional<QString> dialog_prompt::choose_open_file(const QString& caption, const QString& folder,
                                                    const QString& filter)
{
    const QString f = chooseWith(current_owner(m_parent), caption, folder, filter, QFileDialog::AcceptOpen,
                                 QFileDialog::ExistingFile);
    if (f.isEmpty())
        return std::nullopt;
    return f;
}

std::optional<QString> dialog_prompt::choose_save_file(const QString& caption, const QString& suggested,
                                                    const QString& filter)
{
    const QString f = chooseWith(current_owner(m_parent), caption, suggested, filter, QFileDialog::AcceptSave,
                                 QFileDialog::AnyFile);
    if (f.isEmpty())
        return std::nullopt;
    return f;
}

std::optional<QString> dialog_prompt::ask_text(const QString& text, const QString& caption,
                                             const QString& initial)
{
    bool ok = false;
    const QString s = QInputDialog::getText(current_owner(m_parent), caption, text, QLineEdit::Normal, initial, &ok);
    if (!ok)
        return std::nullopt;
    return s;
}

} // namespace tessaly::platform
