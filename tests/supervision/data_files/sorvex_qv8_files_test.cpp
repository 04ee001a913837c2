// Sorvex and QV8 files: golden files, round trips, the model-type rules and
// the row parsers.
#include "data_files/Import_Export_QV8.h"
#include "data_files/Import_Export_SORVEX.h"
#include "data_files_fixture.h"

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// Has no members of its own; the golden files, paths, sample records and checks all come from
// DataFilesTest.
class SorvexQv8Test : public DataFilesTest {};

TEST_F(SorvexQv8Test, GoldenSorvexDataFile)
{
    LoggerRecord r;
    data_set set;
    // One call fills both the record and the data set from the same file.
    ASSERT_TRUE(OpenSorvexDataFile(GoldenFile("golden.sod"), r, set));
    // The comment "42" is a comment: no output section follows it.
    EXPECT_EQ(model_of(r), ModelType::Sorvex);
    EXPECT_EQ(r.Commentaire, QStringLiteral("42"));
    EXPECT_EQ(r.NbVoies, 2);
    EXPECT_EQ(r.Voies(1).Nom, QStringLiteral("Sonde été 1"));
    // The header keeps its stored width of 16 characters, trailing spaces included.
    EXPECT_EQ(r.Entete2, QStringLiteral("Dépôt           "));
    EXPECT_EQ(r.Entete2.size(), 16);
    EXPECT_EQ(r.Voies(2).EtorNeutEnreg, 2);
    EXPECT_FALSE(r.Voies(1).AlarmeValide);
    EXPECT_TRUE(r.Voies(2).AlarmeValide);
    EXPECT_EQ(r.Relais(1), 3);
    ASSERT_EQ(r.NbAlarmes, 2);
    EXPECT_EQ(set.EventData(2).Voie, 2);
    EXPECT_EQ(set.EventData(2).Code, 4);
    // NbMesures is a float, hence the comparison with 3.f.
    ASSERT_EQ(r.NbMesures, 3.f);
    EXPECT_EQ(set.MeasureData(1).DateVoie(2), At(2010, 5, 12, 10, 0));
    EXPECT_FLOAT_EQ(set.MeasureData(1).Valeurs(2).Valeur, -3.2f);
    EXPECT_TRUE(set.MeasureData(1).Valeurs(2).Alarme);
    // "E" in front, an empty value (missing) and an empty alarm field.
    EXPECT_FLOAT_EQ(set.MeasureData(2).Valeurs(1).Valeur, 21.6f);
    EXPECT_FLOAT_EQ(set.MeasureData(2).Valeurs(2).Valeur, kMissingValue);
    EXPECT_FALSE(set.MeasureData(2).Valeurs(2).Alarme);
    // A repeated date: the row is read from the repetition on.
    EXPECT_FLOAT_EQ(set.MeasureData(3).Valeurs(1).Valeur, 21.7f);
    EXPECT_TRUE(set.MeasureData(3).Valeurs(1).Alarme);
    ASSERT_EQ(r.NbLogs, 1);
    EXPECT_EQ(set.UsageLogData(1).Texte, QStringLiteral("Programmation"));
}

TEST_F(SorvexQv8Test, GoldenHexadecimalRows)
{
    LoggerRecord r;
    data_set set;
    ASSERT_TRUE(OpenSorvexDataFile(GoldenFile("golden.so2"), r, set));
    ASSERT_EQ(r.NbMesures, 2.f); // the row one character short is skipped
    const MeasureRecord& m = set.MeasureData(1);
    // Both channels carry the row's date.
    EXPECT_EQ(m.DateVoie(1), At(2010, 5, 12, 10, 0));
    EXPECT_EQ(m.DateVoie(2), At(2010, 5, 12, 10, 0));
    EXPECT_FLOAT_EQ(m.Valeurs(1).Valeur, 21.5f);
    EXPECT_TRUE(m.Valeurs(1).Alarme);
    EXPECT_FLOAT_EQ(m.Valeurs(2).Valeur, -1.0f);
    EXPECT_FALSE(m.Valeurs(2).Alarme);
}

TEST_F(SorvexQv8Test, GoldenConfigurationsGiveTheirTypes)
{
    LoggerRecord s;
    ASSERT_TRUE(OpenSorvexConfigFile(GoldenFile("golden.soc"), s));
    // The configuration file gives SorvexN, while the data file above gives Sorvex.
    EXPECT_EQ(model_of(s), ModelType::SorvexN);
    EXPECT_EQ(s.Relais(2), 3);
    EXPECT_EQ(s.Voies(2).SortieAlarme, 2);
    EXPECT_EQ(s.Commentaire, QString());
    LoggerRecord q;
    ASSERT_TRUE(OpenQv8ConfigFile(GoldenFile("golden.qvc"), q));
    EXPECT_EQ(model_of(q), ModelType::QV8);
    EXPECT_EQ(q.NbVoies, 5);
    EXPECT_EQ(q.TempoAlarmeGenerale, 20);
    EXPECT_TRUE(q.Voies(4).Valide);  // "True"
    EXPECT_TRUE(q.Voies(5).Valide);  // "1"
    EXPECT_FALSE(q.Voies(3).Valide); // "Faux"
    EXPECT_EQ(q.Voies(1).Nom, QStringLiteral("Fût n°1"));
    EXPECT_EQ(q.Commentaire, QString());
}

