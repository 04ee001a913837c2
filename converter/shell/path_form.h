#pragma once
#include <QString>

namespace tabulon {

// True when the path has the form of an absolute file path: a POSIX path
// from "/", or a Windows path from "\" with an optional drive letter.
bool IsAbsoluteFilePath(const QString& path);

} // namespace tabulon
