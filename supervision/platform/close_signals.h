#pragma once
#include <QObject>
#include <functional>

namespace tessaly::platform {

// SIGTERM, SIGINT and SIGHUP become a call on the thread of context: the
// handler only writes the signal's number into a socket pair, and the call
// comes from that thread's event loop, so the program can close in its own
// order (an exchange under way ends first). A later call replaces the earlier
// one; the call stops when context is destroyed.
void on_close_signals(QObject* context, std::function<void(int signo)> handler);

// "SIGTERM", "SIGINT", "SIGHUP" or "signal <n>".
QString signal_name(int signo);

// Writes past a file-size limit fail with EFBIG instead of ending the
// process (SIGXFSZ ignored): the writer reports the error.
void ignore_file_size_signal();

} // namespace tessaly::platform
