#include "main_window/Start_Up.h"

#include "core/Global_Log.h"
#include "core/Global_Messages.h"
#include "core/Hand_Over.h"
#include "core/unattended_prompt.h"
#include "core/Program_Info.h"
#include "main_window/Form_Style.h"
#include "main_window/Frm_Principal.h"
#include "platform/dialog_prompt.h"
#include "platform/single_instance.h"

#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>
#include <QGuiApplication>

namespace tessaly {

int FindShowPrevInstance(const QString& serverName, const QString& commandLine)
{
    if (!platform::instanceRunning(serverName))
        return 3;
    WriteLog(QStringLiteral("FindShowPrevInstance - Une autre instance a été trouvée"));
    const std::optional<QByteArray> data = EncodeHandOverLine(commandLine);
    if (!data) {
        WriteLog(QStringLiteral("Ligne de commande trop longue pour être transmise (plus de 254 octets)"));
        return 2;
    }
    const std::optional<qint32> ret = platform::sendHandOver(serverName, kHandOverKindCommandLine, *data);
    WriteLog(QStringLiteral("ret SendMessage de WM_COPYDATA = ")
             + (ret ? QString::number(*ret) : QStringLiteral("pas de réponse")));
    return ret && *ret == 1 ? 0 : 3;
}

std::optional<int> HandOverToRunningInstance(const QString& commandLine)
{
    const QString serverName = platform::handOverServerName(ProgramTitle());
    if (!platform::instanceRunning(serverName)) {
        WriteLog(QStringLiteral("Aucune précédente Instance détectée"));
        return std::nullopt;
    }
    WriteLog(QStringLiteral("Précédente Instance détectée"));
    WriteLog(QStringLiteral("Args : ") + commandLine);
    const int rc = FindShowPrevInstance(serverName, commandLine);
    if (rc == 2)
        std::fprintf(stderr, "%s: the command line is too long to hand to the running copy (at most 254 bytes)\n",
                     qPrintable(ProgramTitle().toLower()));
    else if (rc != 0)
        std::fprintf(stderr, "%s: the running copy did not take the command line\n",
                     qPrintable(ProgramTitle().toLower()));
    return rc;
}

namespace {

// SIGTERM, SIGINT and SIGHUP write a byte here; the window's thread reads it
// and asks the main window to close.
int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(g_signalPipe[1], &c, 1);
}

void closeOnSignals(QWidget& window)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
        char c = 0;
        [[maybe_unused]] const auto n = ::read(g_signalPipe[0], &c, 1);
        WriteLog(QStringLiteral("Signal de fin reçu"));
        window.close();
    });
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &sa, nullptr);
}

} // namespace

int Main(QApplication& app, const QString& commandLine)
{
    app.setApplicationName(ProgramTitle());
    app.setApplicationVersion(ProgramVersionText());
    LoadMessageTexts();

    Frm_Principal window;
    platform::dialog_prompt dialogs(&window);
    unattended_prompt unattended;
    const bool unseen = QGuiApplication::platformName() == QLatin1String("offscreen")
        || QGuiApplication::platformName() == QLatin1String("minimal");
    platform::set_prompt(unseen ? static_cast<platform::user_prompt*>(&unattended) : &dialogs);
    closeOnSignals(window);
    const bool goOn = window.Load(commandLine);
    MainIcon() = window.windowIcon();
    const int rc = goOn ? app.exec() : 0;
    platform::set_prompt(nullptr);
    return rc;
}

} // namespace tessaly
