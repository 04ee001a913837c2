// Files of the radio-capable family: line codecs, the golden files, round
// trips, the independent line checker and the configuration block's rules.
#include "core/Global_Data_Routines.h"
#include "data_files/Import_Export_PN.h"
#include "data_files/Pelion_Config_Sections.h"
#include "data_files/hex_lines.h"
#include "data_files_fixture.h"

#include <random>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// Every open and save of a test gets this same table set, so values one call stores are still
// there for the next call.
class PelionFilesTest : public DataFilesTest {
protected:
    // The radio and slave tables the files carry.
    pelion_tables tables;
};

// Checks the fast packed-date codec against the core routines on random 32-bit values, each
// printed as eight upper-case hex digits, zero-padded, as the core decoder reads them.
TEST(PelionLineCodecs, FastPackedDatesMatchTheCoreRoutines)
{
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; ++i) {
        const std::uint32_t v = rng();
        const QString text = QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0')).toUpper();
        ASSERT_EQ(hex_lines::packedToDate(v), DecodePackedDate(text)) << text.toStdString();
        // A random day count past 29221 plus a whole-second time of day. dateToPacked must accept
        // each such date, and its packed value, printed as hex, must equal EncodePackedDate's
        // text.
        const double date = 29221.0 + (rng() % 46000) + (rng() % 86400) / 86400.0;
        std::uint32_t packed = 0;
        ASSERT_TRUE(hex_lines::dateToPacked(date, packed));
        ASSERT_EQ(QStringLiteral("%1").arg(packed, 8, 16, QLatin1Char('0')).toUpper(), EncodePackedDate(date));
    }
}

// Worked example. The value -12.5 is -125 tenths, written as 16-bit two's complement FF83. The
// alarm on channel 3 sets mask bit 2, giving 0004. Five channels make 8 date + 4 mask + 5×4 values
// + 2 checksum = 34 characters.
TEST(PelionLineCodecs, MeasureLineOfTheWorkedExample)
{
    MeasureRecord m;
    m.DateVoie(1) = DecodePackedDate(QStringLiteral("5C4D7A20"));
    m.Valeurs(1).Valeur = -12.5f;
    m.Valeurs(3).Alarme = true;
    const std::string line = EncodeMeasureLine(m, 5);
    ASSERT_EQ(line.size(), 34u);
    EXPECT_EQ(line.substr(0, 16), "5C4D7A200004FF83");
    QStringList parts;
    ASSERT_TRUE(ParseMeasureLine(QString::fromStdString(line), 5, parts));
    // Seven parts: the date, the mask and the five values, so parts[2] is channel 1.
    EXPECT_EQ(parts.size(), 7);
    EXPECT_EQ(parts[2], QStringLiteral("FF83"));
    // The same line is refused for another channel count and with a checksum one off.
    EXPECT_FALSE(ParseMeasureLine(QString::fromStdString(line), 4, parts));
    std::string off = line;
    // Changes the last checksum digit to a different one, so the sum no longer comes to zero. Both
    // the text parser and the byte decoder must then refuse the line.
    off.back() = off.back() == '0' ? '1' : '0';
    EXPECT_FALSE(ParseMeasureLine(QString::fromStdString(off), 5, parts));
    MeasureRecord back;
    EXPECT_FALSE(DecodeMeasureLine(off, 5, back));
}

// The whole 16-bit range is written as it is, -3276.8 (raw 0x8000, a
// recorder's "no value" mark) included; only values beyond it saturate.
TEST(PelionLineCodecs, ValuesBeyondSixteenBitsSaturate)
{
    // The field holds raw -32768 to 32767 tenths. Here 3276.8 and -5000 fall outside it and are
    // counted as saturated. 3276.7 and the raw 0x8000 value fit and are written unchanged.
    MeasureRecord m;
    m.DateVoie(1) = DecodePackedDate(QStringLiteral("5C4D7A20"));
    m.Valeurs(1).Valeur = 3276.8f;
    m.Valeurs(2).Valeur = -5000.f;
    m.Valeurs(3).Valeur = 3276.7f;
    m.Valeurs(4).Valeur = static_cast<std::int16_t>(0x8000) / 10.0f; // as read from the recorder
    int saturated = 0;
    const std::string line = EncodeMeasureLine(m, 4, &saturated);
    EXPECT_EQ(saturated, 2);
    // Channel n starts at 8 + 4n, after the date and the mask, so this is channel 4's field.
    EXPECT_EQ(line.substr(8 + 16, 4), "8000");
    MeasureRecord back;
    ASSERT_TRUE(DecodeMeasureLine(line, 4, back));
    EXPECT_FLOAT_EQ(back.Valeurs(1).Valeur, 3276.7f);
    EXPECT_FLOAT_EQ(back.Valeurs(2).Valeur, -3276.8f);
    EXPECT_FLOAT_EQ(back.Valeurs(3).Valeur, 3276.7f);
    EXPECT_FLOAT_EQ(back.Valeurs(4).Valeur, -3276.8f);
}

