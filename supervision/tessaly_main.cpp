#include "core/Hand_Over.h"
#include "core/Program_Info.h"
#include "data_files/Import_Export_QUENBY.h"
#include "live/Live_Switches.h"
#include "live/backup_command.h"
#include "main_window/Start_Up.h"
#include "platform/single_instance.h"
#include "recorder_access/recorder_model.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char** argv)
{
    // A "-backup" run is started by the scheduler, usually without any
    // display: it shows no window, so it runs on the off-screen platform then.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const QString commandLine = tessaly::CommandLineText(arguments);
    const bool backup = tessaly::HasBackupSwitch(commandLine);
    if (backup && qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The panel's download jobs hand their converted logs to these imports.
    static tessaly::quenby_csv_imports panelImports;
    tessaly::set_quenby_csv_imports(&panelImports);
    if (backup) {
        // No instance to hand the line to: the run needs no window at all,
        // and its result is the program's exit status.
        app.setApplicationName(tessaly::ProgramTitle());
        app.setApplicationVersion(tessaly::ProgramVersionText());
        if (!tessaly::platform::instanceRunning(tessaly::platform::handOverServerName(tessaly::ProgramTitle())))
            return tessaly::run_backup_command(commandLine);
    }
    return tessaly::Main(app);
}
