#pragma once
#include <QString>

namespace tabulon {

// The nine conversion settings kept in the settings store, as the converters
// read them. Switches hold 1 (on) or 0 (off).
struct RegistrySettings {
    int nLanguage = 1;      // event-log language, 1 to 8
    int nAskDialog = 0;     // non-zero: do not ask the event-log language
    int bExportTime = 0;    // export-time first line for event logs
    int bColEventNo = 1;
    int bColCategory = 1;
    int bColDate = 1;
    int bColTime = 1;
    int bColOccurrence = 1;
    int bColElapsed = 1;
};

inline constexpr int kFirstLanguage = 1;
inline constexpr int kLastLanguage = 8;

// Stored form of a switch: "3" on, "2" off.
inline constexpr int kSwitchOn = 3;
inline constexpr int kSwitchOff = 2;

// Folder of the store and the profile: the user's configuration folder, then
// "Dravine/Tabulon". Empty when the system names no configuration folder.
QString SettingsFolder();
// The settings store file, "registry" in that folder; every user of the store
// opens it from there. Empty when there is no configuration folder.
QString SettingsStorePath();

// Start-up of the settings store: makes the folders and the file "registry",
// loads the nine settings into values, writes the defaults on a first start
// and repairs inconsistent values. Sets storePath to the file's path.
// False when the store cannot be set up (the caller reports text 61208).
bool InitSettingsRegistry(QString& storePath, RegistrySettings& values);

} // namespace tabulon
