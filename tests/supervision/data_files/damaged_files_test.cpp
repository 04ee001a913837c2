// Damaged, cut and hostile files of every kind: a clear failure, and the
// record, data set and tables exactly as they were.
#include "data_files/File_Dispatch.h"
#include "data_files/Global_Import_Export.h"
#include "data_files_fixture.h"

#include <QRegularExpression>
#include <random>

#include <sys/stat.h>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

class DamagedFilesTest : public DataFilesTest {
protected:
    struct snapshot {
        LoggerRecord record;
        float value = 0;
        std::int16_t events = 0;
        QString gateway;
    };
    void Prepare(LoggerRecord& r, data_set& set)
    {
        r = SampleRecord(ModelType::Pelion, 3);
        set.MeasureData(1).Valeurs(1).Valeur = 123.f;
        set.EventData(1).Code = 9;
        set.UsageLogData(1).Texte = QStringLiteral("kept");
        gd().RfGateways(1).PanId = QStringLiteral("keep");
    }
    static void ExpectUntouched(const LoggerRecord& r, const data_set& set, const LoggerRecord& before)
    {
        EXPECT_EQ(r, before);
        EXPECT_EQ(set.MeasureData(1).Valeurs(1).Valeur, 123.f);
        EXPECT_EQ(set.EventData(1).Code, 9);
        EXPECT_EQ(set.UsageLogData(1).Texte, QStringLiteral("kept"));
        EXPECT_EQ(gd().RfGateways(1).PanId, QStringLiteral("keep"));
    }
};

const char* const kGoldens[] = {"golden.pnc", "golden.pnd", "golden.pnl", "golden.soc", "golden.sod",
                                "golden.so2", "golden.qvc", "golden.qvd", "golden.tad"};

TEST_F(DamagedFilesTest, CutFilesFailAndChangeNothing)
{
    for (const char* name : kGoldens) {
        const QByteArray whole = ReadAll(GoldenFile(name));
        ASSERT_FALSE(whole.isEmpty()) << name;
        for (int tenth = 0; tenth <= 6; ++tenth) {
            SCOPED_TRACE(std::string(name) + " cut at " + std::to_string(tenth * 10) + "%");
            const QString file = path(QStringLiteral("cut") + QLatin1String(name).right(4));
            WriteBytes(file, whole.left(whole.size() * tenth / 10));
            LoggerRecord r;
            data_set set;
            Prepare(r, set);
            const LoggerRecord before = r;
            const file_result res = OpenFileByExtension(file, r, set);
            EXPECT_FALSE(res);
            EXPECT_FALSE(res.error.isEmpty());
            ExpectUntouched(r, set, before);
        }
    }
    // Every failure told the user the file is damaged.
    for (const auto& asked : answers.asked())
        EXPECT_TRUE(SaysDamaged(asked.text)) << asked.text.toStdString();
}

