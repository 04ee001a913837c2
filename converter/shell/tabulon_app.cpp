#include "shell/tabulon_app.h"

#include "shell/CMainFrame.h"
#include "shell/command_line.h"
#include "shell/console.h"
#include "shell/console_ui.h"
#include "shell/data_series_rules.h"
#include "engine/engine_texts.h"
#include "shell/profile.h"
#include "shell/settings_registry.h"
#include "shell/window_texts.h"
#include "shell/window_ui.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace tabulon {

namespace {

void nameApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Dravine"));
    QCoreApplication::setApplicationName(LoadText(text::kAppTitle));
}

int runCommandLine(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    nameApplication();
    QString storePath;
    RegistrySettings settings;
    if (!InitSettingsRegistry(storePath, settings)) {
        ConsoleMessage(text::kRegistryFailed);
        return 1;
    }
    Profile profile;
    LoadOutputMillisecond(profile);
    ConsoleConversionUi ui;
    return RunCommandLine(app.arguments().mid(1), settings, profile, ui);
}

int runWindowed(int argc, char** argv)
{
    QApplication app(argc, argv);
    nameApplication();
    QString storePath;
    RegistrySettings settings;
    if (!InitSettingsRegistry(storePath, settings)) {
        QMessageBox::critical(nullptr, LoadText(text::kAppTitle), LoadText(text::kRegistryFailed));
        return 1;
    }
    InstallWindowLanguage();
    Profile profile;
    // The millisecond switch as the user last left it, not only once the data-series
    // dialog has opened.
    LoadOutputMillisecond(profile);
    ShellState state;
    state.settings = settings;
    state.storePath = storePath;
    state.profile = &profile;
    CMainFrame frame(&state);
    WindowConversionUi ui(&frame);
    state.ui = &ui;
    frame.show();
    return app.exec();
}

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

} // namespace

int RunTabulon(int argc, char** argv)
{
    // A file size limit makes a write fail with EFBIG, which is reported, instead of
    // ending the program without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    if (argc > 1)
        return runCommandLine(argc, argv);
    if (!displayAvailable()) {
        std::fputs("tabulon: no display is available to open the window (DISPLAY is not set).\n"
                   "Convert from the command line instead: tabulon -h shows how.\n",
                   stderr);
        return 2;
    }
    return runWindowed(argc, argv);
}

} // namespace tabulon
