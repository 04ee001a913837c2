/*
 * Tests the scheduled backup job from end to end inside one process. CreateBackupJob,
 * ReadBackupJob and DeleteBackupJobs reach the crontab through a shell script named by
 * TESSALY_CRONTAB, and the job's settings go to an INI store that holds everything the crontab
 * line leaves out. The fixture gives each test its own crontab file, which cronLines and writeCron
 * read and seed directly. Other tests cover how the line's words survive cron and the shell, the
 * locale it carries, the store's refusal of non-files and its failed writes, the argument round
 * trip and French summaries, and backup file names and start dates.
 */
#include "core/Global_Helpers.h"
#include "core/Global_Texts.h"
#include "file_size_limit.h"
#include "hostile_files.h"
#include "live/Global_Backup.h"
#include "live/backup_command.h"
#include "live/backup_job_store.h"
#include "machine_zone.h"
#include "platform/clock.h"
#include "supervision_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <cerrno>
#include <cstring>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tessaly;
namespace store = tessaly::backup_job_store;

namespace {

// A crontab stand-in on a private file: "-l" prints it (or says there is
// none), "-" replaces it with standard input.
class BackupJob : public tessaly::testing::SupervisionTest {
protected:
    void SetUp() override
    {
        SupervisionTest::SetUp();
        // spool is created when the fixture is constructed, so a failure to create it only shows
        // here; the assertion ends SetUp before any path inside it is used.
        ASSERT_TRUE(spool.isValid());
        cronFile = spool.filePath("crontab");
        const QString script = spool.filePath("fake-crontab");
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script acts like crontab: "-l" with no file prints the usual complaint and exits 1,
        // "-" replaces the file with standard input, and any other argument exits 2. The file's
        // path is written into the script between double quotes.
        f.write("#!/bin/sh\n"
                "f=\"" + cronFile.toUtf8() + "\"\n"
                "case \"$1\" in\n"
                "  -l) [ -f \"$f\" ] || { echo \"no crontab for tester\" >&2; exit 1; }; cat \"$f\" ;;\n"
                "  -) cat > \"$f\" ;;\n"
                "  *) exit 2 ;;\n"
                "esac\n");
        // Closing flushes the buffered text, so the script is complete before anything can run it.
        f.close();
        // Owner-only read, write and execute: without the execute bit the code under test could
        // not start the script.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("TESSALY_CRONTAB", script.toUtf8());
    }
    void TearDown() override
    {
        // Cleared so that nothing run after this fixture reaches a script whose folder goes away
        // with spool.
        qunsetenv("TESSALY_CRONTAB");
        SupervisionTest::TearDown();
    }
    // An absent file, meaning no crontab yet, gives an empty list.
    QStringList cronLines() const
    {
        QFile f(cronFile);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
        // The final line end leaves an empty last piece: "a\nb\n" splits to a, b and an empty
        // string, and that string is dropped. An empty file gives an empty list too.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
    // WriteOnly truncates, so the file holds exactly the given text. A failed open returns from
    // this helper only, not from the test.
    void writeCron(const QByteArray& text)
    {
        QFile f(cronFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    QString log() const { return QString::fromLatin1(todaysLog()); }

    QTemporaryDir spool;
    QString cronFile;
};

// The narrowing casts wrap any value above 255. In these tests Frequency 1 is daily, 2 weekly and
// 3 monthly. DayOfWeek runs from 1 for Monday to 7 for Sunday.
BackupSchedule schedule(int frequency, int dayOfMonth, int dayOfWeek, QTime start)
{
    BackupSchedule s;
    s.Frequency = static_cast<std::uint8_t>(frequency);
    s.DayOfMonth = static_cast<std::uint8_t>(dayOfMonth);
    s.DayOfWeek = static_cast<std::uint8_t>(dayOfWeek);
    s.StartTime = start;
    return s;
}

} // namespace

TEST_F(BackupJob, CreateReadBackAndDelete)
{
    // fields lists the first five crontab fields of each line the job should produce, in order.
    struct Case { BackupSchedule when; QStringList fields; };
    const Case cases[] = {
        {schedule(1, 1, 1, QTime(8, 30)), {"30 8 * * *"}},
        {schedule(2, 1, 7, QTime(23, 5)), {"5 23 * * 0"}},   // Sunday is cron's 0
        {schedule(2, 1, 1, QTime(0, 0)), {"0 0 * * 1"}},
        {schedule(3, 28, 1, QTime(6, 45)), {"45 6 28 * *"}},
        // The shorter months' last days start the program too.
        {schedule(3, 29, 1, QTime(6, 45)), {"45 6 29 * *", "45 6 28 2 *"}},
        {schedule(3, 30, 1, QTime(6, 45)), {"45 6 30 * *", "45 6 28,29 2 *"}},
        {schedule(3, 31, 1, QTime(6, 45)), {"45 6 31 * *", "45 6 30 4,6,9,11 *", "45 6 28,29 2 *"}},
    };
    // The line count must match each case exactly, so every creation replaces the previous case's
    // lines instead of adding to them.
    for (const Case& c : cases) {
        BackupSettings settings;
        InitBackupSettings(settings);
        // Period and DataKind are moved off their defaults so that the read-back comparison shows
        // they survive.
        settings.Period = 2;
        settings.DataKind = 1;
        ASSERT_EQ(CreateBackupJob(c.when, settings), 0);
        const QStringList lines = cronLines();
        // A day-31 job makes three lines: the 31st of every month, the 30th of April, June,
        // September and November, and 28 or 29 February.
        ASSERT_EQ(lines.size(), c.fields.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            EXPECT_TRUE(lines[i].startsWith(c.fields[i] + " ")) << lines[i].toStdString();
            // section(' ', 5) is everything after the five time fields. Every line of one job
            // carries the same command and marker.
            EXPECT_EQ(lines[i].section(' ', 5), lines[0].section(' ', 5)); // one job: the same command and marker
        }

        BackupSettings readSettings;
        BackupSchedule readSchedule;
        // 1 means a job was found; 0 means none (see below).
        ASSERT_EQ(ReadBackupJob(readSettings, readSchedule), 1);
        EXPECT_EQ(readSettings, settings);
        // Even with several lines, the schedule read back is the one asked for, such as day 31,
        // and not the extra lines' 30 or 28.
        EXPECT_EQ(readSchedule, c.when) << c.fields.join(" | ").toStdString();
    }
    DeleteBackupJobs();
    EXPECT_TRUE(cronLines().isEmpty());
    BackupSettings s;
    BackupSchedule w;
    EXPECT_EQ(ReadBackupJob(s, w), 0);
    // With no job, w still equals a default-constructed schedule.
    EXPECT_EQ(w, BackupSchedule{});
    // The double space after JobId is part of the logged text.
    EXPECT_TRUE(log().contains("Création tâche planifiée : JobId  1 = SUCCESS - err = 0"));
    EXPECT_TRUE(log().contains("Suppression d'une tâche planifiée : JobId 1"));
}

namespace {

// Whether a cron field ("*", a number or a list of numbers) holds the value.
bool cronFieldHolds(const QString& field, int value)
{
    // Only "*", a single number or a comma list is understood. An item that is not a number reads
    // as 0 through toInt.
    if (field == "*")
        return true;
    for (const QString& item : field.split(','))
        if (item.toInt() == value)
            return true;
    return false;
}

// Whether cron starts one of the lines' commands on that day (at their time).
bool cronStartsOn(const QStringList& lines, const QDate& day)
{
    for (const QString& line : lines) {
        // simplified() collapses runs of blanks so that fields 0 to 4 are minute, hour, day of
        // month, month and day of week.
        const QStringList f = line.simplified().split(' ');
        // Qt numbers Sunday 7, and % 7 turns it into cron's 0. Each of the job's lines leaves at
        // least one of day of month and day of week as "*", so requiring all three fields gives
        // the same days as cron.
        if (cronFieldHolds(f[2], day.day()) && cronFieldHolds(f[3], day.month())
            && cronFieldHolds(f[4], day.dayOfWeek() % 7))
            return true;
    }
    return false;
}

} // namespace

// A monthly job for day 29, 30 or 31, through a common and a leap year: cron
// starts the program on the job's day, or on a shorter month's last day, and
// of those starts exactly one a month runs the backup (the job's scheduled
// time, recorded), on the right day.
TEST_F(BackupJob, AMonthlyJobRunsOnceEveryMonthEvenOnAShorterMonthsLastDay)
{
    for (const int dayOfMonth : {29, 30, 31}) {
        SCOPED_TRACE(dayOfMonth);
        BackupSettings settings;
        InitBackupSettings(settings);
        const BackupSchedule when = schedule(3, dayOfMonth, 1, QTime(6, 45));
        ASSERT_EQ(CreateBackupJob(when, settings), 0);
        const QStringList lines = cronLines();
        // jobIdOfLine takes the job number from the line's marker. With no line, value(0) is an
        // empty string and the assertion fails.
        const auto id = store::jobIdOfLine(lines.value(0));
        ASSERT_TRUE(id.has_value());
        // These are the arguments the crontab line passes to the program.
        const QStringList arguments{"-backup", "/job", QString::number(*id)};
        // 2026 is a common year and 2028 a leap year, so February ends on the 28th in one and the
        // 29th in the other.
        for (const int year : {2026, 2028}) {
            for (int month = 1; month <= 12; ++month) {
                QList<int> ran;
                for (QDate day(year, month, 1); day.month() == month; day = day.addDays(1)) {
                    if (!cronStartsOn(lines, day))
                        continue;
                    // The clock is set three seconds into the job's 06:45 minute, as cron would
                    // start it.
                    clock.set_now(QDateTime(day, QTime(6, 45, 3)));
                    // Cron starts the program on several days in some months. For a day-31 job in
                    // February 2028 it starts on the 28th and the 29th, and only the start this
                    // call accepts counts as a run.
                    if (ScheduledStartIsDue(arguments, clock.now()))
                        ran << day.day();
                }
                // Exactly one run is expected, on min(job day, month length). A day-30 job runs on
                // 29 February 2028 and a day-31 job on 30 April.
                EXPECT_EQ(ran, QList<int>{std::min(dayOfMonth, QDate(year, month, 1).daysInMonth())})
                    << year << "-" << month;
            }
        }
    }
    // 28 February of a leap year: started for a day-29 job, not its day.
    QFile leapDay(LogFilePath(QDate(2028, 2, 28)));
    // Across the loop, 28 February 2028 is a start that is not the job's day. That start's log
    // file must exist and hold the refusal.
    ASSERT_TRUE(leapDay.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromLatin1(leapDay.readAll()).contains(QStringLiteral("Backup : la sauvegarde planifiée n'a pas lieu ce jour")));
}

TEST_F(BackupJob, TheLineHoldsOnlyFixedTextAndTheFolderSurvivesInTheStore)
{
    BackupSettings settings;
    InitBackupSettings(settings);
    // An apostrophe and a percent sign are special to the shell and to cron.
    settings.Folder = dir.path() + "/it's 100% mine/";
    ASSERT_EQ(CreateBackupJob(schedule(1, 1, 1, QTime(2, 0)), settings), 0);
    // Creating a second job replaces the first: one line, and the start time read back is the
    // second one.
    ASSERT_EQ(CreateBackupJob(schedule(1, 1, 1, QTime(3, 0)), settings), 0);  // twice: one job
    const QStringList lines = cronLines();
    ASSERT_EQ(lines.size(), 1);
    // The folder's text is kept out of the crontab line entirely and lives only in the store.
    EXPECT_FALSE(lines[0].contains("mine"));
    EXPECT_TRUE(lines[0].contains(" -backup /job "));
    EXPECT_TRUE(store::jobIdOfLine(lines[0]).has_value());

    BackupSettings read;
    BackupSchedule when;
    ASSERT_EQ(ReadBackupJob(read, when), 1);
    EXPECT_EQ(read.Folder, settings.Folder);
    EXPECT_EQ(when.StartTime, QTime(3, 0));

    // The started program finds the same settings from the job's number alone.
    const QString id = QString::number(*store::jobIdOfLine(lines[0]));
    BackupSettings started;
    // The empty first element stands where the program's own name would be.
    ParseBackupArguments({QString(), "-backup", "/job", id}, started);
    EXPECT_EQ(started, settings);
}

// The job carries the user's locale (LC_ALL, else LC_MESSAGES, else LANG) as
// a fixed assignment in front of the program, only when it is a plain locale
// name: anything else would reach cron's shell.
TEST_F(BackupJob, TheLineCarriesTheUsersLocaleWhenItIsAPlainName)
{
    struct locale_case {
        const char* all;
        const char* messages;
        const char* lang;
        const char* carried; // nullptr: none
    };
    // The first three rows show the order LC_ALL, then LC_MESSAGES, then LANG, with an empty value
    // treated as unset. In the "C" row LC_ALL still decides, so nothing is carried even though
    // LANG holds a plain name.
    const locale_case cases[] = {
        {"fr_FR.UTF-8", "", "en_US.UTF-8", "fr_FR.UTF-8"},
        {"", "de_DE@euro", "en_US.UTF-8", "de_DE@euro"},
        {"", "", "en_US.UTF-8", "en_US.UTF-8"},
        {"", "", "bg_BG.utf8", "bg_BG.utf8"},
        {"C", "", "fr_FR.UTF-8", nullptr},
        {"", "", "POSIX", nullptr},
        {"", "", "", nullptr},
        {"fr_FR.UTF-8; rm -rf ~", "", "", nullptr},
        {"", "", "$(reboot)", nullptr},
        {"fr_FR.UTF-8 X=1", "", "", nullptr},
        // A line end, final or not, would split the crontab line in two.
        {"fr_FR.UTF-8\n", "", "", nullptr},
        {"", "", "fr_FR.UTF-8\n* * * * * true", nullptr},
    };
    const char* const names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    // qgetenv returns a null array for an unset variable, which the restore loop below tells apart
    // from an empty value.
    QByteArray saved[3];
    for (int i = 0; i < 3; ++i)
        saved[i] = qgetenv(names[i]);
    for (const locale_case& c : cases) {
        SCOPED_TRACE(std::string(c.all) + " | " + c.messages + " | " + c.lang);
        const char* const values[] = {c.all, c.messages, c.lang};
        for (int i = 0; i < 3; ++i)
            qputenv(names[i], values[i]);
        BackupSettings settings;
        InitBackupSettings(settings);
        ASSERT_EQ(CreateBackupJob(schedule(1, 1, 1, QTime(2, 0)), settings), 0);
        const QStringList lines = cronLines();
        ASSERT_EQ(lines.size(), 1);
        const QString command = lines[0].section(QLatin1Char(' '), 5);
        if (c.carried)
            EXPECT_TRUE(command.startsWith(QStringLiteral("LC_ALL=%1 ").arg(QLatin1String(c.carried))))
                << command.toStdString();
        else
            EXPECT_FALSE(command.contains(QLatin1String("LC_ALL="))) << command.toStdString();
        // Even when the locale is rejected, the line keeps its job marker.
        EXPECT_TRUE(store::jobIdOfLine(lines[0]).has_value());
    }
    for (int i = 0; i < 3; ++i) {
        if (saved[i].isNull())
            qunsetenv(names[i]);
        else
            qputenv(names[i], saved[i]);
    }
}

TEST_F(BackupJob, ForeignLinesAreNeverTouched)
{
    // Three of these lines look like the program's own: one with "-backup" in another form, and
    // one commented out that has the job marker. None of them counts as a job.
    const QByteArray foreign = "# m h dom mon dow command\n"
                               "0 1 * * * /usr/bin/tessaly -backup /p '/x/' # Tessaly\n"
                               "*/5 * * * * other-tool --sync\n"
                               "# 0 2 * * * old -backup /job 1 # tessaly-backup-job 1 00000000\n";
    writeCron(foreign);
    BackupSettings s;
    BackupSchedule w;
    EXPECT_EQ(ReadBackupJob(s, w), 0);
    InitBackupSettings(s);
    ASSERT_EQ(CreateBackupJob(schedule(2, 1, 3, QTime(4, 0)), s), 0);
    // The four foreign lines plus the one new job line.
    EXPECT_EQ(cronLines().size(), 5);
    DeleteBackupJobs();
    // After deletion the file matches the seeded text byte for byte. The line end that cronLines
    // dropped is added back for the comparison.
    EXPECT_EQ(cronLines().join('\n') + '\n', QString::fromUtf8(foreign));
}

TEST_F(BackupJob, MissingCrontabCommandIsReported)
{
    // A command path that does not exist makes creation return 9, the code whose text starts "Path
    // not found".
    qputenv("TESSALY_CRONTAB", QByteArray(dir.path().toUtf8() + "/no-such-crontab"));
    BackupSettings s;
    InitBackupSettings(s);
    EXPECT_EQ(CreateBackupJob(BackupSchedule{}, s), 9);
    BackupSchedule w;
    EXPECT_EQ(ReadBackupJob(s, w), 0);
}

// The loop imitates cron: a backslash before % or another backslash yields that character
// literally, and a bare % would end the command. What is left goes to sh, and printf must print
// the original text.
TEST(BackupShellWord, CronThenShellGiveTheTextBack)
{
    const QString texts[] = {"/opt/tessaly/bin/tessaly", "/home/a b/it's/100%/x\\y", "'", "%%", "\\%"};
    for (const QString& text : texts) {
        QString line = store::shellWord(text);
        // What cron does before the shell sees the line.
        QString unescaped;
        for (qsizetype i = 0; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '%' || line[i + 1] == '\\')) {
                unescaped += line[++i];
                continue;
            }
            ASSERT_NE(line[i], '%') << "a bare % would end the command";
            unescaped += line[i];
        }
        QProcess sh;
        sh.start("/bin/sh", {"-c", "printf '%s' " + unescaped});
        // The bound only catches a hang.
        ASSERT_TRUE(sh.waitForFinished(30000));
        EXPECT_EQ(QString::fromUtf8(sh.readAllStandardOutput()), text);
    }
}

TEST_F(BackupJob, OptionLineRoundTripAndSummaries)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("sauve garde"));
    // 4 periods by 3 data kinds gives 12 round trips, each into a folder whose name contains a
    // space and so needs quoting.
    for (int period = 1; period <= 4; ++period) {
        for (int kind = 1; kind <= 3; ++kind) {
            BackupSettings s;
            InitBackupSettings(s);
            s.Folder = dir.path() + "/sauve garde/";
            s.Period = static_cast<std::uint8_t>(period);
            s.DataKind = static_cast<std::uint8_t>(kind);
            BackupSettings back;
            ParseBackupArguments(SplitCommandLine("-backup " + BuildBackupArguments(s)), back);
            EXPECT_EQ(back, s) << BuildBackupArguments(s).toStdString();
        }
    }
    BackupSettings d;
    InitBackupSettings(d);
    // The default options: period lw, which the summary shows as the last 7 days, data kind all,
    // and the folder in single quotes.
    EXPECT_EQ(BuildBackupArguments(d), "/p '" + d.Folder + "' /ft vlk /tb lw /dl all");
    d.Erase = true;
    // /er goes between /tb and /dl when Erase is set.
    EXPECT_TRUE(BuildBackupArguments(d).contains("/tb lw /er /dl all"));
    // The summaries are fixed French texts whatever the interface language.
    for (text_language language : {text_language::English, text_language::French}) {
        SetTextLanguage(language);
        EXPECT_EQ(BackupSettingsText(d), "Dossier de destination : " + d.Folder +
                                         "\r\nFormat du fichier de sortie : Format Velka"
                                         "\r\nPériode de données : Les 7 derniers jours"
                                         "\r\nEffacement mémoire après téléchargement"
                                         "\r\nDonnées téléchargées : Mesures et Alarmes");
        EXPECT_EQ(BackupScheduleText(schedule(2, 1, 7, QTime(8, 30))), "Toutes les semaines le dimanche\r\nDébut à 08:30:00");
    }
    ResetTextLanguage();
    // After ResetTextLanguage the texts are still French.
    EXPECT_EQ(BackupScheduleText(schedule(3, 31, 1, QTime(0, 0))), "Tous les mois le 31 du mois\r\nDébut à 00:00:00");
    EXPECT_EQ(BackupScheduleText(schedule(1, 1, 1, QTime(23, 59, 59))), "Tous les jours\r\nDébut à 23:59:59");
    // DayOfWeek 9 is outside 1 to 7 and reads as Monday.
    EXPECT_EQ(BackupScheduleText(schedule(2, 1, 9, QTime(1, 0))), "Toutes les semaines le lundi\r\nDébut à 01:00:00");
    EXPECT_TRUE(ScheduledJobResultText(9).startsWith("Path not found"));
    // A code without its own text reads as "err = N".
    EXPECT_EQ(ScheduledJobResultText(4), "err = 4");
}

