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

// Runs the multi-file dialog modally; after OK, what it gathered. None on Cancel.
std::optional<MultiFileRequest> AskMultiFileRequest(QWidget* parent, ConversionUi& ui, Profile& profile);

// The options of a multi-file conversion: the settings give the event columns, export
// time and language; the millisecond setting is the program's switch.
ConversionOptions MultiFileOptions(const RegistrySettings& settings);

// The conversion of a multi-file request as the command runs it, on the calling
// thread (progress and Cancel through the dialog given, none: no progress); the merge
// name goes into the profile once the merge was attempted.
MultiFileResult RunMultiFileRequest(const MultiFileRequest& request, ConversionUi& ui, Profile& profile,
                                    const RegistrySettings& settings, ProgressDialog* progress = nullptr);

// Runs the Excel-to-log dialog; after OK writes the log and shows what went wrong or
// which rows were passed over. Returns the log written when the user then asks to
// open it (61213), else empty.
QString RunExcelToLogDialog(QWidget* parent, ConversionUi& ui);

} // namespace tabulon
