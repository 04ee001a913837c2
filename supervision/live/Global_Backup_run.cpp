// The unattended backup run: every present recorder downloaded into its own
// file, one after the other, each step logged.
#include "live/Global_Backup.h"

#include "core/Global_Connected_Devices.h"
#include "program_state/program_devices.h"
#include "core/Global_Helpers.h"
#include "core/Global_Log.h"
#include "core/IDevices_Models.h"
#include "core/data_set.h"
#include "program_state/global_data.h"
#include "data_files/File_Dispatch.h"
#include "live/Monitoring.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "recorder_access/A_ETAGE_COMM.h"
#include "recorder_access/IDevices.h"
#include "recorder_access/IDevices_search.h"
#include "recorder_access/recorder_session.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <atomic>
#include <memory>
#include <optional>

namespace tessaly {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kCannotWrite = QStringLiteral("Backup : Impossible d'écrire dans le dossier de sortie spécifié");

// Set from the moment a run is asked for until it has ended.
std::atomic<bool> g_underWay{false};

bool claimRun()
{
    bool expected = false;
    if (g_underWay.compare_exchange_strong(expected, true))
        return true;
    WriteLog(QStringLiteral("Backup : une sauvegarde est déjà en cours, demande refusée"));
    return false;
}

struct run_claim {
    ~run_claim() { g_underWay = false; }
};

QString dateText(double date)
{
    return date < 0 ? QStringLiteral("(début de la mémoire)") : DateTimeText(date);
}

// The recorder's file, written under a temporary name beside the target,
// read back from there and renamed onto the target only then: the target
// never holds anything else (no write-test content, no partial file, no file
// that does not read back), and a failed save leaves it as it was.
bool saveTo(const QString& folder, const QString& name, const LoggerRecord& record, const data_set& set,
            const pelion_tables& tables, QString& why, save_outcome& outcome, QString* savedAs = nullptr)
{
    QString path = folder + name;
    const file_result saved = SaveFileChecked(path, record, set, tables, -1.0, -1.0, &outcome);
    for (const QString& w : saved.warnings)
        WriteLog(QStringLiteral("Backup : ") + w);
    if (!saved) {
        why = saved.error;
        return false;
    }
    if (savedAs)
        *savedAs = path;
    return true;
}

// Downloads the recorder of a slot and writes its file. False, with the
// reason logged (and in failure, in English), when it got no file. A file
// that went to the program's own folder instead of the one asked for is
// said in elsewhere (in English).
bool backupRecorder(int slot, LoggerRecord r, const BackupSettings& runSettings, QString& failure, QString& elsewhere)
{
    // Each recorder works on its own copies: the period switch of a model
    // without date search stays with that recorder.
    BackupSettings s = runSettings;
    WriteLog(QStringLiteral("Backup : ") + ModelName(r.Type) + QStringLiteral(" connecté"));
    const LoggerFeatures features = GetLoggerFeatures(r);
    if (!features.MeasuresByDate)
        s.Period = 1;
    WriteLog(QStringLiteral("Backup : Configuration : ") + kCrLf + BackupSettingsText(s));

    QString folderReason;
    if (TestWriteFile(s.Folder + QStringLiteral("test.txt"), &folderReason) != 0) {
        WriteLog(kCannotWrite);
        WriteLog(QStringLiteral("Backup : enregistreur n° %1 non sauvegardé : dossier %2 non accessible en écriture (%3)")
                     .arg(slot)
                     .arg(LogOutsideText(s.Folder), folderReason));
        failure = QStringLiteral("the folder %1 cannot be written (%2)").arg(s.Folder, folderReason);
        return false;
    }

    // From here every way out ends with the recorder's last line.
    struct end_line {
        ~end_line() { WriteLog(QStringLiteral("Backup : Fin Backup")); }
    } endLine;

    const QDateTime started = platform::app_clock().now();
    const double start = BackupStartDate(s.Period, started);
    const double end = platform::toOleDate(started);
    WriteLog(QStringLiteral("Backup : StartDate = ") + dateText(start));
    WriteLog(QStringLiteral("Backup : EndDate = ") + dateText(end));

    WriteLog(QStringLiteral("Backup : Début Lecture Configuration"));
    // The recorder's own radio and slave tables go into its file.
    pelion_tables tables;
    int status = IDevices::ReadLoggerConfig(r, tables);
    WriteLog(QStringLiteral("Backup : Fin Lecture Configuration"));

    // A fresh data set and counts: an array this recorder does not fill is
    // written empty, never with another recorder's data.
    data_set set;
    r.NbMesures = 0;
    for (ChannelRecord& c : r.Voies)
        c.NbMesuresVoie = 0;
    r.NbAlarmes = 0;
    r.NbLogs = 0;
    auto readMeasures = [&] {
        WriteLog(QStringLiteral("Backup : Début Lecture Mesures"));
        status = IDevices::ReadMeasures(r, set, start, end, false);
        WriteLog(QStringLiteral("Backup : Fin Lecture Mesures"));
    };
    auto readEvents = [&] {
        WriteLog(QStringLiteral("Backup : Début Lecture Evènements"));
        status = IDevices::ReadEvents(r, set, start, end, false);
        WriteLog(QStringLiteral("Backup : Fin Lecture Evènements"));
    };
    QString failedStep = QStringLiteral("lecture de la configuration");
    QString failedWhat = QStringLiteral("configuration");
    const auto step = [&](const char* french, const char* english) {
        failedStep = QString::fromUtf8(french);
        failedWhat = QLatin1String(english);
    };
    if (status == 0) {
        switch (s.DataKind) {
        case 1:
            step("lecture des mesures", "measurements");
            readMeasures();
            break;
        case 2:
            step("lecture des évènements", "alarm log");
            readEvents();
            break;
        default:
            step("lecture des mesures", "measurements");
            readMeasures();
            if (status == 0) {
                step("lecture des évènements", "alarm log");
                readEvents();
            }
            break;
        }
    }
    if (status == 0 && features.UsageLog) {
        step("lecture du journal", "usage log");
        WriteLog(QStringLiteral("Backup : Début Lecture Log"));
        status = IDevices::ReadUsageLog(r, set, false);
        WriteLog(QStringLiteral("Backup : Fin Lecture Log"));
    }
    if (status != 0) {
        WriteLog(QStringLiteral("Backup : enregistreur n° %1 non sauvegardé : échec de la %2, code %3")
                     .arg(slot)
                     .arg(failedStep)
                     .arg(status));
        failure = QStringLiteral("reading the %1 failed (code %2)").arg(failedWhat).arg(status);
        return false;
    }

    // Records that could not be decoded were passed over: the file holds the others.
    const auto leftOut = [](long long n, const char* what) {
        if (n > 0)
            WriteLog(QStringLiteral("Backup : %1 %2 de côté").arg(n).arg(QString::fromUtf8(what)));
    };
    leftOut(set.LeftOut.rows, "mesure(s) illisible(s) laissée(s)");
    leftOut(set.LeftOut.events, "évènement(s) illisible(s) laissé(s)");
    leftOut(set.LeftOut.logs, "ligne(s) du journal illisible(s) laissée(s)");

    WriteLog(QStringLiteral("Backup : Sauvegarde"));
    const QString name = BackupFileName(r, slot, platform::app_clock().now(), s.Format);
    WriteLog(QStringLiteral("Backup : Fichier de sortie = ") + LogOutsideText(s.Folder + name));
    QString why;
    save_outcome outcome = save_outcome::not_written;
    if (saveTo(s.Folder, name, r, set, tables, why, outcome))
        return true;
    if (outcome == save_outcome::not_read_back) {
        // Another folder would get the same file: none is written.
        WriteLog(QStringLiteral("Backup : enregistreur n° %1 non sauvegardé : le fichier écrit ne se relit pas")
                     .arg(slot));
        failure = QStringLiteral("the file written did not read back");
        return false;
    }
    WriteLog(kCannotWrite);
    const QString fallback = platform::rootPath(QStringLiteral("Sauvegardes/Donnees")) + QLatin1Char('/');
    WriteLog(QStringLiteral("Backup : Tentative d'écriture dans le dossier ") + fallback);
    QString fallbackWhy;
    QString savedAs;
    if (fallback != s.Folder && saveTo(fallback, name, r, set, tables, fallbackWhy, outcome, &savedAs)) {
        WriteLog(QStringLiteral("Backup : enregistreur n° %1 sauvegardé dans %2")
                     .arg(slot)
                     .arg(LogOutsideText(savedAs)));
        elsewhere = QStringLiteral("not written in '%1' (%2), saved as '%3'").arg(s.Folder, why, savedAs);
        return true;
    }
    WriteLog(kCannotWrite);
    WriteLog(QStringLiteral("Backup : enregistreur n° %1 non sauvegardé : %2%3")
                 .arg(slot)
                 .arg(why)
                 .arg(fallbackWhy.isEmpty() ? QString() : QStringLiteral(" ; ") + fallbackWhy));
    failure = QStringLiteral("the file was not written: %1%2")
                  .arg(why, fallbackWhy.isEmpty() ? QString() : QStringLiteral("; in %1: %2").arg(fallback, fallbackWhy));
    return false;
}

int runProbed(const BackupSettings& settings, logger_table& loggers, backup_summary& summary)
{
    // The program's own backup folder (the default and the fallback) is made
    // when missing; a folder the user chose is never created.
    (void)platform::ensureFolder(platform::rootPath(QStringLiteral("Sauvegardes/Donnees"))); // a failed save is reported
    // Every configured link identified again; the recorders found are present.
    const device_table& links = ProbeDevices();
    CopyConnectionsToLoggers(links, loggers);

    const std::int16_t n = CountConnectedDevices(links);
    WriteLog(QString::number(n) + QStringLiteral(" enregistreur(s) détecté(s)"));
    if (n >= 1) {
        WriteLog(QStringLiteral("Liste des enregistreurs détectés :"));
        for (int slot = 1; slot <= kMaxLoggers; ++slot) {
            const LoggerRecord& l = loggers(slot);
            if (l.Etat == kEtatPresent)
                WriteLog(QStringLiteral("Enregistreur n° %1").arg(slot) + kCrLf + DeviceToText(FindDevice(links, l.IdSlave)));
        }
    }

    int missed = 0;
    summary = backup_summary{};
    for (int slot = 1; slot <= kMaxLoggers; ++slot) {
        const LoggerRecord& l = loggers(slot);
        const QString who = QStringLiteral("recorder %1 (%2)").arg(slot).arg(ModelName(l.Type));
        QString failure;
        QString elsewhere;
        if (l.Etat == kEtatPresent) {
            ++summary.configured;
            if (backupRecorder(slot, l, settings, failure, elsewhere)) {
                ++summary.saved;
                if (!elsewhere.isEmpty())
                    summary.elsewhere << who + QStringLiteral(": ") + elsewhere;
            } else {
                ++missed;
                summary.failures << who + QStringLiteral(": ") + failure;
            }
        } else if (links(slot).IdSlave != kFreeSlot) {
            WriteLog(QStringLiteral("Backup : enregistreur n° %1 absent, non sauvegardé").arg(slot));
            ++summary.configured;
            ++missed;
            summary.failures << QStringLiteral("recorder %1: absent").arg(slot);
        }
    }
    if (missed > 0)
        WriteLog(QStringLiteral("Backup : %1 enregistreur(s) non sauvegardé(s)").arg(missed));
    if (!summary.elsewhere.isEmpty())
        WriteLog(QStringLiteral("Backup : %1 enregistreur(s) sauvegardé(s) hors du dossier demandé")
                     .arg(summary.elsewhere.size()));
    // A file that is not where it was asked for is not a success either.
    return missed > 0 || !summary.elsewhere.isEmpty() ? kBackupIncomplete : kBackupDone;
}

} // namespace

