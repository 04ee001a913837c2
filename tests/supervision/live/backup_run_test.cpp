// The backup run inside a recorder job, against the simulated radio recorder
// reached through an in-memory port (no link, no thread, a clock of its own),
// and against the operator panel: its registers over MODBUS TCP, its logs
// from pyftpdlib converted by the real tabulon.
#include "program_state/global_data.h"
#include "core/Global_Log.h"
#include "file_size_limit.h"
#include "full_disk.h"
#include "killed_save.h"
#include "live/Global_Backup.h"
#include "pelion_fixture.h"
#include "data_files/Import_Export_QUENBY.h"
#include "data_files/File_Dispatch.h"
#include "ftp_peer.h"
#include "panel_logs.h"
#include "quenby_map.h"
#include "recorder_access/recorder_model.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

class BackupRun : public PelionTest {
protected:
    void SetUp() override
    {
        PelionTest::SetUp();
        reach = Reach::InMemory;
        peers::PelionSetup s;
        s.channels = 2;
        start(s);
        for (int i = 0; i < 40; ++i)
            recorder->addMeasure(peers::PelionMeasureRecord(2026, 1, 15, 10, i, 0, {std::int16_t(i), std::int16_t(-i)}, 2));
        session_links()(1).Model = ModelCode(ModelType::Pelion);
        ASSERT_TRUE(QDir(root.path()).mkdir("out"));
        InitBackupSettings(settings);
        settings.Folder = root.filePath("out") + "/";
        settings.Period = 1;
    }

    QStringList backups(const QString& folder) const { return QDir(folder).entryList({"BACKUP-*"}, QDir::Files); }

    BackupSettings settings;
};

} // namespace

TEST_F(BackupRun, AFailedSaveNeverSpoilsTheFileOfTheSameMinute)
{
    ASSERT_EQ(RunBackup(settings, gd().LoggerList).result, kBackupDone);
    const QStringList first = backups(settings.Folder);
    ASSERT_EQ(first.size(), 1);
    const QString path = settings.Folder + first[0];
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    f.close();
    ASSERT_GT(good.size(), 600);

    // The same minute again on a nearly full disk: the write test would pass,
    // the file itself cannot be written here nor in the program's folder.
    int result = -1;
    {
        FileSizeLimit full(500);
        ASSERT_TRUE(full.active());
        result = RunBackup(settings, gd().LoggerList).result;
    }
    EXPECT_EQ(result, kBackupIncomplete);
    ASSERT_EQ(backups(settings.Folder), first) << "the run moved to another minute: the clock is the test's own";
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), good);
    EXPECT_TRUE(backups(root.filePath("Sauvegardes/Donnees")).isEmpty());
    EXPECT_FALSE(BackupUnderWay());
}