TEST_F(SorvexQv8Test, GoldenQv8DataFile)
{
    LoggerRecord r;
    data_set set;
    ASSERT_TRUE(OpenQv8DataFile(GoldenFile("golden.qvd"), r, set));
    // The type comes from the file's content: this .qvd opens as DunmarkN, and the round trip
    // below brings QV8 and DunmarkN back from the same file name.
    EXPECT_EQ(model_of(r), ModelType::DunmarkN);
    EXPECT_EQ(r.Commentaire, QStringLiteral("Chai été"));
    EXPECT_EQ(r.Relais(2), 3);
    EXPECT_EQ(r.Voies(5).TempoAlarme, 30);
    ASSERT_EQ(r.NbMesures, 2.f);
    // An empty value is the value of the row before.
    EXPECT_FLOAT_EQ(set.MeasureData(2).Valeurs(3).Valeur, 14.f);
    EXPECT_TRUE(set.MeasureData(2).Valeurs(4).Alarme);
    EXPECT_TRUE(set.MeasureData(1).Valeurs(1).Alarme);
    ASSERT_EQ(r.NbAlarmes, 1);
    EXPECT_EQ(set.EventData(1).Voie, 3);
}

TEST_F(SorvexQv8Test, SorvexRoundTripsBothTypes)
{
    for (ModelType type : {ModelType::Sorvex, ModelType::SorvexN}) {
        SCOPED_TRACE(int(type));
        // Eight channels, with SortieAlarme compared only for SorvexN.
        LoggerRecord r = SampleRecord(type, 8);
        r.Commentaire = QStringLiteral("42");
        data_set set;
        FillData(r, set, 200, 20, 5);
        const QString file = path(QStringLiteral("rt.sod"));
        ASSERT_TRUE(SaveSorvexDataFile(file, r, set, -1.0, -1.0));
        LoggerRecord back;
        data_set got;
        got.UsageLogData(1).Texte = QStringLiteral("old");
        back.NbLogs = 1;
        ASSERT_TRUE(OpenSorvexDataFile(file, back, got));
        EXPECT_EQ(model_of(back), type);
        EXPECT_EQ(back.Commentaire, QStringLiteral("42"));
        ExpectSameData(r, set, back, got, 8);
        for (int k = 1; k <= 8; ++k) {
            EXPECT_EQ(back.Voies(k).Nom, r.Voies(k).Nom);
            EXPECT_EQ(back.Voies(k).SeuilHaut, r.Voies(k).SeuilHaut);
            EXPECT_EQ(back.Voies(k).Offset, r.Voies(k).Offset);
            EXPECT_EQ(back.Voies(k).Valide, r.Voies(k).Valide);
            EXPECT_EQ(back.Voies(k).EtorNeutEnreg, r.Voies(k).EtorNeutEnreg);
            if (type == ModelType::SorvexN) {
                EXPECT_EQ(back.Voies(k).SortieAlarme, r.Voies(k).SortieAlarme);
            }
        }
        EXPECT_EQ(back.Relais(1), r.Relais(1));
        // Entete1 comes back padded, so it is trimmed before the comparison.
        EXPECT_EQ(back.Entete1.trimmed(), r.Entete1);
    }
}

TEST_F(SorvexQv8Test, Qv8RoundTripsWithTheFlagWordsOfTheLanguage)
{
    for (text_language language : {text_language::English, text_language::French}) {
        // The flag words written depend on the text language, so each language is saved and read
        // back.
        SetTextLanguage(language);
        for (ModelType type : {ModelType::QV8, ModelType::DunmarkN}) {
            LoggerRecord r = SampleRecord(type, 5);
            r.TempoAlarmeGenerale = 45;
            data_set set;
            FillData(r, set, 50, 3, 2);
            const QString file = path(QStringLiteral("rt.qvd"));
            ASSERT_TRUE(SaveQv8DataFile(file, r, set, -1.0, -1.0));
            const QString word = language == text_language::French ? QStringLiteral("Faux") : QStringLiteral("False");
            // The saved file holds the language's word for false.
            EXPECT_TRUE(FileLines(file).contains(word));
            LoggerRecord back;
            data_set got;
            ASSERT_TRUE(OpenQv8DataFile(file, back, got));
            EXPECT_EQ(model_of(back), type);
            EXPECT_EQ(back.TempoAlarmeGenerale, 45);
            EXPECT_EQ(back.Commentaire, r.Commentaire);
            ExpectSameData(r, set, back, got, 5);
        }
    }
}

