// The window program of tabulon (started by tabulon without arguments). With
// arguments it converts from the command line as tabulon does.
#include "shell/CMainFrame.h"
#include "shell/data_series_rules.h"
#include "shell/profile.h"
#include "shell/settings_registry.h"
#include "shell/tabulon_icon.h"
#include "shell/tabulon_app.h"
#include "shell/window_texts.h"
#include "shell/window_ui.h"
#include "engine/engine_texts.h"
#include "platform/file_beside.h"

#include <QApplication>
#include <QMessageBox>

#include <csignal>

using namespace tabulon;

int main(int argc, char** argv)
{
    if (argc > 1)
        return RunTabulonCommandLine(argc, argv);
    std::signal(SIGXFSZ, SIG_IGN);
    // A save ended by a signal leaves no hidden temporary beside its target.
    platform::removeTemporariesOnSignals();
    // Qt takes the whole locale from the environment, the C library's too: the
    // engine and the workbook layer write and read their numbers in one form under
    // any locale.
    QApplication app(argc, argv);
    // Windows without an owner (a message before the frame exists) show it too.
    QApplication::setWindowIcon(TabulonIcon());
    // The windows' language, Qt's own buttons included, before any message.
    InstallWindowLanguage();
    QCoreApplication::setOrganizationName(QStringLiteral("Dravine"));
    QCoreApplication::setApplicationName(LoadText(text::kAppTitle));
    QString storePath;
    RegistrySettings settings;
    if (!InitSettingsRegistry(storePath, settings)) {
        QMessageBox::critical(nullptr, LoadText(text::kAppTitle), LoadText(text::kRegistryFailed));
        return 1;
    }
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
