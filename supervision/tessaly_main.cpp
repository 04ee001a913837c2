#include "core/Hand_Over.h"
#include "data_files/Import_Export_QUENBY.h"
#include "recorder_access/recorder_model.h"
#include "live/Live_Switches.h"
#include "main_window/Start_Up.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char** argv)
{
    // A "-backup" run is started by the scheduler, usually without any
    // display: it shows no window, so it runs on the off-screen platform then.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    if (tessaly::HasBackupSwitch(tessaly::CommandLineText(arguments)) && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The panel's download jobs hand their converted logs to these imports.
    static tessaly::quenby_csv_imports panelImports;
    tessaly::set_quenby_csv_imports(&panelImports);
    return tessaly::Main(app);
}