// A refused file says why, in the user's language, on a second line under
// "Fichier incorrect !" ("Corrupted file !"); the log keeps the reader's own
// words. A file of another kind says so, not that it was cut; rows left out
// because their dates contradict the order the file's earlier dates set say
// that.
TEST_F(DamagedFilesTest, ARefusedFileSaysWhyInTheUsersLanguage)
{
    const QByteArray tad = ReadAll(GoldenFile("golden.tad"));
    const QByteArray sod = ReadAll(GoldenFile("golden.sod"));
    const QByteArray pnd = ReadAll(GoldenFile("golden.pnd"));
    const QByteArray qvd = ReadAll(GoldenFile("golden.qvd"));
    const QByteArray dtl = ReadAll(QStringLiteral(TESSALY_SOURCE_DIR "/samples/Temperatures.dtl"));
    ASSERT_FALSE(tad.isEmpty() || sod.isEmpty() || pnd.isEmpty() || qvd.isEmpty() || dtl.isEmpty());
    std::mt19937 rng(76);
    QByteArray noise(3000, '\0');
    for (char& c : noise)
        c = static_cast<char>(rng() & 0xFF);
    // An alarm dated 13/03 sets the day first; the one row, 03/14, reads
    // only month first.
    const QByteArray contradicting = sod.left(sod.indexOf("[Nombre d'alarme]"))
        + "[Nombre d'alarme]\r\n1\r\ncols\r\n13/03/2026 08:00:00;1;3\r\n[Nombre de mesure]\r\n1\r\ncols\r\n"
          "03/14/2026 08:00:00;21.5;Faux;-3.2;Vrai\r\n[LOG]\r\n";
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("pipe.tad"))).constData(), 0600), 0);
    QDir().mkpath(path(QStringLiteral("folder.sod")));
    const struct {
        const char* name;
        QByteArray bytes; // nothing written when empty
        int cause;
        const char* logged;
    } cases[] = {
        {"last.tad", tad.left(tad.size() - 5), 2582, "no line end"},
        {"value.tad", tad + "2026-03-05 08:00:00;douze\r\n", 2580, "unreadable measurement line"},
        {"early.sod", sod.left(sod.indexOf("[Nombre d'alarme]")), 2581, "ends"},
        {"nodata.pnd", pnd.left(pnd.indexOf("[DATAS]")), 2581, "[DATAS]"},
        {"other.pnd", pnd.left(pnd.indexOf("[DATAS]") + 9) + "05/03/2026 08:00:00;4.5\r\n[LOG]\r\n", 2584,
            "none of the 1 measurement lines"},
        {"dtl.pnd", dtl, 2584, "no section"},
        {"noise.sod", noise, 2584, "no section"},
        {"noise.soc", noise, 2584, "no section"},
        {"noise.qvd", noise, 2584, "no section"},
        {"noise.pnc", noise, 2584, "no section"},
        {"early.qvd", qvd.left(qvd.indexOf("[Nombre d'alarme]") / 2), 2581, "ends"},
        {"contradict.sod", contradicting, 2583, "contradict"},
        {"pipe.tad", {}, 2586, "pipe"},
        {"folder.sod", {}, 2586, "folder"},
        {"missing.tad", {}, 2064, "missing.tad"},
    };
    for (const text_language language : {text_language::French, text_language::English}) {
        SetTextLanguage(language);
        SCOPED_TRACE(language == text_language::French ? "French" : "English");
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const QString file = path(QLatin1String(c.name));
            if (!c.bytes.isEmpty())
                WriteBytes(file, c.bytes);
            LoggerRecord r;
            data_set set;
            answers.clear();
            const file_result res = OpenFileByExtension(file, r, set);
            EXPECT_FALSE(res);
            ASSERT_EQ(answers.asked().size(), 1u);
            EXPECT_EQ(answers.asked()[0].text, ResText(2514) + QLatin1Char('\n') + ResText(c.cause));
            EXPECT_TRUE(res.error.contains(QLatin1String(c.logged))) << res.error.toStdString();
        }
    }
    // Their texts in each language.
    SetTextLanguage(text_language::French);
    EXPECT_EQ(ResText(2514), QStringLiteral("Fichier incorrect !"));
    EXPECT_EQ(ResText(2582), QStringLiteral("Sa dernière ligne n'a pas de fin de ligne : le fichier a été coupé."));
    SetTextLanguage(text_language::English);
    EXPECT_EQ(ResText(2584), QStringLiteral("It is not a file of this kind: a part every such file holds is missing."));
}