bool BackupUnderWay()
{
    return g_underWay.load();
}

backup_outcome RunBackup(const BackupSettings& settings, logger_table loggers)
{
    backup_outcome out;
    if (!recorder_session::current()) {
        WriteLog(QStringLiteral("Backup : demande refusée, faite hors de la file des échanges avec les enregistreurs"));
        return out;
    }
    out.result = runProbed(settings, loggers, out.summary);
    out.links = session_links();
    return out;
}

std::vector<step_phase> BackupSequence(recorder_session& session, BackupSettings settings,
                                       std::function<void(int, const backup_summary&)> done)
{
    // What the run holds until its sequence ends, whatever way: the claim
    // and the supervision pause.
    struct run_state {
        std::function<void(int, const backup_summary&)> done;
        std::optional<run_claim> claim;
        std::optional<monitoring_pause> pause;
        ~run_state()
        {
            if (pause && pause->held()) {
                pause->release();
                if (MonitoringPauseCount() == 0)
                    start_monitoring_after_wait();
            }
        }
    };
    auto state = std::make_shared<run_state>();
    state->done = std::move(done);
    return {
        {QStringLiteral("backup"),
         [&session, state, settings](step_run& run) {
             if (!claimRun()) {
                 if (state->done)
                     state->done(kBackupRefused, backup_summary{});
                 run.finish();
                 return;
             }
             state->claim.emplace();
             WriteLog(QStringLiteral("Backup : Début Exécution"));
             state->pause.emplace();
             session.set_links(ConnectedDevices());
             run.job(
                 QStringLiteral("backup"), [settings, loggers = gd().LoggerList] { return RunBackup(settings, loggers); },
                 [w = std::weak_ptr<run_state>(state)](step_run&, backup_outcome outcome) {
                     const std::shared_ptr<run_state> state = w.lock();
                     if (!state)
                         return;
                     ApplyLearnedDevices(outcome.links);
                     // Supervision reads the recorders found again once
                     // the resume's 25 s have run out.
                     state->pause.reset();
                     if (MonitoringPauseCount() == 0)
                         start_monitoring_after_wait();
                     state->claim.reset();
                     if (state->done)
                         state->done(outcome.result, outcome.summary);
                 });
         }},
    };
}

int RunBackupHeadless(recorder_session& session, const BackupSettings& settings, backup_summary* summary)
{
    int result = kBackupRefused;
    step_engine steps(session);
    QEventLoop loop;
    QObject::connect(&steps, &step_engine::finished, &loop, &QEventLoop::quit);
    steps.start(QStringLiteral("backup"), BackupSequence(session, settings, [&result, summary](int r, const backup_summary& s) {
                    result = r;
                    if (summary)
                        *summary = s;
                }));
    if (steps.running())
        loop.exec();
    return result;
}

} // namespace tessaly
