#include "core/Global_Texts.h"
#include "core/Hand_Over.h"
#include "core/Global_Log.h"
#include "program_state/global_data.h"
#include "main_window/Download_Flows.h"
#include "main_window/backup_check.h"
#include "main_window/file_commands.h"
#include "main_window/progress_rules.h"
#include "platform/clock.h"
#include "supervision_fixture.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace tessaly;

namespace {

const QDateTime kT0(QDate(2026, 12, 13), QTime(9, 5, 0));

class MainWindowLogic : public tessaly::testing::EnglishSupervisionTest { };

} // namespace

// ---- progress window rules ----

TEST(ProgressRules, SmallStepsDoNotRepaintThenOnePointDoes)
{
    progress_state s;
    progress_load(s, kT0);
    for (float v : {0.3f, 0.6f, 0.9f}) {
        float value = v;
        EXPECT_FALSE(progress_report(s, value, kT0).repaint) << v;
    }
    float value = 1.2f;
    const progress_update u = progress_report(s, value, kT0);
    EXPECT_TRUE(u.repaint);
    EXPECT_EQ(u.percentText, "1 %");
    EXPECT_EQ(u.barValue, 1);
}

TEST(ProgressRules, TableOfReports)
{
    struct Case {
        float last;
        float value;
        bool repaint;
        QString text;
        float valueAfter;
    };
    const Case cases[] = {
        {0, 150, true, "100 %", 100},   // above 100: capped in the caller's variable
        {99.5f, 100, true, "100 %", 100},  // 100 always repaints
        {40, 10, true, "10 %", 10},     // lower: a new run from 0
        {10, 10.5f, false, "", 10.5f},
        {0, 37.4f, true, "37 %", 37.4f},
        {0, 2.5f, true, "2 %", 2.5f},   // halves to the even neighbour
        {40, -5, false, "", -5},        // negative: new run, nothing shown
    };
    for (const Case& c : cases) {
        progress_state s;
        progress_load(s, kT0);
        s.LastProgressValue = c.last;
        float value = c.value;
        const progress_update u = progress_report(s, value, kT0);
        EXPECT_EQ(u.repaint, c.repaint) << c.value;
        EXPECT_EQ(u.percentText, c.text) << c.value;
        EXPECT_FLOAT_EQ(value, c.valueAfter) << c.value;
    }
}

TEST(ProgressRules, NewRunRestartsTheEstimateClock)
{
    progress_state s;
    progress_load(s, kT0);
    float v = 40;
    progress_report(s, v, kT0.addSecs(30));
    v = 10;
    progress_report(s, v, kT0.addSecs(60));
    EXPECT_EQ(s.ProgressStartTime, kT0.addSecs(60));
    EXPECT_FLOAT_EQ(s.LastProgressValue, 10);
}

TEST_F(MainWindowLogic, RemainingTimeArmsOnFirstRunThenEstimates)
{
    progress_state s;
    progress_load(s, kT0);
    s.RemainingTimeVisible = true;
    float v = 10;
    progress_update u = progress_report(s, v, kT0.addSecs(20));
    EXPECT_TRUE(u.lineVisible);
    EXPECT_FALSE(u.remaining.has_value());  // the first request only arms
    EXPECT_TRUE(s.EstimateArmed);
    v = 20;
    // 10 points in the 185 s since the first report: 80 points take 1480 s.
    u = progress_report(s, v, kT0.addSecs(205));
    ASSERT_TRUE(u.remaining.has_value());
    EXPECT_EQ(*u.remaining, "Remaining time :0 h,24 min,40 sec");
    // 100 %: nothing left, the line keeps its text.
    v = 100;
    u = progress_report(s, v, kT0.addSecs(300));
    EXPECT_FALSE(u.remaining.has_value());

    // A later load keeps the arming; the line says nothing until the pace shows.
    progress_load(s, kT0);
    EXPECT_FALSE(s.RemainingTimeVisible);
    s.RemainingTimeVisible = true;
    v = 50;
    u = progress_report(s, v, kT0.addSecs(100));
    ASSERT_TRUE(u.remaining.has_value());
    EXPECT_EQ(*u.remaining, QString());
    v = 60;
    u = progress_report(s, v, kT0.addSecs(110));
    ASSERT_TRUE(u.remaining.has_value());
    EXPECT_EQ(*u.remaining, "Remaining time :0 h,0 min,40 sec");
}

