// Opening a full radio-capable data file (530000 records of 16 channels, rows
// shuffled with 1 % repeated) and sorting and de-duplicating it, beside awk
// reading the same lines (the floor), taking their fields apart and decoding
// them, and saving the same data set; and, as the floor of any open, a process
// that only writes arrays of the same size (on a machine where new pages are
// dear, most of the open's time). Each step runs as a whole process of its
// own, so that its CPU time and peak memory are its own.
//   bench_data_files            runs everything and prints the figures
//   bench_data_files write F    writes F      bench_data_files open F    opens F
//   bench_data_files arrays     writes the arrays alone
#include "core/Global_Data_Routines.h"
#include "data_files/File_Dispatch.h"
#include "data_files/Import_Export_PN.h"
#include "platform/clock.h"
#include "bench_report.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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
    const file_result res = SaveFileByExtension(path, r, set, {}, -1.0, -1.0);
    const qint64 ms = t.elapsed();
    std::printf("save        %7lld ms  peak %6ld MiB (%ld MiB before saving)  %s\n", static_cast<long long>(ms),
                peakRssKiB() / 1024, before / 1024, res ? "ok" : qPrintable(res.error));
    return res ? 0 : 1;
}

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(u.ru_utime) + seconds(u.ru_stime);
}

int openFile(const QString& file)
{
    LoggerRecord r = fullRecord();
    const long before = peakRssKiB();
    const double start = cpuSeconds();
    // The steps of OpenFileByExtension for a ".pnd", timed one by one.
    set_model(r, ModelType::Pelion);
    pelion_tables tables;
    data_set set;
    const file_result res = OpenPelionDataFile(file, r, set, tables);
    const double read = cpuSeconds();
    SortLoadedData(r, set);
    const double sorted = cpuSeconds();
    RemoveDuplicateEvents(r, set);
    RemoveDuplicateMeasures(r, set);
    const double end = cpuSeconds();
    std::printf("  open: CPU before %.3f s, read %.3f s, sort %.3f s, dedup %.3f s; peak %ld MiB (%ld MiB before "
                "opening), %.0f records kept on channel 1  %s\n",
                start, read - start, sorted - read, end - sorted, peakRssKiB() / 1024, before / 1024,
                double(r.Voies(1).NbMesuresVoie), res ? "ok" : qPrintable(res.error));
    return res ? 0 : 1;
}

// The arrays of a full set, reserved once and written row by row, nothing read.
int writeArrays()
{
    data_set set;
    set.MeasureData.reserve(kMaxMeasures);
    MeasureRecord row;
    for (std::size_t i = 0; i < kMaxMeasures; ++i) {
        row.DateVoie.items.fill(double(i));
        if (!set.MeasureData.append(row))
            return 1;
    }
    return set.MeasureData.stored() == kMaxMeasures ? 0 : 1;
}

// The floor: awk reading every line, dropping its CR and checking its length.
const char* const kAwkLines = R"AWK(
{ sub(/\r$/, "") }
length($0) == 78 { n++ }
END { printf "%d lines\n", n }
)AWK";

// awk taking the date and the 16 value fields of each line apart (no arithmetic).
const char* const kAwkFields = R"AWK(
{ sub(/\r$/, "") }
length($0) == 78 { d = substr($0, 1, 8); for (c = 0; c < 16; c++) v = substr($0, 13 + 4 * c, 4); n++ }
END { printf "%d lines\n", n }
)AWK";

// awk splitting each line and decoding the date and the 16 values from hexadecimal.
const char* const kAwkDecode = R"AWK(
BEGIN { for (i = 0; i < 16; i++) h[substr("0123456789ABCDEF", i + 1, 1)] = i }
function hex(s,   v, i) { v = 0; for (i = 1; i <= length(s); i++) v = v * 16 + h[substr(s, i, 1)]; return v }
{ sub(/\r$/, "") }
length($0) == 78 { d = hex(substr($0, 1, 8)); for (c = 0; c < 16; c++) { v = hex(substr($0, 13 + 4 * c, 4)); if (v >= 32768) v -= 65536; s += v } n++ }
END { printf "%d lines, sum %d\n", n, s }
)AWK";