TEST_F(BackupJob, TestWriteFile)
{
    const QString good = dir.filePath("test.txt");
    // Success returns 0 and leaves the six bytes "test\r\n" in the file.
    EXPECT_EQ(TestWriteFile(good), 0);
    QFile f(good);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("test\r\n"));
    EXPECT_EQ(TestWriteFile(dir.filePath("missing/test.txt")), 76);
    EXPECT_EQ(TestWriteFile(dir.path()), 75);  // a folder in the way
    // Under a two-byte file-size limit the six bytes cannot be written, and 61 comes back.
    tessaly::testing::FileSizeLimit full(2);
    ASSERT_TRUE(full.active());
    EXPECT_EQ(TestWriteFile(dir.filePath("full.txt")), 61);
}

TEST(BackupRun, FileNamesAndStartDates)
{
    LoggerRecord r;
    r.Type = ModelType::Pelion;
    r.Entete1 = "  Cold room/2 ";
    r.Entete2 = "bay: \"A\"";
    const QDateTime at(QDate(2024, 3, 5), QTime(8, 5, 42));
    // Worked name: Entete1 is trimmed and / becomes _ ("Cold room_2"); in Entete2, : and " become
    // _ ("bay_ _A_"). The date is dd-MM-yyyy and the time is HH, "H", then the minute without
    // padding (08H5), followed by -S and the slot number. The last argument 1 adds the model's
    // extension.
    EXPECT_EQ(BackupFileName(r, 3, at, 1), "BACKUP-Lirra - Pelion-Cold room_2 - bay_ _A_-05-03-2024_08H5-S3.pnd");
    // With Entete2 empty, its " - " part is left out of the name.
    r.Entete2.clear();
    using M = ModelType;
    struct Case { ModelType type; const char* ext; };
    const Case cases[] = {{M::PelionSorvexN, ".pnd"}, {M::PelionDunmarkN, ".pnd"}, {M::Sorvex, ".sod"},
                          {M::SorvexN, ".sod"},        {M::QV8, ".qvd"},           {M::DunmarkN, ".qvd"},
                          {M::TalvoT, ".tad"},         {M::TalvoTH, ".tad"},       {M::Quenby, ".qud"},
                          {ModelTypeFromCode(42), ".txt"}};
    for (const Case& c : cases) {
        r.Type = c.type;
        EXPECT_TRUE(BackupFileName(r, 1, at, 1).endsWith(QString("_08H5-S1") + c.ext)) << int(ModelCode(c.type));
        EXPECT_TRUE(BackupFileName(r, 1, at, 0).endsWith("_08H5-S1")) << int(ModelCode(c.type));
    }
    // An unknown model gives an empty model name, hence "BACKUP--". A two-digit minute is written
    // in full.
    EXPECT_EQ(BackupFileName(r, 12, QDateTime(QDate(2024, 12, 31), QTime(23, 59)), 0), "BACKUP--Cold room_2-31-12-2024_23H59-S12");

    // Period 1 returns -1.0 instead of a date.
    EXPECT_EQ(BackupStartDate(1, at), -1.0);
    // The start is a midnight of the recorders' calendar, also where the
    // machine's clock skips that midnight (Santiago's summer time starts at
    // 00:00 on 6 September 2026).
    const struct {
        const char* zone;
        QDate today;
        std::uint8_t period;
        QDate start;
    } starts[] = {
        {"UTC", QDate(2024, 3, 5), 2, QDate(2024, 3, 4)},
        {"UTC", QDate(2024, 3, 5), 3, QDate(2024, 2, 27)},
        {"UTC", QDate(2024, 3, 31), 4, QDate(2024, 2, 29)},
        {"America/Santiago", QDate(2026, 9, 7), 2, QDate(2026, 9, 6)},
        {"America/Santiago", QDate(2026, 9, 13), 3, QDate(2026, 9, 6)},
        {"America/Santiago", QDate(2026, 10, 6), 4, QDate(2026, 9, 6)},
    };
    // Period 2 goes back one day, 3 goes back seven days (5 March to 27 February) and 4 goes back
    // one month (31 March 2024 to the leap day). In Santiago the skipped midnight of 6 September
    // is still the start.
    for (const auto& c : starts) {
        tessaly::testing::machine_zone use(c.zone);
        const QDateTime now(c.today, QTime(9, 0));
        // The comparison goes through calendar_date_time, so a midnight missing from the machine's
        // zone still has a value.
        EXPECT_EQ(
            platform::fromOleDate(BackupStartDate(c.period, now)), platform::calendar_date_time(c.start, QTime(0, 0)))
            << c.zone << " " << int(c.period);
    }
}

