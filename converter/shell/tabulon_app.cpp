#include "tabulon_app.h"

#include "CMainFrame.h"
#include "command_line.h"
#include "console.h"
#include "console_ui.h"
#include "engine_texts.h"
#include "profile.h"
#include "scripted_ui.h"
#include "settings_registry.h"
#include "window_ui.h"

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
    ConsoleConversionUi ui;
    ScopedConversionUi installed(ui);
    QString storePath;
    RegistrySettings settings;
    if (!InitSettingsRegistry(storePath, settings)) {
        ConsoleMessage(text::kRegistryFailed);
        return 1;
    }
    Profile profile;
    return RunCommandLine(app.arguments().mid(1), settings, profile);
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
    WindowConversionUi ui(&frame);
    ScopedConversionUi installed(ui);
    frame.show();
    return app.exec();
}

} // namespace

int RunTabulon(int argc, char** argv)
{
    return argc > 1 ? runCommandLine(argc, argv) : runWindowed(argc, argv);
}

} // namespace tabulon
