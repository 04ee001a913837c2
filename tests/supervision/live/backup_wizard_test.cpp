// The backup wizard's view-model: the lists and their placeholders, the
// folder's write test, and the job created before the old one goes.
#include "core/Global_Texts.h"
#include "crontab_standin.h"
#include "full_disk.h"
#include "live/backup_job_store.h"
#include "live/backup_wizard_model.h"
#include "supervision_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

using namespace tessaly;
using platform::prompt_answer;
using platform::prompt_icon;

namespace {

class BackupWizard : public tessaly::testing::EnglishSupervisionTest {
protected:
    QString folder(const QString& name)
    {
        QDir(dir.path()).mkpath(name);
        return dir.filePath(name) + "/";
    }
};

// A job store in memory.
struct fake_store {
    bool exists = false;
    BackupSettings settings;
    BackupSchedule schedule;
    std::int16_t createResult = 0;
    int creates = 0;
    backup_job_service service()
    {
        backup_job_service s;
        s.read = [this](BackupSettings& out, BackupSchedule& when) -> std::int16_t {
            if (!exists)
                return 0;
            out = settings;
            when = schedule;
            return 1;
        };
        s.create = [this](const BackupSchedule& when, const BackupSettings& what, QString* why) {
            ++creates;
            if (createResult != 0) {
                *why = "refused";
                return createResult;
            }
            exists = true;
            settings = what;
            schedule = when;
            return std::int16_t(0);
        };
        s.remove = [this] { exists = false; };
        return s;
    }
};

} // namespace

TEST_F(BackupWizard, DefaultsListsAndThePeriodMovedByTheFrequency)
{
    fake_store store;
    backup_wizard_model m(store.service());
    m.load();
    EXPECT_FALSE(m.jobExists());
    BackupSettings defaults;
    InitBackupSettings(defaults);
    EXPECT_EQ(m.settings(), defaults);
    EXPECT_EQ(m.schedule(), BackupSchedule {});
    EXPECT_EQ(m.frequencyIndex(), 1);
    EXPECT_EQ(m.dayLabel(), ResText(714));
    EXPECT_EQ(m.dayEntries().first(), ResText(163));
    EXPECT_EQ(m.dataKindEntries(), (QStringList {ResText(726), ResText(727), ResText(728)}));

    // frequency, period chosen before, period after, the list shown.
    struct Case {
        int frequency;
        int periodBefore;
        int periodAfter;
        QStringList list;
        bool dayShown;
    };
    const QString p1 = ResText(710), p2 = ResText(711), p3 = ResText(712), p4 = ResText(713);
    const Case cases[] = {
        {1, 2, 2, {p1, p2, p3, p4}, false},
        {2, 2, 3, {p1, "-", p3, p4}, true},
        {2, 4, 4, {p1, "-", p3, p4}, true},
        {3, 2, 4, {p1, "-", "-", p4}, true},
        {3, 3, 4, {p1, "-", "-", p4}, true},
        {3, 1, 1, {p1, "-", "-", p4}, true},
    };
    for (const Case& c : cases) {
        m.chooseFrequency(0);
        m.choosePeriod(c.periodBefore - 1);
        m.chooseFrequency(c.frequency - 1);
        EXPECT_EQ(m.settings().Period, c.periodAfter) << c.frequency << " " << c.periodBefore;
        EXPECT_EQ(m.periodEntries(), c.list);
        EXPECT_EQ(m.dayShown(), c.dayShown);
    }
    // "-" changes nothing.
    m.choosePeriod(1);
    EXPECT_EQ(m.settings().Period, 1);
    // The day: weekly sets the weekday, monthly the day of the month, each
    // setting the other back to 1.
    m.chooseFrequency(1);
    m.chooseDay(6);
    EXPECT_EQ(m.schedule().DayOfWeek, 7);
    m.chooseFrequency(2);
    EXPECT_EQ(m.schedule().DayOfWeek, 1);
    EXPECT_EQ(m.dayEntries().size(), 28);
    m.chooseDay(27);
    EXPECT_EQ(m.schedule().DayOfMonth, 28);
    m.chooseStartTime(QTime(8, 45, 31));
    EXPECT_EQ(m.schedule().StartTime, QTime(8, 45));
}

