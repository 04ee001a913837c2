#include "main_window/Start_Up.h"

#include <QApplication>
#include <cstring>
#include <strings.h>

int main(int argc, char** argv)
{
    // A "-backup" run is started by the scheduler, usually without any
    // display: it shows no window, so it runs on the off-screen platform then.
    bool backup = false;
    for (int i = 1; i < argc; ++i)
        backup = backup || strcasecmp(argv[i], "-backup") == 0;
    if (backup && qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return tessaly::Main(app);
}
