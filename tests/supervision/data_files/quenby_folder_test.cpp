// The storage-folder import with the real tabulon.
#include "data_files/Import_Export_QUENBY.h"

#include "core/Global_Records.h"
#include "core/Global_Texts.h"
#include "panel_logs.h"

#include <QDir>
#include <QFile>

namespace tessaly {
namespace {

using testing::at;

// SetUp builds a storage folder copy under dir, with a configuration log and channel logs for V01
// and V02, then gives the record the Quenby defaults.
class QuenbyFolderTest : public testing::PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        copy = dir.path() + QStringLiteral("/Copy");
        std::vector<std::string> names;
        for (int ch = 1; ch <= 16; ++ch)
            names.push_back("Cuve " + std::to_string(ch));
        // The keys match those of the CSV configuration: SeuilHaut -125 should read as -12.5 and
        // NumVersion 515 as "V 2.3".
        ASSERT_TRUE(testing::writeConfigLog(copy + "/datalog/config/config.dtl",
                                            {{"NbVoiesMax_u16", {"16"}},
                                             {"NomVoie_str20", names},
                                             {"SeuilHaut_s16", {"-125"}},
                                             {"NumVersion_u16", {"515"}},
                                             {"Entete1_str20", {"Site A"}}}));
        // Channel 1 gets two rows and channel 2 gets one; the middle numbers 12, 13 and -40 are
        // read in tenths, and the test checks 1.3 and -4.0.
        ASSERT_TRUE(testing::writeChannelLog(copy + "/datalog/V01/V01.dtl", {{1, 12, 0}, {2, 13, 1}}));
        ASSERT_TRUE(testing::writeChannelLog(copy + "/datalog/V02/V02.dtl", {{5, -40, 0}}));
        InitLoggerDefaults(record, ModelType::Quenby);
        // A stale count on channel 3 that the import must reset to 0.
        record.Voies(3).NbMesuresVoie = 9;
    }
    QString copy;
    LoggerRecord record;
    data_set set;
};

TEST_F(QuenbyFolderTest, ImportsChannelsOneAndTwoAndRemovesItsFolder)
{
    // The alarm value 0x0305 on channel field 1 gives Code 53 and Voie 2, the same zero-based
    // channel field as in the CSV import.
    ASSERT_TRUE(testing::writeAlarmLog(copy + "/datalog/Alarmes/Alarmes.dtl", {{20, 0x0305, 1}}));
    // 0 means success; if the import fails, the day's log is printed with the failure.
    ASSERT_EQ(ImportCopyFolder(copy, record, set), 0) << todaysLog().toStdString();
    EXPECT_EQ(record.NbVoies, 16);
    EXPECT_EQ(record.Voies(16).Nom, QStringLiteral("Cuve 16"));
    EXPECT_FLOAT_EQ(record.Voies(4).SeuilHaut, -12.5f);
    EXPECT_EQ(record.VersionText, QStringLiteral("V 2.3"));
    EXPECT_EQ(record.Entete1, QStringLiteral("Site A"));
    EXPECT_EQ(record.Voies(1).NbMesuresVoie, 2);
    EXPECT_EQ(record.Voies(2).NbMesuresVoie, 1);
    for (int ch = 3; ch <= 16; ++ch)
        EXPECT_EQ(record.Voies(ch).NbMesuresVoie, 0) << ch;
    // NbMesures is the largest channel count, which is channel 1's 2.
    EXPECT_EQ(record.NbMesures, 2);
    EXPECT_FLOAT_EQ(set.MeasureData(2).Valeurs(1).Valeur, 1.3f);
    EXPECT_TRUE(set.MeasureData(2).Valeurs(1).Alarme);
    EXPECT_FLOAT_EQ(set.MeasureData(1).Valeurs(2).Valeur, -4.0f);
    EXPECT_DOUBLE_EQ(set.MeasureData(1).DateVoie(2), at(2024, 3, 9, 12, 5));
    ASSERT_EQ(record.NbAlarmes, 1);
    EXPECT_EQ(set.EventData(1).Code, 53);
    EXPECT_EQ(set.EventData(1).Voie, 2);
    // The import leaves nothing behind in the temporary folder.
    EXPECT_TRUE(leftInTemp().isEmpty()) << leftInTemp().join(' ').toStdString();
    // The storage folder itself is only read.
    EXPECT_TRUE(QFile::exists(copy + "/datalog/V01/V01.dtl"));
}

// The record and set of a file opened before: 3 rows on channel 5, two
// alarms, a usage-log entry, a comment and another model's configuration.
void showAnotherFile(LoggerRecord& record, data_set& set)
{
    // Another model with six channels, a comment and a version text, so each of these can be seen
    // to be replaced.
    InitLoggerDefaults(record, ModelType::Pelion);
    record.NbVoies = 6;
    record.Commentaire = QStringLiteral("Cuisine");
    record.VersionText = QStringLiteral("V6.0");
    for (int i = 1; i <= 3; ++i) {
        set.MeasureData(i).DateVoie(5) = at(2023, 1, 1, 8, i);
        set.MeasureData(i).Valeurs(5) = {77.f, true};
    }
    record.Voies(5).NbMesuresVoie = 3;
    record.NbMesures = 3;
    set.EventData(1) = {at(2023, 1, 1, 9, 0), 5, 3, {}};
    set.EventData(2) = {at(2023, 1, 1, 9, 1), 5, 4, {}};
    record.NbAlarmes = 2;
    set.UsageLogData(1) = {at(2023, 1, 1, 7, 0), QStringLiteral("Marche")};
    record.NbLogs = 1;
}

