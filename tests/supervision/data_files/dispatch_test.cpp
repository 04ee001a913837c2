// The open and save dispatch as a table over fixture files, the twin
// configuration, and a save onto a full disk.
#include "data_files/File_Dispatch.h"
#include "data_files_fixture.h"
#include "file_size_limit.h"
#include "platform/progress.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <cmath>
#include <functional>
#include <optional>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// Fixture that installs its own recording_progress as the platform progress for each test, so a
// test can read back the captions a save shows.
class DispatchTest : public DataFilesTest {
protected:
    void SetUp() override
    {
        DataFilesTest::SetUp();
        platform::set_progress(&progress);
    }
    void TearDown() override
    {
        // The platform keeps a pointer to the member, so it is cleared before teardown; otherwise
        // the platform would keep pointing at a destroyed object.
        platform::set_progress(nullptr);
        DataFilesTest::TearDown();
    }
    platform::recording_progress progress;
};

// Each golden file is opened under a name whose extension case differs from the golden ("A.PNC",
// "e.SO2"), so the reader must be chosen without regard to case; "x.txt" is a copy of the ".tad"
// golden and must open with the TalvoTH reader.
TEST_F(DispatchTest, OpenPicksTheReaderByExtension)
{
    struct open_case {
        const char* golden;
        const char* asName; // copied under this name
        ModelType type;
        bool sorted;
    };
    const open_case cases[] = {
        {"golden.pnc", "A.PNC", ModelType::PelionSorvexN, false},
        {"golden.soc", "b.soc", ModelType::SorvexN, false},
        {"golden.qvc", "c.qvc", ModelType::QV8, false},
        {"golden.pnd", "REC1.PND", ModelType::Pelion, true},
        {"golden.sod", "d.sod", ModelType::Sorvex, true},
        {"golden.so2", "e.SO2", ModelType::Sorvex, true},
        {"golden.qvd", "f.qvd", ModelType::DunmarkN, true},
        {"golden.pnl", "g.pnl", ModelType::Pelion, true},
        {"golden.tad", "h.tad", ModelType::TalvoTH, false},
        {"golden.tad", "x.txt", ModelType::TalvoTH, false},
    };
    for (const open_case& c : cases) {
        SCOPED_TRACE(c.asName);
        const QString file = path(QLatin1String(c.asName));
        // QFile::copy does not overwrite an existing file, so anything already at that name is
        // removed first.
        QFile::remove(file);
        ASSERT_TRUE(QFile::copy(GoldenFile(c.golden), file));
        LoggerRecord r;
        data_set set;
        // Shuffled measurements on channel 1 show whether the arrays were sorted.
        r.NbVoies = 1;
        // The preset dates put 20 before 10 in slots 1 and 2; after a sort slot 1 holds 10, and
        // unsorted it still holds 20.
        r.Voies(1).NbMesuresVoie = 2;
        set.MeasureData(1).DateVoie(1) = 20;
        set.MeasureData(2).DateVoie(1) = 10;
        const file_result res = OpenFileByExtension(file, r, set);
        ASSERT_TRUE(res) << res.error.toStdString();
        EXPECT_EQ(model_of(r), c.type);
        // The check is on the golden's name, not on the copied name, so "A.PNC" is covered by the
        // configuration branch below; the other data-file cases are not checked against the preset
        // dates.
        const QByteArray golden(c.golden);
        if (golden.endsWith(".pnl")) {
            // The usage-log reader leaves the measurements; the dispatch still sorts them.
            EXPECT_TRUE(c.sorted);
            EXPECT_EQ(set.MeasureData(1).DateVoie(1), 10);
        }
        // A name ending in "c" matches only golden.pnc, golden.soc and golden.qvc in this table.
        if (golden.endsWith("c")) {
            // Configuration files leave the arrays, unsorted.
            EXPECT_FALSE(c.sorted);
            EXPECT_EQ(set.MeasureData(1).DateVoie(1), 20);
        }
    }
}