// An event line is the packed date followed by the channel and the code as two hex digits each, so
// 0x13 and 2 give 1302. A line cut to 13 characters is refused. A usage-log line needs a
// date-time, a ';' and text.
TEST(PelionLineCodecs, EventLineAndUsageLogLine)
{
    EventRecord e;
    e.DateEvt = DecodePackedDate(QStringLiteral("5C4D7A20"));
    e.Voie = 0x13;
    e.Code = 2;
    const QString line = QString::fromStdString(EncodeEventLine(e));
    EXPECT_EQ(line.left(12), QStringLiteral("5C4D7A201302"));
    EventRecord back;
    ASSERT_TRUE(ParseEventLine(line, back));
    EXPECT_EQ(back.DateEvt, e.DateEvt);
    EXPECT_EQ(back.Voie, 0x13);
    EXPECT_FALSE(ParseEventLine(line.left(13), back));
    EXPECT_TRUE(IsUsageLogLine(QStringLiteral("2024-03-01 10:00:00;Arrêt")));
    EXPECT_FALSE(IsUsageLogLine(QStringLiteral("pas une date;x")));
    EXPECT_FALSE(IsUsageLogLine(QStringLiteral("2024-03-01 10:00:00")));
}

TEST_F(PelionFilesTest, GoldenDataFileReadsAsLaidOut)
{
    LoggerRecord r;
    // The type is set before opening because this firmware keeps the caller's type. Version is
    // major × 256 + minor, so 2.5 gives 517.
    set_model(r, ModelType::Pelion);
    data_set set;
    ASSERT_TRUE(OpenPelionDataFile(GoldenFile("golden.pnd"), r, set, tables));
    EXPECT_EQ(model_of(r), ModelType::Pelion); // firmware 2.5 keeps the caller's type
    EXPECT_EQ(r.Version, 2 * 256 + 5);
    EXPECT_EQ(r.NbVoies, 5);
    EXPECT_EQ(r.Periode, 15);
    EXPECT_EQ(r.NumSerie, QStringLiteral("PN-0042"));
    EXPECT_EQ(r.Voies(1).Nom, QStringLiteral("Température"));
    EXPECT_EQ(r.Voies(2).Nom, QStringLiteral("Hygrométrie"));
    EXPECT_TRUE(r.Voies(1).AlarmeValide);
    EXPECT_FLOAT_EQ(r.Voies(1).SeuilBas, -20.5f);
    EXPECT_EQ(r.Voies(1).NatureCapteur, 9);
    EXPECT_EQ(r.Voies(1).CodeUnite, 0);
    EXPECT_EQ(r.Entete1, QStringLiteral("Société Dupré"));
    EXPECT_EQ(r.Commentaire, QStringLiteral("Chambre froide été"));
    EXPECT_TRUE(r.OptPasserelle);
    EXPECT_TRUE(r.Buzzer);
    EXPECT_EQ(r.NbPasserelles, 2);
    EXPECT_EQ(tables.RfGateways(1).PanId, QStringLiteral("1A2B"));
    EXPECT_EQ(r.NbModulesRf, 1);
    EXPECT_FLOAT_EQ(tables.RfModules(1).Batterie, 3600.f);
    EXPECT_EQ(tables.RfModules(1).NumSerieRf, 0x1234);
    EXPECT_EQ(r.Relais(2), 3);

    ASSERT_EQ(r.NbAlarmes, 2); // the line with a wrong checksum is skipped
    EXPECT_EQ(set.EventData(1).Voie, 3);
    EXPECT_EQ(set.EventData(1).Code, 2);
    EXPECT_EQ(set.EventData(2).Voie, 0x10);
    EXPECT_EQ(set.EventData(1).DateEvt, At(2026, 2, 13, 15, 17));

    ASSERT_EQ(r.NbMesures, 2.f); // the line of four channels is skipped
    const MeasureRecord& m = set.MeasureData(1);
    EXPECT_FLOAT_EQ(m.Valeurs(1).Valeur, -12.5f);
    EXPECT_FLOAT_EQ(m.Valeurs(2).Valeur, 21.5f);
    EXPECT_FLOAT_EQ(m.Valeurs(4).Valeur, 3276.7f);
    EXPECT_FLOAT_EQ(m.Valeurs(5).Valeur, -3276.7f);
    EXPECT_TRUE(m.Valeurs(3).Alarme);
    EXPECT_FALSE(m.Valeurs(1).Alarme);
    EXPECT_EQ(m.DateVoie(5), At(2026, 2, 13, 15, 17));
    // Every channel of the second measurement carries an alarm.
    for (int k = 1; k <= 5; ++k)
        EXPECT_TRUE(set.MeasureData(2).Valeurs(k).Alarme);

    // The usage log is read back; its text keeps its ";".
    ASSERT_EQ(r.NbLogs, 2);
    EXPECT_EQ(set.UsageLogData(1).Texte, QStringLiteral("Démarrage; manuel"));
    EXPECT_EQ(set.UsageLogData(2).DateLog, At(2026, 2, 14));
}

