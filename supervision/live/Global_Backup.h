#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>

namespace tessaly {

// What an automatic backup downloads and where.
struct BackupSettings {
    QString Folder;               // ends with "/"
    std::uint8_t Format = 1;      // 1: the model's own data file
    std::uint8_t Period = 3;      // 1 all, 2 previous day, 3 last 7 days, 4 last month
    bool Erase = false;
    std::uint8_t DataKind = 3;    // 1 measures, 2 alarms, 3 both
};

// The defaults: the root's "Sauvegardes/Donnees/" folder, last 7 days, both kinds.
void InitBackupSettings(BackupSettings& settings);

// Defaults, then the "/p", "/ft", "/tb" and "/dl" options of the argument list
// (as SplitCommandLine returns it). Always 0.
int ParseBackupArguments(const QStringList& arguments, BackupSettings& settings);

// One unattended backup run. Until recorder downloads exist it pauses
// supervision and restarts it, downloading nothing. Always 0.
int RunBackup(BackupSettings& settings);

} // namespace tessaly
