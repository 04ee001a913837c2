#include "shell/tabulon_app.h"

#include "engine/engine_texts.h"
#include "platform/file_beside.h"
#include "shell/command_line.h"
#include "shell/console.h"
#include "shell/console_ui.h"
#include "shell/profile.h"
#include "shell/settings_registry.h"

#include <QStringList>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace tabulon {

namespace {

// True when a window can be shown: a platform plugin is named, or an X or Wayland
// display is given. Without one Qt would abort inside its start-up.
bool displayAvailable()
{
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

// The window program: "tabulon-window" in this program's folder.
std::string windowProgram()
{
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return "tabulon-window";
    std::string path(self, static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/') + 1) + "tabulon-window";
}

} // namespace

int RunTabulonCommandLine(int argc, char** argv)
{
    // A file size limit makes a write fail with EFBIG, which is reported, instead of
    // ending the program without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    // A conversion ended by SIGTERM, SIGINT or SIGHUP leaves none of its hidden
    // temporaries in the output folder (a large log's parts run to gigabytes).
    platform::removeTemporariesOnSignals();
    // No application object: a conversion runs no event loop, and its start-up
    // (locale files, event dispatcher) is a good part of a short run's time. Qt reads
    // the user's language from the environment by itself; numbers in the files do not
    // follow the locale.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(QString::fromLocal8Bit(argv[i]));
    // The settings store is opened only by a conversion that reads a setting. The
    // profile is read only for a setting file ("/s"): the millisecond column follows
    // "/t", and Tabulon.conf is not made by a command line.
    const auto loadSettings = [](RegistrySettings& settings) {
        QString storePath;
        return InitSettingsRegistry(storePath, settings);
    };
    ConsoleConversionUi ui;
    return RunCommandLine(arguments, loadSettings, ui);
}

int RunTabulon(int argc, char** argv)
{
    if (argc > 1)
        return RunTabulonCommandLine(argc, argv);
    if (!displayAvailable()) {
        std::fputs("tabulon: no display is available to open the window (DISPLAY is not set).\n"
                   "Convert from the command line instead: tabulon -h shows how.\n",
                   stderr);
        return 2;
    }
    // The windows live in a program of their own, so that a command line loads no
    // window library.
    const std::string window = windowProgram();
    char* const args[] = {const_cast<char*>(window.c_str()), nullptr};
    ::execv(window.c_str(), args);
    std::fprintf(stderr, "tabulon: the window program %s cannot be started: %s\n", window.c_str(),
                 std::strerror(errno));
    return 2;
}

} // namespace tabulon
