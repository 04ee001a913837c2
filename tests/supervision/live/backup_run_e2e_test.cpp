// Starts the real program with "-backup", as the scheduled job does, against
// simulated recorders: a small model and a radio recorder on pseudo-terminals
// mapped as COM ports, a holding-register recorder behind a loopback TCP
// converter, and a configured recorder that is not there. The files it writes
// are read back by our own file readers and by an independent checker.
#include "program_state/Global_Conf_Ini.h"
#include "program_state/program_devices.h"
#include "program_state/global_data.h"
#include "data_files/File_Dispatch.h"
#include "holding_map.h"
#include "live/Global_Backup.h"
#include "crontab_standin.h"
#include "main_window/backup_check.h"
#include "live/backup_run_record.h"
#include "held_reply.h"
#include "live/backup_job_store.h"
#include "pelion_map.h"
#include "platform/clock.h"
#include "platform/single_instance.h"
#include "simulated_recorder.h"
#include "talvo_sim.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStringDecoder>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <gtest/gtest.h>
#include <memory>

using namespace tessaly;

namespace {

constexpr int kPelionChannels = 4;
constexpr int kSorvexChannels = 8;

// Minutes before now of the radio recorder's measurements: the last hours,
// and one ten days old that a week's backup leaves out.
const int kRecentMinutes[] = {150, 120, 90, 60, 30};
constexpr int kOldMinutes = 10 * 24 * 60;

// Now, taken once per test: the recorders' dates count back from it.
QDateTime g_now;

QDateTime minutesAgo(int m)
{
    const QDateTime t = g_now.addSecs(-60LL * m);
    return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute()));
}

peers::Bytes pelionMeasure(int m)
{
    const QDateTime t = minutesAgo(m);
    return peers::PelionMeasureRecord(t.date().year(), t.date().month(), t.date().day(), t.time().hour(),
                                      t.time().minute(), 0, std::vector<std::int16_t>(kPelionChannels, std::int16_t(m)),
                                      kPelionChannels);
}

