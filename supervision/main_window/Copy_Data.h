#pragma once
#include <QByteArray>
#include <QString>

namespace tessaly {

class Frm_Principal;

// Starts receiving hand-overs from later instances for this window.
void InstallCopyDataHook(Frm_Principal& window);
// Stops receiving them.
void RemoveCopyDataHook(Frm_Principal& window);

// Acts on one received hand-over: kind 1 carries a command line. Logs it,
// applies the "-log" and "-editsyno" switches at once, and posts a backup
// ("-backup") or the opening of the line as a file as a job of the window's
// recorder session: it runs once the job under way has ended.
// Returns 1 when the line was taken, 0 when it was ignored or refused.
qint32 ReceiveCopyData(Frm_Principal& window, quint32 kind, const QByteArray& data);

} // namespace tessaly
