/*
 * Turns SIGTERM, SIGINT and SIGHUP into a handler call on context's thread: onSignal writes the
 * signal number as one byte into a socket pair, and a notifier on the pair's read end, owned by
 * context, reads that byte and calls the handler. The pair is made once and kept, while each call
 * replaces the notifier.
 */
#include "platform/close_signals.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QString>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace tessaly::platform {

namespace {

int g_pipe[2] = {-1, -1};

void onSignal(int signo)
{
    const auto c = static_cast<unsigned char>(signo);
    [[maybe_unused]] const auto n = ::write(g_pipe[1], &c, 1);
}

QPointer<QSocketNotifier>& notifier()
{
    static QPointer<QSocketNotifier> n;
    return n;
}

} // namespace

void on_close_signals(QObject* context, std::function<void(int)> handler)
{
    if (g_pipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0)
        return;
    // Deleting the earlier notifier drops the earlier handler; the QPointer is null when its
    // context already destroyed it.
    delete notifier().data();
    auto* n = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, context);
    notifier() = n;
    QObject::connect(n, &QSocketNotifier::activated, context, [handler = std::move(handler)] {
        unsigned char c = 0;
        if (::read(g_pipe[0], &c, 1) == 1 && handler)
            handler(c);
    });
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART lets system calls the signal interrupts resume instead of failing with EINTR.
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &sa, nullptr);
}

QString signal_name(int signo)
{
    switch (signo) {
    case SIGTERM: return QStringLiteral("SIGTERM");
    case SIGINT: return QStringLiteral("SIGINT");
    case SIGHUP: return QStringLiteral("SIGHUP");
    default: return QStringLiteral("signal %1").arg(signo);
    }
}

void ignore_file_size_signal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace tessaly::platform