TEST_F(BackupWizard, TheFolderMustBeWritable)
{
    fake_store store;
    backup_wizard_model m(store.service());
    m.load();
    const QString good = folder("good");
    const QString former = m.settings().Folder;
    answers.push_choice(dir.filePath("missing/folder"));
    EXPECT_FALSE(m.browse());
    EXPECT_EQ(m.settings().Folder, former);
    ASSERT_EQ(answers.asked().size(), 2u);
    EXPECT_EQ(answers.asked()[0].caption, ResText(722));
    EXPECT_EQ(answers.asked()[1].text, ResText(716) + "\r\n" + ResText(3081));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing")));
    answers.push_choice(dir.filePath("good"));
    EXPECT_TRUE(m.browse());
    EXPECT_EQ(m.settings().Folder, good);
    answers.push_choice(std::nullopt); // cancelled
    EXPECT_FALSE(m.browse());
    EXPECT_EQ(m.settings().Folder, good);

    // Configure with a folder gone meanwhile, a file in its place: refused
    // as missing, no job touched.
    QDir(good).removeRecursively();
    {
        QFile plain(dir.filePath("good"));
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    }
    answers.clear();
    EXPECT_FALSE(m.configure());
    EXPECT_EQ(store.creates, 0);
    EXPECT_EQ(answers.asked()[0].text, ResText(716) + "\r\n" + ResText(3081));
}

// On a fresh install root the folder the wizard proposes does not exist yet:
// Configure makes it and creates the job. Another missing folder is made
// inside a folder that is there; one that cannot be made is refused as
// missing, and one that cannot be written for the access rights.
TEST_F(BackupWizard, MakesTheFolderItProposesAndSaysWhyItRefusesOne)
{
    for (const text_language language : {text_language::French, text_language::English}) {
        SCOPED_TRACE(language == text_language::French ? "French" : "English");
        SetTextLanguage(language);
        ASSERT_TRUE(QDir(dir.filePath("Sauvegardes")).removeRecursively());
        fake_store store;
        backup_wizard_model m(store.service());
        m.load();
        const QString proposed = m.settings().Folder;
        EXPECT_EQ(proposed, dir.filePath("Sauvegardes/Donnees") + "/");
        answers.clear();
        ASSERT_TRUE(m.configure());
        EXPECT_TRUE(QFileInfo(proposed).isDir());
        EXPECT_EQ(store.creates, 1);
        EXPECT_EQ(store.settings.Folder, proposed);
        ASSERT_EQ(answers.asked().size(), 1u);
        EXPECT_EQ(answers.asked()[0].text, ResText(718));
    }
    SetTextLanguage(text_language::English);

    {
        QFile plain(dir.filePath("plain"));
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    }
    fake_store store;
    int testWrites = 0;
    backup_job_service refusing = store.service();
    refusing.testWrite = [&testWrites](const QString&, QString*) {
        ++testWrites;
        return std::int16_t(70);
    };
    const struct {
        const char* folder;
        bool refusesWrites;
        int why; // 0: taken
        bool made;
    } cases[] = {
        {"new", false, 0, true}, // inside the root: made
        {"deep/er/folder", false, 3081, false}, // its parent missing too
        {"plain/sub", false, 3081, false}, // under a file
        {"new", true, 717, true}, // there, but not writable
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        backup_wizard_model m(c.refusesWrites ? refusing : store.service());
        m.load();
        const QString former = m.settings().Folder;
        answers.clear();
        const bool taken = m.takeFolder(dir.filePath(c.folder));
        EXPECT_EQ(taken, c.why == 0);
        EXPECT_EQ(QFileInfo(dir.filePath(c.folder)).isDir(), c.made);
        if (c.why == 0) {
            EXPECT_EQ(m.settings().Folder, dir.filePath(c.folder) + "/");
            EXPECT_TRUE(answers.asked().empty());
        } else {
            EXPECT_EQ(m.settings().Folder, former);
            ASSERT_EQ(answers.asked().size(), 1u);
            EXPECT_EQ(answers.asked()[0].text, ResText(716) + "\r\n" + ResText(c.why));
        }
    }
    EXPECT_EQ(testWrites, 1);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("deep")));

    // A root where the proposed folder cannot be made: Configure says it
    // is missing and touches no job.
    qputenv("TESSALY_ROOT", dir.filePath("plain").toLocal8Bit());
    fake_store none;
    backup_wizard_model m(none.service());
    m.load();
    answers.clear();
    EXPECT_FALSE(m.configure());
    EXPECT_EQ(none.creates, 0);
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_EQ(answers.asked()[0].text, ResText(716) + "\r\n" + ResText(3081));
    qputenv("TESSALY_ROOT", dir.path().toLocal8Bit());
}