// One whole process: its CPU time (user + system, seconds) and peak resident memory (MiB).
struct process_cost {
    double cpu = 0;
    double peakMiB = 0;
    bool ok = false;
};

process_cost runProcess(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    process_cost cost;
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return cost;
    int status = 0;
    rusage u{};
    if (wait4(pid, &status, 0, &u) != pid)
        return cost;
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    cost.cpu = seconds(u.ru_utime) + seconds(u.ru_stime);
    cost.peakMiB = double(u.ru_maxrss) / 1024.0;
    cost.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return cost;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("write"))
        return writeFile(args[2]);
    if (args.size() == 3 && args[1] == QLatin1String("open"))
        return openFile(args[2]);
    if (args.size() == 2 && args[1] == QLatin1String("arrays"))
        return writeArrays();

    QTemporaryDir dir;
    const std::string self = app.applicationFilePath().toStdString();
    const std::string file = dir.filePath(QStringLiteral("full.pnd")).toStdString();
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::printf("data file: %d records x %d channels\n", kMaxMeasures, kMaxChannels);
    if (!runProcess({self, "write", file}).ok)
        return 1;
    std::printf("file size   %7.1f MiB\n", QFileInfo(QString::fromStdString(file)).size() / 1048576.0);

    // Whole processes on both sides, alternating, after a warm-up of each
    // (the file in the page cache); the medians of the CPU times are compared.
    constexpr int kRuns = 5;
    const std::vector<std::string> open{self, "open", file};
    const std::vector<std::string> lines{"awk", kAwkLines, file};
    const std::vector<std::string> fields{"awk", kAwkFields, file};
    const std::vector<std::string> decode{"awk", kAwkDecode, file};
    const std::vector<std::string> arrays{self, "arrays"};
    runProcess(open);
    runProcess(lines);
    std::vector<double> openCpu, openPeak, linesCpu, fieldsCpu, arraysCpu;
    for (int i = 0; i < kRuns; ++i) {
        const process_cost o = runProcess(open);
        if (!o.ok)
            return 1;
        openCpu.push_back(o.cpu);
        openPeak.push_back(o.peakMiB);
        linesCpu.push_back(runProcess(lines).cpu);
        fieldsCpu.push_back(runProcess(fields).cpu);
        arraysCpu.push_back(runProcess(arrays).cpu);
    }
    const double decodeCpu = runProcess(decode).cpu;
    const double arraysMiB = double(kMaxMeasures) * sizeof(MeasureRecord) / 1048576.0;
    const double ours = median(openCpu);
    const double floor = median(linesCpu);
    const double peak = median(openPeak);
    std::printf("CPU time (user + system), median of %d runs:\n", kRuns);
    std::printf("  open, sort and de-duplicate   %6.3f s\n", ours);
    std::printf("  awk reading the lines         %6.3f s  -> %.2f x\n", floor, ours / floor);
    std::printf("  awk taking the fields apart   %6.3f s  -> %.2f x\n", median(fieldsCpu), ours / median(fieldsCpu));
    std::printf("  awk decoding the fields       %6.3f s  -> %.2f x (one run)\n", decodeCpu, ours / decodeCpu);
    std::printf("  writing the arrays alone      %6.3f s  -> %.2f x\n", median(arraysCpu), ours / median(arraysCpu));
    std::printf("peak memory of the open process %.0f MiB = %.2f x the arrays (%.0f MiB)\n", peak, peak / arraysMiB,
                arraysMiB);
    bench::report_row("data file 530000x16: open CPU s (awk reading the lines)", ours, floor, 3.0);
    bench::report_row("data file 530000x16: open peak memory / arrays", peak / arraysMiB, 0, 1.2);
    return 0;
}
