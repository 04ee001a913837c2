// Opening a full radio-capable data file (530000 records of 16 channels, rows
// shuffled with 1 % repeated) and sorting and de-duplicating it, beside awk
// splitting the same lines and decoding the same hexadecimal fields (the floor
// of a line parser), and saving the same data set. Each step runs in its own
// process so that its peak memory is its own.
//   bench_data_files            runs everything and prints the figures
//   bench_data_files write F    writes F      bench_data_files open F    opens F
#include "core/Global_Data_Routines.h"
#include "program_state/global_data.h"
#include "data_files/File_Dispatch.h"
#include "data_files/Import_Export_PN.h"
#include "platform/clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <random>
#include <sys/resource.h>

using namespace tessaly;

namespace {

long peakRssKiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

LoggerRecord fullRecord()
{
    LoggerRecord r;
    set_model(r, ModelType::PelionSorvexN);
    r.VersionText = QStringLiteral("V6.0");
    r.NbVoies = kMaxChannels;
    for (int k = 1; k <= kMaxChannels; ++k)
        r.Voies(k).Nom = QStringLiteral("Voie %1").arg(k);
    return r;
}

int writeFile(const QString& file)
{
    LoggerRecord r = fullRecord();
    data_set set;
    const auto rows = set.MeasureData.first(kMaxMeasures);
    std::mt19937_64 rng(20261214);
    const QDateTime start(QDate(2025, 1, 1), QTime(0, 0));
    std::vector<std::size_t> order(kMaxMeasures);
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), rng);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // 1 % of the rows repeat the row before them in time.
        const std::size_t minute = order[i] - (order[i] % 100 == 1 ? 1 : 0);
        const double date = platform::toOleDate(start.addSecs(60 * static_cast<qint64>(minute)));
        for (int k = 1; k <= kMaxChannels; ++k) {
            rows[i].DateVoie(k) = date;
            rows[i].Valeurs(k).Valeur = static_cast<float>(static_cast<int>((minute * 7 + k * 13) % 4001) - 2000) / 10.f;
            rows[i].Valeurs(k).Alarme = (minute + k) % 11 == 0;
        }
    }
    r.NbMesures = kMaxMeasures;
    for (int k = 1; k <= kMaxChannels; ++k)
        r.Voies(k).NbMesuresVoie = kMaxMeasures;
    const long before = peakRssKiB();
    QElapsedTimer t;
    t.start();
    QString path = file;
    const file_result res = SaveFileByExtension(path, r, set, -1.0, -1.0);
    const qint64 ms = t.elapsed();
    std::printf("save        %7lld ms  peak %6ld MiB (%ld MiB before saving)  %s\n", static_cast<long long>(ms),
                peakRssKiB() / 1024, before / 1024, res ? "ok" : qPrintable(res.error));
    return res ? 0 : 1;
}

int openFile(const QString& file)
{
    LoggerRecord r = fullRecord();
    const long before = peakRssKiB();
    QElapsedTimer t;
    t.start();
    // The steps of OpenFileByExtension for a ".pnd", timed one by one.
    set_model(r, ModelType::Pelion);
    const file_result res = OpenPelionDataFile(file, r, gd().DataSet);
    const qint64 readMs = t.elapsed();
    SortLoadedData(r, gd().DataSet);
    RemoveDuplicateEvents(r, gd().DataSet);
    RemoveDuplicateMeasures(r, gd().DataSet);
    const qint64 ms = t.elapsed();
    std::printf("read        %7lld ms\nsort+dedup  %7lld ms\n", static_cast<long long>(readMs),
                static_cast<long long>(ms - readMs));
    const double arraysMiB = double(kMaxMeasures) * sizeof(MeasureRecord) / 1048576.0;
    const double peakMiB = peakRssKiB() / 1024.0;
    std::printf("open+sort   %7lld ms  peak %6.0f MiB = %.2f x the arrays (%.0f MiB; %ld MiB before opening)  "
                "%.0f records kept on channel 1  %s\n",
                static_cast<long long>(ms), peakMiB, peakMiB / arraysMiB, arraysMiB, before / 1024, double(r.Voies(1).NbMesuresVoie),
                res ? "ok" : qPrintable(res.error));
    return res ? 0 : 1;
}

// awk splits each line and decodes the date and the 16 values from hexadecimal.
const char* const kAwk = R"AWK(
BEGIN { for (i = 0; i < 16; i++) h[substr("0123456789ABCDEF", i + 1, 1)] = i }
function hex(s,   v, i) { v = 0; for (i = 1; i <= length(s); i++) v = v * 16 + h[substr(s, i, 1)]; return v }
{ sub(/\r$/, "") }
length($0) == 78 { d = hex(substr($0, 1, 8)); for (c = 0; c < 16; c++) { v = hex(substr($0, 13 + 4 * c, 4)); if (v >= 32768) v -= 65536; s += v } n++ }
END { printf "%d lines, sum %d\n", n, s }
)AWK";

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("write"))
        return writeFile(args[2]);
    if (args.size() == 3 && args[1] == QLatin1String("open"))
        return openFile(args[2]);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("full.pnd"));
    const auto run = [&](const QString& program, const QStringList& arguments) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        QElapsedTimer t;
        t.start();
        p.start(program, arguments);
        p.waitForFinished(-1);
        return t.elapsed();
    };
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::printf("data file: %d records x %d channels\n", kMaxMeasures, kMaxChannels);
    run(app.applicationFilePath(), {QStringLiteral("write"), file});
    std::printf("file size   %7.1f MiB\n", QFileInfo(file).size() / 1048576.0);
    const qint64 openMs = run(app.applicationFilePath(), {QStringLiteral("open"), file});
    std::printf("awk: ");
    const qint64 awkMs = run(QStringLiteral("awk"), {QString::fromLatin1(kAwk), file});
    std::printf("awk         %7lld ms  (split and hexadecimal decoding only)\n", static_cast<long long>(awkMs));
    std::printf("open process %6lld ms  = %.2f x the awk pass\n", static_cast<long long>(openMs),
                double(openMs) / double(awkMs));
    return 0;
}