// A recorder whose file does not read back (here a serial number holding a
// line break and a section line, which end the file's configuration block
// early): the run ends with status 1, the file of the same minute stays as it
// was, none goes to the program's folder instead (it would not read back
// either), and nothing is left beside either.
TEST_F(BackupRun, AFileThatDoesNotReadBackIsNotKeptAndTheRunFails)
{
    ASSERT_EQ(RunBackup(settings, gd().LoggerList).result, kBackupDone);
    const QStringList first = backups(settings.Folder);
    ASSERT_EQ(first.size(), 1);
    QFile f(settings.Folder + first[0]);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    f.close();

    peers::PelionSetup s;
    s.channels = 2;
    s.serial = "SN\r\n[COMM]\r\nX";
    start(s);
    for (int i = 0; i < 40; ++i)
        recorder->addMeasure(peers::PelionMeasureRecord(2026, 1, 15, 10, i, 0, {std::int16_t(i), std::int16_t(-i)}, 2));
    session_links()(1).Model = ModelCode(ModelType::Pelion);
    const backup_outcome outcome = RunBackup(settings, gd().LoggerList);
    EXPECT_EQ(outcome.result, kBackupIncomplete);
    EXPECT_EQ(outcome.summary.saved, 0);
    EXPECT_EQ(backups(settings.Folder), first);
    EXPECT_TRUE(QDir(settings.Folder).entryList({".*"}, QDir::Files | QDir::Hidden).isEmpty());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), good);
    EXPECT_TRUE(QDir(root.filePath("Sauvegardes/Donnees")).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// The child: a backup's save under way in the folder (its hidden file, and
// the temporary of that file a checked save writes), held until it is killed.
TEST(BackupRunChild, DISABLED_HoldsABackupsSave)
{
    HoldSavesOfTargetUntilKilled();
}

// A backup killed while it saved leaves its hidden files in the folder, under
// a name no later save uses (the minute is in it): the next backup into that
// folder removes them.
TEST_F(BackupRun, AKilledBackupLeavesNothingOnceTheNextBackupHasSaved)
{
    ASSERT_NE(KillChildHoldingSaves(QStringLiteral("BackupRunChild.DISABLED_HoldsABackupsSave"),
                                    settings.Folder + "BACKUP-Lirra - Pelion-Velka-15-01-2026_10H0-S1.pnd"),
              0);
    const QStringList left = QDir(settings.Folder).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(left.size(), 2) << left.join(", ").toStdString();

    const backup_outcome outcome = RunBackup(settings, gd().LoggerList);
    EXPECT_EQ(outcome.result, kBackupDone);
    EXPECT_EQ(backups(settings.Folder).size(), 1);
    EXPECT_EQ(QDir(settings.Folder).entryList(QDir::Files | QDir::Hidden).filter(QRegularExpression("^\\.")),
              QStringList());
}

TEST(BackupRunFullDisk, SaysTheSystemsReasonInTheUsersLanguage)
{
    RunOnFullDisks(QStringLiteral("BackupRun.DISABLED_IntoAFolderOnAFullDisk"),
                   {QStringLiteral("LC_ALL=fr_FR.UTF-8"), QStringLiteral("LANG=fr_FR.UTF-8")});
}

// The backup folder on a full disk, in French: the recorder gets no file, and
// what the run reports (the line cron mails) holds the system's reason in the
// user's language, whether the write test or the file itself failed.
TEST_F(BackupRun, DISABLED_IntoAFolderOnAFullDisk)
{
    if (!InFullDiskChild())
        GTEST_SKIP() << "started by BackupRunFullDisk.SaysTheSystemsReasonInTheUsersLanguage only";
    full_disk disk;
    const QString reason = QString::fromLocal8Bit(std::strerror(disk.error()));
    ASSERT_NE(reason, QString::fromLatin1(disk.error() == ENOSPC ? "No space left on device" : "File too large"))
        << "the system's texts are not in French here";
    settings.Folder = disk.folder() + "/";
    ASSERT_TRUE(disk.fill());
    const backup_outcome outcome = RunBackup(settings, gd().LoggerList);
    disk.empty();
    EXPECT_EQ(outcome.result, kBackupIncomplete);
    EXPECT_EQ(outcome.summary.saved, 0);
    ASSERT_EQ(outcome.summary.failures.size(), 1);
    EXPECT_TRUE(outcome.summary.failures[0].contains(reason)) << outcome.summary.failures[0].toStdString();
    EXPECT_TRUE(backups(settings.Folder).isEmpty());
    EXPECT_TRUE(QDir(settings.Folder).entryList({".*"}, QDir::Files | QDir::Hidden).isEmpty());
}

// A measurement that cannot be decoded (dated day 32) at the end, then at
// the start, of the memory, and each time a clock that holds no date: the
// backup of everything saves the 40 others and logs the one it left out.
TEST_F(BackupRun, AnUndecodableRecordOrAClockWithoutADateCostsNoBackup)
{
    for (const bool last : {true, false}) {
        SCOPED_TRACE(last ? "last record" : "first record");
        QDir(settings.Folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(settings.Folder));
        peers::PelionSetup s;
        s.channels = 2;
        s.clock = {0, 0, 0, 0, 0, 0, 0, 0};
        start(s);
        const peers::Bytes bad = peers::PelionMeasureRecord(2026, 1, 32, 10, 0, 0, {1, 1}, 2);
        if (!last)
            recorder->addMeasure(bad);
        for (int i = 0; i < 40; ++i)
            recorder->addMeasure(peers::PelionMeasureRecord(2026, 1, 15, 10, i, 0, {std::int16_t(i), std::int16_t(-i)}, 2));
        if (last)
            recorder->addMeasure(bad);
        session_links()(1).Model = ModelCode(ModelType::Pelion);
        ASSERT_EQ(RunBackup(settings, gd().LoggerList).result, kBackupDone);
        const QStringList saved = backups(settings.Folder);
        ASSERT_EQ(saved.size(), 1);
        LoggerRecord back;
        data_set set;
        ASSERT_TRUE(OpenFileByExtension(settings.Folder + saved[0], back, set));
        EXPECT_EQ(back.NbMesures, 40.0f);
        EXPECT_EQ(set.MeasureData(40).Valeurs(1).Valeur, 3.9f);
    }
    QFile log(LogFilePath(clock.now().date()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_EQ(text.count("Backup : 1 mesure(s) illisible(s) laiss\xe9" "e(s) de c\xf4t\xe9"), 2);
    EXPECT_FALSE(text.contains("Recherche des mesures impossible"));
}

namespace {

// The operator panel: its registers over MODBUS TCP, its logs from pyftpdlib
// converted by tabulon.
class PanelBackup : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        qputenv("XDG_CONFIG_HOME", root.filePath("config").toLocal8Bit());
        ASSERT_TRUE(served.isValid());
        const QString logs = served.path();
        ASSERT_TRUE(writeChannelLog(logs + "/datalog/V01/V01.dtl", {{1, -125, 0}, {2, 250, 1}}));
        ASSERT_TRUE(writeAlarmLog(logs + "/datalog/Alarmes/Alarmes.dtl", {{20, 0x0305, 0}}));
        ASSERT_TRUE(writeEventLog(logs + "/eventlog/e1.evt", evtfixture::kLayoutA,
                                  {{evtfixture::storedTime(2024, 3, 15, 14, 5, 0), 0, 3, 0, 0, "Door opened"}}));
        sim = std::make_unique<peers::SimulatedRecorder>(peers::QuenbyRecorderMap());
        connect(peers::Link::ModbusTcp);
        session_links()(1).Model = ModelCode(ModelType::Quenby);
        set_quenby_csv_imports(&imports);
        ASSERT_TRUE(QDir(root.path()).mkdir("out"));
        InitBackupSettings(settings);
        settings.Folder = root.filePath("out") + "/";
        settings.Period = 1;
    }
    void TearDown() override
    {
        set_quenby_csv_imports(nullptr);
        QSettings().remove(QStringLiteral("QuenbyFtp"));
        peer.stop();
        LinkTest::TearDown();
        qunsetenv("XDG_CONFIG_HOME");
    }
    void startPeer(const QStringList& fakes)
    {
        ASSERT_TRUE(peer.start(served.path(), QStringLiteral("uploadhis"), QStringLiteral("583920"), fakes));
        QSettings().setValue(QStringLiteral("QuenbyFtp/Port"), peer.port());
    }
    QStringList backups() const { return QDir(settings.Folder).entryList({"BACKUP-*"}, QDir::Files); }
    QByteArray todaysLog() const
    {
        QByteArray all;
        for (const QFileInfo& fi : QDir(root.filePath("logs")).entryInfoList({"Log_*.txt"}, QDir::Files)) {
            QFile f(fi.absoluteFilePath());
            if (f.open(QIODevice::ReadOnly))
                all += f.readAll();
        }
        return all;
    }

    QTemporaryDir served;
    FtpPeer peer;
    quenby_csv_imports imports;
    BackupSettings settings;
};

} // namespace

// A name in the panel's event-log listing that would leave the job folder is
// refused with its log line; the other logs are imported and the recorder's
// backup is written.
TEST_F(PanelBackup, AnUnsafeEventLogNameIsRefusedAndTheBackupIsWritten)
{
    startPeer({QStringLiteral("eventlog=../x.evt")});
    const backup_outcome outcome = RunBackup(settings, gd().LoggerList);
    EXPECT_EQ(outcome.result, kBackupDone) << todaysLog().toStdString();
    EXPECT_EQ(outcome.summary.saved, 1);
    const QStringList files = backups();
    ASSERT_EQ(files.size(), 1) << todaysLog().toStdString();
    LoggerRecord record;
    data_set set;
    const file_result read = OpenFileByExtension(settings.Folder + files[0], record, set);
    ASSERT_TRUE(read.ok) << read.error.toStdString();
    ASSERT_EQ(record.NbLogs, 1);
    EXPECT_EQ(set.UsageLogData(1).Texte, QStringLiteral("Door opened"));
    EXPECT_EQ(record.NbAlarmes, 1);
    EXPECT_TRUE(todaysLog().contains("Nom de fichier refus")) << todaysLog().toStdString();
    QDirIterator it(root.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        EXPECT_FALSE(it.next().endsWith("/x.evt")) << it.filePath().toStdString();
}