// A job store that is a pipe, a device, a folder or oversized is never read:
// no job settings come from it, nothing is written over it, and the refusal is
// logged once while it lasts (the schedule is checked every minute).
TEST_F(BackupJob, StoreThatIsNoFileIsRefusedAtOnceAndLoggedOnce)
{
    using namespace tessaly::testing;
    BackupSettings settings;
    InitBackupSettings(settings);
    // The store starts as a valid file with job 1 in it.
    ASSERT_TRUE(store::saveJobSettings(1, settings, schedule(1, 1, 1, QTime(8, 30))));
    for (const hostile_case& c : kHostileCases) {
        SCOPED_TRACE(c.name);
        // Today's log is removed so that each case counts only its own log lines.
        QFile::remove(LogFilePath(clock.now().date()));
        // The store's path is replaced with the case's kind of non-file, sized at 1 MiB.
        ASSERT_TRUE(MakeHostileFile(store::storePath(), c.kind, qint64(1) << 20));
        EXPECT_FALSE(store::loadJobSettings(1));
        EXPECT_FALSE(store::loadJobSettings(1));
        EXPECT_FALSE(store::saveJobSettings(2, settings, schedule(1, 1, 1, QTime(9, 0))));
        store::removeJobSettings(1);
        const QByteArray text = todaysLog();
        // Two loads, one save and one removal write the refusal only once.
        EXPECT_EQ(text.count("Backup : r"), 1) << text.constData();
        EXPECT_TRUE(text.contains(c.said)) << text.constData();
    }
}

