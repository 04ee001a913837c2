#pragma once
#include <QString>
#include <optional>

class QApplication;

namespace tessaly {

// Before any window system exists: when a copy of the program already runs
// on this install root, hands it the command line and returns this start's
// exit code (0 handed over; non-zero, with the reason on stderr, when the
// line was refused or not answered, and when the socket's folder or name, or
// the process answering there, is not this user's: nothing is handed over
// then). Nothing when this is the first copy.
std::optional<int> HandOverToRunningInstance(const QString& commandLine);

// Starts the program and runs it until its close has run in its order.
// SIGTERM, SIGINT, SIGHUP and a quit from the desktop session are close
// requests; whatever dialog is open then, the program ends, exit code 0.
int Main(QApplication& app, const QString& commandLine);

// Hands the command line to the running instance listening under serverName;
// 0 when it took it, 2 when the line is too long, 3 when it did not answer,
// 4 when the name or the process answering belongs to another user.
int FindShowPrevInstance(const QString& serverName, const QString& commandLine);

} // namespace tessaly