TEST_F(BackupWizard, ConfigureCreatesFirstAndAFailedCreateKeepsTheOldJob)
{
    ASSERT_TRUE(QDir().mkpath(dir.filePath("Sauvegardes/Donnees")));
    tessaly::testing::crontab_standin cron;
    cron.write("*/5 * * * * other-tool --sync\n");
    backup_wizard_model m;
    m.load();
    EXPECT_FALSE(m.jobExists());
    m.chooseFrequency(0);
    m.chooseStartTime(QTime(2, 15));
    ASSERT_TRUE(m.configure());
    EXPECT_EQ(answers.asked().back().text, ResText(718));
    ASSERT_TRUE(m.jobExists());
    const QStringList first = cron.lines();
    ASSERT_EQ(first.size(), 2);
    EXPECT_TRUE(first[1].startsWith("15 2 * * * "));

    // The crontab refuses the write: the old job stays, and the user is told why.
    {
        tessaly::testing::crontab_standin refusing(true, cron.file());
        backup_wizard_model again;
        again.load();
        ASSERT_TRUE(again.jobExists());
        EXPECT_EQ(again.schedule().StartTime, QTime(2, 15));
        again.chooseStartTime(QTime(4, 0));
        answers.clear();
        EXPECT_FALSE(again.configure());
        ASSERT_EQ(answers.asked().size(), 1u);
        const QString told = answers.asked()[0].text;
        EXPECT_TRUE(told.startsWith(ResText(719) + "\r\n" + ScheduledJobResultText(8))) << told.toStdString();
        EXPECT_TRUE(told.contains("disk quota exceeded")) << told.toStdString();
        EXPECT_EQ(answers.asked()[0].icon, prompt_icon::Exclamation);
        // Read back: the old schedule.
        EXPECT_TRUE(again.jobExists());
        EXPECT_EQ(again.schedule().StartTime, QTime(2, 15));
        // Deleting through a refusing crontab is not reported as done.
        answers.clear();
        answers.push_answer(prompt_answer::Yes);
        EXPECT_FALSE(again.remove());
        EXPECT_EQ(answers.asked().back().text, ResText(729));
    }
    qputenv("TESSALY_CRONTAB", cron.script().toUtf8());
    EXPECT_EQ(cron.lines(), first);
    const auto oldId = backup_job_store::jobIdOfLine(first[1]);
    ASSERT_TRUE(oldId.has_value());
    EXPECT_TRUE(backup_job_store::loadJobSettings(*oldId).has_value());

    // A second Configure: one job, the new one, and the old settings gone.
    m.chooseStartTime(QTime(5, 30));
    ASSERT_TRUE(m.configure());
    const QStringList second = cron.lines();
    ASSERT_EQ(second.size(), 2);
    EXPECT_EQ(second[0], "*/5 * * * * other-tool --sync");
    EXPECT_TRUE(second[1].startsWith("30 5 * * * "));
    EXPECT_FALSE(backup_job_store::loadJobSettings(*oldId).has_value());

    // Delete: asked first; No keeps it, Yes removes it.
    answers.clear();
    answers.push_answer(prompt_answer::No);
    EXPECT_FALSE(m.remove());
    EXPECT_TRUE(m.jobExists());
    answers.push_answer(prompt_answer::Yes);
    EXPECT_TRUE(m.remove());
    EXPECT_EQ(answers.asked().back().text, ResText(721));
    EXPECT_FALSE(m.jobExists());
    EXPECT_EQ(cron.lines(), QStringList {"*/5 * * * * other-tool --sync"});
}