TEST_F(SorvexQv8Test, RowParsers)
{
    MeasureRecord m;
    const QString d = QStringLiteral("2010-05-12 10:00:00");
    // A text row holds two dates, then a value and a flag for each channel; Vrai sets the alarm.
    EXPECT_TRUE(ParseSorvexTextRow(d + QStringLiteral(";") + d + QStringLiteral(";21.5;Vrai"), 1, m));
    EXPECT_FLOAT_EQ(m.Valeurs(1).Valeur, 21.5f);
    EXPECT_TRUE(m.Valeurs(1).Alarme);
    // Too few fields for two channels, a date that does not parse and an empty date each make the
    // row refused.
    EXPECT_FALSE(ParseSorvexTextRow(d + QStringLiteral(";21.5"), 2, m));
    EXPECT_FALSE(ParseSorvexTextRow(QStringLiteral("demain;21.5;Vrai"), 1, m));
    EXPECT_FALSE(ParseSorvexTextRow(QStringLiteral(";21.5;Vrai"), 1, m));
    // A hex row for 2 channels is exactly 20 characters; 19 or 21 are refused.
    EXPECT_TRUE(ParseSorvexHexRow(QStringLiteral("3cac5000000200d7fff6"), 2, m));
    EXPECT_FALSE(ParseSorvexHexRow(QStringLiteral("3CAC5000000200D7FFF"), 2, m));
    EXPECT_FALSE(ParseSorvexHexRow(QStringLiteral("3CAC5000000200D7FFF60"), 2, m));
    // A QV8 row holds a date, then a value and a flag for each of 5 channels: a missing last flag,
    // or a flag word such as Oui that is not taken, refuses the row.
    EXPECT_FALSE(ParseQv8Row(d + QStringLiteral(";1;Faux;2;Faux;3;Faux;4;Faux;5"), m));
    EXPECT_FALSE(ParseQv8Row(d + QStringLiteral(";1;Oui;2;Faux;3;Faux;4;Faux;5;Faux"), m));
    // An empty value keeps the one of the row before, 0 before the first row.
    MeasureRecord q;
    // q is reused across both calls, so the second row inherits the first's values: channels 2 and
    // 5 come back as 2 and 5, and the empty flag of channel 2 reads as no alarm.
    ASSERT_TRUE(ParseQv8Row(d + QStringLiteral(";;Faux;2;Faux;3;Faux;4;Faux;5;Vrai"), q));
    EXPECT_EQ(q.Valeurs(1).Valeur, 0.f);
    ASSERT_TRUE(ParseQv8Row(d + QStringLiteral(";7;Faux;;;3;Faux;4;Faux;;Faux"), q));
    EXPECT_EQ(q.Valeurs(2).Valeur, 2.f);
    EXPECT_FALSE(q.Valeurs(2).Alarme);
    EXPECT_EQ(q.Valeurs(5).Valeur, 5.f);
    // A lone semicolon counts as an event row; an empty line and a section header do not.
    EXPECT_TRUE(IsSorvexEventRow(QStringLiteral(";")));
    EXPECT_FALSE(IsSorvexEventRow(QString()));
    EXPECT_FALSE(IsQv8EventRow(QStringLiteral("[Nombre de mesure]")));
}

TEST_F(SorvexQv8Test, SemicolonAmongTheAlarmRowsIsADamagedFile)
{
    QStringList lines = FileLines(GoldenFile("golden.sod"));
    // The ';' goes just before the measure-count section, among the alarm rows.
    lines.insert(lines.indexOf(QStringLiteral("[Nombre de mesure]")), QStringLiteral(";"));
    WriteBytes(path(QStringLiteral("bad.sod")), CrLf(lines));
    LoggerRecord r = SampleRecord(ModelType::Sorvex, 3);
    const LoggerRecord before = r;
    data_set set;
    set.MeasureData(1).Valeurs(1).Valeur = 5;
    EXPECT_FALSE(OpenSorvexDataFile(path(QStringLiteral("bad.sod")), r, set));
    // A damaged file leaves the record and the data as they were, and the user is asked exactly
    // once.
    EXPECT_EQ(r, before);
    EXPECT_EQ(set.MeasureData(1).Valeurs(1).Valeur, 5);
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_TRUE(SaysDamaged(answers.asked()[0].text)) << answers.asked()[0].text.toStdString();
}

TEST_F(SorvexQv8Test, DataWindowKeepsFullCounts)
{
    LoggerRecord r = SampleRecord(ModelType::Sorvex, 2);
    data_set set;
    FillData(r, set, 10, 0, 0);
    const QString file = path(QStringLiteral("w.sod"));
    // Saves rows 2 to 4 only; the header still states all 10 rows, while reading back gives the 3
    // rows of the window, both ends included.
    ASSERT_TRUE(SaveSorvexDataFile(file, r, set, set.MeasureData(2).DateVoie(1), set.MeasureData(4).DateVoie(1)));
    const QStringList lines = FileLines(file);
    EXPECT_EQ(lines[lines.indexOf(QStringLiteral("[Nombre de mesure]")) + 1], QStringLiteral("10"));
    LoggerRecord back;
    data_set got;
    ASSERT_TRUE(OpenSorvexDataFile(file, back, got));
    EXPECT_EQ(back.NbMesures, 3.f);
}

} // namespace