TEST_F(PelionFilesTest, GoldenConfigurationOfFirmwareSix)
{
    LoggerRecord r;
    // Set before opening to show that reading a configuration file leaves the comment alone.
    // Version 1536 is 6 × 256, firmware 6.0.
    r.Commentaire = QStringLiteral("kept");
    ASSERT_TRUE(OpenPelionConfigFile(GoldenFile("golden.pnc"), r, tables));
    EXPECT_EQ(model_of(r), ModelType::PelionSorvexN); // firmware 6 with 8 channels
    EXPECT_EQ(r.Version, 1536);
    EXPECT_EQ(r.Commentaire, QStringLiteral("kept"));
    EXPECT_TRUE(r.OptModbusMaitre);
    EXPECT_EQ(r.NbEsclavesMb, 1);
    EXPECT_EQ(tables.MbSlaves(1).CodeEsclave, -300);
    EXPECT_EQ(r.Voies(8).Nom, QStringLiteral("Voie 8 é"));
    EXPECT_EQ(r.Voies(1).EtorNeutEnreg, 1); // column 20 read with firmware 6
    EXPECT_EQ(r.Voies(3).EtorNeutEnreg, 0);
}

TEST_F(PelionFilesTest, DataFileRoundTripsAndPassesTheChecker)
{
    LoggerRecord r = SampleRecord(ModelType::PelionSorvexN, 16);
    r.VersionText.clear(); // written as V6.0
    r.OptPasserelle = true;
    r.OptModbusMaitre = true;
    tables.RfModules(1).Adresse = 4;
    tables.RfModules(1).Batterie = 4095;
    tables.RfModules(1).NumSerieRf = 4660;
    tables.RfGateways(1).Canal = 12;
    tables.MbSlaves(2).Adresse = 9;
    data_set set;
    // The checker's output must be the two counts given to FillData, 40 and 500.
    FillData(r, set, 500, 40, 12);
    const QString file = path(QStringLiteral("rt.pnd"));
    ASSERT_TRUE(SavePelionDataFile(file, r, set, tables, -1.0, -1.0));
    const auto check = RunPythonFile(PeerScript("hex_line_checker.py"), {file});
    ASSERT_TRUE(check.ok) << check.err.toStdString();
    EXPECT_EQ(check.out.trimmed(), QStringLiteral("40 500"));
    const QStringList lines = FileLines(file);
    EXPECT_EQ(lines[1], QStringLiteral("V6.0"));

    // RF module 1 is cleared before reading, so the battery and serial checked at the end can only
    // have come from the file.
    tables.RfModules(1) = RfModule{};
    LoggerRecord back;
    data_set got;
    ASSERT_TRUE(OpenPelionDataFile(file, back, got, tables));
    EXPECT_EQ(model_of(back), ModelType::PelionSorvexN);
    ExpectSameData(r, set, back, got, 16);
    for (int k = 1; k <= 16; ++k) {
        const ChannelRecord& a = r.Voies(k);
        const ChannelRecord& b = back.Voies(k);
        EXPECT_EQ(a.Nom, b.Nom);
        EXPECT_EQ(a.Valide, b.Valide);
        EXPECT_EQ(a.SeuilBas, b.SeuilBas);
        EXPECT_EQ(a.SeuilHaut, b.SeuilHaut);
        EXPECT_EQ(a.Offset, b.Offset);
        EXPECT_EQ(a.TempoAlarme, b.TempoAlarme);
        EXPECT_EQ(a.EtorNeutEnreg, b.EtorNeutEnreg) << k;
        EXPECT_EQ(a.SortieAlarme, b.SortieAlarme);
    }
    EXPECT_EQ(back.Commentaire, r.Commentaire);
    EXPECT_EQ(back.Entete1, r.Entete1);
    EXPECT_EQ(back.Relais, r.Relais);
    EXPECT_EQ(tables.RfModules(1).Batterie, 4095.f);
    EXPECT_EQ(tables.RfModules(1).NumSerieRf, 4660);
    EXPECT_EQ(tables.MbSlaves(2).Adresse, 9);
}