TEST_F(BackupWizard, AFailedCreateWithTheFakeStoreShowsTheCodeAndReason)
{
    fake_store store;
    store.exists = true;
    store.schedule.StartTime = QTime(1, 0);
    InitBackupSettings(store.settings);
    store.settings.Folder = folder("kept");
    store.createResult = 9;
    backup_wizard_model m(store.service());
    m.load();
    m.chooseStartTime(QTime(3, 0));
    EXPECT_FALSE(m.configure());
    // The missing scheduler is said first, in plain words.
    EXPECT_EQ(answers.asked().back().text,
              ResText(730) + "\r\n" + ResText(719) + "\r\n" + ScheduledJobResultText(9) + "\r\nrefused");
    EXPECT_EQ(m.schedule().StartTime, QTime(1, 0)); // what the store still holds
    EXPECT_TRUE(m.jobExists());
}

TEST(BackupWizardFullDisk, SaysTheSystemsReasonInTheUsersLanguage)
{
    tessaly::testing::RunOnFullDisks(QStringLiteral("BackupWizard.DISABLED_OnAFullDisk"),
                                     {QStringLiteral("LC_ALL=fr_FR.UTF-8"), QStringLiteral("LANG=fr_FR.UTF-8")});
}

// The install root on a full disk, in French: a backup folder there is
// refused for the system's reason, not only for the access rights; Configure
// with a folder elsewhere cannot store the job's settings, says the system's
// reason, and the job already there stays whole.
TEST_F(BackupWizard, DISABLED_OnAFullDisk)
{
    if (!tessaly::testing::InFullDiskChild())
        GTEST_SKIP() << "started by BackupWizardFullDisk.SaysTheSystemsReasonInTheUsersLanguage only";
    SetTextLanguage(text_language::French);
    const QString noSpace = QString::fromLocal8Bit(std::strerror(ENOSPC));
    ASSERT_NE(noSpace, QStringLiteral("No space left on device")) << "the system's texts are not in French here";
    tessaly::testing::full_disk disk;
    qputenv("TESSALY_ROOT", disk.folder().toLocal8Bit());
    tessaly::testing::crontab_standin cron;
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QDir().mkpath(disk.folder() + "/Sauvegardes/Donnees"));
    backup_wizard_model m;
    m.load();
    ASSERT_TRUE(m.takeFolder(elsewhere.path()));
    ASSERT_TRUE(m.configure());
    const QStringList job = cron.lines();
    ASSERT_EQ(job.size(), 1);
    QFile store(backup_job_store::storePath());
    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    const QByteArray stored = store.readAll();
    store.close();

    ASSERT_TRUE(disk.fill());
    const QString reason = QString::fromLocal8Bit(std::strerror(disk.error()));
    if (disk.error() == ENOSPC) {
        // A file-size limit lets the write test's few bytes through.
        answers.clear();
        EXPECT_FALSE(m.takeFolder(disk.folder() + "/Sauvegardes/Donnees"));
        ASSERT_EQ(answers.asked().size(), 1u);
        EXPECT_EQ(answers.asked()[0].text, ResText(716) + "\r\n" + ResText(717) + "\r\n" + reason);
        EXPECT_EQ(m.settings().Folder, elsewhere.path() + "/");
    }
    m.chooseStartTime(QTime(4, 0));
    answers.clear();
    EXPECT_FALSE(m.configure());
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_EQ(answers.asked()[0].text,
              ResText(719) + "\r\n" + ResText(3171).arg(backup_job_store::storePath(), reason));
    disk.empty();
    EXPECT_EQ(cron.lines(), job);
    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    EXPECT_EQ(store.readAll(), stored);
    EXPECT_EQ(QDir(disk.folder()).entryList({".backup_jobs*"}, QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(m.schedule().StartTime, QTime(0, 0));
}
