/*
 * Reads command-line switches: whether a backup is asked, the synoptic edit mode stored in the
 * global data, and the file the line names once its switches are removed.
 */
#include "live/Live_Switches.h"

#include "core/Global_Helpers.h"
#include "program_state/global_data.h"

namespace tessaly {

bool HasBackupSwitch(const QString& text)
{
    // FindSwitch gives a position that is 0 when the switch is absent, so > 0 means present.
    return FindSwitch(text, QStringLiteral("-backup")) > 0;
}

int ApplyEditSynoSwitch(const QString& text)
{
    const int pos = FindSwitch(text, QStringLiteral("-editsyno"));
    gd().SynoEditMode = pos > 0;
    return pos;
}

QString FileNamedBy(const QString& line)
{
    return WithoutSwitches(line, {QStringLiteral("-log"), QStringLiteral("-editsyno")});
}

} // namespace tessaly
