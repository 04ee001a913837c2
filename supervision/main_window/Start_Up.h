#pragma once
#include "platform/file_lock.h"

#include <QString>
#include <memory>
#include <optional>

class QApplication;

namespace tessaly {

// What a start is, decided before any window system exists.
struct instance_claim {
    // Held for the process's life: this process is the program of the
    // install root (a window program or a "-backup" run).
    std::unique_ptr<platform::file_lock> lock;
    // This start ends with this code: its line was handed over (0), or
    // refused or not answered (non-zero, the reason on stderr).
    std::optional<int> exitCode;
    // A "-backup" run without a window holds the root: the start waits for
    // its end (WaitForBackupToEnd), then runs as the program.
    bool backupUnderWay = false;
    qint64 backupPid = 0; // the process of that backup
    QString socketPath; // where the program of the root listens
    // The running copy holds the root but does not answer (it hangs, or is
    // stopped): the start was given up (logged, and said on stderr).
    bool copyHangs = false;
};

// Exactly one process of an install root is the program: the first to take
// the root's lock, before it listens for hand-overs. Every other start hands
// its command line to it, once it listens, and ends; when the lock's holder
// ends first, the start takes the lock itself. Nothing is handed over when
// the socket's folder or name, or the process answering there, is not this
// user's.
instance_claim ClaimInstance(const QString& commandLine);

// Shows a small window saying that a backup is under way until the process
// that runs it ends, then this start holds the root's lock and runs as the
// program (nothing returned). When another start took the root first, the
// command line is handed to it and its exit code returned; 0 when the user
// closed the window first (the start is given up).
// backupPid: the backup's process; another process answering at the socket
// is the program, even when this start never saw the socket unanswered.
std::optional<int> WaitForBackupToEnd(platform::file_lock& lock, const QString& socketPath, const QString& commandLine,
                                      qint64 backupPid = 0);

// Tells the user of a start given up beside a copy that does not answer: a
// message box (the caller has made the window system's application).
void TellCopyDoesNotAnswer();

// Starts the program and runs it until its close has run in its order.
// SIGTERM, SIGINT, SIGHUP and a quit from the desktop session are close
// requests; whatever dialog is open then, the program ends, exit code 0.
int Main(QApplication& app, const QString& commandLine);

// Hands the command line to the running instance listening under serverName;
// 0 when it took it, 2 when the line is too long, 3 when it did not take it,
// 4 when the name or the process answering belongs to another user, 5 when
// a backup without a window runs there and the start is to wait for its end,
// 6 when nothing answered the first call (nothing was sent: the start may look
// again), 7 when the line asked for a backup and the backup run under way
// there refused it, 8 when the copy took the connection but gave no answer
// in time (it hangs or is stopped; it drops the line once it reads it).
constexpr int kStartWaitsForBackup = 5;
constexpr int kNothingAnswered = 6;
constexpr int kBackupRefusedThere = 7;
constexpr int kCopyDoesNotAnswer = 8;
// A start's exit code for what FindShowPrevInstance returned: 2 for a
// refusal (too long a line, another backup under way), 3 for a copy that did
// not take the line or does not answer.
int StartExitCode(int handOverResult);
// answeredBy, when given, gets the process id of the copy that answered.
int FindShowPrevInstance(const QString& serverName, const QString& commandLine, qint64* answeredBy = nullptr);

} // namespace tessaly