class BackupRunE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(out.isValid());
        qputenv("TESSALY_ROOT", root.path().toLocal8Bit());
        g_now = QDateTime::currentDateTime();

        peers::TalvoSetup ts;
        ts.records = {{41, 0}, {43, 0}, {45, 0}};
        talvo = std::make_unique<peers::TalvoSimulator>(ts);
        talvoPty = QString::fromStdString(talvo->start());

        peers::PelionSetup ps;
        ps.channels = kPelionChannels;
        ps.header1 = "Velka";
        pelion = std::make_shared<peers::PelionRecorder>(ps);
        pelion->addMeasure(pelionMeasure(kOldMinutes));
        for (int m : kRecentMinutes)
            pelion->addMeasure(pelionMeasure(m));
        const QDateTime e = minutesAgo(100);
        pelion->addEvent(peers::PelionEventRecord(e.date().year(), e.date().month(), e.date().day(), e.time().hour(),
                                                  e.time().minute(), 2, 1));
        pelionSim = std::make_unique<peers::SimulatedRecorder>(peers::PelionRecorderMap(pelion));
        pelionPty = QString::fromStdString(pelionSim->startSerial());

        peers::SorvexSetup ss;
        ss.channels = kSorvexChannels;
        ss.header = "Chambre 2";
        ss.type = 2;
        sorvex = peers::MakeSorvexRecorder(ss);
        for (int i = 0; i < 3; ++i)
            sorvex->addMeasure(peers::SorvexMeasure(2025, 3, 3, 10, i, 0, std::vector<std::int16_t>(kSorvexChannels, std::int16_t(10 * i)),
                                                    kSorvexChannels));
        sorvex->addEvent(peers::HoldingEvent(2025, 3, 3, 10, 1, 0x21));
        sorvexSim = std::make_unique<peers::SimulatedRecorder>(peers::HoldingRecorderMap(sorvex));
        converterPort = sorvexSim->startRtuOverTcp();
    }
    void TearDown() override
    {
        ClearAllDevices();
        qunsetenv("TESSALY_ROOT");
        qunsetenv("TESSALY_CRONTAB");
    }

    // Conf.ini with the three recorders, and the absent one when asked.
    void writeConf(bool withAbsent)
    {
        ClearAllDevices();
        auto add = [](int slot, ModelType model, std::uint8_t ifType, std::uint8_t port) {
            DeviceRecord& d = ConnectedDevices()(slot);
            d = DeviceRecord{};
            d.IdSlave = static_cast<std::uint8_t>(slot);
            d.Model = ModelCode(model);
            d.IfType = ifType;
            d.ComPort = port;
            if (ifType != kIfSerial)
                d.IpAddress = QStringLiteral("127.0.0.1");
        };
        add(1, ModelType::TalvoT, kIfSerial, 1);
        add(2, ModelType::Pelion, kIfSerial, 2);
        add(3, ModelType::Sorvex, kIfRtuOverTcp, 0);
        if (withAbsent)
            add(4, ModelType::Pelion, kIfSerial, 3);
        ASSERT_TRUE(WriteConfIni());
    }

    // The scheduler's environment: no display, the test's ports.
    QProcessEnvironment backupEnvironment(QProcessEnvironment env = QProcessEnvironment::systemEnvironment()) const
    {
        env.insert("TESSALY_ROOT", root.path());
        env.insert("TESSALY_SERIAL_PORTS", talvoPty + "," + pelionPty + "," + root.filePath("no-such-port"));
        env.insert("TESSALY_CONVERTER_PORT", QString::number(converterPort));
        env.remove("QT_QPA_PLATFORM");
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        return env;
    }

    int runBackup(const QStringList& options, QProcessEnvironment env = QProcessEnvironment::systemEnvironment())
    {
        QProcess p;
        p.setProcessEnvironment(backupEnvironment(env));
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(TESSALY_EXE, QStringList{"-backup"} + options);
        // The bound only catches a hang.
        if (!p.waitForFinished(240000)) {
            p.kill();
            p.waitForFinished(5000);
            ADD_FAILURE() << "the backup run did not end\n" << log().toStdString();
            return -1;
        }
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        return p.exitCode();
    }

    QString log() const
    {
        QString all;
        QStringDecoder decode("windows-1252");
        for (const QFileInfo& fi : QDir(root.filePath("logs")).entryInfoList({"Log_*.txt"}, QDir::Files, QDir::Time | QDir::Reversed)) {
            QFile f(fi.absoluteFilePath());
            if (f.open(QIODevice::ReadOnly))
                all += decode(f.readAll());
        }
        return all;
    }

    // The one file of the folder whose name matches, else empty.
    static QString fileMatching(const QString& folder, const QString& pattern)
    {
        const QRegularExpression re("^" + pattern + "$");
        QStringList found;
        for (const QString& name : QDir(folder).entryList(QDir::Files))
            if (re.match(name).hasMatch())
                found << name;
        EXPECT_EQ(found.size(), 1) << pattern.toStdString() << " in " << QDir(folder).entryList(QDir::Files).join(", ").toStdString();
        return found.size() == 1 ? QDir(folder).filePath(found[0]) : QString();
    }

    struct read_back {
        LoggerRecord record;
        data_set set;
        std::size_t measures = 0;
        std::size_t events = 0;
    };
    static read_back readBack(const QString& path)
    {
        read_back r;
        const file_result result = OpenFileByExtension(path, r.record, r.set);
        EXPECT_TRUE(result.ok) << path.toStdString() << ": " << result.error.toStdString();
        r.measures = countInArray(r.record.NbMesures, kMaxMeasures);
        r.events = static_cast<std::size_t>(std::max<int>(0, r.record.NbAlarmes));
        return r;
    }

    QTemporaryDir root;
    QTemporaryDir out;
    std::unique_ptr<peers::TalvoSimulator> talvo;
    std::shared_ptr<peers::PelionRecorder> pelion;
    std::unique_ptr<peers::SimulatedRecorder> pelionSim;
    std::shared_ptr<peers::HoldingRecorder> sorvex;
    std::unique_ptr<peers::SimulatedRecorder> sorvexSim;
    QString talvoPty;
    QString pelionPty;
    quint16 converterPort = 0;
};

const QString kStamp = QStringLiteral("\\d\\d-\\d\\d-\\d{4}_\\d\\dH\\d{1,2}");

} // namespace