// A download that spends 18 s setting up before its first percent, then
// runs at a point every 150 ms: the estimate follows the work done (15 s in
// all), not the setting up (which would say 29 minutes).
TEST_F(MainWindowLogic, RemainingTimeFollowsTheWorkDone)
{
    progress_state s;
    s.EstimateArmed = true;
    progress_load(s, kT0);
    s.RemainingTimeVisible = true;
    std::optional<QString> last;
    for (int p = 1; p <= 40; ++p) {
        float v = static_cast<float>(p);
        const progress_update u = progress_report(s, v, kT0.addMSecs(18000 + (p - 1) * 150));
        if (p < 21) // under 3 s of work: nothing said
            EXPECT_TRUE(!u.remaining || u.remaining->isEmpty()) << p;
        if (u.remaining)
            last = u.remaining;
    }
    // At 40 %: 39 points in 5.85 s, 60 left: 9 s.
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(*last, "Remaining time :0 h,0 min,9 sec");
}

TEST_F(MainWindowLogic, RemainingTimeShowsTotalHours)
{
    EXPECT_EQ(RemainingTimeText(26 * 3600 + 3 * 60 + 25), "Remaining time :26 h,3 min,25 sec");
    EXPECT_EQ(RemainingTimeText(3 * 60 + 25), "Remaining time :0 h,3 min,25 sec");
    SetTextLanguage(text_language::French);
    EXPECT_EQ(RemainingTimeText(3600), QStringLiteral("Temps restant :1 h,0 min,0 sec"));
}

// ---- automatic-backup check ----

TEST(BackupCheck, TableOfSchedules)
{
    struct Case {
        int frequency;
        int dayOfWeek;
        int dayOfMonth;
        QDateTime now;
        bool due;
    };
    const QTime at(14, 30);
    // 2026-02-28 is a Saturday; 2026-04-30 a Thursday; 2026-12-14 a Monday.
    const Case cases[] = {
        {1, 1, 1, QDateTime(QDate(2026, 12, 14), QTime(14, 30, 10)), true},
        {1, 1, 1, QDateTime(QDate(2026, 12, 14), QTime(14, 31, 0)), false},
        {1, 1, 1, QDateTime(QDate(2026, 12, 14), QTime(15, 30, 0)), false},
        {2, 1, 1, QDateTime(QDate(2026, 12, 14), QTime(14, 30, 0)), true},   // Monday = 1
        {2, 7, 1, QDateTime(QDate(2026, 12, 14), QTime(14, 30, 0)), false},
        {2, 7, 1, QDateTime(QDate(2026, 12, 13), QTime(14, 30, 0)), true},   // Sunday = 7
        {3, 1, 31, QDateTime(QDate(2026, 12, 31), QTime(14, 30, 0)), true},
        {3, 1, 31, QDateTime(QDate(2026, 4, 30), QTime(14, 30, 0)), true},   // last day of a 30-day month
        {3, 1, 31, QDateTime(QDate(2026, 2, 28), QTime(14, 30, 0)), true},   // and of February
        {3, 1, 31, QDateTime(QDate(2026, 4, 29), QTime(14, 30, 0)), false},
        {3, 1, 15, QDateTime(QDate(2026, 4, 15), QTime(14, 30, 0)), true},
        {3, 1, 15, QDateTime(QDate(2026, 4, 30), QTime(14, 30, 0)), false},
    };
    for (const Case& c : cases) {
        BackupSchedule s;
        s.Frequency = static_cast<std::uint8_t>(c.frequency);
        s.DayOfWeek = static_cast<std::uint8_t>(c.dayOfWeek);
        s.DayOfMonth = static_cast<std::uint8_t>(c.dayOfMonth);
        s.StartTime = at;
        EXPECT_EQ(BackupScheduledAt(s, c.now), c.due) << c.now.toString().toStdString() << " f" << c.frequency;
    }
}

