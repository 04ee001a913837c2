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
    Recovered,   // no file, but the damaged one kept beside it was read (the user was told)
};

// What Conf.ini can hold: some 70 short lines; a file or a line beyond these
// bounds is damaged.
constexpr qint64 kConfIniMaxBytes = qint64(64) << 10;
constexpr qsizetype kConfIniMaxLineBytes = 1024;

// The configuration line file under the install root.
QString ConfIniPath();
// Where a damaged Conf.ini is kept when the settings replace it: beside it,
// "Conf.ini.damaged".
QString ConfIniDamagedPath();

// Reads Conf.ini into the settings, the connection list and the recorder
// records (lines in their fixed order; values taken by position). A value that
// does not convert or is out of range keeps its default; the first problems
// are logged (their text from the file escaped), the others counted. Only a
// regular file of at most kConfIniMaxBytes is read: anything else gives the
// defaults at once, with a log line. Without Conf.ini, a ConfIniDamagedPath()
// beside it is read in its place (said in the log and to the user).
conf_ini_status ReadConfIni();

// Writes the whole file under a temporary name and renames it into place, so
// the previous file stays whole on any failure; a failure is logged and
// returned as false. With tellUser (the windows' saves) a failure is also
// shown to the user: the path and the system's reason. After a reading that
// found the file damaged (unreadable, refused, short or with refused values),
// the damaged file is first copied to ConfIniDamagedPath() (said in the log)
// and stays in place until the new file is renamed onto it; when the copy
// fails nothing is written. What is no regular file (a folder, a pipe) is
// renamed aside instead. Until a write succeeds, the next one does the same.
[[nodiscard]] bool WriteConfIni(bool tellUser = false);

} // namespace tessaly
