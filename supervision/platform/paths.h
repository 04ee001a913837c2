#pragma once
#include <QString>

namespace tessaly::platform {

// The install root: $TESSALY_ROOT when set, else ~/Tessaly.
QString rootFolder();

// A path under the install root, e.g. rootPath("logs") or rootPath("Conf.ini").
QString rootPath(const QString& relative);

// Creates the folder (and its parents) when missing; true when it exists afterwards.
[[nodiscard]] bool ensureFolder(const QString& path);

// True when a file or folder exists at the path (the file system's own test).
bool pathExists(const QString& path);

} // namespace tessaly::platform