// A bare folder name and the ".quc" and ".qud" extensions all fail to open, and the record must
// compare equal to its copy afterwards, so a refused open changes nothing.
TEST_F(DispatchTest, UnknownExtensionIsAStorageFolderImport)
{
    LoggerRecord r = SampleRecord(ModelType::Pelion, 4);
    const LoggerRecord before = r;
    data_set set;
    // The storage-folder import is connected elsewhere; until then it refuses
    // and the record stays as it was.
    const file_result res = OpenFileByExtension(path(QStringLiteral("2024")), r, set);
    EXPECT_FALSE(res);
    EXPECT_EQ(r, before);
    for (const char* name : {"a.quc", "a.qud"}) {
        const file_result q = OpenFileByExtension(path(QLatin1String(name)), r, set);
        EXPECT_FALSE(q);
        EXPECT_EQ(r, before);
    }
}

// Each extension, in any case, selects a writer whose file starts with a known section line;
// ".TXT" writes the same form as ".tad".
TEST_F(DispatchTest, SaveWritesEachKindAndTheCaption)
{
    struct save_case {
        const char* name;
        ModelType type;
        int channels;
        const char* firstLine;
    };
    const save_case cases[] = {
        {"a.pnc", ModelType::Pelion, 4, "[FWV]"},
        {"a.soc", ModelType::Sorvex, 4, "[Version du Module]"},
        {"a.qvc", ModelType::QV8, 5, "[Version du Module]"},
        {"a.pnd", ModelType::Pelion, 4, "[FWV]"},
        {"a.sod", ModelType::Sorvex, 4, "[Version du Module]"},
        {"a.qvd", ModelType::QV8, 5, "[Version du Module]"},
        {"a.pnl", ModelType::Pelion, 4, "[FWV]"},
        {"a.tad", ModelType::TalvoT, 1, "[Identité du Logger]"},
        {"a.TXT", ModelType::TalvoT, 1, "[Identité du Logger]"},
    };
    for (const save_case& c : cases) {
        SCOPED_TRACE(c.name);
        LoggerRecord r = SampleRecord(c.type, c.channels);
        data_set set;
        FillData(r, set, 3, 1, 1);
        QString file = path(QLatin1String(c.name));
        // Only the captions added by this save are examined: the list is cut from its size before
        // the call, and the sequence must open with "Saving ..." and close with an empty caption.
        const qsizetype seen = progress.captions().size();
        ASSERT_TRUE(SaveFileByExtension(file, r, set, {}, -1.0, -1.0));
        // The path is passed by non-const reference and may be rewritten by the save (see the twin
        // test); a plain save must leave it unchanged.
        EXPECT_EQ(file, path(QLatin1String(c.name)));
        EXPECT_EQ(FileLines(file).value(0), QString::fromUtf8(c.firstLine));
        const QStringList captions = progress.captions().mid(seen);
        ASSERT_GE(captions.size(), 2);
        EXPECT_EQ(captions.first(), QStringLiteral("Saving ..."));
        EXPECT_EQ(captions.last(), QString());
    }
    // ".so2" opens (see above) but has no writer, and an unknown extension has none either; both
    // must fail without creating a file.
    for (const char* name : {"a.so2", "a.xyz"}) {
        LoggerRecord r = SampleRecord(ModelType::Sorvex, 2);
        data_set set;
        QString file = path(QLatin1String(name));
        EXPECT_FALSE(SaveFileByExtension(file, r, set, {}, -1.0, -1.0)) << name;
        EXPECT_FALSE(QFileInfo::exists(file)) << name;
    }
}

