#pragma once
#include <QDate>
#include <QString>
#include <cstdint>

namespace tessaly {

// The daily log folder under the install root.
QString LogFolder();
// The path of the daily log file of a date: logs/Log_<d>-<m>-<yyyy>.txt.
QString LogFilePath(const QDate& day);

// Expert mode ("-log"): level 1 lines are written, the expert menus shown.
// Read and set from any thread.
bool ExpertMode();
void SetExpertMode(bool on);

// Appends "<date and time> , <text>" to today's log. Safe from any thread. Level 0 lines are always
// written, level 1 only in expert mode. Never fails the caller; creates the
// folder when it is missing.
void WriteLog(const QString& text, std::uint8_t level = 0);
// The text as a log line holds it: control characters other than tab and line
// ends (a damaged file's NUL bytes, say) become "\x00".
QString LogSafeText(const QString& text);
// Text that comes from outside (a handed-over command line, a path, a name a
// peer sent, a line of a damaged file) as one log line: tab, CR and LF become
// "\x09", "\x0D" and "\x0A" as well, so that it can never start a line of
// its own nor pass for the log's own layout.
QString LogOutsideText(const QString& text);

// Deletes Log_*.txt files of the log folder last modified more than 90 days ago.
void PurgeLogs();

// The same purge once a day while the program runs (a program left running
// for months keeps no log past its 90 days): check(), called now and then,
// purges when the day has changed since the last purge. Made when the start
// purged, so the first purge is the next day's.
class daily_log_purge {
public:
    daily_log_purge();
    // True when it purged.
    bool check();

private:
    QDate m_day;
};

} // namespace tessaly
