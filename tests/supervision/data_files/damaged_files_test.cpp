// Damaged, cut and hostile files of every kind: a clear failure, and the
// record, data set and tables exactly as they were.
#include "data_files/File_Dispatch.h"
#include "data_files/Global_Import_Export.h"
#include "data_files_fixture.h"

#include <random>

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
        EXPECT_EQ(asked.text, QStringLiteral("Corrupted file !"));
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

} // namespace