// SorvexN and DunmarkN saves also write a ".pnc" twin and leave the path variable set to the twin;
// Sorvex and QV8 write one file.
TEST_F(DispatchTest, TwinConfigurationReplacesOnlyTheFinalExtension)
{
    // A folder named "x.soc" checks that only the final extension is replaced, not a ".soc" inside
    // a folder name.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("x.soc")));
    struct twin_case {
        const char* name;
        ModelType type;
        const char* twin; // nullptr: one file only
        ModelType twinType;
    };
    const twin_case cases[] = {
        {"x.soc/cfg.soc", ModelType::SorvexN, "x.soc/cfg.pnc", ModelType::PelionSorvexN},
        {"A.SOC", ModelType::SorvexN, "A.pnc", ModelType::PelionSorvexN},
        {"b.qvc", ModelType::DunmarkN, "b.pnc", ModelType::PelionDunmarkN},
        {"c.soc", ModelType::Sorvex, nullptr, ModelType::None},
        {"d.qvc", ModelType::QV8, nullptr, ModelType::None},
    };
    for (const twin_case& c : cases) {
        SCOPED_TRACE(c.name);
        LoggerRecord r = SampleRecord(c.type, c.type == ModelType::SorvexN ? 8 : 5);
        // The version text is cleared, yet the twin reads back "V6.0", so the twin's version does
        // not come from the record.
        r.VersionText.clear();
        const LoggerRecord before = r;
        data_set set;
        QString file = path(QLatin1String(c.name));
        ASSERT_TRUE(SaveFileByExtension(file, r, set, {}, -1.0, -1.0));
        // The record compared after the save shows that writing the twin does not alter the
        // caller's record.
        EXPECT_EQ(r, before);
        EXPECT_TRUE(QFileInfo::exists(path(QLatin1String(c.name))));
        if (!c.twin) {
            EXPECT_EQ(file, path(QLatin1String(c.name)));
            // Cutting 4 characters removes ".soc" or ".qvc", giving the name a twin would have
            // had.
            EXPECT_FALSE(QFileInfo::exists(file.left(file.size() - 4) + QStringLiteral(".pnc")));
            continue;
        }
        EXPECT_EQ(file, path(QLatin1String(c.twin)));
        LoggerRecord twin;
        ASSERT_TRUE(OpenFileByExtension(file, twin, set));
        EXPECT_EQ(model_of(twin), c.twinType);
        EXPECT_EQ(twin.VersionText, QStringLiteral("V6.0"));
        EXPECT_EQ(twin.Voies(1).Nom, r.Voies(1).Nom);
    }
    // No "x.pnc" exists, so the folder component "x.soc" was never rewritten.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("x.pnc"))));
}

TEST_F(DispatchTest, SaveOntoAFullDiskKeepsTheOldFile)
{
    LoggerRecord r = SampleRecord(ModelType::Pelion, 16);
    data_set set;
    // A first small save (20 rows) gives a file whose bytes must survive the failed save below.
    FillData(r, set, 20, 2, 2);
    QString file = path(QStringLiteral("full.pnd"));
    ASSERT_TRUE(SaveFileByExtension(file, r, set, {}, -1.0, -1.0));
    const QByteArray old = ReadAll(file);
    FillData(r, set, 20000, 2, 2);
    {
        // The limit is 64 × 1024 = 65536 bytes, far less than 20000 rows need; the assertion stops
        // the test if the limit did not take effect, since the old file would otherwise be
        // overwritten.
        FileSizeLimit limit(64 * 1024);
        ASSERT_TRUE(limit.active());
        const file_result res = SaveFileByExtension(file, r, set, {}, -1.0, -1.0);
        EXPECT_FALSE(res);
        EXPECT_FALSE(res.error.isEmpty());
    }
    EXPECT_EQ(ReadAll(file), old);
    // Exactly one file in the folder means the failed save left no temporary file beside the
    // target.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1); // no temporary file left
    ASSERT_FALSE(answers.asked().empty());
    // Unlike SaveFileChecked below, this save shows the failure itself, with a Critical icon.
    EXPECT_EQ(answers.asked().back().icon, platform::prompt_icon::Critical);
    // A missing folder is reported too.
    QString missing = path(QStringLiteral("nowhere/a.pnd"));
    EXPECT_FALSE(SaveFileByExtension(missing, r, set, {}, -1.0, -1.0));
}