// A path of no kind the program opens (an unknown extension, not a storage
// folder) is refused as such: the reader shows nothing, its caller says the
// cause it gives.
TEST_F(DamagedFilesTest, AFileOfNoKnownKindIsRefusedAsSuch)
{
    WriteBytes(path(QStringLiteral("notes.xyz")), "some text\r\n");
    const struct {
        const char* name;
        file_damage damage;
    } cases[] = {
        {"notes.xyz", file_damage::unknown_kind},
        {"gone.xyz", file_damage::missing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoggerRecord r;
        data_set set;
        Prepare(r, set);
        const LoggerRecord before = r;
        answers.clear();
        const file_result res = OpenFileByExtension(path(QLatin1String(c.name)), r, set);
        EXPECT_FALSE(res);
        EXPECT_EQ(res.damage, c.damage);
        EXPECT_FALSE(res.told);
        EXPECT_TRUE(answers.asked().empty());
        ExpectUntouched(r, set, before);
    }
}

TEST_F(DamagedFilesTest, HostileCountsAreRefused)
{
    struct hostile_case {
        const char* name;
        QStringList lines;
    };
    const hostile_case cases[] = {
        {"a.pnc", {QStringLiteral("[FWV]"), QStringLiteral("V 2.5"), QStringLiteral("[NBV]"), QStringLiteral("200"),
                   QStringLiteral("[CFGV]"), QStringLiteral("[COMM]")}},
        {"b.soc", {QStringLiteral("[Version du Module]"), QStringLiteral("x"), QStringLiteral("[Nombre de voie]"),
                   QStringLiteral("17"), QStringLiteral("[Voies valides]")}},
        {"c.pnd", {QStringLiteral("[NBV]"), QStringLiteral("2"), QStringLiteral("[OPT]"), QStringLiteral("x;y;"),
                   QStringLiteral("[COMM]"), QStringLiteral("..."), QStringLiteral("[JALM]"), QStringLiteral("[DATAS]"),
                   QStringLiteral("[LOG]")}},
        {"d.sod", {QStringLiteral("[Nombre de voie]"), QStringLiteral("1"), QStringLiteral("[Code config relais alm]"),
                   QStringLiteral("1"), QStringLiteral("..."), QStringLiteral("[Nombre d'alarme]"), QStringLiteral("1"),
                   QStringLiteral("cols"), QStringLiteral("2010-05-12 10:00:00;40;1"),
                   QStringLiteral("[Nombre de mesure]"), QStringLiteral("0"), QStringLiteral("cols"),
                   QStringLiteral("[LOG]")}},
        {"e.pnd", {}},
    };
    for (const hostile_case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QLatin1String(c.name));
        WriteBytes(file, CrLf(c.lines));
        LoggerRecord r;
        data_set set;
        Prepare(r, set);
        const LoggerRecord before = r;
        EXPECT_FALSE(OpenFileByExtension(file, r, set));
        ExpectUntouched(r, set, before);
    }
}

// Every count of a golden file replaced by 2147483647: no file of that size
// can hold it, so the file is refused, never opened with 0 channels.
TEST_F(DamagedFilesTest, CountsNoFileCanHoldAreRefused)
{
    for (const char* name : kGoldens) {
        SCOPED_TRACE(name);
        QStringList lines = QString::fromLatin1(ReadAll(GoldenFile(name))).split(QStringLiteral("\r\n"));
        bool replaced = false;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            static const QStringList countHeaders{"[NBV]", "[Nombre de voie]", "[Nombre d'alarme]", "[Nombre de mesure]",
                                                  "[Nombre de log]"};
            bool isNumber = false;
            lines[i].toLongLong(&isNumber);
            if (countHeaders.contains(lines[i - 1]) && isNumber) {
                lines[i] = QStringLiteral("2147483647");
                replaced = true;
            }
        }
        if (!replaced)
            continue;
        const QString file = path(QStringLiteral("counts") + QLatin1String(name).right(4));
        WriteBytes(file, lines.join(QStringLiteral("\r\n")).toLatin1());
        LoggerRecord r;
        data_set set;
        Prepare(r, set);
        const LoggerRecord before = r;
        EXPECT_FALSE(OpenFileByExtension(file, r, set));
        ExpectUntouched(r, set, before);
    }
}

