#include "shell/tabulon_app.h"

#include "shell/CMainFrame.h"
#include "shell/command_line.h"
#include "shell/console.h"
#include "shell/console_ui.h"
#include "engine/engine_texts.h"
#include "shell/profile.h"
#include "shell/settings_registry.h"
#include "shell/window_ui.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>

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
    Profile profile;
    CMainFrame frame;
    frame.show();
    return app.exec();
}

} // namespace

int RunTabulon(int argc, char** argv)
{
    return argc > 1 ? runCommandLine(argc, argv) : runWindowed(argc, argv);
}

} // namespace tabulon
