// Talvo data file and recipes; the spreadsheet text export read back by
// Python's csv module.
#include "data_files/Export_To_Excel.h"
#include "data_files/Import_Export_TALVO.h"
#include "data_files_fixture.h"
#include "hostile_files.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

class TalvoExportTest : public DataFilesTest {};

TEST_F(TalvoExportTest, GoldenTalvoFileWithAFinalEmptyLine)
{
    LoggerRecord r;
    data_set set;
    ASSERT_TRUE(OpenTalvoDataFile(GoldenFile("golden.tad"), r, set));
    EXPECT_EQ(model_of(r), ModelType::TalvoTH);
    EXPECT_EQ(r.VersionText, QStringLiteral("8829"));
    EXPECT_EQ(r.Identite, QStringLiteral("TV-77 Étuve"));
    EXPECT_EQ(r.Entete2, r.Identite);
    EXPECT_FALSE(r.Entete1.isEmpty());
    EXPECT_EQ(r.PeriodeTalvo, 120);
    EXPECT_EQ(r.Commentaire, QStringLiteral("Four à pain"));
    ASSERT_EQ(r.NbMesures, 2.f);
    EXPECT_FLOAT_EQ(set.MeasureData(2).Valeurs(1).Valeur, 62.f);
    EXPECT_FLOAT_EQ(set.MeasureData(2).Valeurs(2).Valeur, 41.f);
    EXPECT_EQ(set.MeasureData(1).DateVoie(1), At(2012, 1, 5, 8, 0));
}

TEST_F(TalvoExportTest, TalvoRoundTripsBothModels)
{
    for (ModelType type : {ModelType::TalvoT, ModelType::TalvoTH}) {
        LoggerRecord r;
        InitLoggerDefaults(r, type);
        r.Identite = QStringLiteral("Étuve 3");
        r.PeriodeTalvo = 300;
        r.Commentaire.clear();
        data_set set;
        FillData(r, set, 100, 0, 0);
        for (long long i = 1; i <= 100; ++i)
            for (int k = 1; k <= kMaxChannels; ++k)
                set.MeasureData(i).Valeurs(k).Alarme = false; // the file carries no alarm flags
        const QString file = path(QStringLiteral("t.tad"));
        ASSERT_TRUE(SaveTalvoDataFile(file, r, set, -1.0, -1.0));
        const QStringList lines = FileLines(file);
        EXPECT_EQ(lines.value(5), QStringLiteral(" 1 "));
        EXPECT_EQ(lines.value(7), QStringLiteral(" 300 "));
        EXPECT_EQ(lines.value(10), QStringLiteral("[Mesures]"));
        LoggerRecord back;
        data_set got;
        ASSERT_TRUE(OpenTalvoDataFile(file, back, got));
        EXPECT_EQ(model_of(back), type);
        EXPECT_EQ(back.Commentaire, QString());
        EXPECT_EQ(back.PeriodeTalvo, 300);
        ExpectSameData(r, set, back, got, type == ModelType::TalvoTH ? 2 : 1, false, false);

        // A save of a date window writes the record's count and the rows of
        // the window; it reads back with those rows.
        ASSERT_TRUE(SaveTalvoDataFile(file, r, set, set.MeasureData(11).DateVoie(1), set.MeasureData(30).DateVoie(1)));
        EXPECT_EQ(FileLines(file).value(9), QStringLiteral("100"));
        EXPECT_EQ(FileLines(file).size(), 12 + 20);
        ASSERT_TRUE(OpenTalvoDataFile(file, back, got));
        EXPECT_EQ(back.NbMesures, 20.f);
        EXPECT_EQ(got.MeasureData(1).DateVoie(1), set.MeasureData(11).DateVoie(1));
    }
}

TEST_F(TalvoExportTest, RecipesAreCreatedWithTheirDefaults)
{
    recipe_table recipes;
    ASSERT_TRUE(LoadRecipes(recipes));
    EXPECT_EQ(recipes(99).Nom, QStringLiteral("Formula nr99"));
    EXPECT_FLOAT_EQ(recipes(1).Tstart, 55.f);
    const QStringList lines = FileLines(RecipeFilePath());
    EXPECT_EQ(lines.size(), 99 * 6);
    // A file of ten blocks leaves the others as they were.
    // A block is found by its header, in any case.
    WriteBytes(RecipeFilePath(), CrLf(lines.mid(0, 60))
                                     .replace("Formula nr3\r\n", platform::toWindows1252(QStringLiteral("Rôti\r\n")))
                                     .replace("[Recette 4]\r\n4\r\nFormula nr4", "[RECETTE 4]\r\n4\r\nFour"));
    recipes(50).Nom = QStringLiteral("kept");
    ASSERT_TRUE(LoadRecipes(recipes));
    EXPECT_EQ(recipes(3).Nom, QStringLiteral("Rôti"));
    EXPECT_EQ(recipes(4).Nom, QStringLiteral("Four"));
    EXPECT_EQ(recipes(50).Nom, QStringLiteral("kept"));
}

