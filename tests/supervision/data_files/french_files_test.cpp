// Files as a French machine writes them (grouped batteries, decimal commas,
// "Vrai"/"Faux", a Talvo file saved with a date window), rows of the radio
// tables that cannot be read, and files written under different locales.
#include "data_files/Export_To_Excel.h"
#include "data_files/File_Dispatch.h"
#include "data_files_fixture.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QProcess>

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
        ASSERT_EQ(o.record.NbMesures, 2.f);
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
        ASSERT_EQ(o.record.NbMesures, 1.f);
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
        EXPECT_EQ(answers.asked()[0].text, QStringLiteral("Corrupted file !"));
    }
}

// Run only as a child of the test below, under the locale it was given:
// opens the French fixtures and writes every kind of file and the export
// into $TESSALY_LOCALE_OUT/<tag>, then opens what every run wrote so far.
TEST_F(FrenchFilesTest, LocaleChild)
{
    const QString out = qEnvironmentVariable("TESSALY_LOCALE_OUT");
    if (out.isEmpty())
        GTEST_SKIP() << "run by FilesAreTheSameUnderEveryLocale";
    const QString mine = out + QLatin1Char('/') + qEnvironmentVariable("TESSALY_LOCALE_TAG");
    ASSERT_TRUE(QDir().mkpath(mine));
    for (const char* fixture : {"french.pnd", "french.pnc", "french.sod", "french.qvd", "french.tad"}) {
        SCOPED_TRACE(fixture);
        opened o = Open(GoldenFile(fixture));
        ASSERT_TRUE(o.result) << o.result.error.toStdString();
        const QString ext = QString::fromLatin1(fixture).right(4);
        if (ext == QLatin1String(".pnd")) {
            QString log = mine + QStringLiteral("/saved.pnl");
            ASSERT_TRUE(SaveFileByExtension(log, o.record, o.set, o.tables, -1.0, -1.0));
            // Usage-log dates take the locale's form: the data file is compared without them.
            o.record.NbLogs = 0;
        }
        QString saved = mine + QStringLiteral("/saved") + ext;
        ASSERT_TRUE(SaveFileByExtension(saved, o.record, o.set, o.tables, -1.0, -1.0));
        ASSERT_TRUE(Export_To_Excel(mine + QStringLiteral("/export") + ext.mid(1) + QStringLiteral(".csv"), o.record, o.set));
    }
    // What this run wrote opens again; so do the radio-capable files of every
    // run (the others hold dates in the form of the locale that wrote them).
    QDirIterator files(out, {QStringLiteral("saved.*")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        if (!file.startsWith(mine + QLatin1Char('/')) && !file.endsWith(QLatin1String(".pnd"))
            && !file.endsWith(QLatin1String(".pnc")))
            continue;
        SCOPED_TRACE(file.toStdString());
        const opened o = Open(file);
        ASSERT_TRUE(o.result) << o.result.error.toStdString();
        if (file.endsWith(QLatin1String(".pnd")) || file.endsWith(QLatin1String(".pnc")) || file.endsWith(QLatin1String(".pnl")))
            EXPECT_FLOAT_EQ(o.tables.RfModules(1).Batterie, 4095.f);
        if (file.endsWith(QLatin1String(".sod")))
            EXPECT_FLOAT_EQ(o.set.MeasureData(2).Valeurs(1).Valeur, 1234.5f);
    }
    EXPECT_TRUE(answers.asked().empty());
}

// The radio-capable files come out byte for byte the same under French and
// English settings and open again under both; no file or export written
// under any locale holds 0x1A (the substitute byte of a character
// Windows-1252 lacks).
TEST_F(FrenchFilesTest, FilesAreTheSameUnderEveryLocale)
{
    if (!qEnvironmentVariableIsEmpty("TESSALY_LOCALE_OUT"))
        GTEST_SKIP() << "a child run";
    const QString out = path(QStringLiteral("locales"));
    const struct {
        const char* tag;
        const char* locale;
    } runs[] = {{"fr", "fr_FR.UTF-8"}, {"en", "en_US.UTF-8"}, {"c", "C"}, {"fr", "fr_FR.UTF-8"}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.locale);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TESSALY_LOCALE_OUT"), out);
        env.insert(QStringLiteral("TESSALY_LOCALE_TAG"), QLatin1String(run.tag));
        for (const char* name : {"LANG", "LC_ALL", "LC_NUMERIC"})
            env.insert(QLatin1String(name), QLatin1String(run.locale));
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
    for (const char* name : {"saved.pnd", "saved.pnc"}) {
        const QByteArray fr = ReadAll(out + QStringLiteral("/fr/") + QLatin1String(name));
        ASSERT_FALSE(fr.isEmpty()) << name;
        EXPECT_EQ(fr, ReadAll(out + QStringLiteral("/en/") + QLatin1String(name))) << name;
        EXPECT_EQ(fr, ReadAll(out + QStringLiteral("/c/") + QLatin1String(name))) << name;
        EXPECT_TRUE(fr.contains(";4095;")) << name;
    }
    // The runs did run under their locales: the usage-log dates differ.
    EXPECT_NE(ReadAll(out + QStringLiteral("/fr/saved.pnl")), ReadAll(out + QStringLiteral("/en/saved.pnl")));
    int files = 0;
    QDirIterator it(out, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        ++files;
        EXPECT_FALSE(ReadAll(file).contains('\x1A')) << file.toStdString();
    }
    EXPECT_EQ(files, 3 * 11);
    // The export's grouped values are the same under every locale.
    for (const char* tag : {"fr", "en", "c"})
        EXPECT_TRUE(ReadAll(out + QLatin1Char('/') + QLatin1String(tag) + QStringLiteral("/exportsod.csv")).contains(";1,234.5;"))
            << tag;
}

} // namespace
} // namespace tessaly::testing