TEST_F(BackupRunE2E, EachDataKindWritesOneFilePerPresentRecorder)
{
    struct Case {
        const char* kind;
        bool measures;
        bool events;
    };
    const Case cases[] = {{"all", true, true}, {"data", true, false}, {"alm", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        QTemporaryDir folder(out.filePath("XXXXXX"));
        writeConf(false);
        ASSERT_EQ(runBackup({"/p", "'" + folder.path() + "'", "/tb", "lw", "/dl", c.kind}), kBackupDone) << log().toStdString();

        // Only the write test's file besides the three backups.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 4) << QDir(folder.path()).entryList().join(", ").toStdString();
        EXPECT_TRUE(QFile::exists(folder.filePath("test.txt")));

        const QString pnd = fileMatching(folder.path(), "BACKUP-Lirra - Pelion-Velka-" + kStamp + "-S2\\.pnd");
        ASSERT_FALSE(pnd.isEmpty());
        const read_back p = readBack(pnd);
        // The week's window: the five recent measurements, not the old one.
        EXPECT_EQ(p.measures, c.measures ? std::size(kRecentMinutes) : 0u);
        for (std::size_t i = 1; i <= p.measures; ++i) {
            const int m = kRecentMinutes[i - 1];
            EXPECT_EQ(p.set.MeasureData(static_cast<long long>(i)).DateVoie(1), platform::toOleDate(minutesAgo(m)));
            EXPECT_FLOAT_EQ(p.set.MeasureData(static_cast<long long>(i)).Valeurs(kPelionChannels).Valeur, m / 10.0f);
        }
        EXPECT_EQ(p.events, c.events ? 1u : 0u);
        if (p.events == 1)
            EXPECT_EQ(p.set.EventData(1).DateEvt, platform::toOleDate(minutesAgo(100)));

        // The independent checker counts the alarm and measurement lines.
        QProcess checker;
        checker.start("/usr/bin/python3", {TESSALY_SOURCE_DIR "/tests/peers/data_files/hex_line_checker.py", pnd});
        ASSERT_TRUE(checker.waitForFinished(60000));
        EXPECT_EQ(checker.exitCode(), 0) << checker.readAllStandardError().toStdString();
        EXPECT_EQ(QString::fromUtf8(checker.readAllStandardOutput()).trimmed(),
                  QStringLiteral("%1 %2").arg(c.events ? 1 : 0).arg(c.measures ? std::size(kRecentMinutes) : 0));

        // The holding-register recorder has no search by date: all its data.
        const QString sod = fileMatching(folder.path(), "BACKUP-Sorvex-Chambre 2-" + kStamp + "-S3\\.sod");
        ASSERT_FALSE(sod.isEmpty());
        const read_back s = readBack(sod);
        EXPECT_EQ(s.measures, c.measures ? 3u : 0u);
        if (s.measures == 3)
            EXPECT_FLOAT_EQ(s.set.MeasureData(3).Valeurs(1).Valeur, 2.0f);
        EXPECT_EQ(s.events, c.events ? 1u : 0u);

        // The small model: its measurements (it has no alarm log).
        const QString tad = fileMatching(folder.path(), "BACKUP-Talvo-Talvo - FRIDGE01-" + kStamp + "-S1\\.tad");
        ASSERT_FALSE(tad.isEmpty());
        const read_back t = readBack(tad);
        EXPECT_EQ(t.measures, c.measures ? 3u : 0u);

        const QString text = log();
        EXPECT_TRUE(text.contains("Backup : Début Exécution"));
        EXPECT_TRUE(text.contains("3 enregistreur(s) détecté(s)"));
        EXPECT_EQ(text.count("Backup : Fin Backup"), 3);
        EXPECT_EQ(text.contains("Backup : Début Lecture Mesures"), c.measures);
        EXPECT_EQ(text.contains("Backup : Début Lecture Evènements"), c.events);
        // The small model's switch to all data stays with it: the recorders
        // after it keep the week.
        const qsizetype talvoAt = text.indexOf("Backup : Talvo connecté");
        const qsizetype pelionAt = text.indexOf("Backup : Lirra - Pelion connecté");
        ASSERT_GE(talvoAt, 0);
        ASSERT_GT(pelionAt, talvoAt);
        EXPECT_TRUE(text.mid(talvoAt, pelionAt - talvoAt).contains("Période de données : Toutes les données"));
        EXPECT_TRUE(text.mid(pelionAt).contains("Période de données : Les 7 derniers jours"));
        for (const QString& f : QDir(root.filePath("logs")).entryList(QDir::Files))
            QFile::remove(root.filePath("logs/" + f));
    }
}

TEST_F(BackupRunE2E, AnAbsentRecorderMakesTheRunFail)
{
    writeConf(true);
    EXPECT_EQ(runBackup({"/p", out.path(), "/tb", "all"}), kBackupIncomplete);
    const QString text = log();
    EXPECT_TRUE(text.contains("3 enregistreur(s) détecté(s)")) << text.toStdString();
    EXPECT_TRUE(text.contains("Backup : enregistreur n° 4 absent, non sauvegardé"));
    EXPECT_TRUE(text.contains("Backup : 1 enregistreur(s) non sauvegardé(s)"));
    // The start says once that no other copy runs.
    EXPECT_EQ(text.count("Aucune précédente Instance détectée"), 1) << text.toStdString();
    // The others were saved all the same.
    EXPECT_EQ(QDir(out.path()).entryList({"BACKUP-*"}, QDir::Files).size(), 3);
}

// A usage log the recorder counts but does not hand out fails that
// recorder's backup like a failed measurement read: no file that would look
// complete, and the others are saved.
TEST_F(BackupRunE2E, AUsageLogThatCannotBeReadLeavesTheRecorderUnsaved)
{
    const QDateTime u = minutesAgo(45);
    pelion->addUsageLine(peers::PelionUsageRecord(u.date().year(), u.date().month(), u.date().day(), u.time().hour(),
                                                  u.time().minute(), "Mise en service"));
    peers::RegisterMap map = peers::PelionRecorderMap(pelion);
    const auto execute = map.execute;
    map.execute = [execute](peers::RegisterImage& image, const peers::Bytes& pdu) -> std::optional<peers::Bytes> {
        // Function 20: byte count, reference type, then the file; files 192 to 199 hold the usage log.
        if (pdu.size() >= 5 && pdu[0] == 20) {
            const int file = pdu[3] << 8 | pdu[4];
            if (file >= 192 && file < 200)
                return peers::Bytes{0x94, 0x02};
        }
        return execute(image, pdu);
    };
    pelionSim->stop();
    pelionSim = std::make_unique<peers::SimulatedRecorder>(std::move(map));
    pelionPty = QString::fromStdString(pelionSim->startSerial());
    writeConf(false);
    EXPECT_EQ(runBackup({"/p", out.path(), "/tb", "all"}), kBackupIncomplete);
    const QString text = log();
    EXPECT_TRUE(text.contains("Backup : enregistreur n° 2 non sauvegardé : échec de la lecture du journal"))
        << text.toStdString();
    EXPECT_TRUE(QDir(out.path()).entryList({"*Pelion*"}, QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_EQ(QDir(out.path()).entryList({"BACKUP-*"}, QDir::Files).size(), 2);
}

TEST_F(BackupRunE2E, AnUnwritableFolderSkipsEveryRecorder)
{
    // The write test's file cannot be made: a folder stands in its place.
    ASSERT_TRUE(QDir(out.path()).mkdir("test.txt"));
    writeConf(false);
    EXPECT_EQ(runBackup({"/p", out.path()}), kBackupIncomplete);
    const QString text = log();
    EXPECT_EQ(text.count("Backup : Impossible d'écrire dans le dossier de sortie spécifié"), 3) << text.toStdString();
    EXPECT_FALSE(text.contains("Backup : Début Lecture Configuration"));
    EXPECT_FALSE(text.contains("Backup : Fin Backup"));
    EXPECT_TRUE(QDir(out.path()).entryList({"BACKUP-*"}, QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(root.filePath("Sauvegardes/Donnees")).entryList({"BACKUP-*"}, QDir::Files).isEmpty());
}

TEST_F(BackupRunE2E, TheScheduledJobLineRunsWithTheStoredSettings)
{
    // A crontab stand-in: the job is created as the wizard does, then its
    // line's arguments start the program.
    const QString cronFile = root.filePath("crontab");
    const QString script = root.filePath("fake-crontab");
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nf=\"" + cronFile.toUtf8() + "\"\ncase \"$1\" in\n"
                "  -l) [ -f \"$f\" ] || { echo \"no crontab for tester\" >&2; exit 1; }; cat \"$f\" ;;\n"
                "  -) cat > \"$f\" ;;\nesac\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    qputenv("TESSALY_CRONTAB", script.toUtf8());
    QTemporaryDir folder(out.filePath("it's 100% XXXXXX"));
    BackupSettings settings;
    InitBackupSettings(settings);
    settings.Folder = folder.path() + "/";
    settings.DataKind = 1;
    settings.Period = 1;
    BackupSchedule when;
    // The job is made from a desktop in French.
    const QByteArray userLocale = qgetenv("LC_ALL");
    qputenv("LC_ALL", "fr_FR.UTF-8");
    const std::int16_t created = CreateBackupJob(when, settings);
    if (userLocale.isNull())
        qunsetenv("LC_ALL");
    else
        qputenv("LC_ALL", userLocale);
    ASSERT_EQ(created, 0);
    QFile cron(cronFile);
    ASSERT_TRUE(cron.open(QIODevice::ReadOnly));
    const QString line = QString::fromUtf8(cron.readAll()).trimmed();
    const auto id = backup_job_store::jobIdOfLine(line);
    ASSERT_TRUE(id.has_value()) << line.toStdString();

    // cron runs the command of the line with a shell, in an environment of
    // no locale: the program named in the line is the test's, replaced by
    // the real one.
    writeConf(false);
    QString command = line.section(QLatin1Char(' '), 5);
    const QString named = backup_job_store::shellWord(QCoreApplication::applicationFilePath());
    ASSERT_TRUE(command.contains(named)) << command.toStdString();
    command.replace(named, backup_job_store::shellWord(TESSALY_EXE));
    QProcessEnvironment cronEnvironment;
    cronEnvironment.insert("PATH", qEnvironmentVariable("PATH"));
    cronEnvironment.insert("HOME", QDir::homePath());
    // The sanitizers' settings of the test run are no locale: they stay; so
    // does its zone (cron runs in the machine's, which the test's stands for).
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS", "TZ"}) {
        if (qEnvironmentVariableIsSet(name))
            cronEnvironment.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
    }
    QProcess run;
    run.setProcessEnvironment(backupEnvironment(cronEnvironment));
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run.start("/bin/sh", {"-c", command});
    ASSERT_TRUE(run.waitForFinished(240000)) << log().toStdString(); // the bound only catches a hang
    ASSERT_EQ(run.exitCode(), kBackupDone) << log().toStdString();
    // Its log reads as the desktop's: the dates of the user's language.
    EXPECT_TRUE(log().contains(QRegularExpression("Backup : EndDate = \\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d")))
        << log().toStdString();
    const QString pnd = fileMatching(folder.path(), "BACKUP-Lirra - Pelion-Velka-" + kStamp + "-S2\\.pnd");
    ASSERT_FALSE(pnd.isEmpty());
    const read_back p = readBack(pnd);
    // All data, measurements only.
    EXPECT_EQ(p.measures, std::size(kRecentMinutes) + 1);
    EXPECT_EQ(p.events, 0u);
    EXPECT_TRUE(log().contains("Période de données : Toutes les données"));
}

TEST_F(BackupRunE2E, AFileThatCannotBeWrittenGoesToTheProgramsBackupFolder)
{
    // Folders stand in the place of the radio recorder's file for every
    // minute the run may take (the bound only catches a hang).
    const QDateTime from = QDateTime::currentDateTime();
    for (int m = 0; m <= 30; ++m) {
        const QDateTime t = from.addSecs(60LL * m);
        ASSERT_TRUE(QDir(out.path()).mkdir("BACKUP-Lirra - Pelion-Velka-" + t.toString("dd-MM-yyyy_HH") + "H"
                                           + QString::number(t.time().minute()) + "-S2.pnd"));
    }
    writeConf(false);
    QProcess p;
    p.setProcessEnvironment(backupEnvironment());
    p.start(TESSALY_EXE, {"-backup", "/p", out.path(), "/dl", "data"});
    ASSERT_TRUE(p.waitForFinished(240000)) << log().toStdString(); // the bound only catches a hang
    // Not every file is where it was asked for: not a success.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), kBackupIncomplete) << log().toStdString();
    const QString fallback = root.filePath("Sauvegardes/Donnees");
    const QString pnd = fileMatching(fallback, "BACKUP-Lirra - Pelion-Velka-" + kStamp + "-S2\\.pnd");
    ASSERT_FALSE(pnd.isEmpty());
    EXPECT_EQ(readBack(pnd).measures, std::size(kRecentMinutes));
    // The others are in the chosen folder.
    EXPECT_EQ(QDir(out.path()).entryList({"BACKUP-*"}, QDir::Files).size(), 2);
    const QString text = log();
    EXPECT_TRUE(text.contains("Backup : Tentative d'écriture dans le dossier " + fallback + "/")) << text.toStdString();
    EXPECT_EQ(text.count("Backup : Impossible d'écrire dans le dossier de sortie spécifié"), 1);
    EXPECT_TRUE(text.contains("Backup : enregistreur n° 2 sauvegardé dans " + pnd + "\r\n")) << text.toStdString();
    // One line on stderr names the recorder and where its file went.
    const QStringList err
        = QString::fromLocal8Bit(p.readAllStandardError()).split('\n').filter(QRegularExpression("^tessaly: "));
    ASSERT_EQ(err.size(), 1) << err.join('\n').toStdString();
    EXPECT_TRUE(err[0].startsWith("tessaly: backup 1 of 3 recorders saved elsewhere (recorder 2 (Lirra - Pelion): not "
                                  "written in '" + out.path() + "/' (")) << err[0].toStdString();
    EXPECT_TRUE(err[0].contains("), saved as '" + pnd + "')")) << err[0].toStdString();
}

// A run stopped by SIGTERM, SIGINT or SIGHUP while a recorder's measurements
// are being read ends in order: the exchange under way is abandoned, the log
// says so and ends with its closing line, the socket goes, and the exit code
// is the documented one.
TEST_F(BackupRunE2E, ATerminationSignalStopsTheRunInOrder)
{
    writeConf(false);
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        const QString name = sig == SIGTERM ? "SIGTERM" : sig == SIGINT ? "SIGINT" : "SIGHUP";
        SCOPED_TRACE(name.toStdString());
        for (const QString& f : QDir(root.filePath("logs")).entryList(QDir::Files))
            QFile::remove(root.filePath("logs/" + f));
        // The radio recorder holds its first measurement read.
        peers::held_reply hold;
        peers::SimulatedRecorder held(hold.wrap(peers::PelionRecorderMap(pelion), 20));
        pelionPty = QString::fromStdString(held.startSerial());
        QProcess p;
        p.setProcessEnvironment(backupEnvironment());
        p.start(TESSALY_EXE, {"-backup", "/p", out.path(), "/dl", "data"});
        ASSERT_TRUE(p.waitForStarted(30000));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QString text = log();
                const qsizetype at = text.indexOf("Backup : Lirra - Pelion connecté");
                return at >= 0 && text.indexOf("Backup : Début Lecture Mesures", at) >= 0;
            },
            120000))
            << log().toStdString();
        ASSERT_TRUE(hold.waitHeld());
        ::kill(static_cast<pid_t>(p.processId()), sig);
        // The bound only catches a hang.
        ASSERT_TRUE(p.waitForFinished(120000)) << log().toStdString();
        hold.release();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), kBackupStopped);
        const QString text = log();
        EXPECT_TRUE(text.contains("Backup : signal " + name + " reçu, arrêt de la sauvegarde en cours\r\n")) << text.toStdString();
        EXPECT_TRUE(text.contains("Backup : exécution arrêtée par le signal " + name + "\r\n")) << text.toStdString();
        EXPECT_TRUE(text.endsWith(" , Tessaly Fin\r\n")) << text.toStdString();
        EXPECT_FALSE(QFileInfo::exists(platform::handOverAddress("Tessaly").path));
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        EXPECT_TRUE(err.contains("tessaly: backup stopped by " + name)) << err.toStdString();
        EXPECT_TRUE(QDir(out.path()).entryList({"BACKUP-Lirra*"}, QDir::Files).isEmpty());
        EXPECT_TRUE(QDir(root.filePath("Sauvegardes/Temp")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    }
}