// Random damage (cuts, flipped bytes, dropped, doubled and swapped lines) over
// every reader: never a crash, and a failure leaves everything as it was.
TEST_F(DamagedFilesTest, RandomDamageOverAllReaders)
{
    std::mt19937 rng(20261214);
    QList<QPair<QString, QByteArray>> sources;
    for (const char* name : kGoldens)
        sources.append({QLatin1String(name).right(4), ReadAll(GoldenFile(name))});
    sources.append({QStringLiteral(".csv"),
                    CrLf({QStringLiteral("Date,Time,T1,T2"), QStringLiteral("2023-04-01,10:00:00,1.5,2"),
                          QStringLiteral("2023-04-01,10:01:00,1.6,")})});
    sources.append({QStringLiteral(".csv"),
                    CrLf({QStringLiteral("Date,Time,Source,Description,x,Severity,Information,By"),
                          QStringLiteral("2023-04-01,10:00:00,P,Door,,Minor,occured,")})});
    int failures = 0, successes = 0;
    for (const auto& [ext, whole] : sources) {
        for (int round = 0; round < 150; ++round) {
            QByteArray bytes = whole;
            const int kind = static_cast<int>(rng() % 5);
            if (kind == 0) {
                bytes.truncate(static_cast<qsizetype>(rng() % (bytes.size() + 1)));
            } else if (kind == 1) {
                for (int k = 0; k < 1 + static_cast<int>(rng() % 4) && !bytes.isEmpty(); ++k)
                    bytes[rng() % bytes.size()] = static_cast<char>(rng() & 0xFF);
            } else {
                QList<QByteArray> lines = bytes.split('\n');
                if (lines.size() > 2) {
                    const auto i = static_cast<qsizetype>(rng() % lines.size());
                    const auto j = static_cast<qsizetype>(rng() % lines.size());
                    if (kind == 2)
                        lines.removeAt(i);
                    else if (kind == 3)
                        lines.insert(i, lines[j]);
                    else
                        lines.swapItemsAt(i, j);
                }
                bytes = lines.join('\n');
            }
            const QString file = path(QStringLiteral("damaged") + ext);
            WriteBytes(file, bytes);
            LoggerRecord r;
            data_set set;
            Prepare(r, set);
            const LoggerRecord before = r;
            bool ok = false;
            if (ext == QLatin1String(".csv")) {
                ok = OpenUmbrinCsvFile(file, r, set) != 0;
            } else {
                ok = static_cast<bool>(OpenFileByExtension(file, r, set));
            }
            if (ok) {
                ++successes;
                EXPECT_LE(r.NbVoies, kMaxChannels);
                continue;
            }
            ++failures;
            ExpectUntouched(r, set, before);
        }
    }
    EXPECT_GT(failures, 0);
    EXPECT_GT(successes, 0);
    // A damaged workbook is refused as well.
    LoggerRecord r;
    data_set set;
    Prepare(r, set);
    const LoggerRecord before = r;
    for (int round = 0; round < 20; ++round) {
        QByteArray junk(512 + static_cast<int>(rng() % 4096), '\0');
        for (char& c : junk)
            c = static_cast<char>(rng() & 0xFF);
        junk.replace(0, 8, QByteArray::fromHex("D0CF11E0A1B11AE1"));
        WriteBytes(path(QStringLiteral("junk.xls")), junk);
        EXPECT_TRUE(OpenUmbrinXlsFile(path(QStringLiteral("junk.xls")), r, set));
        ExpectUntouched(r, set, before);
    }
}