// A recipe file that is a pipe, a device, a folder or larger than 99 recipes
// can fill is passed over at once: the recipes keep their values, the log
// says why on one line, and nothing claims a failed save.
TEST_F(TalvoExportTest, WhatIsNoRecipeFileIsPassedOverAtOnce)
{
    for (const hostile_case& c : kHostileCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(MakeHostileFile(RecipeFilePath(), c.kind, kRecipeFileMaxBytes));
        recipe_table recipes;
        recipes(7).Nom = QStringLiteral("kept");
        const file_result r = LoadRecipes(recipes);
        EXPECT_TRUE(r);
        ASSERT_EQ(r.warnings.size(), 1);
        EXPECT_TRUE(r.warnings[0].contains(QLatin1String(c.said))) << r.warnings[0].toStdString();
        EXPECT_EQ(recipes(7).Nom, QStringLiteral("kept"));
        const QByteArray log = todaysLog();
        EXPECT_TRUE(log.contains("Recettes : lecture impossible")) << log.constData();
        EXPECT_FALSE(log.contains("\n/")) << log.constData(); // the reason stays on its line
    }
    // A file cut in a name keeps what stood before the cut.
    QFile::remove(RecipeFilePath());
    QDir(RecipeFilePath()).removeRecursively();
    recipe_table recipes;
    ASSERT_TRUE(LoadRecipes(recipes));
    const QByteArray whole = [] {
        QFile f(RecipeFilePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const qsizetype at = whole.indexOf("Formula nr2") + 4;
    WriteBytes(RecipeFilePath(), whole.left(at));
    recipe_table cut;
    ASSERT_TRUE(LoadRecipes(cut));
    EXPECT_EQ(cut(1).Nom, QStringLiteral("Formula nr1"));
    EXPECT_EQ(cut(2).Nom, QStringLiteral("Form"));
}

TEST_F(TalvoExportTest, ExportReadsBackThroughPythonsCsvModule)
{
    LoggerRecord r = SampleRecord(ModelType::Pelion, 3);
    data_set set;
    FillData(r, set, 4, 0, 0);
    set.MeasureData(2).Valeurs(1).Valeur = 1234.56f;
    const QString file = path(QStringLiteral("e.csv"));
    ASSERT_TRUE(Export_To_Excel(file, r, set));
    const char* script = R"(
import csv, json, sys
with open(sys.argv[1], newline="", encoding="cp1252") as f:
    print(json.dumps(list(csv.reader(f, delimiter=";"))))
)";
    const QString scriptFile = path(QStringLiteral("read.py"));
    WriteBytes(scriptFile, script);
    const auto run = RunPythonFile(scriptFile, {file});
    ASSERT_TRUE(run.ok) << run.err.toStdString();
    const QJsonArray rows = QJsonDocument::fromJson(run.out.toUtf8()).array();
    ASSERT_GT(rows.size(), 10);
    const auto cell = [&](int row, int col) { return rows[row].toArray()[col].toString(); };
    EXPECT_TRUE(cell(0, 0).startsWith(QStringLiteral("Settings of ")));
    EXPECT_EQ(cell(1, 0), QStringLiteral("Company : Société Dupré"));
    EXPECT_EQ(cell(5, 0), QStringLiteral("Index"));
    EXPECT_EQ(cell(5, 4), QStringLiteral("Alarm delay"));
    EXPECT_EQ(cell(6, 1), QStringLiteral("Température 1"));
    EXPECT_EQ(cell(7, 1), QStringLiteral("Disabled channel"));
    EXPECT_EQ(cell(6, 2), QStringLiteral("-19.5"));
    EXPECT_EQ(cell(9, 0), r.Commentaire);
    EXPECT_EQ(cell(10, 0), QStringLiteral("Events log"));
    EXPECT_EQ(cell(12, 0), QStringLiteral("NO EVENT"));
    EXPECT_EQ(cell(13, 0), QStringLiteral("Measures"));
    EXPECT_EQ(cell(14, 1), QStringLiteral("Température 1"));
    EXPECT_EQ(rows.size(), 15 + 4);
    EXPECT_EQ(cell(16, 1), QStringLiteral("1,234.6"));
}

// The small model's export: its own recording interval (in seconds, as it
// keeps it) and no threshold or alarm-delay columns, which it does not hold:
// never those another recorder left in the slot's record before a search
// gave the slot to it, nor an interval of 0 from a ".tad" file; no interval
// line when its own is not known.
TEST_F(TalvoExportTest, ExportOfTheSmallModelWritesOnlyItsOwnSettings)
{
    // The slot's record of a radio recorder (15 min, thresholds -19.5/9.25,
    // delay 11), then the small model found there.
    LoggerRecord r = SampleRecord(ModelType::Pelion, 3);
    r.Periode = 15;
    InitLoggerDefaults(r, ModelType::TalvoTH);
    r.PeriodeTalvo = 120;
    data_set set;
    FillData(r, set, 2, 0, 0);
    LoggerRecord fromFile;
    data_set fileSet;
    ASSERT_TRUE(OpenTalvoDataFile(GoldenFile("golden.tad"), fromFile, fileSet));
    ASSERT_EQ(fromFile.Periode, 0);
    LoggerRecord unknown = r;
    unknown.PeriodeTalvo = 0;
    struct Case {
        const char* name;
        const LoggerRecord& record;
        const data_set& set;
        const char* interval; // the interval line, or none
    };
    const Case cases[] = {
        {"after a search", r, set, "Recording interval : 120 seconds"},
        {"from a .tad file", fromFile, fileSet, "Recording interval : 120 seconds"},
        {"interval not known", unknown, set, nullptr},
    };
    const QString file = path(QStringLiteral("small.csv"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Export_To_Excel(file, c.record, c.set));
        const QStringList lines = FileLines(file);
        const qsizetype table = lines.indexOf(QStringLiteral("Channels settings"));
        ASSERT_GT(table, 0);
        const QStringList settings = lines.mid(0, table);
        EXPECT_EQ(settings.filter(QStringLiteral("Recording interval")),
                  c.interval ? QStringList {QLatin1String(c.interval)} : QStringList {});
        EXPECT_EQ(lines.value(table + 1), QStringLiteral("Index;Channel name;"));
        ASSERT_GE(c.record.NbVoies, 2);
        EXPECT_EQ(lines.value(table + 2), QStringLiteral("1;") + c.record.Voies(1).Nom + QLatin1Char(';'));
        EXPECT_EQ(lines.value(table + 3), QStringLiteral("2;") + c.record.Voies(2).Nom + QLatin1Char(';'));
        EXPECT_EQ(lines.value(table + 4), c.record.Commentaire.isEmpty() ? QStringLiteral("...") : c.record.Commentaire);
    }
}

TEST_F(TalvoExportTest, ExportOfTheQv8AndPanelModels)
{
    LoggerRecord q = SampleRecord(ModelType::QV8, 5);
    data_set set;
    FillData(q, set, 2, 0, 0);
    const QString file = path(QStringLiteral("q.csv"));
    ASSERT_TRUE(Export_To_Excel(file, q, set));
    QStringList lines = FileLines(file);
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("Alarm delay")));
    EXPECT_FALSE(lines[6].contains(QStringLiteral("Alarm delay")));

    LoggerRecord p = SampleRecord(ModelType::Quenby, 2);
    p.Voies(1).NbMesuresVoie = 2;
    p.Voies(2).NbMesuresVoie = 0;
    ASSERT_TRUE(Export_To_Excel(file, p, set));
    lines = FileLines(file);
    EXPECT_FALSE(lines[3].startsWith(QStringLiteral("Recording interval")));
    const qsizetype v1 = lines.indexOf(QStringLiteral("V01"));
    ASSERT_GT(v1, 0);
    EXPECT_EQ(lines.indexOf(QStringLiteral("V02")), v1 + 3);
    EXPECT_EQ(lines.size(), v1 + 4);
}