// A checked save writes beside the target and reads that file back before it
// replaces the target: a file that does not read back (a channel name or an
// alarm channel its reader refuses), a write past a file-size limit and an
// extension without a writer leave the file at the path as it was and
// nothing beside it, and show nothing (the caller says it once). A file that
// reads back replaces the target, through a link, keeping its permissions.
TEST_F(DispatchTest, ACheckedSaveReplacesTheFileOnlyWhenItReadsBack)
{
    // spoil damages the filled record or data set so its reader refuses the result; reason is the
    // ResText id expected as the error text.
    struct checked_case {
        const char* name;
        const char* ext;
        ModelType type;
        std::function<void(LoggerRecord&, data_set&)> spoil;
        bool fullDisk;
        save_outcome outcome;
        int reason; // text of the error; 0: the system's cause
    };
    const checked_case cases[] = {
        {"reads back", ".pnd", ModelType::Pelion, [](LoggerRecord&, data_set&) {}, false, save_outcome::saved, 0},
        {"a channel name the reader refuses", ".pnd", ModelType::Pelion,
         [](LoggerRecord& r, data_set&) { r.Voies(1).Nom = QStringLiteral("Cold;room"); }, false,
         save_outcome::not_read_back, 1586},
        {"an alarm channel the reader refuses", ".sod", ModelType::Sorvex,
         [](LoggerRecord&, data_set& set) { set.EventData(1).Voie = 200; }, false, save_outcome::not_read_back, 1586},
        {"values that do not read back", ".qvd", ModelType::QV8,
         [](LoggerRecord&, data_set& set) { set.MeasureData(2).Valeurs(1).Valeur = std::nanf(""); }, false,
         save_outcome::not_read_back, 1586},
        {"a full disk", ".pnd", ModelType::Pelion, [](LoggerRecord&, data_set&) {}, true, save_outcome::not_written, 0},
        {"no writer", ".so2", ModelType::Sorvex, [](LoggerRecord&, data_set&) {}, false, save_outcome::not_written,
         1587},
    };
    for (const checked_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, named after it, so the file list checked below holds only
        // that case's files.
        QDir folder(path(QLatin1String(c.name)));
        ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
        const QString file = folder.filePath(QStringLiteral("kept") + QLatin1String(c.ext));
        const QByteArray old("what was here\r\n");
        WriteBytes(file, old);
        // Owner read/write plus group read is 0x4000 | 0x2000 | 0x0040 = 0x6040 in Qt's flags;
        // this must still hold on the file after a replacing save.
        ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        // The save targets the link, not the file, so a replacing save must write through the link
        // rather than replace the link itself.
        ASSERT_TRUE(QFile::link(file, folder.filePath(QStringLiteral("link") + QLatin1String(c.ext))));
        LoggerRecord r = SampleRecord(c.type, c.type == ModelType::QV8 ? 5 : 2);
        data_set set;
        FillData(r, set, 3, 2, 1);
        c.spoil(r, set);
        QString target = folder.filePath(QStringLiteral("link") + QLatin1String(c.ext));
        answers.clear();
        // Preset to saved so that a case expecting another outcome proves SaveFileChecked set it.
        save_outcome outcome = save_outcome::saved;
        file_result res;
        {
            // The limit lives only inside this block, so it ends before the file is read back or
            // rewritten below.
            std::optional<FileSizeLimit> limit;
            if (c.fullDisk) {
                // 600 bytes is below the size of a three-row ".pnd" in this case, so the write
                // fails.
                limit.emplace(600);
                ASSERT_TRUE(limit->active());
            }
            res = SaveFileChecked(target, r, set, {}, -1.0, -1.0, &outcome);
        }
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(static_cast<bool>(res), c.outcome == save_outcome::saved);
        // The message streams front(), which is only evaluated when the expectation fails, that
        // is, when the list is not empty.
        EXPECT_TRUE(answers.asked().empty()) << answers.asked().front().text.toStdString();
        // Hidden and System are included so that a dot-prefixed temporary file would also show up.
        EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden | QDir::System),
                  (QStringList {QStringLiteral("kept") + QLatin1String(c.ext),
                                QStringLiteral("link") + QLatin1String(c.ext)}));
        EXPECT_TRUE(QFileInfo(target).isSymLink());
        // Owner, group and others (Qt adds the same bits for the user).
        EXPECT_EQ(QFile::permissions(file) & 0x7077, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        if (c.outcome == save_outcome::saved) {
            LoggerRecord back;
            data_set backSet;
            ASSERT_TRUE(OpenFileByExtension(file, back, backSet));
            EXPECT_EQ(back.NbMesures, 3.f);
            continue;
        }
        EXPECT_EQ(ReadAll(file), old);
        if (c.reason)
            EXPECT_EQ(res.error, ResText(c.reason));
        else
            EXPECT_FALSE(res.error.isEmpty());
        // The failure text is the prefix text, the target path, a newline and the error, in that
        // order.
        EXPECT_EQ(SaveFailureText(target, res), ResText(1590) + target + QLatin1Char('\n') + res.error);
    }
}

