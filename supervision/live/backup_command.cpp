#include "live/backup_command.h"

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
#include "platform/prompt.h"
#include "platform/single_instance.h"
#include "recorder_access/A_ETAGE_COMM.h"
#include "recorder_access/recorder_session.h"

namespace tessaly {

namespace {

void portFromEnvironment(const char* name, quint16& port)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    if (ok && value > 0 && value < 65536)
        port = static_cast<quint16>(value);
}

} // namespace

int run_backup_command(const QString& commandLine)
{
    WriteLog(QStringLiteral("Aucune précédente Instance détectée"));
    LoadMessageTexts();
    unattended_prompt unattended;
    platform::set_prompt(&unattended);

    recorder_session session;
    platform::hand_over_server handOver;
    handOver.setMaxSize(kHandOverBufferSize);
    handOver.set_handler([&session](quint32 kind, const QByteArray& data) -> qint32 {
        const std::optional<QString> line = DecodeHandOverData(data);
        if (kind != kHandOverKindCommandLine || !line)
            return 0;
        WriteLog(QStringLiteral("Réception Message, data : ") + *line);
        if (HasBackupSwitch(*line)) {
            // This run is the one under way: another is refused.
            WriteLog(QStringLiteral("Demande d'exécution d'un backup"));
            WriteLog(QStringLiteral("Backup : une sauvegarde est déjà en cours, demande refusée"));
            return 0;
        }
        WriteLog(QStringLiteral("Message ignoré : une sauvegarde sans fenêtre est en cours"));
        return 0;
    });
    if (!handOver.listen(platform::handOverServerName(ProgramTitle())))
        WriteLog(QStringLiteral("Réception des messages d'une autre instance impossible"));

    FillModelList();
    WriteLog(QStringLiteral("Start ") + ProgramTitle() + QStringLiteral(" v ") + ProgramVersionText());
    WriteLog(SystemVersionText());
    PurgeLogs();
    const QStringList arguments = SplitCommandLine(commandLine);
    WriteLog(QStringLiteral("Arguments : ") + commandLine);
    ReadConfIni();
    for (LoggerRecord& l : gd().LoggerList)
        InitLoggerDefaults(l, l.Type);
    WriteConfIni();

    portFromEnvironment("TESSALY_CONVERTER_PORT", session.settings().converterPort);
    portFromEnvironment("TESSALY_MODBUS_TCP_PORT", session.settings().modbusTcpPort);
    session.start();
    session.post(QStringLiteral("InitComm"), [] { InitComm(); });

    BackupSettings settings;
    ParseBackupArguments(arguments, settings);
    WriteLog(QStringLiteral("Demande d'exécution d'un backup"));
    const int result = RunBackupHeadless(session, settings);

    handOver.close();
    session.post(QStringLiteral("CloseAllComPorts"), [] {
        CloseAllComPorts();
        CloseComm();
    });
    session.stop();
    WriteConfIni();
    WriteLog(ProgramTitle() + QStringLiteral(" Fin"));
    platform::set_prompt(nullptr);
    return result;
}

} // namespace tessaly