// Under a language with digits of its own (Arabic, Persian, Bengali) the
// export keeps the user's order of day, month and year but writes its dates
// and numbers with the digits 0-9: the file's code page has no other digits,
// and a spreadsheet reads none.
TEST_F(TalvoExportTest, ExportDatesAndNumbersUseTheDigitsZeroToNine)
{
    struct locale_case {
        QLocale locale;
        const char* firstRow; // the first measurement row
        const char* event;    // the start of the event line
    };
    const locale_case cases[] = {
        {QLocale(QLocale::Arabic, QLocale::Egypt), "01/03/2024 06:00:00;1,234.6;", "01/03/2024 06:15:00;"},
        {QLocale(QLocale::Persian, QLocale::Iran), "2024/03/01 06:00:00;1,234.6;", "2024/03/01 06:15:00;"},
        {QLocale(QLocale::Bengali, QLocale::Bangladesh), "01/03/2024 06:00:00;1,234.6;", "01/03/2024 06:15:00;"},
        {QLocale(QLocale::French, QLocale::France), "01/03/2024 06:00:00;1,234.6;", "01/03/2024 06:15:00;"},
    };
    for (const locale_case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        const QLocale saved;
        QLocale::setDefault(c.locale);
        LoggerRecord r = SampleRecord(ModelType::Pelion, 1);
        data_set set;
        FillData(r, set, 2, 1, 0);
        set.MeasureData(1).Valeurs(1).Valeur = 1234.56f;
        const QString file = path(QStringLiteral("digits.csv"));
        const bool written = static_cast<bool>(Export_To_Excel(file, r, set));
        QLocale::setDefault(saved);
        ASSERT_TRUE(written);
        EXPECT_FALSE(ReadAll(file).contains('\x1A'));
        const QStringList lines = FileLines(file);
        EXPECT_TRUE(lines.contains(QLatin1String(c.firstRow))) << lines.join('\n').toStdString();
        const QRegularExpression event(QLatin1Char('^') + QRegularExpression::escape(QLatin1String(c.event)));
        EXPECT_EQ(lines.filter(event).size(), 1) << lines.join('\n').toStdString();
    }
}

} // namespace
