#pragma once
// The window's Multi-File and Excel-to-log commands: each runs its dialog, then the
// engine's operation with what the dialog gathered.
#include "engine/conversion_ui.h"
#include "engine/multi_file.h"
#include "shell/settings_registry.h"

#include <QString>
#include <optional>

class QWidget;

namespace tabulon {

class Profile;

// Runs the multi-file dialog; after OK converts the list (progress and Cancel
// through the dialog given, none: no progress) and returns the report the view
// shows. None when the dialog was cancelled.
std::optional<QString> OnMultiFile(QWidget* parent, ConversionUi& ui, Profile& profile,
                                   const RegistrySettings& settings, ProgressDialog* progress = nullptr);

// The conversion of a multi-file request as the command runs it (the settings give the
// event columns, export time and language; the merge name goes into the profile once
// the merge was attempted).
MultiFileResult RunMultiFileRequest(const MultiFileRequest& request, ConversionUi& ui, Profile& profile,
                                    const RegistrySettings& settings, ProgressDialog* progress = nullptr);

// Runs the Excel-to-log dialog; after OK writes the log and shows what went wrong or
// which rows were passed over. Returns the log written when the user then asks to
// open it (61213), else empty.
QString OnExcelToLog(QWidget* parent, ConversionUi& ui);

} // namespace tabulon