// Under a file-size limit the backup's file cannot be written: the run goes
// on (no SIGXFSZ), reports the write error, and the backup's name never
// holds anything (no write-test content, no partial file).
TEST_F(BackupRunE2E, AFileSizeLimitIsReportedAndLeavesNothingUnderTheBackupsName)
{
    // Enough measurements for the radio recorder's file to pass the limit;
    // the other files and the log stay below it.
    for (int i = 0; i < 1200; ++i)
        pelion->addMeasure(pelionMeasure(200 + i));
    writeConf(false);
    QProcess p;
    p.setProcessEnvironment(backupEnvironment());
    p.setChildProcessModifier([] {
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = 32 * 1024;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    p.start(TESSALY_EXE, {"-backup", "/p", out.path(), "/tb", "all", "/dl", "data"});
    ASSERT_TRUE(p.waitForFinished(240000)) << log().toStdString();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), kBackupIncomplete);
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_TRUE(err.contains("1 of 3 recorders not saved (recorder 2 (Lirra - Pelion): the file was not written: "))
        << err.toStdString();
    // The system's reason, in the language the run inherits from this process.
    EXPECT_TRUE(err.contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << err.toStdString();
    // Nothing under the radio recorder's name, here or in the fallback folder.
    for (const QString& folder : {out.path(), root.filePath("Sauvegardes/Donnees")}) {
        EXPECT_TRUE(QDir(folder).entryList({"*Pelion*"}, QDir::Files | QDir::Hidden).isEmpty())
            << QDir(folder).entryList(QDir::Files | QDir::Hidden).join(", ").toStdString();
    }
    EXPECT_EQ(QDir(out.path()).entryList({"BACKUP-*"}, QDir::Files).size(), 2);
    EXPECT_TRUE(log().contains("Backup : enregistreur n° 2 non sauvegardé : ")) << log().toStdString();
}

namespace {

// The minute of the job's last run recorded as started (invalid when none).
QDateTime claimedMinute(int jobId)
{
    QFile record(ScheduledRunsPath());
    if (!record.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : record.readAll().split('\n'))
        if (line.startsWith(QByteArray::number(jobId) + ' '))
            return QDateTime::fromString(QString::fromLatin1(line.mid(line.indexOf(' ') + 1)), "yyyy-MM-dd HH:mm");
    return {};
}

} // namespace

// A scheduled time runs once, whichever process starts it: cron's start with
// no program open claims the minute it started in (a job stored without its
// schedule takes it from its crontab line first, and stores it), and the
// program's check in that minute does not run it again; the program's check
// first, cron's start in that minute runs nothing and says why (a start that
// came in the next minute, on a slow machine, is that minute's own).
TEST_F(BackupRunE2E, AScheduledTimeRunsOnceWhicheverProcessStartsIt)
{
    tessaly::testing::crontab_standin cron;
    writeConf(false);
    enum class first { cron, cron_without_stored_schedule, check };
    for (const first f : {first::cron, first::cron_without_stored_schedule, first::check}) {
        SCOPED_TRACE(static_cast<int>(f));
        QTemporaryDir folder(out.filePath("XXXXXX"));
        BackupSettings settings;
        InitBackupSettings(settings);
        settings.Folder = folder.path() + "/";
        settings.DataKind = 1;
        // A daily job at this minute.
        const QDateTime created = QDateTime::currentDateTime();
        BackupSchedule when;
        when.Frequency = 1;
        when.StartTime = QTime(created.time().hour(), created.time().minute());
        ASSERT_EQ(CreateBackupJob(when, settings), 0);
        const auto id = backup_job_store::jobIdOfLine(cron.lines().value(0));
        ASSERT_TRUE(id.has_value());
        if (f == first::cron_without_stored_schedule) {
            QSettings ini(backup_job_store::storePath(), QSettings::IniFormat);
            ini.beginGroup(QStringLiteral("job%1").arg(*id));
            ini.remove("Frequency");
            ini.remove("StartTime");
        }
        if (f != first::check) {
            ASSERT_EQ(runBackup({"/job", QString::number(*id)}), kBackupDone) << log().toStdString();
            EXPECT_EQ(QDir(folder.path()).entryList({"BACKUP-*"}, QDir::Files).size(), 3);
            // The program opened in the minute the run was claimed for.
            const QDateTime claimed = claimedMinute(*id);
            ASSERT_TRUE(claimed.isValid());
            BackupSchedule then = when;
            then.StartTime = claimed.time();
            EXPECT_FALSE(BackupDue(then, claimed.addSecs(40), *id));
            EXPECT_EQ(backup_job_store::loadJobSchedule(*id), std::optional<BackupSchedule>(when));
            if (f == first::cron_without_stored_schedule)
                EXPECT_TRUE(log().contains(
                    QStringLiteral("Backup : planification de la tâche %1 absente, reprise de sa ligne crontab").arg(*id)))
                    << log().toStdString();
        } else {
            const QDateTime now = QDateTime::currentDateTime();
            BackupSchedule then = when;
            then.StartTime = QTime(now.time().hour(), now.time().minute());
            const QDateTime minute(now.date(), then.StartTime);
            EXPECT_TRUE(BackupDue(then, minute.addSecs(40), *id));
            ASSERT_EQ(runBackup({"/job", QString::number(*id)}), kBackupDone) << log().toStdString();
            const bool sameMinute = claimedMinute(*id) == minute;
            EXPECT_EQ(QDir(folder.path()).entryList({"BACKUP-*"}, QDir::Files).size(), sameMinute ? 0 : 3);
            if (sameMinute)
                EXPECT_TRUE(log().contains(QStringLiteral("Backup : la sauvegarde planifiée de %1 a déjà été lancée")
                                               .arg(then.StartTime.toString("HH:mm"))))
                    << log().toStdString();
        }
    }
}

// Starts from the desktop while a backup without a window runs: each waits
// (a small window says why); once the backup has ended one starts as the
// program (it listens, probes the recorders and supervises them) and the
// other hands its line to it.
TEST_F(BackupRunE2E, AStartDuringABackupWaitsForItsEndThenRunsAsTheProgram)
{
    writeConf(false);
    // A private runtime folder of the test's own holds the socket and the lock.
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    struct runtime_folder {
        QByteArray previous = qgetenv("XDG_RUNTIME_DIR");
        ~runtime_folder() { previous.isNull() ? qunsetenv("XDG_RUNTIME_DIR") : qputenv("XDG_RUNTIME_DIR", previous); }
    } restore;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    // The radio recorder holds its first measurement read.
    peers::held_reply hold;
    peers::SimulatedRecorder held(hold.wrap(peers::PelionRecorderMap(pelion), 20));
    pelionPty = QString::fromStdString(held.startSerial());
    QProcessEnvironment env = backupEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    QProcess backup;
    backup.setProcessEnvironment(env);
    backup.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    backup.start(TESSALY_EXE, {"-backup", "/p", out.path(), "/dl", "data"});
    ASSERT_TRUE(hold.waitHeld()) << log().toStdString();

    // Two starts from the desktop (a double click): both wait.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess starts[2];
    for (QProcess& p : starts) {
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(TESSALY_EXE, {});
    }
    const bool started = starts[0].waitForStarted(30000) && starts[1].waitForStarted(30000);
    const auto running = [&] { return starts[0].state() == QProcess::Running && starts[1].state() == QProcess::Running; };
    const bool waiting = started && QTest::qWaitFor(
        [&] { return log().count("Démarrage en attente de la fin de la sauvegarde en cours") == 2 || !running(); }, 120000);
    const bool stillRunning = running();
    // A backup asked for meanwhile is refused: status 2, one line on stderr.
    QProcess refused;
    refused.setProcessEnvironment(backupEnvironment(env));
    refused.start(TESSALY_EXE, {"-backup", "/p", out.path()});
    const bool refusedEnded = refused.waitForFinished(120000); // the bound only catches a hang
    hold.release();
    ASSERT_TRUE(refusedEnded) << log().toStdString();
    EXPECT_EQ(refused.exitCode(), kBackupRefused);
    const QString refusal = QString::fromLocal8Bit(refused.readAllStandardError());
    EXPECT_TRUE(refusal.startsWith("tessaly: backup refused: another backup is under way; log: ")) << refusal.toStdString();
    EXPECT_EQ(refusal.count('\n'), 1) << refusal.toStdString();
    ASSERT_TRUE(started && waiting && stillRunning) << log().toStdString();
    EXPECT_EQ(log().count("Démarrage en attente : une sauvegarde sans fenêtre est en cours"), 2) << log().toStdString();
    EXPECT_FALSE(log().contains("Sauvegarde terminée : démarrage du logiciel"));

    ASSERT_TRUE(backup.waitForFinished(240000)) << log().toStdString(); // the bound only catches a hang
    EXPECT_EQ(backup.exitCode(), kBackupDone) << log().toStdString();
    // One becomes the program; the other hands its line to it and ends.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QString text = log();
            const qsizetype at = text.indexOf("Sauvegarde terminée : démarrage du logiciel");
            return at >= 0 && text.indexOf("Start_Monitoring", at) >= 0
                && (starts[0].state() == QProcess::NotRunning || starts[1].state() == QProcess::NotRunning);
        },
        120000))
        << log().toStdString();
    QProcess& program = starts[0].state() == QProcess::NotRunning ? starts[1] : starts[0];
    QProcess& other = &program == &starts[0] ? starts[1] : starts[0];
    EXPECT_EQ(other.exitCode(), 0);
    const QString text = log();
    EXPECT_EQ(text.count("Sauvegarde terminée : démarrage du logiciel"), 1) << text.toStdString();
    EXPECT_TRUE(text.contains("ret SendMessage de WM_COPYDATA = 1\r\n")) << text.toStdString();
    // It began after the backup's end, and it is the program now.
    EXPECT_LT(text.lastIndexOf(" , Tessaly Fin\r\n"), text.indexOf("Sauvegarde terminée : démarrage du logiciel"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return platform::instanceRunning(platform::handOverAddress("Tessaly").path, 200); }, 30000));
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(60000)) << log().toStdString();
    EXPECT_EQ(program.exitCode(), 0);
}

