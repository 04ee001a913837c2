#include "core/Hand_Over.h"
#include "core/Program_Info.h"
#include "data_files/Import_Export_QUENBY.h"
#include "live/Live_Switches.h"
#include "live/backup_command.h"
#include "main_window/Start_Up.h"
#include "platform/close_signals.h"
#include "platform/qt_language.h"
#include "recorder_access/recorder_model.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLocale>
#include <QStringList>
#include <cstdio>
#include <optional>

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const QString commandLine = tessaly::CommandLineText(arguments);
    // A write past a file-size limit fails and is reported by the writer.
    tessaly::platform::ignore_file_size_signal();

    // First or second copy, decided before any window system is needed: a
    // second copy hands its command line over and ends, display or not. The
    // first holds the install root's lock until it ends.
    const bool backup = tessaly::HasBackupSwitch(commandLine);
    const bool noDisplay = qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    tessaly::instance_claim claim;
    {
        QCoreApplication probe(argc, argv);
        claim = tessaly::ClaimInstance(commandLine);
    }
    if (claim.exitCode) {
        // A start from the desktop given up beside a copy that hangs says so
        // in a box too: its stderr is seen by nobody.
        if (claim.copyHangs && !backup && !noDisplay) {
            QApplication app(argc, argv);
            tessaly::platform::install_qt_translations(QLocale::system());
            tessaly::TellCopyDoesNotAnswer();
        }
        return *claim.exitCode;
    }

    // A "-backup" run speaks on stderr only of its failure: Qt's messages and
    // the program's own go to the daily log.
    std::optional<tessaly::qt_messages_to_log> quiet;
    if (backup)
        quiet.emplace();
    if (noDisplay) {
        // A "-backup" run is started by the scheduler, usually without any
        // display: it shows no window, so it runs on the off-screen platform.
        if (!backup) {
            std::fprintf(stderr, "tessaly: no display (DISPLAY or WAYLAND_DISPLAY is not set); "
                                 "only a \"-backup\" run works without one\n");
            return 1;
        }
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    // Qt's own texts (standard buttons, file and colour dialogs) in the user's language.
    tessaly::platform::install_qt_translations(QLocale::system());
    // A backup without a window holds the root: said in a small window until
    // it ends, then this start runs as the program.
    if (claim.backupUnderWay) {
        if (const std::optional<int> rc = tessaly::WaitForBackupToEnd(*claim.lock, claim.socketPath, commandLine, claim.backupPid))
            return *rc;
    }
    // The panel's download jobs hand their converted logs to these imports.
    static tessaly::quenby_csv_imports panelImports;
    tessaly::set_quenby_csv_imports(&panelImports);
    if (backup) {
        // No running copy took the line (tested above): the run needs no
        // window at all, and its result is the program's exit status.
        app.setApplicationName(tessaly::ProgramTitle());
        app.setApplicationVersion(tessaly::ProgramVersionText());
        return tessaly::run_backup_command(commandLine);
    }
    return tessaly::Main(app, commandLine);
}