// The record of scheduled times started lives in the install root: what one
// process claimed, every other (here, later calls) sees.
TEST_F(MainWindowLogic, EachScheduledTimeRunsOnceWhoeverAsks)
{
    BackupSchedule s;
    s.Frequency = 1;
    s.StartTime = QTime(2, 0);
    const QDateTime first(QDate(2026, 12, 14), QTime(2, 0, 5));
    EXPECT_TRUE(BackupDue(s, first, 1));
    EXPECT_FALSE(BackupDue(s, first.addSecs(30), 1));   // next tick, same minute
    EXPECT_TRUE(BackupDue(s, first, 2));                // another job
    EXPECT_TRUE(BackupDue(s, first.addDays(1), 1));     // next day
    // cron's start in that minute is refused; one in another minute (a line
    // moved by hand) is claimed for its own, whatever the schedule says.
    EXPECT_EQ(ClaimCronStart(1, s, first.addDays(1).addSecs(20)), cron_start::already_started);
    EXPECT_EQ(ClaimCronStart(1, s, first.addDays(1).addSecs(60)), cron_start::run);
    EXPECT_EQ(ClaimCronStart(1, std::nullopt, first.addDays(1).addSecs(70)), cron_start::already_started);
    // Claimed by a scheduled start first: the check does not run it.
    EXPECT_EQ(ClaimCronStart(1, s, QDateTime(QDate(2026, 12, 16), QTime(2, 0, 1))), cron_start::run);
    EXPECT_FALSE(BackupDue(s, QDateTime(QDate(2026, 12, 16), QTime(2, 0, 40)), 1));
    QFile record(ScheduledRunsPath());
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    EXPECT_EQ(record.readAll(), "1 2026-12-16 02:00\n2 2026-12-14 02:00\n");
}

// A record that cannot be used never stops a backup: it runs, and the log says why.
TEST_F(MainWindowLogic, AnUnusableRecordLetsTheBackupRunAndSaysWhy)
{
    ASSERT_TRUE(QDir().mkpath(ScheduledRunsPath()));
    BackupSchedule s;
    s.Frequency = 1;
    s.StartTime = QTime(2, 0);
    const QDateTime at(QDate(2026, 12, 14), QTime(2, 0, 5));
    EXPECT_TRUE(BackupDue(s, at, 1));
    EXPECT_TRUE(QString::fromLatin1(todaysLog()).contains(
        QStringLiteral("Backup : mémoire des sauvegardes planifiées inutilisable : ")))
        << todaysLog().toStdString();
}

// ---- file commands ----