// The job settings file is written by the program and read by QSettings: a
// folder of any text reads back the same, the lines of another job and keys
// the program does not write stay, nothing is left beside the file, and a
// failed write (a file-size limit) says the system's
// reason and leaves the file as it was.
TEST_F(BackupJob, TheJobSettingsFileReadsBackEveryFolderAndIsReplacedWhole)
{
    BackupSettings settings;
    InitBackupSettings(settings);
    {
        // The scope ends the QSettings object, which writes its keys out before the program's
        // first save. The other job, the unknown key and the top-level key must outlast every
        // save.
        QSettings ini(store::storePath(), QSettings::IniFormat);
        ini.setValue("job7/Folder", "/kept, as it was/");
        ini.setValue("job7/Note", "a key of another version");
        ini.setValue("top level", "@value;=");
    }
    const QStringList folders = {
        "/plain/",
        "/a; b, c = d/",
        " leading and trailing ",
        "/quote \" and backslash \\ /",
        "@at the start/",
        "/tab\there, line\nend, bell\a0, nul-less \x01" "5/",
        "/Donn\u00e9es \u20ac \U0001F600/",
        "%25 /job1/Folder=",
    };
    for (const QString& f : folders) {
        SCOPED_TRACE(f.toStdString());
        settings.Folder = f;
        QString why;
        ASSERT_TRUE(store::saveJobSettings(1, settings, schedule(2, 1, 3, QTime(4, 5)), &why)) << why.toStdString();
        const auto read = store::loadJobSettings(1);
        ASSERT_TRUE(read.has_value());
        // Loading adds a final '/' when it is missing, e.g. " leading and trailing " becomes "
        // leading and trailing /". The raw INI value checked below stays exactly as written.
        EXPECT_EQ(read->Folder, f.endsWith('/') ? f : f + '/');
        const auto when = store::loadJobSchedule(1);
        ASSERT_TRUE(when.has_value());
        EXPECT_EQ(*when, schedule(2, 1, 3, QTime(4, 5)));
        QSettings ini(store::storePath(), QSettings::IniFormat);
        EXPECT_EQ(ini.value("job1/Folder").toString(), f);
        EXPECT_EQ(ini.value("job7/Folder").toString(), "/kept, as it was/");
        EXPECT_EQ(ini.value("job7/Note").toString(), "a key of another version");
        EXPECT_EQ(ini.value("top level").toString(), "@value;=");
    }
    // No temporary or hidden file is left beside the store.
    EXPECT_EQ(QDir(dir.path()).entryList({"*backup_jobs*"}, QDir::Files | QDir::Hidden),
              QStringList{"backup_jobs.ini"});

    ASSERT_TRUE(store::removeJobSettings(7));
    EXPECT_FALSE(store::loadJobSettings(7).has_value());
    EXPECT_TRUE(store::loadJobSettings(1).has_value());

    QFile f(store::storePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file's bytes are kept so that the failed save can be shown to change nothing.
    const QByteArray before = f.readAll();
    f.close();
    QString why;
    {
        // Files may not grow: the new file cannot be written.
        tessaly::testing::FileSizeLimit full(8);
        ASSERT_TRUE(full.active());
        EXPECT_FALSE(store::saveJobSettings(2, settings, schedule(1, 1, 1, QTime(9, 0)), &why));
    }
    // why holds the system's text for EFBIG, decoded as local 8-bit.
    EXPECT_EQ(why, QString::fromLocal8Bit(std::strerror(EFBIG)));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_EQ(QDir(dir.path()).entryList({"*backup_jobs*"}, QDir::Files | QDir::Hidden),
              QStringList{"backup_jobs.ini"});
}
