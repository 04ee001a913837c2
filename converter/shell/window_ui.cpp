/*
 * Shows the converters' messages as warning boxes over the parent widget and creates their
 * data-series and date-range dialogs with that same parent.
 */
#include "shell/window_ui.h"

#include "engine/engine_texts.h"
#include "shell/dialog_commands.h"

#include <QMessageBox>

namespace tabulon {

MessageAnswer WindowConversionUi::MessageBox(int textId, MessageButtons buttons)
{
    // Only OkCancel offers a Cancel button; every other MessageButtons value shows OK alone.
    const auto choice = buttons == MessageButtons::OkCancel ? (QMessageBox::Ok | QMessageBox::Cancel) : QMessageBox::Ok;
    const auto answer = QMessageBox::warning(m_parent, LoadText(text::kAppTitle), LoadText(textId), choice);
    // Any answer other than Ok, including closing the box, is reported as Cancel.
    return answer == QMessageBox::Ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
}

void WindowConversionUi::DetailText(const QString& text, bool console)
{
    // Console-bound detail text falls back to the base class's handling; only the rest appears as
    // a message box.
    if (console)
        ConsoleConversionUi::DetailText(text, console);
    else
        QMessageBox::warning(m_parent, LoadText(text::kAppTitle), text, QMessageBox::Ok);
}

std::unique_ptr<DataSeriesDialog> WindowConversionUi::CreateDataSeriesDialog(int channelCount, bool namesGiven)
{
    return CreateDataSeriesWindow(m_parent, channelCount, namesGiven);
}

std::unique_ptr<DateIntervalDialog> WindowConversionUi::CreateDateIntervalDialog()
{
    return CreateDateIntervalWindow(m_parent);
}

} // namespace tabulon