// Rows and events dated outside what a packed date holds (1980 to 2107) are
// left out of a ".pnd" or a ".qud" and counted for the user; a text-dated
// file keeps them.
TEST_F(DispatchTest, DatesAFormatCannotHoldAreCountedForTheUser)
{
    // left_out_on_save counts measurement rows and alarm events in that order.
    const struct {
        const char* name;
        ModelType type;
        left_out_on_save left;
    } cases[] = {
        {"a.pnd", ModelType::Pelion, {2, 1}},
        {"a.qud", ModelType::Quenby, {2, 1}},
        {"a.sod", ModelType::Sorvex, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoggerRecord r = SampleRecord(c.type, 1);
        data_set set;
        // Four rows and two events; rows 1 and 4 get years 1975 and 2150 and event 2 gets 2150, so
        // a packed-date file leaves out 2 rows and 1 event, and reads back 4 − 2 = 2 rows and 2 −
        // 1 = 1 event.
        FillData(r, set, 4, 2, 0);
        set.MeasureData(1).DateVoie(1) = At(1975, 6, 1, 12, 0);
        set.MeasureData(4).DateVoie(1) = At(2150, 6, 1, 12, 0);
        set.EventData(2).DateEvt = At(2150, 6, 1, 12, 0);
        QString file = path(QLatin1String(c.name));
        const file_result res = SaveFileChecked(file, r, set, {}, -1.0, -1.0);
        ASSERT_TRUE(res) << res.error.toStdString();
        EXPECT_EQ(res.leftOut.rows, c.left.rows);
        EXPECT_EQ(res.leftOut.events, c.left.events);
        LoggerRecord back;
        data_set backSet;
        ASSERT_TRUE(OpenFileByExtension(file, back, backSet));
        EXPECT_EQ(back.NbMesures, 4.f - float(c.left.rows));
        EXPECT_EQ(back.NbAlarmes, 2 - c.left.events);
    }
    // A count of zero leaves out its line, and zero for both gives an empty text.
    EXPECT_EQ(LeftOutOnSaveText({2, 1}),
              ResText(2597) + QStringLiteral("\nMeasurement rows left out: 2\nAlarm events left out: 1"));
    EXPECT_EQ(LeftOutOnSaveText({0, 3}), ResText(2597) + QStringLiteral("\nAlarm events left out: 3"));
    EXPECT_TRUE(LeftOutOnSaveText({}).isEmpty());
}

} // namespace

