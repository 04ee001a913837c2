#pragma once
#include <QString>

namespace tessaly::platform {

// The program a process would run for a name or a path, looked up before
// anything is started: a bare name on PATH, a path as it is. A program that
// cannot run (missing, not executable, a script whose interpreter is missing)
// gives an empty text and why: a start that fails in the child costs the
// starting process a descriptor of its pipes, so such a start is never made.
QString runnableProgram(const QString& nameOrPath, QString* why = nullptr);

} // namespace tessaly::platform
