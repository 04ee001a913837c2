/*
 * Builds paths under the install root, taken from TESSALY_ROOT when set and else a Tessaly folder
 * in the home directory, and wraps folder creation and existence tests.
 */
#include "platform/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tessaly::platform {

QString rootFolder()
{
    const QByteArray env = qgetenv("TESSALY_ROOT");
    if (!env.isEmpty())
        return QDir::cleanPath(QString::fromLocal8Bit(env));
    return QDir::cleanPath(QDir::homePath() + QStringLiteral("/Tessaly"));
}

QString rootPath(const QString& relative)
{
    QString rel = relative;
    // Backslashes become slashes before cleanPath, so "logs\\a.txt" gives <root>/logs/a.txt.
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (rel.isEmpty())
        return rootFolder();
    return QDir::cleanPath(rootFolder() + QLatin1Char('/') + rel);
}

bool ensureFolder(const QString& path)
{
    return QDir().mkpath(path);
}

bool pathExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

} // namespace tessaly::platform
