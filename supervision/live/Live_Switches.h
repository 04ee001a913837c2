#pragma once
#include <QString>

namespace tessaly {

// True when "-backup" is one of the line's arguments (any case, outside quotes).
bool HasBackupSwitch(const QString& text);
// Sets SynoEditMode from "-editsyno" as an argument of the line; returns its
// 1-based position, 0 when absent.
int ApplyEditSynoSwitch(const QString& text);

} // namespace tessaly
