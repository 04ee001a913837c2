// The backup run inside a recorder job, against the simulated radio recorder
// reached through an in-memory port: no link, no thread, a clock of its own.
#include "program_state/global_data.h"
#include "file_size_limit.h"
#include "live/Global_Backup.h"
#include "pelion_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
