// The operator-panel recorder's ".qud" and ".quc" files: round trips, lines,
// damaged files and a full disk.
#include "data_files/Import_Export_QUENBY.h"

#include "core/Global_Records.h"
#include "file_size_limit.h"
#include "platform/clock.h"
#include "platform/text_codec.h"
#include "data_files_fixture.h"
#include "supervision_fixture.h"

#include <QDir>
#include <QFile>
#include <sys/stat.h>

namespace tessaly {
namespace {

// Seconds default to zero because most dates in these tests are given to the minute.
double at(int y, int mo, int d, int h, int mi, int s = 0)
{
    return platform::toOleDate(QDateTime(QDate(y, mo, d), QTime(h, mi, s)));
}

class QuenbyFilesTest : public testing::EnglishSupervisionTest {
protected:
    void SetUp() override
    {
        EnglishSupervisionTest::SetUp();
        // Starts from the model's defaults and then gives the carried fields values unlike those
        // defaults, so a field that a file drops shows up when whole records are compared.
        InitLoggerDefaults(record, ModelType::Quenby);
        record.PrintOnTheFly = false; // not carried: cleared on read
        record.OptPasserelle = false;
        record.NbVoies = 5;
        record.VersionText = QStringLiteral("V 2.3");
        record.Entete1 = QStringLiteral("Ligne un, 16 car");
        record.Entete2 = QStringLiteral("Deux            ");
        record.Buzzer = false;
        record.Relais(1) = 1;
        record.Relais(2) = 4;
        // The channel values differ by channel number and include negatives, fractions and an
        // accented name, so each channel's fields are checked on their own.
        for (int ch = 1; ch <= 5; ++ch) {
            ChannelRecord& c = record.Voies(ch);
            c.PeriodeVoie = static_cast<std::uint8_t>(10 + ch);
            c.Valide = ch != 2;
            c.Nom = QStringLiteral("Cuve %1 é").arg(ch);
            c.NatureCapteur = static_cast<std::uint8_t>(ch);
            c.CodeUnite = static_cast<std::uint8_t>(ch % 5);
            c.EchelleHaute = 250.5f + static_cast<float>(ch);
            c.EchelleBasse = -100.25f;
            c.EtorNeutEnreg = static_cast<std::uint8_t>(ch - 1);
            c.AlarmeValide = ch % 2 == 1;
            c.SeuilBas = -12.5f;
            c.SeuilHaut = 0.1f * static_cast<float>(ch);
            c.TempoAlarme = 200;
            c.EtorNeutAlarme = 3;
            c.Offset = -0.3f;
            c.SortieAlarme = static_cast<std::uint8_t>(ch + 1);
        }
    }
    QString path(const char* name) const { return dir.path() + QLatin1Char('/') + QString::fromLatin1(name); }

    // The record with every field that the files carry changed.
    LoggerRecord scrambled() const
    {
        LoggerRecord r = record;
        r.NbVoies = 16;
        r.VersionText.clear();
        r.Entete1.clear();
        r.Entete2.clear();
        r.Buzzer = true;
        r.Relais(1) = r.Relais(2) = 9;
        r.PrintOnTheFly = true;
        for (int ch = 1; ch <= 5; ++ch) {
            ChannelRecord& c = r.Voies(ch);
            const ChannelRecord keep = c;
            // Every other channel field goes back to ChannelRecord's default.
            c = ChannelRecord{};
            c.ValeurCourante = keep.ValeurCourante;
            c.TempoRappel = keep.TempoRappel;
            c.NbMesuresVoie = keep.NbMesuresVoie;
        }
        return r;
    }

