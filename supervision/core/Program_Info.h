#pragma once
#include <QString>

namespace tessaly {

// The program title: the main window's caption and the hand-over's name.
inline QString ProgramTitle()
{
    return QStringLiteral("Tessaly");
}

int ProgramVersionMajor();
int ProgramVersionMinor();
int ProgramVersionRevision();
// "major.minor.revision".
QString ProgramVersionText();

} // namespace tessaly