// The lines of a file, CR LF cut off.
QStringList LinesOf(const QByteArray& bytes)
{
    QStringList lines = platform::fromWindows1252(bytes).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

// The count of lines a read left out, from its warnings.
long long LeftOut(const file_result& r)
{
    static const QRegularExpression count(QStringLiteral("^(\\d+) lines that are no"));
    for (const QString& w : r.warnings) {
        const QRegularExpressionMatch m = count.match(w);
        if (m.hasMatch())
            return m.captured(1).toLongLong();
    }
    return 0;
}

// A configuration of each model's format as the program writes it.
QByteArray WrittenFile(const QString& file, const LoggerRecord& record)
{
    QString target = file;
    const data_set none;
    EXPECT_TRUE(SaveFileByExtension(target, record, none, pelion_tables{}, -1.0, -1.0));
    return ReadAll(file);
}

// Every value of a configuration file is checked against its field's range,
// in whichever section it stands, and a file cut anywhere is refused: never a
// configuration half read.
TEST_F(DamagedFilesTest, ConfigurationFilesCheckEveryValueAndThatTheyAreWhole)
{
    LoggerRecord quenby = SampleRecord(ModelType::Quenby, 3);
    LoggerRecord dunmark = SampleRecord(ModelType::DunmarkN, 5);
    const QByteArray quc = WrittenFile(path(QStringLiteral("w.quc")), quenby);
    const QByteArray qvcN = WrittenFile(path(QStringLiteral("w.qvc")), dunmark);
    struct config_case {
        const char* name;
        QByteArray whole;
        // A value line after this header (its n-th, from 1) made out of range.
        const char* header;
        int valueLine;
        const char* outOfRange;
    };
    const config_case cases[] = {
        {"golden.qvc", ReadAll(GoldenFile("golden.qvc")), "[Offsets]", 5, "1e39"},
        {"golden.qvc", ReadAll(GoldenFile("golden.qvc")), "[Voies valides]", 4, "Peut-être"},
        {"n.qvc", qvcN, "[Tempo Alm Voies]", 5, "256"},
        {"n.qvc", qvcN, "[Configuration Sortie Relais]", 2, "-1"},
        {"golden.soc", ReadAll(GoldenFile("golden.soc")), "[Offsets]", 1, "1e39"},
        {"golden.soc", ReadAll(GoldenFile("golden.soc")), "[Temporisation d'alarme]", 1, "300"},
        {"golden.pnc", ReadAll(GoldenFile("golden.pnc")), "[CFGR]", 1, "0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;256;"},
        {"golden.pnc", ReadAll(GoldenFile("golden.pnc")), "[PENR]", 1, "x"},
        {"w.quc", quc, "[Num STOR alm]", 3, "256"},
        {"w.quc", quc, "[Seuils haut d'alarme]", 2, "1e39"},
        {"w.quc", quc, "[Code config relais alm]", 2, "-3"},
    };
    const auto expectRefused = [&](const QString& name, const QByteArray& bytes) {
        const QString file = path(QStringLiteral("damaged") + name.right(4));
        WriteBytes(file, bytes);
        LoggerRecord r;
        data_set set;
        Prepare(r, set);
        const LoggerRecord before = r;
        answers.clear();
        const file_result res = OpenFileByExtension(file, r, set);
        EXPECT_FALSE(res);
        ExpectUntouched(r, set, before);
        ASSERT_EQ(answers.asked().size(), 1u);
        EXPECT_TRUE(SaysDamaged(answers.asked()[0].text)) << answers.asked()[0].text.toStdString();
    };
    for (const config_case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.header);
        ASSERT_FALSE(c.whole.isEmpty());
        {
            // The file as it is opens.
            const QString file = path(QStringLiteral("sound") + QLatin1String(c.name).right(4));
            WriteBytes(file, c.whole);
            LoggerRecord r;
            data_set set;
            ASSERT_TRUE(OpenFileByExtension(file, r, set));
        }
        QStringList lines = LinesOf(c.whole);
        const qsizetype at = lines.indexOf(QString::fromUtf8(c.header));
        ASSERT_GE(at, 0);
        ASSERT_LT(at + c.valueLine, lines.size());
        lines[at + c.valueLine] = QString::fromUtf8(c.outOfRange);
        expectRefused(QLatin1String(c.name), CrLf(lines));
    }
    // Cut at a half, past three quarters, and inside the last section. (A
    // cut right where the smaller model's file ends cannot be told from it.)
    for (const auto& [name, whole] : {std::pair{"golden.pnc", ReadAll(GoldenFile("golden.pnc"))},
                                      std::pair{"golden.soc", ReadAll(GoldenFile("golden.soc"))},
                                      std::pair{"golden.qvc", ReadAll(GoldenFile("golden.qvc"))},
                                      std::pair{"n.qvc", qvcN}, std::pair{"w.quc", quc}}) {
        const QStringList lines = LinesOf(whole);
        for (const qsizetype keep : {lines.size() / 2, lines.size() * 3 / 4 + 1, lines.size() - 3}) {
            SCOPED_TRACE(std::string(name) + " cut after line " + std::to_string(keep));
            expectRefused(QLatin1String(name), CrLf(lines.first(keep)));
        }
    }
}

