/*
 * Gives the version numbers set at build time by the TESSALY_VERSION macros and joins them as
 * text; 2, 4 and 1 give "2.4.1".
 */
#include "core/Program_Info.h"

namespace tessaly {

int ProgramVersionMajor() { return TESSALY_VERSION_MAJOR; }
int ProgramVersionMinor() { return TESSALY_VERSION_MINOR; }
int ProgramVersionRevision() { return TESSALY_VERSION_PATCH; }

QString ProgramVersionText()
{
    return QStringLiteral("%1.%2.%3").arg(ProgramVersionMajor()).arg(ProgramVersionMinor()).arg(ProgramVersionRevision());
}

} // namespace tessaly
