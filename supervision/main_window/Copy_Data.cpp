#include "main_window/Copy_Data.h"

#include "core/Global_Helpers.h"
#include "core/Global_Log.h"
#include "core/Hand_Over.h"
#include "core/Program_Info.h"
#include "program_state/global_data.h"
#include "live/Global_Backup.h"
#include "live/Live_Switches.h"
#include "live/Monitoring.h"
#include "main_window/Frm_Principal.h"
#include "platform/single_instance.h"

#include <QPointer>
#include <QTimer>
#include <cstdio>

namespace tessaly {

void InstallCopyDataHook(Frm_Principal& window)
{
    if (window.hand_over())
        return;
    auto* server = new platform::hand_over_server(&window);
    server->setMaxSize(kHandOverBufferSize);
    QPointer<Frm_Principal> w(&window);
    server->set_handler([w](quint32 kind, const QByteArray& data) -> qint32 {
        if (!w)
            return 0;
        return ReceiveCopyData(*w, kind, data);
    });
    server->set_refused_handler([](quint32 size) {
        WriteLog(QStringLiteral("Réception Message refusée, taille : %1 octets").arg(size));
    });
    server->set_abandoned_handler(LogAbandonedHandOver);
    const platform::hand_over_address address = platform::handOverAddress(ProgramTitle());
    if (!address.ok() || !server->listen(address.path)) {
        // Later starts will not find this one: said in the log and on stderr.
        const QString why = address.ok() ? server->lastError() : address.error;
        WriteLog(QStringLiteral("Réception des messages d'une autre instance impossible : ") + LogOutsideText(why));
        std::fprintf(stderr, "%s: %s\n", qPrintable(ProgramTitle().toLower()), qPrintable(why));
    }
    window.set_hand_over(server);
}

void RemoveCopyDataHook(Frm_Principal& window)
{
    platform::hand_over_server* server = window.hand_over();
    if (!server)
        return;
    window.set_hand_over(nullptr);
    server->close();
    server->deleteLater();
}

qint32 ReceiveCopyData(Frm_Principal& window, quint32 kind, const QByteArray& data)
{
    if (kind != kHandOverKindCommandLine)
        return 0;
    const std::optional<QString> decoded = DecodeHandOverData(data);
    if (!decoded)
        return 0;
    const QString line = *decoded;

    // The sender's window search brought this window forward.
    window.showNormal();
    window.raise();
    window.activateWindow();

    WriteLog(QStringLiteral("Réception Message, data : ") + LogOutsideText(line));
    const bool expert = ExpertMode();
    const bool editSyno = gd().SynoEditMode;
    ApplyLogSwitch(line);
    ApplyEditSynoSwitch(line);
    // The menus that follow the switches (the usage-log downloads, the
    // synoptic) follow them at once.
    if (ExpertMode() != expert || gd().SynoEditMode != editSyno)
        window.ApplyFeatures();

    // A backup or a file opening may take long: each starts once the
    // operation under way (a download) has ended, never inside it, on the
    // window's thread.
    if (HasBackupSwitch(line)) {
        BackupSettings settings;
        const QStringList arguments = SplitCommandLine(line);
        ParseBackupArguments(arguments, settings);
        WriteLog(QStringLiteral("Demande d'exécution d'un backup"));
        window.start_handed_over_backup(settings, BackupJobNamed(arguments));
        return 1;
    }
    // Switches alone name no file: nothing opens, supervision goes on.
    const QString file = FileNamedBy(line);
    if (file.isEmpty())
        return 1;
    QPointer<Frm_Principal> w(&window);
    // Queued: the sender gets its answer first.
    QTimer::singleShot(0, &window, [w, file] {
        w->after_current([w, file] {
            if (!w)
                return;
            // Supervision waits while the file opens and goes on by itself
            // after it, with the main window commands' delay.
            monitoring_pause pause;
            gd().CurrentLogger.Etat = kEtatNotPresent;
            w->UnloadAbout();
            w->repaint();
            w->OpenFileRoutine(file);
        });
    });
    return 1;
}

} // namespace tessaly