// Data files that are damaged, or another kind of file under the name, or
// whose last line lost its line end (a row cut short would read as a shorter
// value) are refused; a sound file with junk lines behind opens and tells the
// user how many entries it left out.
TEST_F(DamagedFilesTest, DataFilesRefuseDamageAndSayWhatTheyLeaveOut)
{
    const QStringList tad = LinesOf(ReadAll(GoldenFile("golden.tad")));
    // The last row cut inside (its humidity lost): a file cut at a line end
    // cannot be told from one saved with a date window.
    QStringList cutTad = tad;
    while (!cutTad.isEmpty() && cutTad.last().isEmpty())
        cutTad.removeLast();
    ASSERT_FALSE(cutTad.isEmpty());
    cutTad.last() = cutTad.last().left(cutTad.last().indexOf(QLatin1Char(';')) + 2);
    LoggerRecord panel = SampleRecord(ModelType::Quenby, 2);
    data_set panelSet;
    FillData(panel, panelSet, 5, 2, 1);
    QString qud = path(QStringLiteral("panel.qud"));
    ASSERT_TRUE(SaveFileByExtension(qud, panel, panelSet, pelion_tables{}, -1.0, -1.0));
    // The file without its last line end, and without the last character of
    // its last line too ("...;62;4" for 41).
    const auto unended = [](QByteArray bytes, int cut) {
        while (bytes.endsWith('\n') || bytes.endsWith('\r'))
            bytes.chop(1);
        bytes.chop(cut);
        return bytes;
    };
    struct refused_case {
        const char* name;
        QByteArray bytes;
    };
    const refused_case refused[] = {
        {"cut_row.tad", CrLf(cutTad)},
        {"cut_end.tad", unended(ReadAll(GoldenFile("golden.tad")), 1)},
        {"unended.tad", unended(ReadAll(GoldenFile("golden.tad")), 0)},
        {"cut_end.sod", unended(ReadAll(GoldenFile("golden.sod")), 1)},
        {"cut_end.pnd", unended(ReadAll(GoldenFile("golden.pnd")), 1)},
        {"cut_end.pnl", unended(ReadAll(GoldenFile("golden.pnl")), 1)},
        {"cut_end.qvd", unended(ReadAll(GoldenFile("golden.qvd")) + "2011-07-01 12:20:00;Arret", 1)},
        {"cut_end.qud", unended(ReadAll(qud), 1)},
        {"qud.pnl", ReadAll(qud)},
        {"qud.pnd", ReadAll(qud)},
        {"sod.so2", ReadAll(GoldenFile("golden.sod"))},
        {"so2.sod", ReadAll(GoldenFile("golden.so2"))},
        {"long_line.qvd", ReadAll(GoldenFile("golden.qvd")) + QByteArray(70000, 'x') + "\r\n"},
        {"long_line.pnc", QByteArray(70000, 'x') + "\r\n" + ReadAll(GoldenFile("golden.pnc"))},
    };
    for (const refused_case& c : refused) {
        SCOPED_TRACE(c.name);
        const QString file = path(QLatin1String(c.name));
        WriteBytes(file, c.bytes);
        LoggerRecord r;
        data_set set;
        Prepare(r, set);
        const LoggerRecord before = r;
        answers.clear();
        EXPECT_FALSE(OpenFileByExtension(file, r, set));
        ExpectUntouched(r, set, before);
        EXPECT_EQ(answers.asked().size(), 1u);
    }
    EXPECT_TRUE(todaysLog().contains("longer than 65536 bytes"));

    // Junk lines behind a sound file: the file's own rows, and the count of
    // the lines left out (a .tad has no place for other lines: refused).
    QByteArray junk;
    for (int i = 0; i < 2000; ++i)
        junk += "#junk " + QByteArray::number(i) + ";x;y\r\n";
    for (const char* name : {"golden.pnd", "golden.pnl", "golden.sod", "golden.so2", "golden.qvd", "panel.qud",
                             "golden.tad"}) {
        SCOPED_TRACE(name);
        const QByteArray whole = QByteArray(name).startsWith("panel") ? ReadAll(qud) : ReadAll(GoldenFile(name));
        const QString sound = path(QStringLiteral("sound") + QLatin1String(name).right(4));
        const QString junked = path(QStringLiteral("junked") + QLatin1String(name).right(4));
        WriteBytes(sound, whole);
        WriteBytes(junked, whole + junk);
        LoggerRecord a, b;
        data_set setA, setB;
        const file_result soundRead = OpenFileByExtension(sound, a, setA);
        ASSERT_TRUE(soundRead);
        answers.clear();
        const file_result r = OpenFileByExtension(junked, b, setB);
        if (QLatin1String(name).endsWith(QLatin1String(".tad"))) {
            EXPECT_FALSE(r);
            continue;
        }
        ASSERT_TRUE(r) << r.error.toStdString();
        ASSERT_EQ(answers.asked().size(), 1u);
        EXPECT_TRUE(answers.asked()[0].text.contains(QStringLiteral("Usage-log entries that cannot be read: 2000")))
            << answers.asked()[0].text.toStdString();
        EXPECT_EQ(b.NbMesures, a.NbMesures);
        EXPECT_EQ(b.NbAlarmes, a.NbAlarmes);
        EXPECT_EQ(b.NbLogs, a.NbLogs);
        // The golden files hold a few damaged rows of their own.
        EXPECT_EQ(LeftOut(r), LeftOut(soundRead) + 2000) << r.warnings.join(QLatin1Char('\n')).toStdString();
    }
}

