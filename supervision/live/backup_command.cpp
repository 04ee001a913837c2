#include "live/backup_command.h"
#include "live/backup_job_store.h"

#include "program_state/Global_Conf_Ini.h"
#include "core/Global_Helpers.h"
#include "core/Global_Log.h"
#include "core/Global_Messages.h"
#include "core/Global_Records.h"
#include "core/Hand_Over.h"
#include "core/unattended_prompt.h"
#include "core/IDevices_Models.h"
#include "core/Program_Info.h"
#include "program_state/global_data.h"
#include "live/Global_Backup.h"
#include "live/Live_Switches.h"
#include "live/backup_run_record.h"
#include "platform/clock.h"
#include "platform/close_signals.h"
#include "platform/paths.h"
#include "platform/prompt.h"
#include "platform/single_instance.h"
#include "recorder_access/A_ETAGE_COMM.h"
#include "recorder_access/recorder_session.h"

#include <cstdio>
#include <optional>

namespace tessaly {

namespace {

void portFromEnvironment(const char* name, quint16& port)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    if (ok && value > 0 && value < 65536)
        port = static_cast<quint16>(value);
}

// The run's result in one line for stderr (cron mails it to the user); empty
// when everything was saved where asked.
QString failureSummary(int result, const backup_summary& summary, const QString& refusedFolder,
                       const BackupSettings& settings, std::optional<int> stoppedBy)
{
    QStringList parts;
    if (stoppedBy) {
        parts << QStringLiteral("stopped by %1 before it ended (%2 of %3 recorders saved)")
                     .arg(platform::signal_name(*stoppedBy))
                     .arg(summary.saved)
                     .arg(summary.configured);
    } else if (result == kBackupRefused) {
        parts << QStringLiteral("refused: another backup is under way");
    } else if (summary.configured == 0) {
        parts << QStringLiteral("nothing saved: no recorder is configured in %1").arg(platform::rootPath(QStringLiteral("Conf.ini")));
    } else {
        if (!summary.failures.isEmpty())
            parts << QStringLiteral("%1 of %2 recorders not saved (%3)")
                         .arg(summary.failures.size())
                         .arg(summary.configured)
                         .arg(summary.failures.join(QStringLiteral("; ")));
        if (!summary.elsewhere.isEmpty())
            parts << QStringLiteral("%1 of %2 recorders saved elsewhere (%3)")
                         .arg(summary.elsewhere.size())
                         .arg(summary.configured)
                         .arg(summary.elsewhere.join(QStringLiteral("; ")));
    }
    if (!refusedFolder.isEmpty())
        parts << QStringLiteral("the folder '%1' does not exist (or is not a full path): files went to '%2'")
                     .arg(refusedFolder, settings.Folder);
    if (parts.isEmpty())
        return {};
    QString line = ProgramTitle().toLower() + QStringLiteral(": backup ") + parts.join(QStringLiteral("; "))
                   + QStringLiteral("; log: ") + LogFilePath(platform::app_clock().now().date());
    // One line whatever the names hold.
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

QtMessageHandler g_qtHandler = nullptr;

void qtMessageToLog(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg) {
        if (g_qtHandler)
            g_qtHandler(type, context, message);
        return;
    }
    const QString category = QString::fromLatin1(context.category ? context.category : "default");
    WriteLog(category + QStringLiteral(" : ") + LogOutsideText(message), type == QtDebugMsg ? 1 : 0);
}

} // namespace

qt_messages_to_log::qt_messages_to_log()
{
    g_qtHandler = qInstallMessageHandler(qtMessageToLog);
}

qt_messages_to_log::~qt_messages_to_log()
{
    qInstallMessageHandler(g_qtHandler);
}

bool ScheduledStartIsDue(const QStringList& arguments, const QDateTime& started)
{
    const std::optional<int> named = BackupJobNamed(arguments);
    if (!named)
        return true;
    // The schedule stored with the job's settings (it only tells a monthly
    // job's other days): the crontab is not asked, so that the run starts no
    // process before its work (a job without one takes it from its line after).
    switch (ClaimCronStart(*named, backup_job_store::loadJobSchedule(*named), started)) {
    case cron_start::run:
        return true;
    case cron_start::other_day:
        WriteLog(QStringLiteral("Backup : la sauvegarde planifiée n'a pas lieu ce jour"));
        return false;
    case cron_start::already_started:
        WriteLog(QStringLiteral("Backup : la sauvegarde planifiée de %1 a déjà été lancée")
                     .arg(started.toString(QStringLiteral("HH:mm"))));
        return false;
    }
    return true;
}