// A scheduled start that rightly runs nothing (its time already run by the
// open program; a day that is not the job's) ends 0 and writes nothing on
// stderr, which cron would mail; nor does the temporary a killed process
// left beside Conf.ini, which the run removes, reach stderr (the log says it).
TEST_F(BackupRunE2E, AScheduledStartPassedOverSaysNothingOnStderr)
{
    tessaly::testing::crontab_standin cron;
    writeConf(false);
    QProcess ended;
    ended.start("true", {});
    ASSERT_TRUE(ended.waitForFinished(30000));
    const qint64 deadPid = ended.processId() > 0 ? ended.processId() : 999999;
    // The open program's claim below and the scheduled start after it fall in
    // one minute (a start in the next one is that minute's own and runs): the
    // cases begin with at least half a minute left, a margin that only a
    // hung start uses up.
    if (const int second = QTime::currentTime().second(); second >= 30)
        QTest::qWait((61 - second) * 1000);
    const QDateTime now = QDateTime::currentDateTime();
    BackupSchedule daily;
    daily.Frequency = 1;
    daily.StartTime = QTime(now.time().hour(), now.time().minute());
    BackupSchedule otherDay;
    otherDay.Frequency = 3;
    otherDay.DayOfMonth = static_cast<std::uint8_t>(now.date().day() % 28 + 1);
    const struct {
        const char* name;
        BackupSchedule when;
        const char* logged;
    } cases[] = {
        {"already run by the open program", daily, "a déjà été lancée"},
        {"not the job's day", otherDay, "n'a pas lieu ce jour"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder(out.filePath("XXXXXX"));
        BackupSettings settings;
        InitBackupSettings(settings);
        settings.Folder = folder.path() + "/";
        ASSERT_EQ(CreateBackupJob(c.when, settings), 0);
        const auto id = backup_job_store::jobIdOfLine(cron.lines().value(0));
        ASSERT_TRUE(id.has_value());
        if (c.when.Frequency == 1)
            EXPECT_TRUE(BackupDue(c.when, QDateTime(now.date(), c.when.StartTime.addSecs(40)), *id));
        const QString stale = root.filePath(QStringLiteral(".Conf.ini~%1-%2-1.ini")
                                                .arg(QSysInfo::machineHostName())
                                                .arg(deadPid));
        {
            QFile f(stale);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("[Option]\r\n");
        }
        QProcess p;
        p.setProcessEnvironment(backupEnvironment());
        p.start(TESSALY_EXE, {"-backup", "/job", QString::number(*id)});
        ASSERT_TRUE(p.waitForFinished(240000)) << log().toStdString(); // the bound only catches a hang
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), kBackupDone) << log().toStdString();
        EXPECT_EQ(p.readAllStandardError().toStdString(), std::string());
        EXPECT_TRUE(log().contains(QString::fromUtf8(c.logged))) << log().toStdString();
        EXPECT_TRUE(QDir(folder.path()).entryList({"BACKUP-*"}, QDir::Files).isEmpty());
        EXPECT_FALSE(QFile::exists(stale));
        EXPECT_TRUE(log().contains("stale temporary removed")) << log().toStdString();
    }
}
