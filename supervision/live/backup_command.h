#pragma once
#include <QString>

// The program started with "-backup" while no instance of it runs (the
// scheduled job): one backup run without any window, then the program ends.
namespace tessaly {

// Loads Conf.ini, starts a recorder session, runs the backup named by the
// command line and closes the links. Later instances that hand a command line
// over meanwhile are answered: a second backup is refused, anything else
// ignored (both logged). Returns the run's result (kBackupDone when every
// configured recorder got its file), the program's exit status.
//
// TESSALY_CONVERTER_PORT and TESSALY_MODBUS_TCP_PORT, when set, replace the
// TCP ports of the converter and MODBUS TCP links (tests reach loopback peers).
int run_backup_command(const QString& commandLine);

} // namespace tessaly