int run_backup_command(const QString& commandLine)
{
    // The minute cron started this run in, which the run is claimed for.
    const QDateTime started = platform::app_clock().now();
    LoadMessageTexts();
    unattended_prompt unattended;
    platform::set_prompt(&unattended);

    recorder_session session;
    // SIGTERM, SIGINT and SIGHUP stop the run in order: the exchange under way
    // ends at once (the link is aborted), the run ends, the links close, the
    // socket goes and the log says why; a second signal changes nothing.
    std::optional<int> stoppedBy;
    QObject signalContext;
    platform::on_close_signals(&signalContext, [&](int signo) {
        if (stoppedBy)
            return;
        stoppedBy = signo;
        WriteLog(QStringLiteral("Backup : signal ") + platform::signal_name(signo)
                 + QStringLiteral(" reçu, arrêt de la sauvegarde en cours"));
        session.abort_link();
    });

    platform::hand_over_server handOver;
    handOver.setMaxSize(kHandOverBufferSize);
    handOver.set_handler([](quint32 kind, const QByteArray& data) -> qint32 {
        const std::optional<QString> line = DecodeHandOverData(data);
        if (kind != kHandOverKindCommandLine || !line)
            return 0;
        WriteLog(QStringLiteral("Réception Message, data : ") + LogOutsideText(*line));
        if (HasBackupSwitch(*line)) {
            // This run is the one under way: another is refused.
            WriteLog(QStringLiteral("Demande d'exécution d'un backup"));
            WriteLog(QStringLiteral("Backup : une sauvegarde est déjà en cours, demande refusée"));
            return kHandOverBackupRefused;
        }
        // The start waits for this run's end, then runs as the program.
        WriteLog(QStringLiteral("Démarrage en attente : une sauvegarde sans fenêtre est en cours"));
        return kHandOverBackupUnderWay;
    });
    handOver.set_abandoned_handler(LogAbandonedHandOver);
    const platform::hand_over_address address = platform::handOverAddress(ProgramTitle());
    if (!address.ok() || !handOver.listen(address.path)) {
        const QString why = address.ok() ? handOver.lastError() : address.error;
        // The run goes on (a start meanwhile says the copy does not answer):
        // the log says it, stderr is kept for the run's failure.
        WriteLog(QStringLiteral("Réception des messages d'une autre instance impossible : ") + LogOutsideText(why));
    }

    FillModelList();
    WriteLog(QStringLiteral("Start ") + ProgramTitle() + QStringLiteral(" v ") + ProgramVersionText());
    WriteLog(SystemVersionText());
    PurgeLogs();
    const QStringList arguments = SplitCommandLine(commandLine);
    WriteLog(QStringLiteral("Arguments : ") + LogOutsideText(commandLine));
    ReadConfIni();
    for (LoggerRecord& l : gd().LoggerList)
        InitLoggerDefaults(l, l.Type);
    (void)WriteConfIni(); // logs its own failure

    portFromEnvironment("TESSALY_CONVERTER_PORT", session.settings().converterPort);
    portFromEnvironment("TESSALY_MODBUS_TCP_PORT", session.settings().modbusTcpPort);
    session.start();
    session.post(QStringLiteral("InitComm"), [] { InitComm(); });

    BackupSettings settings;
    QString refusedFolder;
    ParseBackupArguments(arguments, settings, &refusedFolder);
    backup_summary summary;
    int result = kBackupStopped;
    const bool due = ScheduledStartIsDue(arguments, started);
    if (!stoppedBy && due) {
        WriteLog(QStringLiteral("Demande d'exécution d'un backup"));
        result = RunBackupHeadless(session, settings, &summary);
    }

    handOver.close();
    session.post(QStringLiteral("CloseAllComPorts"), [] {
        CloseAllComPorts();
        CloseComm();
    });
    session.stop();
    // A job stored without its schedule takes it from its own crontab line,
    // once the run's work has ended (the crontab is a process).
    if (const std::optional<int> job = BackupJobNamed(arguments))
        (void)JobSchedule(*job);
    (void)WriteConfIni(); // logs its own failure
    if (!due && !stoppedBy) {
        // Nothing to do this time: not a failure.
        result = kBackupDone;
    } else if (stoppedBy) {
        result = kBackupStopped;
        WriteLog(QStringLiteral("Backup : exécution arrêtée par le signal ") + platform::signal_name(*stoppedBy));
    } else if (result == kBackupDone && (summary.configured == 0 || !refusedFolder.isEmpty())) {
        // Nothing saved, or not where it was asked: not a success.
        result = kBackupIncomplete;
        WriteLog(summary.configured == 0 ? QStringLiteral("Backup : aucun enregistreur configuré, rien n'est sauvegardé")
                                         : QStringLiteral("Backup : fichiers écrits dans le dossier par défaut ")
                                               + LogOutsideText(settings.Folder));
    }
    // Only a failure says anything on stderr: a run passed over, or one
    // that saved everything, ends 0 in silence.
    const QString line = result == kBackupDone ? QString()
                                               : failureSummary(result, summary, refusedFolder, settings, stoppedBy);
    if (!line.isEmpty())
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    WriteLog(ProgramTitle() + QStringLiteral(" Fin"));
    platform::set_prompt(nullptr);
    return result;
}

} // namespace tessaly