// A last line without its line end is refused only when it could be a value
// cut short: a section line ("[LOG]", the last line of a file with no
// usage-log entries) is whole, and the file opens.
TEST_F(DamagedFilesTest, ALastLineThatCannotBeCutIsWhole)
{
    const struct {
        const char* ext;
        ModelType type;
        int channels;
    } kinds[] = {{".sod", ModelType::Sorvex, 2}, {".qvd", ModelType::QV8, 5}, {".pnd", ModelType::Pelion, 4},
        {".qud", ModelType::Quenby, 2}, {".pnl", ModelType::Pelion, 4}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.ext);
        LoggerRecord r = SampleRecord(k.type, k.channels);
        data_set set;
        FillData(r, set, 5, 2, 0);
        QString file = path(QStringLiteral("whole") + QLatin1String(k.ext));
        ASSERT_TRUE(SaveFileByExtension(file, r, set, pelion_tables {}, -1.0, -1.0));
        QByteArray whole = ReadAll(file);
        ASSERT_TRUE(whole.endsWith("[LOG]\r\n"));
        LoggerRecord a;
        data_set setA;
        ASSERT_TRUE(OpenFileByExtension(file, a, setA));
        for (const QByteArray& bytes : {whole.chopped(2), whole.chopped(1)}) {
            SCOPED_TRACE(bytes.right(8).toStdString());
            WriteBytes(file, bytes);
            LoggerRecord b;
            data_set setB;
            answers.clear();
            const file_result opened = OpenFileByExtension(file, b, setB);
            ASSERT_TRUE(opened) << opened.error.toStdString();
            EXPECT_TRUE(answers.asked().empty());
            EXPECT_EQ(b.NbMesures, a.NbMesures);
            EXPECT_EQ(b.NbAlarmes, a.NbAlarmes);
        }
        // A section line cut short is not whole.
        WriteBytes(file, whole.chopped(3));
        LoggerRecord c;
        data_set setC;
        answers.clear();
        EXPECT_FALSE(OpenFileByExtension(file, c, setC));
    }
}

