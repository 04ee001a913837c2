#include "live/Global_Backup.h"

#include "live/Monitoring.h"
#include "platform/paths.h"

namespace tessaly {

void InitBackupSettings(BackupSettings& s)
{
    s.Folder = platform::rootPath(QStringLiteral("Sauvegardes/Donnees")) + QLatin1Char('/');
    s.Format = 1;
    s.Period = 3;
    s.Erase = false;
    s.DataKind = 3;
}

int ParseBackupArguments(const QStringList& arguments, BackupSettings& s)
{
    InitBackupSettings(s);
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString arg = arguments[i].toLower();
        const bool hasNext = i + 1 < arguments.size();
        if (arg == QStringLiteral("/p")) {
            // Folders are written with "/" here; "\" is accepted as well.
            if (hasNext && (arguments[i + 1].contains(QLatin1Char('/'))
                            || arguments[i + 1].contains(QLatin1Char('\\')))) {
                QString folder = arguments[++i];
                folder.remove(QLatin1Char('\'')).remove(QLatin1Char('"'));
                folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
                if (!folder.endsWith(QLatin1Char('/')))
                    folder.append(QLatin1Char('/'));
                s.Folder = folder;
            }
        } else if (arg == QStringLiteral("/ft") && hasNext) {
            if (arguments[++i].toLower() == QStringLiteral("vlk"))
                s.Format = 1;
        } else if (arg == QStringLiteral("/tb") && hasNext) {
            const QString v = arguments[++i].toLower();
            if (v == QStringLiteral("all")) s.Period = 1;
            else if (v == QStringLiteral("ld")) s.Period = 2;
            else if (v == QStringLiteral("lw")) s.Period = 3;
            else if (v == QStringLiteral("lm")) s.Period = 4;
        } else if (arg == QStringLiteral("/dl") && hasNext) {
            const QString v = arguments[++i].toLower();
            if (v == QStringLiteral("data")) s.DataKind = 1;
            else if (v == QStringLiteral("alm")) s.DataKind = 2;
            else if (v == QStringLiteral("all")) s.DataKind = 3;
        }
        s.Erase = false;
    }
    return 0;
}

int RunBackup(BackupSettings& settings)
{
    Q_UNUSED(settings);
    Pause_Monitoring();
    Init_Monitoring();
    Start_Monitoring();
    return 0;
}

} // namespace tessaly
