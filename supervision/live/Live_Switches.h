#pragma once
#include <QString>

namespace tessaly {

// True when "-backup" is one of the line's arguments (any case, outside quotes).
bool HasBackupSwitch(const QString& text);
// Sets SynoEditMode from "-editsyno" as an argument of the line; returns its
// 1-based position, 0 when absent.
int ApplyEditSynoSwitch(const QString& text);
// The file a start or a hand-over names: its line without the "-log" and
// "-editsyno" switches; empty when it names none (switches alone open nothing).
QString FileNamedBy(const QString& line);

} // namespace tessaly