    LoggerRecord record;
};

TEST_F(QuenbyFilesTest, ConfigFileKeepsEveryField)
{
    ASSERT_TRUE(SaveQuenbyConfigFile(path("a.quc"), record));
    LoggerRecord read = scrambled();
    ASSERT_TRUE(OpenQuenbyConfigFile(path("a.quc"), read));
    // The whole record is compared, so any carried field that is lost or changed makes this fail;
    // PrintOnTheFly, which scrambled sets true, must come back false.
    EXPECT_EQ(read, record);
    // A good file opens without any message to the user.
    EXPECT_TRUE(answers.asked().empty());
}

TEST_F(QuenbyFilesTest, DataFileKeepsFieldsRowsPerChannelEventsAndLog)
{
    data_set set;
    // An empty comment is saved, and it reads back as "...".
    record.Commentaire.clear();
    record.NbAlarmes = 2;
    // The fields are date, Voie, Code and an empty fourth member.
    set.EventData(1) = EventRecord{at(2024, 3, 5, 8, 0), 3, 53, {}};
    set.EventData(2) = EventRecord{at(2024, 3, 5, 9, 30), 0, 1, {}};
    // Channels 1, 2 and 3 hold different row counts (3, 0 and 5) in the shared rows, so the file
    // must keep a count per channel; NbMesures is the largest, 5.
    record.Voies(1).NbMesuresVoie = 3;
    record.Voies(2).NbMesuresVoie = 0;
    record.Voies(3).NbMesuresVoie = 5;
    for (int i = 1; i <= 5; ++i) {
        set.MeasureData(i).DateVoie(3) = at(2024, 3, 5, 10, i);
        set.MeasureData(i).Valeurs(3) = MeasureValue{-0.5f * static_cast<float>(i), i == 2};
        if (i <= 3) {
            set.MeasureData(i).DateVoie(1) = at(2024, 3, 6, 10, i);
            // 3276.7 is the largest value a line holds without saturating, as the next test shows.
            set.MeasureData(i).Valeurs(1) = MeasureValue{3276.7f, false};
        }
    }
    record.NbMesures = 5;
    record.NbLogs = 2;
    set.UsageLogData(1) = UsageLogRecord{at(2024, 3, 5, 7, 1, 2), QStringLiteral("Mise en route; ok")};
    set.UsageLogData(2) = UsageLogRecord{at(2024, 3, 5, 7, 3, 4), QStringLiteral("Arrêt")};
    // With -1 for both bounds, every row is saved.
    ASSERT_TRUE(SaveQuenbyDataFile(path("a.qud"), record, set, -1, -1));

    LoggerRecord read = scrambled();
    data_set got;
    ASSERT_TRUE(OpenQuenbyDataFile(path("a.qud"), read, got));
    LoggerRecord expected = record;
    expected.Commentaire = QStringLiteral("...");
    EXPECT_EQ(read, expected);
    EXPECT_EQ(got.EventData(1), set.EventData(1));
    EXPECT_EQ(got.EventData(2), set.EventData(2));
    for (int i = 1; i <= 5; ++i) {
        EXPECT_DOUBLE_EQ(got.MeasureData(i).DateVoie(3), set.MeasureData(i).DateVoie(3));
        EXPECT_EQ(got.MeasureData(i).Valeurs(3), set.MeasureData(i).Valeurs(3));
    }
    EXPECT_FLOAT_EQ(got.MeasureData(3).Valeurs(1).Valeur, 3276.7f);
    EXPECT_EQ(got.UsageLogData(1), set.UsageLogData(1));
    EXPECT_EQ(got.UsageLogData(2), set.UsageLogData(2));
    QStringList lines;
    ASSERT_TRUE(platform::readTextLines(path("a.qud"), lines));
    // The usage-log entries are written under a [LOG] section of the text file.
    EXPECT_TRUE(lines.contains(QStringLiteral("[LOG]")));
}

TEST_F(QuenbyFilesTest, LinesHoldTheirFieldsAndAWrappingValueSaturates)
{
    bool saturated = true;
    // saturated starts true, so the test sees DataLineText clear it.
    const QString minusHalf = DataLineText(at(2024, 3, 5, 10, 0), MeasureValue{-0.5f, true}, &saturated);
    EXPECT_FALSE(saturated);
    // -0.5 in tenths is -5, and FFFB is -5 as a 16-bit two's-complement number; the whole line is
    // 16 characters.
    ASSERT_EQ(minusHalf.size(), 16);
    EXPECT_EQ(minusHalf.mid(8, 6), QStringLiteral("01FFFB"));
    double date = 0;
    float value = 0;
    bool alarm = false;
    ASSERT_TRUE(ParseDataLine(minusHalf, date, value, alarm));
    EXPECT_FLOAT_EQ(value, -0.5f);
    EXPECT_TRUE(alarm);

    const QString big = DataLineText(at(2024, 3, 5, 10, 0), MeasureValue{3276.8f, false}, &saturated);
    EXPECT_TRUE(saturated);
    ASSERT_TRUE(ParseDataLine(big, date, value, alarm));
    // 3276.8 would be 32768 tenths, one past the 16-bit maximum of 32767. It is clamped to 3276.7
    // and the flag is set, instead of wrapping.
    EXPECT_FLOAT_EQ(value, 3276.7f); // not -3276.8
    // -5000 is below -3276.8 and is clamped in the same way.
    DataLineText(at(2024, 3, 5, 10, 0), MeasureValue{-5000.0f, false}, &saturated);
    EXPECT_TRUE(saturated);

    EventRecord e;
    QString journal = JournalLineText(EventRecord{at(2024, 3, 5, 8, 0), 3, 53, {}});
    EXPECT_TRUE(ParseJournalLine(journal, e));
    // Flipping one character of a valid journal line makes the parse fail, so a changed character
    // is detected.
    journal[13] = journal[13] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
    EXPECT_FALSE(ParseJournalLine(journal, e));
    // Channel 17 can be written but is not accepted when read.
    EXPECT_FALSE(ParseJournalLine(JournalLineText(EventRecord{at(2024, 3, 5, 8, 0), 17, 1, {}}), e));
}

TEST_F(QuenbyFilesTest, SaveWithAWindowKeepsOnlyRowsInsideIt)
{
    data_set set;
    // One channel, with rows at 12:00 on 1, 2 and 3 March.
    record.NbVoies = 1;
    record.Voies(1).NbMesuresVoie = 3;
    for (int i = 1; i <= 3; ++i)
        set.MeasureData(i).DateVoie(1) = at(2024, 3, i, 12, 0);
    // Both bounds are inclusive, so 2 and 3 March are kept and 1 March is not.
    ASSERT_TRUE(SaveQuenbyDataFile(path("w.qud"), record, set, at(2024, 3, 2, 12, 0), at(2024, 3, 3, 12, 0)));
    LoggerRecord read = record;
    data_set got;
    ASSERT_TRUE(OpenQuenbyDataFile(path("w.qud"), read, got));
    EXPECT_EQ(read.Voies(1).NbMesuresVoie, 2);
    // With the end at -1, all three rows are kept, although the start alone would leave out 1
    // March.
    ASSERT_TRUE(SaveQuenbyDataFile(path("w.qud"), record, set, at(2024, 3, 2, 12, 0), -1));
    ASSERT_TRUE(OpenQuenbyDataFile(path("w.qud"), read, got));
    EXPECT_EQ(read.Voies(1).NbMesuresVoie, 3);
}

TEST_F(QuenbyFilesTest, DamagedFilesAreReportedAndLoseNothing)
{
    // Three damaged forms: a file with no [DATAS] section, one that declares 17 channels, and one
    // with no channel-count section.
    const struct {
        const char* name;
        QStringList lines;
    } cases[] = {
        {"no_datas.qud", {"[Nombre de voie]", "2", "[COMM]", "x", "[JALM]"}},
        {"too_many.qud", {"[Nombre de voie]", "17", "[COMM]", "x", "[JALM]", "[DATAS]"}},
        {"no_count.qud", {"[COMM]", "x", "[JALM]", "[DATAS]"}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(platform::writeTextLines(path(c.name), c.lines));
        data_set set;
        // A marker in the set that must survive the failed open.
        set.EventData(1).Code = 7;
        LoggerRecord before = record;
        answers.clear();
        EXPECT_FALSE(OpenQuenbyDataFile(path(c.name), record, set)) << c.name;
        // A refused file changes neither the record nor the set.
        EXPECT_EQ(record, before) << c.name;
        EXPECT_EQ(set.EventData(1).Code, 7) << c.name;
        // Exactly one message is shown, and it says the file is damaged.
        ASSERT_EQ(answers.asked().size(), 1u) << c.name;
        EXPECT_TRUE(tessaly::testing::SaysDamaged(answers.asked()[0].text)) << answers.asked()[0].text.toStdString();
    }
}

// What is no file (missing, a folder, a device, a pipe) is said as it is:
// no "Corrupted file !", no wait on a pipe, no read of a device, nothing changed.
TEST_F(QuenbyFilesTest, WhatIsNoFileIsSaidSo)
{
    // Three things that are not files, next to a missing name: a folder with the data extension, a
    // link to /dev/zero, and a named pipe made with mkfifo.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.qud")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path("zero.qud")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.qud")).constData(), 0600), 0);
    const struct {
        const char* name;
        const char* said;
    } cases[] = {
        {"missing.qud", "File not found : "},
        {"folder.qud", "is a folder, not a file"},
        {"zero.qud", "is not a regular file (a device)"},
        {"pipe.qud", "is not a regular file (a pipe)"},
    };
    for (const auto& c : cases) {
        // Each case is opened both as a data file and as a configuration file.
        for (const bool data : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (data ? " as data" : " as configuration"));
            data_set set;
            set.EventData(1).Code = 7;
            const LoggerRecord before = record;
            answers.clear();
            const file_result r = data ? OpenQuenbyDataFile(path(c.name), record, set)
                                       : OpenQuenbyConfigFile(path(c.name), record);
            // file_result converts to false on failure and carries its text in error, while
            // nothing is shown through answers.
            EXPECT_FALSE(r);
            EXPECT_TRUE(r.error.contains(QLatin1String(c.said))) << r.error.toStdString();
            EXPECT_TRUE(answers.asked().empty());
            EXPECT_EQ(record, before);
            EXPECT_EQ(set.EventData(1).Code, 7);
        }
    }
}

// Bounds of the format: a line over 64 KiB is damage; a file larger than the
// format can hold is refused before anything is read.
TEST_F(QuenbyFilesTest, LinesAndFilesPastTheFormatsBoundsAreRefused)
{
    data_set set;
    ASSERT_TRUE(SaveQuenbyDataFile(path("long.qud"), record, set, -1, -1));
    {
        QFile f(path("long.qud"));
        ASSERT_TRUE(f.open(QIODevice::Append));
        // Appends a [LOG] section with one 70000-byte line, past the 65536-byte line limit.
        f.write("[LOG]\r\n" + QByteArray(70000, 'x') + "\r\n");
    }
    const LoggerRecord before = record;
    answers.clear();
    file_result r = OpenQuenbyDataFile(path("long.qud"), record, set);
    EXPECT_FALSE(r);
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_TRUE(tessaly::testing::SaysDamaged(answers.asked()[0].text)) << answers.asked()[0].text.toStdString();
    EXPECT_TRUE(todaysLog().contains("longer than 65536 bytes")) << todaysLog().toStdString();
    EXPECT_EQ(record, before);

    // Sparse: no disk space is used for it.
    {
        QFile f(path("huge.qud"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The files are 1 GiB for data and 64 MiB for configuration, both larger than the format
        // holds; they are refused by size before any read.
        ASSERT_TRUE(f.resize(qint64(1) << 30));
        QFile g(path("huge.quc"));
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        ASSERT_TRUE(g.resize(qint64(64) << 20));
    }
    answers.clear();
    r = OpenQuenbyDataFile(path("huge.qud"), record, set);
    EXPECT_TRUE(r.error.contains("more than its format can hold")) << r.error.toStdString();
    r = OpenQuenbyConfigFile(path("huge.quc"), record);
    EXPECT_TRUE(r.error.contains("more than its format can hold")) << r.error.toStdString();
    EXPECT_TRUE(answers.asked().empty());
    // Neither refusal asks the user anything or changes the record.
    EXPECT_EQ(record, before);
}

TEST_F(QuenbyFilesTest, FullDiskLeavesTheOldFileWhole)
{
    // The first save runs with no limit, and its bytes are kept for the comparison at the end.
    ASSERT_TRUE(SaveQuenbyConfigFile(path("full.quc"), record));
    QFile f(path("full.quc"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray old = f.readAll();
    f.close();
    data_set set;
    record.NbVoies = 16;
    // Sixteen names of 20 characters each make the file larger than the one saved before, so this
    // save cannot complete under the limit.
    for (int ch = 1; ch <= 16; ++ch)
        record.Voies(ch).Nom = QString(20, QLatin1Char('n'));
    {
        // The limit lasts only for this block, and active() confirms that it was put in place.
        testing::FileSizeLimit limit(512);
        ASSERT_TRUE(limit.active());
        EXPECT_FALSE(SaveQuenbyConfigFile(path("full.quc"), record));
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The failed save leaves the earlier bytes exactly as they were.
    EXPECT_EQ(f.readAll(), old);
}

} // namespace
} // namespace tessaly