// A value the 16-bit field cannot hold (here 5000, as another product's
// file may bring) is saved at its limit and the save says so; -3276.8 is
// no such value.
TEST_F(PelionFilesTest, ValuesPastTheFieldAreSavedAtItsLimitsAndSaid)
{
    LoggerRecord r = SampleRecord(ModelType::Pelion, 2);
    data_set set;
    FillData(r, set, 3, 0, 0);
    set.MeasureData(1).Valeurs(1).Valeur = 5000.0f;
    set.MeasureData(2).Valeurs(2).Valeur = -3276.8f;
    const QString file = path(QStringLiteral("clip.pnd"));
    // Only the 5000 is past the field, so exactly one value is clipped. -3276.8 is the field's
    // lower limit and is read back unchanged.
    const file_result saved = SavePelionDataFile(file, r, set, tables, -1.0, -1.0);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved.leftOut.clipped, 1);
    EXPECT_EQ(LeftOutOnSaveText(saved.leftOut), ResText(3153).arg(1));
    LoggerRecord back;
    data_set got;
    ASSERT_TRUE(OpenPelionDataFile(file, back, got, tables));
    EXPECT_FLOAT_EQ(got.MeasureData(1).Valeurs(1).Valeur, 3276.7f);
    EXPECT_FLOAT_EQ(got.MeasureData(2).Valeurs(2).Valeur, -3276.8f);
}

TEST_F(PelionFilesTest, EmptyVersionTextStillWritesItsLine)
{
    LoggerRecord r = SampleRecord(ModelType::Pelion, 4);
    // An empty version text still writes an empty line after [FWV]. Reading the file back replaces
    // "old" with empty text and gives Version 256.
    r.VersionText.clear();
    const QString file = path(QStringLiteral("v.pnc"));
    ASSERT_TRUE(SavePelionConfigFile(file, r, tables));
    const QStringList lines = FileLines(file);
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("[FWV]"));
    EXPECT_EQ(lines[1], QString());
    EXPECT_EQ(lines[2], QStringLiteral("[NBV]"));
    LoggerRecord back;
    back.VersionText = QStringLiteral("old");
    ASSERT_TRUE(OpenPelionConfigFile(file, back, tables));
    EXPECT_EQ(back.VersionText, QString());
    EXPECT_EQ(back.Version, 256);
    EXPECT_EQ(back.NbVoies, 4);
    EXPECT_EQ(back.Voies(4).Nom, r.Voies(4).Nom);
}

