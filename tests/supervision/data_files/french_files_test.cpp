// Files as a French and an English machine write them (dates in the
// machine's order, grouped batteries, decimal commas, "Vrai"/"Faux", a Talvo
// file saved with a date window), rows of the radio tables that cannot be
// read, and files written under one locale and opened under another.
#include "data_files/Export_To_Excel.h"
#include "data_files/File_Dispatch.h"
#include "data_files_fixture.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>

namespace tessaly::testing {
namespace {

class FrenchFilesTest : public DataFilesTest {
protected:
    struct opened {
        file_result result;
        LoggerRecord record;
        data_set set;
        pelion_tables tables;
    };
    static opened Open(const QString& file)
    {
        opened o;
        o.result = OpenFileByExtension(file, o.record, o.set, &o.tables);
        return o;
    }
    // A copy of a fixture with line `from` replaced by `to` (and lines added).
    QString Variant(const char* fixture, const QString& name, const QString& from, const QString& to,
                    const QStringList& more = {})
    {
        QStringList lines = LinesOf(ReadAll(GoldenFile(fixture)));
        const qsizetype at = lines.indexOf(from);
        EXPECT_GE(at, 0) << from.toStdString();
        if (at >= 0)
            lines[at] = to;
        const QString file = path(name);
        WriteBytes(file, CrLf(lines + more));
        return file;
    }
    static QStringList LinesOf(const QByteArray& bytes)
    {
        QStringList lines = platform::fromWindows1252(bytes).split(QStringLiteral("\r\n"));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
};

const QString kModule2 = QStringLiteral("2;6;3;3\u00A0600;RF 1.3;1;1235;");

TEST_F(FrenchFilesTest, FilesOfAFrenchMachineOpenWithTheirValues)
{
    {
        SCOPED_TRACE("french.pnd");
        const opened o = Open(GoldenFile("french.pnd"));
        ASSERT_TRUE(o.result) << o.result.error.toStdString();
        EXPECT_FLOAT_EQ(o.tables.RfModules(1).Batterie, 4095.f);
        EXPECT_FLOAT_EQ(o.tables.RfModules(2).Batterie, 3600.f);
        EXPECT_FLOAT_EQ(o.tables.RfModules(3).Batterie, 980.f);
        EXPECT_EQ(o.record.NbModulesRf, 3);
        ASSERT_EQ(o.record.NbMesures, 2.f);
        EXPECT_FLOAT_EQ(o.set.MeasureData(1).Valeurs(4).Valeur, 123.4f);
        EXPECT_FLOAT_EQ(o.set.MeasureData(2).Valeurs(3).Valeur, -18.6f);
        EXPECT_TRUE(o.set.MeasureData(2).Valeurs(1).Alarme);
        EXPECT_EQ(o.record.NbAlarmes, 1);
    }
    {
        SCOPED_TRACE("french.pnc");
        const opened o = Open(GoldenFile("french.pnc"));
        ASSERT_TRUE(o.result) << o.result.error.toStdString();
        EXPECT_EQ(model_of(o.record), ModelType::PelionSorvexN);
        EXPECT_FLOAT_EQ(o.tables.RfModules(1).Batterie, 4095.f);
        EXPECT_EQ(o.tables.MbSlaves(1).CodeEsclave, -300);
        EXPECT_FLOAT_EQ(o.record.Voies(8).SeuilBas, -20.5f);
    }
    {
        SCOPED_TRACE("french.sod");
        const opened o = Open(GoldenFile("french.sod"));
        ASSERT_TRUE(o.result) << o.result.error.toStdString();
        EXPECT_FLOAT_EQ(o.record.Voies(2).SeuilBas, -18.5f);
        EXPECT_FLOAT_EQ(o.record.Voies(2).SeuilHaut, 4.5f);
        EXPECT_FLOAT_EQ(o.record.Voies(1).Offset, 0.2f);
        EXPECT_TRUE(o.record.Voies(1).Valide);
        EXPECT_TRUE(o.record.Voies(2).AlarmeValide);
        ASSERT_EQ(o.record.NbMesures, 3.f);
        EXPECT_FLOAT_EQ(o.set.MeasureData(1).Valeurs(1).Valeur, 21.5f);
        EXPECT_FALSE(o.set.MeasureData(1).Valeurs(1).Alarme);
        EXPECT_FLOAT_EQ(o.set.MeasureData(1).Valeurs(2).Valeur, -3.2f);
        EXPECT_TRUE(o.set.MeasureData(1).Valeurs(2).Alarme);
        EXPECT_FLOAT_EQ(o.set.MeasureData(2).Valeurs(1).Valeur, 1234.5f);
        EXPECT_FLOAT_EQ(o.set.MeasureData(2).Valeurs(2).Valeur, -0.1f);
    }
    {
        SCOPED_TRACE("french.qvd");
        const opened o = Open(GoldenFile("french.qvd"));
        ASSERT_TRUE(o.result) << o.result.error.toStdString();
        EXPECT_FLOAT_EQ(o.record.Voies(5).SeuilHaut, 10.5f);
        ASSERT_EQ(o.record.NbMesures, 3.f);
        const MeasureRecord& m = o.set.MeasureData(1);
        EXPECT_FLOAT_EQ(m.Valeurs(1).Valeur, 12.5f);
        EXPECT_TRUE(m.Valeurs(1).Alarme);
        EXPECT_FLOAT_EQ(m.Valeurs(3).Valeur, -14.2f);
        EXPECT_TRUE(m.Valeurs(4).Alarme);
        EXPECT_FLOAT_EQ(m.Valeurs(5).Valeur, 1016.7f);
    }
    {
        // Saved with a date window: the head counts the record's 96 rows.
        SCOPED_TRACE("french.tad");
        const opened o = Open(GoldenFile("french.tad"));
        ASSERT_TRUE(o.result) << o.result.error.toStdString();
        ASSERT_EQ(o.record.NbMesures, 3.f);
        EXPECT_FLOAT_EQ(o.set.MeasureData(1).Valeurs(1).Valeur, 61.5f);
        EXPECT_FLOAT_EQ(o.set.MeasureData(3).Valeurs(1).Valeur, -0.5f);
    }
    EXPECT_TRUE(answers.asked().empty());
}

// A module or slave row that cannot be read is passed over in a data or
// usage-log file: the rest opens and the user is told which row was left
// out. A configuration file, which is written into recorders as read, and a
// file that ends inside the rows are refused.
TEST_F(FrenchFilesTest, AnUnreadableModuleOrSlaveRowIsPassedOverAndTold)
{
    const QString badModule = QStringLiteral("2;6;3;trois;RF 1.3;1;1235;");
    const QString badSlave = QStringLiteral("1;17;x;2;");
    const QStringList log{QStringLiteral("..."), QStringLiteral("[LOG]"), QStringLiteral("2026-02-13 08:00:00;Mise en route")};
    const QString pnd = Variant("french.pnd", QStringLiteral("m.pnd"), kModule2, badModule);
    const QString pnl = Variant("french.pnc", QStringLiteral("s.pnl"), QStringLiteral("1;17;-300;2;"), badSlave, log);

    answers.clear();
    const opened d = Open(pnd);
    ASSERT_TRUE(d.result) << d.result.error.toStdString();
    EXPECT_EQ(d.record.NbMesures, 2.f);
    EXPECT_FLOAT_EQ(d.tables.RfModules(1).Batterie, 4095.f);
    EXPECT_EQ(d.tables.RfModules(2).Adresse, 0);
    EXPECT_EQ(d.tables.RfModules(3).Adresse, 7);
    EXPECT_EQ(d.record.NbModulesRf, 2);
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_TRUE(answers.asked()[0].text.contains(QStringLiteral("wireless module, row 2: ") + badModule))
        << answers.asked()[0].text.toStdString();

    answers.clear();
    const opened l = Open(pnl);
    ASSERT_TRUE(l.result) << l.result.error.toStdString();
    EXPECT_EQ(l.record.NbLogs, 1);
    EXPECT_EQ(l.tables.MbSlaves(1).Adresse, 0);
    EXPECT_EQ(l.record.NbEsclavesMb, 0);
    EXPECT_EQ(l.record.NbVoies, 8);
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_TRUE(answers.asked()[0].text.contains(QStringLiteral("MODBUS slave, row 1: ") + badSlave));

    // Refused: the same row in a configuration file, and a data file that
    // ends inside its module rows.
    QStringList cut = LinesOf(ReadAll(GoldenFile("french.pnd")));
    cut = cut.first(cut.indexOf(kModule2) + 1);
    WriteBytes(path(QStringLiteral("cut.pnd")), CrLf(cut));
    for (const QString& file : {Variant("french.pnc", QStringLiteral("m.pnc"), kModule2, badModule),
                                path(QStringLiteral("cut.pnd"))}) {
        SCOPED_TRACE(file.toStdString());
        answers.clear();
        EXPECT_FALSE(Open(file).result);
        ASSERT_EQ(answers.asked().size(), 1u);
        EXPECT_TRUE(SaysDamaged(answers.asked()[0].text)) << answers.asked()[0].text.toStdString();
    }
}

// A channel row that cannot be read (a sensor code of 256, as a recorder's
// register holding 256 was saved; a row cut short) is passed over in a
// configuration, data or usage-log file: the rest opens, the channel has the
// settings of a channel never set up, and the user is told which row.
TEST_F(FrenchFilesTest, AnUnreadableChannelRowIsPassedOverAndTold)
{
    const struct {
        const char* fixture;
        const char* name;
        int column; // the column of row 2 spoilt (from 1), 0: the row cut after its name
        const char* value;
    } cases[] = {
        {"golden.pnc", "sensor.pnc", 8, "256"},
        {"golden.pnc", "unit.pnc", 9, "256"},
        {"golden.pnc", "cut.pnc", 0, ""},
        {"golden.pnd", "sensor.pnd", 8, "256"},
        {"french.pnl", "sensor.pnl", 8, "256"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList lines = LinesOf(ReadAll(GoldenFile(c.fixture)));
        const qsizetype header = std::max(lines.indexOf(QStringLiteral("[CFGV]")), lines.indexOf(QStringLiteral("E[CFGV]")));
        ASSERT_GE(header, 0);
        QStringList row = lines[header + 2].split(QLatin1Char(';'));
        ASSERT_EQ(row.value(0), QStringLiteral("2"));
        if (c.column)
            row[c.column - 1] = QString::fromLatin1(c.value);
        else
            row = row.first(2);
        const QString bad = row.join(QLatin1Char(';'));
        const QString sound = Variant(c.fixture, QStringLiteral("sound") + QString::fromLatin1(c.name).right(4),
                                      lines[header + 2], lines[header + 2]);
        const QString spoilt = Variant(c.fixture, QString::fromLatin1(c.name), lines[header + 2], bad);
        const opened whole = Open(sound);
        ASSERT_TRUE(whole.result) << whole.result.error.toStdString();
        answers.clear();
        const opened o = Open(spoilt);
        ASSERT_TRUE(o.result) << o.result.error.toStdString();
        ASSERT_EQ(answers.asked().size(), 1u);
        EXPECT_TRUE(answers.asked()[0].text.startsWith(ResText(3070))) << answers.asked()[0].text.toStdString();
        EXPECT_TRUE(answers.asked()[0].text.contains("channel, row 2: " + bad.left(60)))
            << answers.asked()[0].text.toStdString();
        EXPECT_TRUE(o.result.warnings.join("\n").contains("channel row 2 left out"));
        EXPECT_EQ(o.record.NbVoies, whole.record.NbVoies);
        const ChannelRecord& unset = o.record.Voies(2);
        EXPECT_FALSE(unset.Valide);
        EXPECT_TRUE(unset.Nom.isEmpty());
        EXPECT_FLOAT_EQ(unset.SeuilHaut, 250.0f);
        EXPECT_EQ(unset.NatureCapteur, 0);
        EXPECT_EQ(unset.CodeUnite, 0);
        for (int n = 1; n <= o.record.NbVoies; ++n) {
            if (n != 2) {
                EXPECT_TRUE(o.record.Voies(n) == whole.record.Voies(n)) << "channel " << n;
            }
        }
        EXPECT_EQ(o.record.NbMesures, whole.record.NbMesures);
        EXPECT_EQ(o.record.NbLogs, whole.record.NbLogs);
    }
    SetTextLanguage(text_language::French);
    EXPECT_EQ(ResText(3071).arg(2), QString::fromUtf8("voie, ligne 2 : "));
    SetTextLanguage(text_language::English);
}

// A channel row of a configuration whose number names another channel
// (row 2 numbered 3, readable or not): channel 3 takes the first readable row
// that names it (its own row when row 2 cannot be read), channel 2, which no
// row filled, takes the settings of a channel never set up, never what was
// shown before, and the row passed over is told.
TEST_F(FrenchFilesTest, AChannelRowNamingAnotherChannelWipesNeither)
{
    for (const bool readable : {true, false}) {
        SCOPED_TRACE(readable ? "readable" : "unreadable");
        QStringList lines = LinesOf(ReadAll(GoldenFile("golden.pnc")));
        const qsizetype header = std::max(lines.indexOf(QStringLiteral("[CFGV]")), lines.indexOf(QStringLiteral("E[CFGV]")));
        ASSERT_GE(header, 0);
        QStringList row = lines[header + 2].split(QLatin1Char(';'));
        ASSERT_EQ(row.value(0), QStringLiteral("2"));
        row[0] = QStringLiteral("3");
        if (!readable)
            row[7] = QStringLiteral("256");
        const QString name = readable ? QStringLiteral("renumbered.pnc") : QStringLiteral("renumbered-bad.pnc");
        const QString spoilt = Variant("golden.pnc", name, lines[header + 2], row.join(QLatin1Char(';')));
        const opened whole = Open(Variant("golden.pnc", QStringLiteral("whole.pnc"), lines[header + 2], lines[header + 2]));
        ASSERT_TRUE(whole.result);
        answers.clear();
        opened o;
        o.record = whole.record;
        o.record.Voies(2).Nom = QStringLiteral("Shown before");
        o.result = OpenFileByExtension(spoilt, o.record, o.set, &o.tables);
        ASSERT_TRUE(o.result) << o.result.error.toStdString();
        ASSERT_EQ(answers.asked().size(), 1u);
        EXPECT_TRUE(answers.asked()[0].text.contains(readable ? "channel, row 3: " : "channel, row 2: "))
            << answers.asked()[0].text.toStdString();
        const ChannelRecord& unset = o.record.Voies(2);
        EXPECT_FALSE(unset.Valide);
        EXPECT_TRUE(unset.Nom.isEmpty());
        if (!readable)
            EXPECT_TRUE(o.record.Voies(3) == whole.record.Voies(3)) << "channel 3 keeps its own row";
        else
            EXPECT_EQ(o.record.Voies(3).Nom, whole.record.Voies(2).Nom) << "the first row naming channel 3 fills it";
        EXPECT_TRUE(o.record.Voies(1) == whole.record.Voies(1));
    }
}

// The dates of the record the French and English fixtures hold: rows on 5
// March 08:00, 13 March 15:17 and 1 December 2026 at midnight, alarm events on
// the first two, usage-log entries on the first two (and the third in a
// usage-log file).
const double kRowDates[] = {At(2026, 3, 5, 8, 0), At(2026, 3, 13, 15, 17), At(2026, 12, 1)};

// Every row, event and usage-log entry of an opened file on its date: rows
// (per channel), events and entries of the counts given.
void ExpectDates(const LoggerRecord& r, const data_set& set, int rows, const QList<double>& events,
                 const QList<double>& logs)
{
    const int channels = model_of(r) == ModelType::Quenby ? r.NbVoies : 1;
    for (int ch = 1; ch <= channels; ++ch) {
        ASSERT_EQ(static_cast<int>(r.Voies(ch).NbMesuresVoie), rows) << "channel " << ch;
        for (int i = 1; i <= rows; ++i)
            EXPECT_EQ(set.MeasureData(i).DateVoie(ch), kRowDates[i - 1]) << "row " << i << " channel " << ch;
    }
    ASSERT_EQ(r.NbAlarmes, events.size());
    for (int i = 1; i <= events.size(); ++i)
        EXPECT_EQ(set.EventData(i).DateEvt, events[i - 1]) << "event " << i;
    ASSERT_EQ(r.NbLogs, logs.size());
    for (int i = 1; i <= logs.size(); ++i)
        EXPECT_EQ(set.UsageLogData(i).DateLog, logs[i - 1]) << "entry " << i;
}

// The original's files of a French machine (05/03/2026 08:00:00) and of an
// English one (3/5/2026 8:00:00 AM) open with every row, event and entry on
// its date, whatever the user's locale: their own dates tell the order. A
// file whose days are all below 13 takes the user's order; one whose dates
// contradict each other is refused.
TEST_F(FrenchFilesTest, TheOriginalsFilesOpenOnTheirDates)
{
    const QList<double> twoEvents{kRowDates[0], kRowDates[1]};
    const QList<double> twoEntries{kRowDates[0], kRowDates[1]};
    const QList<double> threeEntries{kRowDates[0], kRowDates[1], kRowDates[2]};
    const double packedEvent = At(2026, 3, 13, 15, 17);
    for (const char* machine : {"french", "english"}) {
        const auto fixture = [&](const char* ext) { return QString::fromLatin1(machine) + QLatin1String(ext); };
        SCOPED_TRACE(machine);
        for (const QLocale& user : {QLocale(QLocale::French, QLocale::France), QLocale(QLocale::English, QLocale::UnitedStates)}) {
            SCOPED_TRACE(user.name().toStdString());
            const QLocale saved;
            QLocale::setDefault(user);
            {
                const opened o = Open(GoldenFile(fixture(".sod").toLatin1().constData()));
                ASSERT_TRUE(o.result) << o.result.error.toStdString();
                ExpectDates(o.record, o.set, 3, twoEvents, twoEntries);
            }
            {
                const opened o = Open(GoldenFile(fixture(".qvd").toLatin1().constData()));
                ASSERT_TRUE(o.result) << o.result.error.toStdString();
                ExpectDates(o.record, o.set, 3, twoEvents, twoEntries);
                EXPECT_TRUE(o.set.MeasureData(3).Valeurs(5).Alarme);
            }
            {
                const opened o = Open(GoldenFile(fixture(".tad").toLatin1().constData()));
                ASSERT_TRUE(o.result) << o.result.error.toStdString();
                ExpectDates(o.record, o.set, 3, {}, {});
            }
            {
                const opened o = Open(GoldenFile(fixture(".pnl").toLatin1().constData()));
                ASSERT_TRUE(o.result) << o.result.error.toStdString();
                ASSERT_EQ(o.record.NbLogs, 3);
                for (int i = 1; i <= 3; ++i)
                    EXPECT_EQ(o.set.UsageLogData(i).DateLog, threeEntries[i - 1]) << i;
            }
            {
                const opened o = Open(GoldenFile(fixture(".pnd").toLatin1().constData()));
                ASSERT_TRUE(o.result) << o.result.error.toStdString();
                ASSERT_EQ(o.record.NbLogs, 2);
                EXPECT_EQ(o.set.UsageLogData(1).DateLog, twoEntries[0]);
                EXPECT_EQ(o.set.UsageLogData(2).DateLog, twoEntries[1]);
                if (QLatin1String(machine) == QLatin1String("english"))
                    EXPECT_EQ(o.set.EventData(1).DateEvt, packedEvent);
            }
            // Every day below 13: the user's order.
            {
                const opened o = Open(GoldenFile("english_early.sod"));
                ASSERT_TRUE(o.result) << o.result.error.toStdString();
                ASSERT_EQ(o.record.NbMesures, 3.f);
                // In date order: 5 March, 12 March, 1 December month first;
                // 12 January, 3 May, 3 December day first.
                const bool monthFirst = user.language() == QLocale::English;
                EXPECT_EQ(o.set.MeasureData(1).DateVoie(1), monthFirst ? At(2026, 3, 5, 8, 0) : At(2026, 1, 12));
                EXPECT_EQ(o.set.MeasureData(2).DateVoie(1), monthFirst ? At(2026, 3, 12, 15, 17) : At(2026, 5, 3, 8, 0));
                EXPECT_EQ(o.set.MeasureData(3).DateVoie(1), monthFirst ? At(2026, 12, 1) : At(2026, 12, 3, 15, 17));
            }
            QLocale::setDefault(saved);
        }
    }
    EXPECT_TRUE(answers.asked().empty());

    // An English usage-log entry among French rows: the file's dates
    // contradict each other.
    const QStringList english = LinesOf(ReadAll(GoldenFile("english.sod")));
    const QString mixed = Variant("french.sod", QStringLiteral("mixed.sod"), QStringLiteral("13/03/2026 15:17:00;Arrêt"),
                                  english.last());
    answers.clear();
    EXPECT_FALSE(Open(mixed).result);
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_TRUE(SaysDamaged(answers.asked()[0].text)) << answers.asked()[0].text.toStdString();
    EXPECT_EQ(answers.asked()[0].text.section(QLatin1Char('\n'), 1), ResText(2583));
    EXPECT_TRUE(todaysLog().contains("contradict")) << todaysLog().constData();
}

// An English file whose rows are on 5 and 6 March (3/5, 3/6), or on 5, 13 and
// 14 March, beside one damaged row (31/4, no day of April): the damaged row
// neither decides nor contradicts the order; it is left out and told, the
// others keep their dates.
TEST_F(FrenchFilesTest, ADamagedDateNeitherTellsNorContradictsTheOrder)
{
    QStringList head = LinesOf(ReadAll(GoldenFile("english.sod")));
    head = head.first(head.indexOf(QStringLiteral("[Nombre d'alarme]")));
    const auto file = [&](const QString& name, const QStringList& rows) {
        QStringList lines = head;
        lines << QStringLiteral("[Nombre d'alarme]") << QStringLiteral("0")
              << QStringLiteral("Date et heure de l'alarme;Numéro de la voie;Code de l'alarme")
              << QStringLiteral("[Nombre de mesure]") << QString::number(rows.size())
              << QStringLiteral("Date heure;Température;Alarme");
        for (const QString& row : rows)
            lines << row + QStringLiteral(";21.5;Faux;-3.2;Vrai");
        lines << QStringLiteral("[LOG]");
        WriteBytes(path(name), CrLf(lines));
        return path(name);
    };
    const struct {
        const char* name;
        QLocale user;
        QStringList rows;
        QList<double> dates;
    } cases[] = {
        {"nothing-else-tells.sod", QLocale(QLocale::English, QLocale::UnitedStates),
            {"3/5/2026 8:00:00 AM", "31/4/2026 8:00:00 AM", "3/6/2026 8:00:00 AM"},
            {At(2026, 3, 5, 8, 0), At(2026, 3, 6, 8, 0)}},
        {"a-later-date-tells.sod", QLocale(QLocale::French, QLocale::France),
            {"3/5/2026 8:00:00 AM", "31/4/2026 8:00:00 AM", "3/13/2026 3:17:00 PM", "3/14/2026"},
            {At(2026, 3, 5, 8, 0), At(2026, 3, 13, 15, 17), At(2026, 3, 14)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QLocale saved;
        QLocale::setDefault(c.user);
        answers.clear();
        const opened o = Open(file(QLatin1String(c.name), c.rows));
        QLocale::setDefault(saved);
        ASSERT_TRUE(o.result) << o.result.error.toStdString();
        ASSERT_EQ(o.record.NbMesures, static_cast<float>(c.dates.size()));
        for (int i = 1; i <= c.dates.size(); ++i)
            EXPECT_EQ(o.set.MeasureData(i).DateVoie(1), c.dates[i - 1]) << i;
        ASSERT_EQ(answers.asked().size(), 1u);
        EXPECT_TRUE(answers.asked()[0].text.contains(QStringLiteral("Measurement rows that cannot be read: 1")))
            << answers.asked()[0].text.toStdString();
    }
}

// Files an earlier version wrote with the user's short date (its year in four
// digits) under Hungarian, Korean and Bulgarian settings open on their dates
// for a French and an American user.
TEST_F(FrenchFilesTest, FilesOfAnEarlierVersionUnderOtherSettingsOpen)
{
    const struct {
        const char* locale;
        const char* format; // the short date with its year in four digits
    } earlier[] = {
        {"hu_HU", "yyyy. MM. dd."},
        {"ko_KR", "yyyy. M. d."},
        {"bg_BG", "d.MM.yyyy '\u0433'."},
    };
    const QByteArray english = ReadAll(GoldenFile("english.sod"));
    for (const auto& e : earlier) {
        SCOPED_TRACE(e.locale);
        // What that version wrote: the short date, a four-digit year, then the
        // time unless it is midnight; Windows-1252 bytes.
        QString format = QLocale(QLatin1String(e.locale)).dateFormat(QLocale::ShortFormat);
        if (!format.contains(QLatin1String("yyyy")))
            format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
        ASSERT_EQ(format, QString::fromUtf8(e.format));
        QString text = platform::fromWindows1252(english);
        text.replace(
            QStringLiteral("3/5/2026 8:00:00 AM"), QDate(2026, 3, 5).toString(format) + QStringLiteral(" 08:00:00"));
        text.replace(
            QStringLiteral("3/13/2026 3:17:00 PM"), QDate(2026, 3, 13).toString(format) + QStringLiteral(" 15:17:00"));
        text.replace(QStringLiteral("12/1/2026"), QDate(2026, 12, 1).toString(format));
        const QString file = path(QLatin1String(e.locale) + QStringLiteral(".sod"));
        WriteBytes(file, platform::toWindows1252(text));
        for (const QLocale& user :
            {QLocale(QLocale::French, QLocale::France), QLocale(QLocale::English, QLocale::UnitedStates)}) {
            SCOPED_TRACE(user.name().toStdString());
            const QLocale saved;
            QLocale::setDefault(user);
            const opened o = Open(file);
            QLocale::setDefault(saved);
            ASSERT_TRUE(o.result) << o.result.error.toStdString();
            ExpectDates(o.record, o.set, 3, {kRowDates[0], kRowDates[1]}, {kRowDates[0], kRowDates[1]});
        }
    }
    EXPECT_TRUE(answers.asked().empty());
}

// One record written under each locale: rows on 5 March 08:00, 13 March 15:17
// and 1 December 2026 00:00, alarm events on the first two, usage-log entries
// on the last two.
LoggerRecord TravellingRecord(ModelType type, int channels, data_set& set)
{
    LoggerRecord r;
    InitLoggerDefaults(r, type);
    r.NbVoies = static_cast<std::uint8_t>(channels);
    r.Identite = QStringLiteral("TV-1");
    for (int i = 1; i <= 3; ++i)
        for (int k = 1; k <= channels; ++k) {
            set.MeasureData(i).DateVoie(k) = kRowDates[i - 1];
            set.MeasureData(i).Valeurs(k).Valeur = 10.f * i + k;
        }
    for (int k = 1; k <= kMaxChannels; ++k)
        r.Voies(k).NbMesuresVoie = k <= channels ? 3.f : 0.f;
    r.NbMesures = 3;
    for (int i = 1; i <= 2; ++i) {
        set.EventData(i).DateEvt = kRowDates[i - 1];
        set.EventData(i).Voie = 1;
        set.EventData(i).Code = static_cast<std::uint8_t>(i);
        set.UsageLogData(i).DateLog = kRowDates[i];
        set.UsageLogData(i).Texte = QStringLiteral("Arrêt n°%1").arg(i);
    }
    r.NbAlarmes = 2;
    r.NbLogs = 2;
    return r;
}

struct travelling_kind {
    const char* ext;
    ModelType type;
    int channels;
    bool events;
    bool rows;
};
const travelling_kind kTravellingKinds[] = {
    {".sod", ModelType::Sorvex, 2, true, true},     {".qvd", ModelType::QV8, 5, true, true},
    {".tad", ModelType::TalvoTH, 2, false, true},   {".pnd", ModelType::Pelion, 4, true, true},
    {".pnl", ModelType::Pelion, 4, false, false},   {".qud", ModelType::Quenby, 2, true, true},
};

// Run only as a child of the test below, under the locale it was given:
// writes the travelling record as every kind of file and the export, saves
// the French fixtures again, into $TESSALY_LOCALE_OUT/<tag>; then opens what
// every run wrote so far, each row, event and entry on its date.
TEST_F(FrenchFilesTest, LocaleChild)
{
    const QString out = qEnvironmentVariable("TESSALY_LOCALE_OUT");
    if (out.isEmpty())
        GTEST_SKIP() << "run by FilesTravelBetweenLocales";
    const QString mine = out + QLatin1Char('/') + qEnvironmentVariable("TESSALY_LOCALE_TAG");
    ASSERT_TRUE(QDir().mkpath(mine));
    for (const travelling_kind& k : kTravellingKinds) {
        SCOPED_TRACE(k.ext);
        data_set set;
        LoggerRecord r = TravellingRecord(k.type, k.channels, set);
        QString file = mine + QStringLiteral("/travel") + QLatin1String(k.ext);
        ASSERT_TRUE(SaveFileByExtension(file, r, set, {}, -1.0, -1.0));
        ASSERT_TRUE(Export_To_Excel(mine + QStringLiteral("/export") + QLatin1String(k.ext + 1) + QStringLiteral(".csv"), r, set));
    }
    for (const char* fixture : {"french.pnd", "french.pnc", "french.sod", "french.qvd", "french.tad", "french.pnl"}) {
        SCOPED_TRACE(fixture);
        opened o = Open(GoldenFile(fixture));
        ASSERT_TRUE(o.result) << o.result.error.toStdString();
        QString saved = mine + QStringLiteral("/saved") + QString::fromLatin1(fixture).right(4);
        ASSERT_TRUE(SaveFileByExtension(saved, o.record, o.set, o.tables, -1.0, -1.0));
    }
    // What every run wrote opens here, on its dates and values.
    QDirIterator files(out, {QStringLiteral("travel.*"), QStringLiteral("saved.*")}, QDir::Files,
                       QDirIterator::Subdirectories);
    int opened_files = 0;
    while (files.hasNext()) {
        const QString file = files.next();
        SCOPED_TRACE(file.toStdString());
        const opened o = Open(file);
        ASSERT_TRUE(o.result) << o.result.error.toStdString();
        ++opened_files;
        const QString ext = file.right(4);
        if (QFileInfo(file).baseName() == QLatin1String("saved")) {
            if (ext == QLatin1String(".sod"))
                EXPECT_FLOAT_EQ(o.set.MeasureData(2).Valeurs(1).Valeur, 1234.5f);
            if (ext == QLatin1String(".pnd") || ext == QLatin1String(".pnc") || ext == QLatin1String(".pnl"))
                EXPECT_FLOAT_EQ(o.tables.RfModules(1).Batterie, 4095.f);
            if (ext == QLatin1String(".sod") || ext == QLatin1String(".qvd") || ext == QLatin1String(".tad")) {
                EXPECT_EQ(o.set.MeasureData(1).DateVoie(1), kRowDates[0]);
                EXPECT_EQ(o.set.MeasureData(3).DateVoie(1), kRowDates[2]);
            }
            if (ext == QLatin1String(".pnl") || ext == QLatin1String(".pnd"))
                EXPECT_EQ(o.set.UsageLogData(2).DateLog, kRowDates[1]);
            continue;
        }
        for (const travelling_kind& k : kTravellingKinds) {
            if (ext != QLatin1String(k.ext))
                continue;
            ExpectDates(o.record, o.set, k.rows ? 3 : 0, k.events ? QList<double>{kRowDates[0], kRowDates[1]} : QList<double>{},
                        QLatin1String(k.ext) == QLatin1String(".tad") ? QList<double>{}
                                                                      : QList<double>{kRowDates[1], kRowDates[2]});
            if (k.rows)
                EXPECT_FLOAT_EQ(o.set.MeasureData(3).Valeurs(2).Valeur, 32.f);
        }
    }
    EXPECT_GE(opened_files, 12);
    EXPECT_TRUE(answers.asked().empty());
}

// Every kind of file written under French, English, no locale (the scheduled
// backup's) and Bulgarian settings (a short date outside Windows-1252) opens
// under each of the others with every row, event and entry on its date; the
// files come out byte for byte the same under every locale but for the QV8
// flags (words of the user's language); no file or export holds 0x1A (the
// substitute byte of a character Windows-1252 lacks); the export writes
// four-digit years on every line.
TEST_F(FrenchFilesTest, FilesTravelBetweenLocales)
{
    if (!qEnvironmentVariableIsEmpty("TESSALY_LOCALE_OUT"))
        GTEST_SKIP() << "a child run";
    const QString out = path(QStringLiteral("locales"));
    const struct {
        const char* tag;
        const char* locale;
    } runs[] = {{"fr", "fr_FR.UTF-8"}, {"en", "en_US.UTF-8"}, {"c", "C"}, {"bg", "bg_BG.UTF-8"},
                {"fr", "fr_FR.UTF-8"}, {"en", "en_US.UTF-8"}, {"c", "C"}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.locale);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TESSALY_LOCALE_OUT"), out);
        env.insert(QStringLiteral("TESSALY_LOCALE_TAG"), QLatin1String(run.tag));
        for (const char* name : {"LANG", "LC_ALL", "LC_NUMERIC", "LC_TIME", "LC_MESSAGES"})
            env.insert(QLatin1String(name), QLatin1String(run.locale));
        env.remove(QStringLiteral("LANGUAGE"));
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=FrenchFilesTest.LocaleChild"), QStringLiteral("--gtest_brief=1")});
        // The bound only catches a hang.
        ASSERT_TRUE(child.waitForFinished(120000));
        const QString said = QString::fromLocal8Bit(child.readAll());
        ASSERT_EQ(child.exitCode(), 0) << said.toStdString();
        ASSERT_FALSE(said.contains(QLatin1String("SKIPPED"))) << said.toStdString();
    }
    for (const char* name : {"travel.sod", "travel.tad", "travel.pnd", "travel.pnl", "travel.qud", "saved.pnd",
                             "saved.pnc", "saved.sod", "saved.pnl", "saved.tad"}) {
        const QByteArray fr = ReadAll(out + QStringLiteral("/fr/") + QLatin1String(name));
        ASSERT_FALSE(fr.isEmpty()) << name;
        for (const char* tag : {"en", "c", "bg"})
            EXPECT_EQ(fr, ReadAll(out + QLatin1Char('/') + QLatin1String(tag) + QLatin1Char('/') + QLatin1String(name)))
                << name << " " << tag;
    }
    EXPECT_TRUE(ReadAll(out + QStringLiteral("/fr/travel.sod")).contains("\r\n2026-03-13 15:17:00;1;2\r\n"));
    EXPECT_TRUE(ReadAll(out + QStringLiteral("/fr/travel.sod")).contains("\r\n2026-12-01;31;Faux;32;Faux\r\n"));
    EXPECT_TRUE(ReadAll(out + QStringLiteral("/fr/saved.pnd")).contains(";4095;"));
    // The export: the user's date, a four-digit year on every dated line.
    const QRegularExpression dated(QStringLiteral("^(\\d{1,2}\\D\\d{1,2}|\\d{1,2} \\w+)\\D(\\d+)\\b"));
    int files = 0;
    QDirIterator it(out, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        ++files;
        const QByteArray bytes = ReadAll(file);
        EXPECT_FALSE(bytes.contains('\x1A')) << file.toStdString();
        if (!QFileInfo(file).fileName().startsWith(QLatin1String("export")))
            continue;
        int datedLines = 0;
        for (const QString& line : platform::fromWindows1252(bytes).split(QStringLiteral("\r\n"))) {
            const QRegularExpressionMatch m = dated.match(line);
            if (!m.hasMatch())
                continue;
            ++datedLines;
            EXPECT_EQ(m.captured(2).size(), 4) << file.toStdString() << ": " << line.toStdString();
        }
        EXPECT_GE(datedLines, 3) << file.toStdString();
    }
    EXPECT_EQ(files, 4 * (2 * 6 + 6));
    // The export's grouped values are the same under every locale.
    for (const char* tag : {"fr", "en", "c", "bg"})
        EXPECT_TRUE(ReadAll(out + QLatin1Char('/') + QLatin1String(tag) + QStringLiteral("/exportsod.csv")).contains(";21.0;"))
            << tag;
}

} // namespace
} // namespace tessaly::testing