TEST_F(QuenbyFolderTest, TheFolderReplacesTheFileShownBeforeWhole)
{
    showAnotherFile(record, set);
    // With no configuration log, the record takes the Quenby panel defaults: 16 channels and an
    // empty comment and version text.
    QDir(copy + "/datalog/config").removeRecursively(); // no configuration log: panel defaults
    ASSERT_EQ(ImportCopyFolder(copy, record, set), 0) << todaysLog().toStdString();
    EXPECT_EQ(record.Type, ModelType::Quenby);
    EXPECT_EQ(record.NbVoies, 16);
    EXPECT_TRUE(record.Commentaire.isEmpty());
    EXPECT_TRUE(record.VersionText.isEmpty());
    EXPECT_EQ(record.Voies(1).NbMesuresVoie, 2);
    EXPECT_EQ(record.Voies(2).NbMesuresVoie, 1);
    EXPECT_EQ(record.Voies(5).NbMesuresVoie, 0);
    EXPECT_EQ(record.NbMesures, 2);
    EXPECT_EQ(record.NbAlarmes, 0);
    EXPECT_EQ(record.NbLogs, 0);
    // The old rows, events and log entries are cleared, not just overwritten where the folder has
    // data.
    EXPECT_EQ(set.MeasureData(1).DateVoie(5), 0);
    EXPECT_EQ(set.EventData(1), EventRecord{});
    EXPECT_EQ(set.UsageLogData(1), UsageLogRecord{});
    // stored() reports two rows, the most that any channel of the folder holds.
    EXPECT_EQ(set.MeasureData.stored(), 2u);
}

TEST_F(QuenbyFolderTest, AFailedImportLeavesTheShownFileAsItWas)
{
    showAnotherFile(record, set);
    const LoggerRecord before = record;
    const MeasureRecord row = set.MeasureData(2);
    // Checks that the record, row 2, the stored count, event 2 and the log entry are all exactly
    // as showAnotherFile left them.
    const auto failedAt = [&](const char* why) {
        SCOPED_TRACE(why);
        EXPECT_EQ(record, before);
        EXPECT_EQ(set.MeasureData(2), row);
        EXPECT_EQ(set.MeasureData.stored(), 3u);
        EXPECT_EQ(set.EventData(2).Code, 4);
        EXPECT_EQ(set.UsageLogData(1).Texte, QStringLiteral("Marche"));
    };
    converter_options converter;
    // The converter path does not exist, and the folder path passed in ends in a backslash.
    converter.program = dir.path() + QStringLiteral("/missing/tabulon");
    // kConverterNotStarted is the result when the converter program cannot be started.
    EXPECT_EQ(ImportCopyFolder(copy + "\\", record, set, converter), kConverterNotStarted);
    failedAt("converter missing");
    EXPECT_TRUE(leftInTemp().isEmpty());
    // Channel 1 converts, the alarm log is damaged: nothing of the folder is kept.
    ASSERT_TRUE(QFile::remove(copy + "/datalog/V02/V02.dtl"));
    QFile damaged(copy + "/datalog/Alarmes/Alarmes.dtl");
    ASSERT_TRUE(QDir().mkpath(copy + "/datalog/Alarmes"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a log");
    damaged.close();
    EXPECT_NE(ImportCopyFolder(copy, record, set), 0);
    failedAt("damaged alarm log");
    // A folder that does not exist also fails, again with nothing changed.
    EXPECT_NE(ImportCopyFolder(dir.path() + "/nothere", record, set), 0);
    failedAt("no folder");
}

// Rows of the converted logs that cannot be read are told to the user once
// the folder is open, not only written to the log. (A stand-in for the
// conversion program writes channel 1's CSV with a row whose time is none.)
TEST_F(QuenbyFolderTest, RowsLeftOutAreToldToTheUser)
{
    const QString script = dir.path() + QStringLiteral("/converter");
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The script chooses its output by its third argument and writes to the path in its fourth.
    // For V01 it writes one good row and one whose time is "midi"; for every other log it writes
    // only a header.
    f.write("#!/bin/sh\n"
            "case \"$3\" in\n"
            "  *V01.dtl) printf 'Date,Time,Value,Alarm\\r\\n2024/03/09,12:00:00,12,0\\r\\n"
            "2024/03/09,midi,13,0\\r\\n' > \"$4\" ;;\n"
            "  *) printf 'Date,Time,Value,Alarm\\r\\n' > \"$4\" ;;\n"
            "esac\n");
    f.close();
    // The owner gets execute permission so the script can be started as a program.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    converter_options converter;
    converter.program = script;
    // The language is English during the import, so the message to the user is built in English
    // and matches the text checked below.
    SetTextLanguage(text_language::English);
    ASSERT_EQ(ImportCopyFolder(copy, record, set, converter), 0) << todaysLog().toStdString();
    ResetTextLanguage();
    // Only the good row is counted on channel 1.
    EXPECT_EQ(record.Voies(1).NbMesuresVoie, 1);
    // A single message reports the one unreadable row.
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_TRUE(answers.asked()[0].text.contains(QStringLiteral("Measurement rows that cannot be read: 1")))
        << answers.asked()[0].text.toStdString();
}

} // namespace
} // namespace tessaly