// A file of a record without a version text may have no line at all after
// "[FWV]": a section header where the version stands means no version, and
// the section it opens is read.
TEST_F(PelionFilesTest, AHeaderWhereTheVersionStandsMeansNoVersion)
{
    LoggerRecord r = SampleRecord(ModelType::Pelion, 4);
    r.VersionText.clear();
    data_set set;
    FillData(r, set, 20, 3, 2);
    // Each file is saved, then the empty version line is removed and the line now after [FWV] is
    // set to the case's header. Reading must give no version and still take the channel count,
    // period and names from that section.
    const struct {
        const char* file;
        const char* header; // the line after "[FWV]"
    } cases[] = {{"a.pnc", "[NBV]"}, {"b.pnc", "E[NBV]"}, {"c.pnd", "[NBV]"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString file = path(QLatin1String(c.file));
        const bool data = file.endsWith(QLatin1String(".pnd"));
        ASSERT_TRUE(data ? SavePelionDataFile(file, r, set, tables, -1.0, -1.0) : SavePelionConfigFile(file, r, tables));
        QStringList lines = FileLines(file);
        ASSERT_EQ(lines.mid(0, 3), (QStringList{QStringLiteral("[FWV]"), QString(), QStringLiteral("[NBV]")}));
        lines.removeAt(1);
        lines[1] = QLatin1String(c.header);
        // Written back with CR LF line ends.
        WriteBytes(file, CrLf(lines));
        LoggerRecord back;
        back.VersionText = QStringLiteral("old");
        data_set got;
        ASSERT_TRUE(data ? OpenPelionDataFile(file, back, got, tables) : OpenPelionConfigFile(file, back, tables));
        EXPECT_EQ(back.VersionText, QString());
        EXPECT_EQ(back.Version, 256);
        EXPECT_EQ(back.NbVoies, 4);
        EXPECT_EQ(back.Periode, r.Periode);
        EXPECT_EQ(back.Voies(4).Nom, r.Voies(4).Nom);
        if (data)
            ExpectSameData(r, set, back, got, 4);
    }
}

TEST_F(PelionFilesTest, ColumnTwentyFollowsTheMajorFirmware)
{
    struct row_case {
        ModelType type;
        QString version;
        int channels;
        bool column20;
        ModelType readBack;
    };
    // Per case, an empty version on the N models or a 6.x version writes the twentieth
    // ';'-separated column. "V 5.1" leaves it out, its value reads back as 0, and the type comes
    // back as Pelion.
    const row_case cases[] = {
        {ModelType::PelionSorvexN, QString(), 8, true, ModelType::PelionSorvexN},
        {ModelType::PelionDunmarkN, QString(), 5, true, ModelType::PelionDunmarkN},
        {ModelType::Pelion, QStringLiteral("V6.3"), 4, true, ModelType::Pelion},
        {ModelType::PelionSorvexN, QStringLiteral("V 5.1"), 16, false, ModelType::Pelion},
    };
    for (const row_case& c : cases) {
        LoggerRecord r = SampleRecord(c.type, c.channels);
        r.VersionText = c.version;
        const QString file = path(QStringLiteral("c20.pnc"));
        ASSERT_TRUE(SavePelionConfigFile(file, r, tables));
        const QStringList lines = FileLines(file);
        const QString row = lines[lines.indexOf(QStringLiteral("[CFGV]")) + 1];
        EXPECT_EQ(row.count(QLatin1Char(';')), c.column20 ? 20 : 19) << row.toStdString();
        LoggerRecord back;
        // The type starts as Pelion, so readBack shows exactly what the file decides.
        set_model(back, ModelType::Pelion);
        ASSERT_TRUE(OpenPelionConfigFile(file, back, tables));
        EXPECT_EQ(model_of(back), c.readBack);
        EXPECT_EQ(back.Voies(3).EtorNeutEnreg, c.column20 ? r.Voies(3).EtorNeutEnreg : 0);
    }
}

TEST_F(PelionFilesTest, DateWindowKeepsBoundsAndNeedsBoth)
{
    LoggerRecord r = SampleRecord(ModelType::Pelion, 2);
    data_set set;
    FillData(r, set, 10, 0, 0);
    const auto d = [&](int i) { return set.MeasureData(i).DateVoie(1); };
    const QString file = path(QStringLiteral("w.pnd"));
    struct window_case {
        double start, end;
        float rows;
    };
    // With -1.0 as one bound, no window applies and all ten rows are saved. Both bounds are
    // inclusive: rows 3 to 6 give four, and equal bounds keep one.
    const window_case cases[] = {
        {-1.0, d(4), 10}, // one bound only: everything
        {d(3), d(6), 4},
        {d(1), d(1), 1},
    };
    for (const window_case& c : cases) {
        ASSERT_TRUE(SavePelionDataFile(file, r, set, tables, c.start, c.end));
        LoggerRecord back;
        data_set got;
        ASSERT_TRUE(OpenPelionDataFile(file, back, got, tables));
        EXPECT_EQ(back.NbMesures, c.rows);
    }
}

TEST_F(PelionFilesTest, GatewaysFollowedDirectlyByModulesAndSerialForms)
{
    // A hand-written configuration. [OPT] declares two gateways while [CFGGW] lists three rows,
    // and [CFGRF] follows with no blank line between them. Each gateway row fills the slot of its
    // position, not the slot named by its first field.
    const QStringList lines{
        QStringLiteral("[FWV]"), QStringLiteral("V 8.0"), QStringLiteral("[NBV]"), QStringLiteral("0"),
        QStringLiteral("[PENR]"), QStringLiteral("1"), QStringLiteral("[S/N]"), QStringLiteral("X1"),
        QStringLiteral("[OPT]"), QStringLiteral("2;1;1;0;0;"), QStringLiteral("[CFGGW]"), QStringLiteral("1;a;b;3;v;"),
        QStringLiteral("2;c;d;3;v;"), QStringLiteral("0;e;f;3;v;"), QStringLiteral("[CFGRF]"),
        QStringLiteral("1;7;1;3,000;;1;00004660;"), QStringLiteral("16;0;0;0;0.0;0;0;"), QStringLiteral("[CFGV]"),
        QStringLiteral("[CFGR]"), QStringLiteral("0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;"), QStringLiteral("[ETL]"),
        QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("[COMM]")};
    WriteBytes(path(QStringLiteral("g.pnc")), CrLf(lines));
    // Slot 5 gets no row in the file, so it must keep this value.
    tables.RfGateways(5).PanId = QStringLiteral("old");
    LoggerRecord r;
    r.OptModbusMaitre = true;
    ASSERT_TRUE(OpenPelionConfigFile(path(QStringLiteral("g.pnc")), r, tables));
    EXPECT_EQ(r.NbPasserelles, 2);
    EXPECT_EQ(tables.RfGateways(3).PanId, QStringLiteral("e"));
    EXPECT_EQ(tables.RfGateways(5).PanId, QStringLiteral("old"));
    EXPECT_EQ(tables.RfModules(1).NumSerieRf, 4660); // bit 11 of 8.0 set: decimal
    EXPECT_TRUE(r.OptModbusMaitre);                // five option fields leave it
    // The option row also turns on both printer flags.
    EXPECT_TRUE(r.PrinterFitted);
    EXPECT_TRUE(r.PrintOnTheFly);
}

TEST_F(PelionFilesTest, UsageLogFileRoundTripsAndLeavesTheMeasurements)
{
    LoggerRecord r = SampleRecord(ModelType::Pelion, 3);
    data_set set;
    FillData(r, set, 5, 2, 30);
    const QString file = path(QStringLiteral("u.pnl"));
    ASSERT_TRUE(SavePelionLogFile(file, r, set, tables));
    LoggerRecord back = r;
    // NbLogs is reset so the count of 30 must come from the file. The preset 42 shows that opening
    // a usage-log file leaves the measurements as they were.
    back.NbLogs = 0;
    data_set got;
    got.MeasureData(1).Valeurs(1).Valeur = 42.f;
    ASSERT_TRUE(OpenPelionLogFile(file, back, got, tables));
    ASSERT_EQ(back.NbLogs, 30);
    for (int i = 1; i <= 30; ++i)
        EXPECT_EQ(got.UsageLogData(i), set.UsageLogData(i));
    EXPECT_EQ(got.MeasureData(1).Valeurs(1).Valeur, 42.f);
}

} // namespace
