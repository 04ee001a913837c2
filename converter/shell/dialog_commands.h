#pragma once
// The windows that the main window and the log readers reach through one function
// each: the data-series and date-range dialogs that a reader asks for while a log is
// opened, and the Multi-File and Excel to Log commands of the menu. The main window
// calls nothing else of them.
#include "engine/conversion_ui.h"

#include <QString>
#include <memory>

class QWidget;

namespace tabulon {

class CTabulonView;

// The data-series dialog of the window, modal over parent. Always called and shown
// on the user-interface thread (a reader on the worker thread reaches it through a
// marshalled call).
std::unique_ptr<DataSeriesDialog> CreateDataSeriesWindow(QWidget* parent, int channelCount, bool namesGiven);

// The date-range dialog of the window, modal over parent; user-interface thread only.
std::unique_ptr<DateIntervalDialog> CreateDateIntervalWindow(QWidget* parent);

// Multi-File command (Ctrl+M). What it may use of the view: view.EmptyTextChunks(),
// view.ShowReport(text) (shows the report and disables Save As, Export to Excel and
// the language box), view.Settings(), view.Ui(), view.ProfileStore().
void OnMultiFile(CTabulonView& view);

// Excel to Log command (present, offered by no menu item, toolbar button or
// shortcut). Opens the new log with view.OpenLogFile(path, kModeOpen) when asked to.
void OnExcelToLog(CTabulonView& view);

} // namespace tabulon