// The rows, events and usage-log entries an opened file left out are told to
// the user in one message, in the user's language: how many of each kind,
// unreadable or past what the arrays hold.
TEST_F(DamagedFilesTest, WhatAnOpenedFileLeftOutIsToldInTheUsersLanguage)
{
    // The golden data file holds an event line with a wrong checksum and a
    // measure line of another channel count.
    const struct {
        text_language language;
        const char* head;
        const char* events;
        const char* rows;
    } cases[] = {
        {text_language::English, "the rest of the file is open", "Alarm events that cannot be read: 1",
         "Measurement rows that cannot be read: 1"},
        {text_language::French, "le reste du fichier est ouvert", "Évènements d'alarme illisibles : 1",
         "Lignes de mesures illisibles : 1"},
    };
    for (const auto& c : cases) {
        SetTextLanguage(c.language);
        answers.clear();
        LoggerRecord r;
        data_set set;
        ASSERT_TRUE(OpenFileByExtension(GoldenFile("golden.pnd"), r, set));
        ASSERT_EQ(answers.asked().size(), 1u);
        const QString said = answers.asked()[0].text;
        for (const char* part : {c.head, c.events, c.rows})
            EXPECT_TRUE(said.contains(QString::fromUtf8(part))) << said.toStdString();
        EXPECT_EQ(said.count(QLatin1Char('\n')), 2) << said.toStdString(); // the head and the two kinds
    }
    SetTextLanguage(text_language::English);
    left_out_entries past;
    past.rowsPast = 5;
    past.logs = 2;
    EXPECT_EQ(LeftOutEntriesText(past).split(QLatin1Char('\n')).mid(1),
              QStringList({QStringLiteral("Measurement rows past the 530000 the program holds: 5"),
                           QStringLiteral("Usage-log entries that cannot be read: 2")}));
    EXPECT_EQ(LeftOutEntriesText(left_out_entries{}), QString());
}

// What is no file of these formats is refused before it is read: a folder, a
// device, a pipe (without waiting on it), a file larger than its format can
// hold; each with its log line.
TEST_F(DamagedFilesTest, OnlyRegularFilesWithinTheFormatsBoundsAreRead)
{
    for (const char* ext : {".pnc", ".pnd", ".pnl", ".soc", ".sod", ".so2", ".qvc", ".qvd", ".tad"}) {
        SCOPED_TRACE(ext);
        const QString folder = path(QStringLiteral("folder") + QLatin1String(ext));
        const QString device = path(QStringLiteral("zero") + QLatin1String(ext));
        const QString pipe = path(QStringLiteral("pipe") + QLatin1String(ext));
        const QString huge = path(QStringLiteral("huge") + QLatin1String(ext));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), device));
        ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        {
            // Sparse: no disk space is used for it.
            QFile f(huge);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_TRUE(f.resize(qint64(1) << 30));
        }
        const struct {
            QString file;
            const char* said;
        } cases[] = {{folder, "is a folder, not a file"},
                     {device, "is not a regular file (a device)"},
                     {pipe, "is not a regular file (a pipe)"},
                     {huge, "more than its format can hold"}};
        for (const auto& c : cases) {
            LoggerRecord r;
            data_set set;
            Prepare(r, set);
            const LoggerRecord before = r;
            answers.clear();
            const file_result res = OpenFileByExtension(c.file, r, set);
            EXPECT_FALSE(res);
            EXPECT_TRUE(res.error.contains(QLatin1String(c.said))) << res.error.toStdString();
            ExpectUntouched(r, set, before);
            EXPECT_TRUE(todaysLog().contains(QFile::encodeName(c.file))) << c.file.toStdString();
        }
    }
}

} // namespace
