#pragma once
#ifdef TESSALY_NO_PROGRAM_STATE
#error "recorder and file code never reach the program's state: take copies in, return values"
#endif
#include <QString>

namespace tessaly {

// How the last reading of Conf.ini went.
enum class conf_ini_status {
    Read,        // every line was there
    Short,       // the file ended early: what was missing kept its default
    Missing,     // no file: defaults (the user was told)
    Unreadable,  // the file could not be opened: defaults
};

// The configuration line file under the install root.
QString ConfIniPath();

// Reads Conf.ini into the settings, the connection list and the recorder
// records (lines in their fixed order; values taken by position). A value that
// does not convert or is out of range keeps its default and is logged.
conf_ini_status ReadConfIni();

// Writes the whole file under a temporary name and renames it into place, so
// the previous file stays whole on any failure; a failure is logged and
// returned as false. With tellUser (the windows' saves) a failure is also
// shown to the user: the path and the system's reason.
[[nodiscard]] bool WriteConfIni(bool tellUser = false);

} // namespace tessaly