// Every value prints as plain decimals with no exponent: at most seven significant digits, so
// 12345678 rounds to 1234568 and is padded to "12345680", 1/3 gives "0.3333333", and −0 prints as
// "0".
TEST(SingleText, PlainDecimalWithTheFewestDigits)
{
    const std::pair<float, const char*> cases[] = {
        {60.f, "60"},          {100.f, "100"},           {-40.f, "-40"},      {12.5f, "12.5"},
        {-0.25f, "-0.25"},     {0.05f, "0.05"},          {1.5f, "1.5"},       {0.1f, "0.1"},
        {3276.7f, "3276.7"},   {-3276.8f, "-3276.8"},    {10000.f, "10000"},  {100000.f, "100000"},
        {500000.f, "500000"},  {530000.f, "530000"},     {1e6f, "1000000"},   {1234567.f, "1234567"},
        {12345678.f, "12345680"}, {1e10f, "10000000000"}, {0.00001f, "0.00001"}, {-0.f, "0"},
        {1.0f / 3.0f, "0.3333333"}, {2.0f / 3.0f, "0.6666667"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(SingleText(value), QLatin1String(text)) << value;
}

// Every writer gets per-channel thresholds, offsets and scales needing 0, 1 or 2 decimals or seven
// digits, and no written field may take exponent form.
TEST_F(DispatchTest, EveryWriterWritesPlainDecimals)
{
    // Thresholds, scales, offsets and values needing 0, 1 and 2 decimals, and large ones.
    struct channel_values {
        float low, high, offset, scaleLow, scaleHigh, value;
    };
    const channel_values values[] = {
        {-40.f, 60.f, 0.f, -100.f, 100.f, 60.f},
        {-12.5f, 37.5f, 0.5f, -50.f, 1000.f, -40.f},
        {-0.25f, 0.05f, -1.25f, 0.f, 100000.f, 12.5f},
        {-100000.f, 1000000.f, 10.f, -1000000.f, 1000000.f, 3000.f},
    };
    const char* const files[] = {"n.pnd", "n.pnc", "n.sod", "n.soc", "n.qvd", "n.qvc", "n.tad", "n.qud", "n.quc"};
    // Matches a digit, "e" or "E", a sign and a digit, e.g. "1e+06".
    const QRegularExpression exponent(QStringLiteral("\\d[eE][+-]\\d"));
    for (const char* name : files) {
        SCOPED_TRACE(name);
        // The last four characters give ".pnd", ".qvc", ".quc" and so on; ".qv" and ".qu" are
        // tested separately so QV8 and Quenby files are told apart, and anything else (".tad") is
        // TalvoT.
        const QString key = QString::fromLatin1(name).right(4);
        const ModelType type = key.startsWith(QLatin1String(".p"))   ? ModelType::Pelion
                               : key.startsWith(QLatin1String(".s")) ? ModelType::Sorvex
                               : key.startsWith(QLatin1String(".qv")) ? ModelType::QV8
                               : key.startsWith(QLatin1String(".qu")) ? ModelType::Quenby
                                                                      : ModelType::TalvoT;
        // TalvoT files hold a single channel, so only the first row of values applies to them.
        const int channels = type == ModelType::TalvoT ? 1 : 4;
        LoggerRecord r = SampleRecord(type, channels);
        data_set set;
        FillData(r, set, 3, 1, 1);
        for (int k = 1; k <= channels; ++k) {
            const channel_values& v = values[k - 1];
            ChannelRecord& c = r.Voies(k);
            c.SeuilBas = v.low;
            c.SeuilHaut = v.high;
            c.Offset = v.offset;
            c.EchelleBasse = v.scaleLow;
            c.EchelleHaute = v.scaleHigh;
            set.MeasureData(2).Valeurs(k).Valeur = v.value;
        }
        QString file = path(QLatin1String(name));
        ASSERT_TRUE(SaveFileByExtension(file, r, set, {}, -1.0, -1.0));
        const QByteArray bytes = ReadAll(file);
        // The written bytes are decoded as Windows-1252 before matching.
        const QString text = platform::fromWindows1252(bytes);
        const QRegularExpressionMatch m = exponent.match(text);
        EXPECT_FALSE(m.hasMatch()) << "exponent form: " << m.captured().toStdString();
        // The thresholds appear as written fields wherever the file keeps them.
        QSet<QString> fields;
        // Splitting on CRLF and ";" and trimming yields every written field as a separate string.
        for (const QString& line : text.split(QStringLiteral("\r\n")))
            for (const QString& f : line.split(QLatin1Char(';')))
                fields.insert(f.trimmed());
        // TalvoT is skipped because with one channel only channel 1's thresholds would be written,
        // and the list includes channels 2 to 4 (e.g. "1000000" and "-100000" are channel 4's).
        if (type != ModelType::TalvoT)
            for (const char* t : {"60", "-40", "-12.5", "37.5", "-0.25", "0.05", "1000000", "-100000"})
                EXPECT_TRUE(fields.contains(QLatin1String(t))) << t;
        // What was written reads back as the same numbers.
        LoggerRecord back;
        data_set backSet;
        ASSERT_TRUE(OpenFileByExtension(file, back, backSet));
        // Thresholds must read back exactly equal, not merely close, for every channel written.
        for (int k = 1; k <= channels && type != ModelType::TalvoT; ++k) {
            EXPECT_EQ(back.Voies(k).SeuilBas, values[k - 1].low) << k;
            EXPECT_EQ(back.Voies(k).SeuilHaut, values[k - 1].high) << k;
        }
    }
}

// The shipped sample file must open without any warnings and with the expected channel, row, alarm
// and log counts.
TEST_F(DispatchTest, TheSampleDataFileOpens)
{
    LoggerRecord r;
    data_set set;
    const file_result res =
        OpenFileByExtension(QStringLiteral(TESSALY_SOURCE_DIR "/samples/Chambre-froide.pnd"), r, set);
    ASSERT_TRUE(res) << res.error.toStdString();
    EXPECT_TRUE(res.warnings.isEmpty()) << res.warnings.join(' ').toStdString();
    EXPECT_EQ(r.NbVoies, 4);
    EXPECT_EQ(r.NbMesures, 96);
    EXPECT_EQ(r.NbAlarmes, 2);
    EXPECT_EQ(r.NbLogs, 1);
}