TEST_F(MainWindowLogic, OpenDispatchByExtensionAndExistence)
{
    const QString folder = dir.filePath("copied");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile plain(dir.filePath("notes.abc"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    struct Case {
        QString path;
        open_kind kind;
    };
    const Case cases[] = {
        {"/nowhere/a.pnd", open_kind::DataFile},   // known: not tested for existence
        {"/nowhere/A.PND", open_kind::DataFile},
        {"/nowhere/a.so2", open_kind::DataFile},
        {"/nowhere/a.txt", open_kind::DataFile},
        {"/nowhere/a.pnl", open_kind::UsageLog},
        {"/nowhere/a.xls", open_kind::UmbrinXls},
        {"/nowhere/a.csv", open_kind::UmbrinCsv},
        {"/nowhere/a.quc", open_kind::Config},
        {"/nowhere/a.pnc", open_kind::Config},
        {folder, open_kind::Folder},
        {dir.filePath("notes.abc"), open_kind::Folder},
        {"/nowhere/folder", open_kind::Nothing},
        {"-log", open_kind::Nothing},
        {"", open_kind::Nothing},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OpenKindOf(c.path), c.kind) << c.path.toStdString();
}

TEST(FileCommands, QuotesAroundThePath)
{
    const std::pair<QString, QString> cases[] = {
        {"\"/d/a b.pnd\"", "/d/a b.pnd"}, {"'/d/a.pnd'", "/d/a.pnd"}, {"/d/a.pnd\"", "/d/a.pnd"},
        {"'/d/a.pnd", "/d/a.pnd"},         {"/d/a.pnd", "/d/a.pnd"},   {"\"", ""},
        {"", ""},
    };
    for (const auto& [given, expected] : cases)
        EXPECT_EQ(StripPathQuotes(given), expected) << given.toStdString();
}

TEST_F(MainWindowLogic, DefaultNamesAndFormats)
{
    EXPECT_EQ(DefaultSaveName(kT0), "Data_13_12_2026_9h5");
    EXPECT_EQ(DefaultExportName(kT0.addSecs(7)), "Export_13_12_2026_9h5_7");
    SetTextLanguage(text_language::French);
    EXPECT_EQ(DefaultSaveName(kT0), QStringLiteral("Données_13_12_2026_9h5"));
    SetTextLanguage(text_language::English);
    const std::pair<ModelType, QString> formats[] = {
        {ModelType::Pelion, ".pnd"},  {ModelType::Sorvex, ".sod"},         {ModelType::SorvexN, ".sod"},
        {ModelType::Quenby, ".qud"},  {ModelType::QV8, ".qvd"},            {ModelType::DunmarkN, ".qvd"},
        {ModelType::TalvoT, ".tad"},  {ModelType::PelionSorvexN, ".pnd"}, {ModelType::PelionDunmarkN, ".pnd"},
    };
    for (const auto& [type, ext] : formats)
        EXPECT_EQ(SaveFormatFor(type).extension, ext) << int(type);
    EXPECT_EQ(SaveFilter(ModelType::PelionSorvexN, false), "Tessaly data(*.pnd)|*.pnd");
    EXPECT_EQ(SaveFilter(ModelType::PelionSorvexN, true), "Tessaly data(*.pnd)|*.pnd|Log Pelion (*.pnl)|*.pnl");
    EXPECT_TRUE(OpenFilter(false).startsWith("All files(*.pnd;*.sod;*.so2;*.qud;*.qvd;*.tad;*.txt;*.pnc;*.soc;*.qvc;"
                                             "*.csv;*.xls)|*.pnd;*.sod"));
    EXPECT_TRUE(OpenFilter(false).contains("|Sorvex and SorvexN data (*.sod, *.so2)|*.sod; *.so2|"));
    EXPECT_FALSE(OpenFilter(false).contains(".pnl"));
    EXPECT_TRUE(OpenFilter(true).endsWith("|Log Pelion (*.pnl)|*.pnl"));
    EXPECT_EQ(DialogFilter("Tessaly data(*.pnd)|*.pnd|Log Pelion (*.pnl)|*.pnl"),
              "Tessaly data (*.pnd);;Log Pelion (*.pnl)");
}

// ---- hand-over of a command line ----

TEST(HandOver, FileNamesTravelAsUtf8WithinTheByteLimit)
{
    const QString name = QStringLiteral("/data/データ é.pnd");
    const auto bytes = EncodeHandOverLine(name);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(bytes->size(), name.toUtf8().size() + 1);
    EXPECT_EQ(DecodeHandOverData(*bytes), std::optional<QString>(name));
    // The limit counts bytes: 84 three-byte characters are 252 bytes, 85 are too many.
    EXPECT_TRUE(EncodeHandOverLine(QString(84, QChar(0x30C7))).has_value());
    EXPECT_FALSE(EncodeHandOverLine(QString(85, QChar(0x30C7))).has_value());
    // Bytes that are not UTF-8 are read as Windows-1252.
    EXPECT_EQ(DecodeHandOverData(QByteArray("/d/\xe9t\xe9.pnd", 11)), std::optional<QString>(QStringLiteral("/d/été.pnd")));
}

// ---- the daily log ----

TEST_F(MainWindowLogic, LogLinesHaveOneFormatAndNoRawControlBytes)
{
    clock.set_now(QDateTime(QDate(2026, 12, 3), QTime(7, 4, 9)));
    WriteLog(QStringLiteral("Conf.ini line: a") + QChar(0) + QStringLiteral("b") + QChar(0x1B) + QStringLiteral("\tc"));
    const QByteArray text = todaysLog();
    EXPECT_TRUE(text.contains("03/12/2026 07:04:09 , Conf.ini line: a\\x00b\\x1B\tc\r\n")) << text.toStdString();
    EXPECT_FALSE(text.contains('\0'));
}
