// Opening a full radio-capable data file (530000 records of 16 channels, rows
// shuffled with 1 % repeated) and sorting and de-duplicating it, beside the
// same-work floor: a lean program in this binary (so with the same start-up)
// that reads the same file into an array of the same records, sorts them by
// date and drops the repeated rows, keeping the same number. Its peak memory
// is set beside the arrays plus the memory the process held before the open.
// For context: awk reading the same lines, taking their fields apart and
// decoding them, and a process that only writes arrays of the same size (on a
// machine where new pages are dear, much of the open's time). Each side runs
// as a whole process of its own, so that its CPU time and peak memory are its own.
//   bench_data_files            runs everything and prints the figures
//   bench_data_files write F    writes F (write-in-order F: rows in order)
//   bench_data_files open F     opens F
//   bench_data_files floor F    the floor     bench_data_files arrays    writes the arrays alone
//   bench_data_files start      the start-up both share (the application object made)
//   bench_data_files whole      only the whole program's open beside the floor, in pairs
// The whole program's part: tessaly started with the file (its CPU time until
// it has drawn the file and opened the tools window, beside the floor's, in
// pairs), and data_file_window, beside this program (its peak memory).
#include "core/Global_Data_Routines.h"
#include "data_files/File_Dispatch.h"
#include "data_files/Import_Export_PN.h"
#include "platform/clock.h"
#include "bench_process.h"
#include "bench_report.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <chrono>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>

#include <csignal>
#include <random>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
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
    for (int k = 1; k <= kMaxChannels; ++k) {
        r.Voies(k).Nom = QStringLiteral("Voie %1").arg(k);
        r.Voies(k).Valide = true;
    }
    return r;
}

int writeFile(const QString& file, bool shuffled)
{
    LoggerRecord r = fullRecord();
    data_set set;
    const auto rows = set.MeasureData.first(kMaxMeasures);
    std::mt19937_64 rng(20261214);
    const QDateTime start(QDate(2025, 1, 1), QTime(0, 0));
    std::vector<std::size_t> order(kMaxMeasures);
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    if (shuffled)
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
    std::printf("@kept %.0f before %ld\n", double(r.Voies(1).NbMesuresVoie), before);
    return res ? 0 : 1;
}

// The same-work floor: a lean program that does what the open does for this
// file, plainly but with care. It reads the file in large blocks, takes the
// channel count from the header, checks each measurement line (length,
// digits, checksum), decodes its date, alarm bits and values into an array of
// MeasureRecord of the same capacity (aligned, on large pages), sorts the rows
// stably by date (the (date, row) pairs sorted, then each row moved once along
// the cycles of that order), drops each row that repeats the one kept before
// it, and prints how many rows it kept (which must be what the open keeps).
// The rows and the sort keys lie on large pages. (Keying the lines first and
// decoding them in date order, so that no row moves, costs more here: the
// whole file mapped and the key array grown on fresh pages cost more than the
// moves.)
namespace lean {

struct hex_table {
    std::int8_t v[256];
    hex_table()
    {
        for (int c = 0; c < 256; ++c)
            v[c] = static_cast<std::int8_t>(c >= '0' && c <= '9'   ? c - '0'
                                            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                            : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                                   : -1);
    }
};

// Days from 1899-12-30 to the day (proleptic Gregorian calendar).
long daysOf(long y, long m, long d)
{
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + 25569;
}

struct keyed {
    double date;
    std::uint32_t row;
};

} // namespace lean

// Room for n items on large pages (where the system gives them), not zeroed.
template <typename T>
T* largePages(std::size_t n)
{
    constexpr std::size_t kHuge = std::size_t(2) << 20;
    const std::size_t bytes = (n * sizeof(T) + kHuge - 1) / kHuge * kHuge;
    void* p = std::aligned_alloc(kHuge, bytes);
    if (p)
        madvise(p, bytes, MADV_HUGEPAGE);
    return static_cast<T*>(p);
}

int floorOpen(const char* path)
{
    const long before = peakRssKiB();
    const double start = cpuSeconds();
    static const lean::hex_table hex;
    const int fd = ::open(path, O_RDONLY);
    if (fd < 0)
        return 1;
    const std::size_t capacity = kMaxMeasures;
    auto* rows = largePages<MeasureRecord>(capacity);
    if (!rows)
        return 1;
    const auto field = [](const char* f, int digits, std::uint32_t& bad) {
        std::uint32_t v = 0;
        for (int i = 0; i < digits; ++i) {
            const int d = hex.v[static_cast<unsigned char>(f[i])];
            bad |= static_cast<std::uint32_t>(d) >> 31;
            v = v << 4 | static_cast<std::uint32_t>(d & 0xF);
        }
        return v;
    };

    // The header up to "[DATAS]", then measurement lines up to "[LOG]".
    enum { header, channelsNext, data, done } state = header;
    int channels = -1;
    std::size_t n = 0, damaged = 0;
    const auto line = [&](const char* p, std::size_t len) {
        if (state == data) {
            if (len == 5 && std::memcmp(p, "[LOG]", 5) == 0) {
                state = done;
                return;
            }
            if (len != 14 + 4 * std::size_t(channels)) {
                damaged += len != 0;
                return;
            }
            unsigned sum = 0;
            for (std::size_t i = 0; i + 2 < len; ++i)
                sum += static_cast<unsigned char>(p[i]);
            std::uint32_t bad = 0;
            std::uint32_t values[kMaxChannels];
            const std::uint32_t v = field(p, 8, bad);
            const std::uint32_t alarms = field(p + 8, 4, bad);
            for (int k = 0; k < channels; ++k)
                values[k] = field(p + 12 + 4 * k, 4, bad);
            const std::uint32_t check = field(p + len - 2, 2, bad);
            if (bad || ((sum + check) & 0xFF) != 0) {
                ++damaged;
                return;
            }
            if (n == capacity)
                return;
            const double date = double(lean::daysOf(1980 + (v >> 25), (v >> 21) & 0xF, (v >> 16) & 0x1F))
                                + double(((v >> 11) & 0x1F) * 60 + ((v >> 5) & 0x3F)) / 1440.0;
            MeasureRecord& r = rows[n++];
            for (int k = 0; k < kMaxChannels; ++k) {
                const bool used = k < channels;
                r.DateVoie.items[k] = used ? date : 0;
                r.Valeurs.items[k].Valeur = used ? float(std::int16_t(values[k])) / 10.0f : 0.f;
                r.Valeurs.items[k].Alarme = used && ((alarms >> k) & 1);
            }
        } else if (state == header) {
            if (len == 5 && std::memcmp(p, "[NBV]", 5) == 0)
                state = channelsNext;
            else if (len == 7 && std::memcmp(p, "[DATAS]", 7) == 0)
                state = channels >= 0 && channels <= kMaxChannels ? data : done;
        } else if (state == channelsNext) {
            channels = std::atoi(std::string(p, len).c_str());
            state = header;
        }
    };
    std::vector<char> buffer(std::size_t(1) << 20);
    std::size_t have = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data() + have, buffer.size() - have);
        if (got < 0)
            return 1;
        have += std::size_t(got);
        const char* p = buffer.data();
        const char* const end = p + have;
        for (;;) {
            const char* e = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p)));
            if (!e) {
                if (got != 0 || p == end)
                    break;
                e = end; // the last line, without a line end
            }
            line(p, std::size_t((e > p && e[-1] == '\r') ? e - 1 - p : e - p));
            p = e < end ? e + 1 : e;
        }
        have = std::size_t(end - p);
        std::memmove(buffer.data(), p, have);
        if (got == 0)
            break;
    }
    ::close(fd);
    if (state != done || n == 0)
        return 1;
    const double read = cpuSeconds();

    // Sorted stably by date: the (date, row) keys sorted, then each row moved
    // once along the cycles of that order, the keys' row numbers serving as the
    // permutation (each marked done as its row lands).
    bool sorted = true;
    for (std::size_t i = 1; i < n && sorted; ++i)
        sorted = !(rows[i].DateVoie.items[0] < rows[i - 1].DateVoie.items[0]);
    if (!sorted) {
        auto* order = largePages<lean::keyed>(n);
        if (!order)
            return 1;
        for (std::size_t i = 0; i < n; ++i)
            order[i] = {rows[i].DateVoie.items[0], std::uint32_t(i)};
        std::sort(order, order + n, [](const lean::keyed& a, const lean::keyed& b) {
            return a.date < b.date || (a.date == b.date && a.row < b.row);
        });
        for (std::size_t i = 0; i < n; ++i) {
            if (order[i].row == i)
                continue;
            const MeasureRecord spare = rows[i];
            std::size_t to = i;
            while (order[to].row != i) {
                const std::size_t source = order[to].row;
                // The row after this one in the cycle is fetched while this one moves.
                const char* ahead = reinterpret_cast<const char*>(rows + order[source].row);
                for (std::size_t off = 0; off < sizeof(MeasureRecord); off += 64)
                    __builtin_prefetch(ahead + off);
                rows[to] = rows[source];
                order[to].row = std::uint32_t(to);
                to = source;
            }
            rows[to] = spare;
            order[to].row = std::uint32_t(to);
        }
        std::free(order);
    }
    const double sortedAt = cpuSeconds();

    // Repeated rows dropped; the freed rows emptied.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (kept > 0 && rows[i] == rows[kept - 1])
            continue;
        if (kept != i)
            rows[kept] = rows[i];
        ++kept;
    }
    std::fill(rows + kept, rows + n, MeasureRecord{});
    const double end = cpuSeconds();
    std::printf("  floor: CPU before %.3f s, read %.3f s, sort %.3f s, dedup %.3f s; peak %ld MiB (%ld MiB before "
                "opening), %zu records kept, %zu lines left out\n",
                start, read - start, sortedAt - read, end - sortedAt, peakRssKiB() / 1024, before / 1024, kept, damaged);
    std::printf("@kept %zu before %ld\n", kept, before);
    std::free(rows);
    return 0;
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

// The CPU time a process has had so far, all its threads, in seconds (user
// and system, in the kernel's clock ticks); negative once it has gone.
double processCpu(pid_t pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // The fields after the command's name in brackets: utime and stime are
    // the 12th and 13th.
    const QByteArray stat = f.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return (fields[11].toDouble() + fields[12].toDouble()) / double(::sysconf(_SC_CLK_TCK));
}

// The whole program's open: tessaly started with the file, as a user opens it
// from the file manager (offscreen, in an install root of its own with the
// default Conf.ini), until it has drawn the file and opened the tools window
// (its "Outils : Lancement" log line) and is idle again (its CPU time still for
// half a second: whatever the first draws and the tools window set off is
// counted). Its CPU time then, and it is ended (SIGTERM, its own orderly end).
bench::ProcessRun runWholeOpen(const std::string& file, const QString& root)
{
    bench::ProcessRun run;
    QDir(root + QStringLiteral("/logs")).removeRecursively();
    const QByteArray rootVar = "TESSALY_ROOT=" + QFile::encodeName(root);
    const QByteArray runtimeVar = "XDG_RUNTIME_DIR=" + QFile::encodeName(root + QStringLiteral("/run"));
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open("/dev/null", O_WRONLY);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            ::close(fd);
        }
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::putenv(const_cast<char*>(rootVar.constData()));
        ::putenv(const_cast<char*>(runtimeVar.constData()));
        ::execl(TESSALY_EXE, TESSALY_EXE, file.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (pid < 0)
        return run;
    const auto launched = [&] {
        for (const QFileInfo& log : QDir(root + QStringLiteral("/logs")).entryInfoList({QStringLiteral("Log_*.txt")})) {
            QFile f(log.absoluteFilePath());
            if (f.open(QIODevice::ReadOnly) && f.readAll().contains("Outils : Lancement"))
                return true;
        }
        return false;
    };
    double cpu = 0;
    bool seen = false;
    int still = 0;
    for (int i = 0; i < 6000 && still < 10; ++i) {
        ::usleep(50000);
        const double now = processCpu(pid);
        if (now < 0)
            break;
        seen = seen || launched();
        still = seen && now == cpu ? still + 1 : 0;
        cpu = now;
    }
    run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpu = cpu;
    ::kill(pid, SIGTERM);
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.peakKiB = usage.ru_maxrss;
    run.ok = still >= 10 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// The whole program's open beside the floor, in pairs (after a warm-up open):
// each pair's ratio printed, their median returned (0 when a run failed), the
// medians of both sides' CPU times in cpu and floorCpu when given.
double wholeOpenPairs(const std::string& file, const std::vector<std::string>& lean, int runs,
                      double* cpu = nullptr, double* floorCpu = nullptr)
{
    QTemporaryDir programRoot;
    QDir().mkpath(programRoot.filePath(QStringLiteral("run")));
    QFile::setPermissions(programRoot.filePath(QStringLiteral("run")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::copy(QStringLiteral(TESSALY_SOURCE_DIR "/resources/Conf.ini"), programRoot.filePath(QStringLiteral("Conf.ini")));
    std::vector<double> wholeCpu, wholeFloorCpu, wholeRatio;
    if (!runWholeOpen(file, programRoot.path()).ok) {
        std::printf("tessaly did not open the file and its tools window\n");
        return 0;
    }
    for (int i = 0; i < runs; ++i) {
        const bench::ProcessRun w = runWholeOpen(file, programRoot.path());
        const bench::ProcessRun f = bench::RunProcess(lean);
        if (!w.ok || !f.ok || f.cpu <= 0)
            return 0;
        wholeCpu.push_back(w.cpu);
        wholeFloorCpu.push_back(f.cpu);
        wholeRatio.push_back(w.cpu / f.cpu);
    }
    const double wholeOpen = bench::Median(wholeRatio);
    std::printf("the whole program: tessaly started with the file until it has drawn it and opened the tools\n"
                "window (idle again), CPU time beside the floor's, %d pairs in turn:\n  ratios", runs);
    for (const double r : wholeRatio)
        std::printf(" %.2f", r);
    std::printf("\n  median %.2f x (%.2f .. %.2f; goal 1.1): tessaly %.3f s, floor %.3f s (medians)\n", wholeOpen,
                *std::min_element(wholeRatio.begin(), wholeRatio.end()),
                *std::max_element(wholeRatio.begin(), wholeRatio.end()), bench::Median(wholeCpu),
                bench::Median(wholeFloorCpu));
    if (cpu)
        *cpu = bench::Median(wholeCpu);
    if (floorCpu)
        *floorCpu = bench::Median(wholeFloorCpu);
    return wholeOpen;
}

// The kept count and the peak memory before the open (KiB) that an open or
// floor run printed in its "@kept" line; false when there is none.
bool keptOf(const std::string& output, long long& kept, long& beforeKiB)
{
    QFile f(QString::fromStdString(output));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> w = line.split(' ');
        if (w.size() >= 2 && w[0] == "@kept") {
            kept = w[1].toLongLong();
            beforeKiB = w.size() >= 4 && w[2] == "before" ? w[3].toLong() : 0;
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 2 && args[1] == QLatin1String("start"))
        return 0;
    if (args.size() == 3 && args[1] == QLatin1String("write"))
        return writeFile(args[2], true);
    if (args.size() == 3 && args[1] == QLatin1String("write-in-order"))
        return writeFile(args[2], false);
    if (args.size() == 3 && args[1] == QLatin1String("open"))
        return openFile(args[2]);
    if (args.size() == 3 && args[1] == QLatin1String("floor"))
        return floorOpen(args[2].toLocal8Bit().constData());
    if (args.size() == 2 && args[1] == QLatin1String("arrays"))
        return writeArrays();

    const bool wholeOnly = args.size() == 2 && args[1] == QLatin1String("whole");
    QTemporaryDir dir;
    const std::string self = app.applicationFilePath().toStdString();
    const std::string file = dir.filePath(QStringLiteral("full.pnd")).toStdString();
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::printf("data file: %d records x %d channels\n", kMaxMeasures, kMaxChannels);
    const std::string inOrder = dir.filePath(QStringLiteral("in-order.pnd")).toStdString();
    if (!bench::RunProcess({self, "write", file}).ok || !bench::RunProcess({self, "write-in-order", inOrder}).ok)
        return 1;
    std::printf("file size   %7.1f MiB\n", QFileInfo(QString::fromStdString(file)).size() / 1048576.0);
    constexpr int kRuns = 9;
    const std::vector<std::string> lean{self, "floor", file};
    if (wholeOnly) {
        bench::RunProcess(lean);
        return wholeOpenPairs(file, lean, kRuns) ? 0 : 1;
    }

    // Whole processes, taken in turn after a warm-up of each (the file in the
    // page cache); the medians of their CPU times and peaks are compared.
    const std::string openOut = dir.filePath(QStringLiteral("open.txt")).toStdString();
    const std::string floorOut = dir.filePath(QStringLiteral("floor.txt")).toStdString();
    const std::vector<std::string> open{self, "open", file};
    const std::vector<std::string> lines{"awk", kAwkLines, file};
    const std::vector<std::string> fields{"awk", kAwkFields, file};
    const std::vector<std::string> decode{"awk", kAwkDecode, file};
    const std::vector<std::string> arrays{self, "arrays"};
    const std::vector<std::string> start{self, "start"};
    bench::RunProcess(open);
    bench::RunProcess(lean);
    bench::RunProcess(lines);
    bench::RunProcess(start);
    std::vector<double> openCpu, openPeak, openBefore, floorCpu, floorPeak, linesCpu, fieldsCpu, arraysCpu, startCpu;
    // Each round's open and floor less the start-up run between them.
    std::vector<double> workRatio;
    long long openKept = -1, floorKept = -2;
    for (int i = 0; i < kRuns; ++i) {
        const bench::ProcessRun o = bench::RunProcess(open, openOut);
        long before = 0, unused = 0;
        if (!o.ok || !keptOf(openOut, openKept, before))
            return 1;
        openCpu.push_back(o.cpu);
        openPeak.push_back(double(o.peakKiB) / 1024.0);
        openBefore.push_back(double(before) / 1024.0);
        const bench::ProcessRun f = bench::RunProcess(lean, floorOut);
        if (!f.ok || !keptOf(floorOut, floorKept, unused))
            return 1;
        floorCpu.push_back(f.cpu);
        floorPeak.push_back(double(f.peakKiB) / 1024.0);
        const bench::ProcessRun st = bench::RunProcess(start);
        if (!st.ok)
            return 1;
        startCpu.push_back(st.cpu);
        if (f.cpu > st.cpu)
            workRatio.push_back((o.cpu - st.cpu) / (f.cpu - st.cpu));
        linesCpu.push_back(bench::RunProcess(lines).cpu);
        fieldsCpu.push_back(bench::RunProcess(fields).cpu);
        arraysCpu.push_back(bench::RunProcess(arrays).cpu);
    }
    // Both sides must have done the same work.
    if (openKept != floorKept) {
        std::printf("the open kept %lld records, the floor %lld: not the same work\n", openKept, floorKept);
        return 1;
    }
    // The last run's steps, as each side timed them.
    for (const std::string* out : {&openOut, &floorOut}) {
        QFile f(QString::fromStdString(*out));
        if (f.open(QIODevice::ReadOnly))
            std::printf("%s", f.readLine().constData());
    }
    const double decodeCpu = bench::RunProcess(decode).cpu;
    const double arraysMiB = double(kMaxMeasures) * sizeof(MeasureRecord) / 1048576.0;
    const double ours = bench::Median(openCpu);
    const double floor = bench::Median(floorCpu);
    const double awkLines = bench::Median(linesCpu);
    const double peak = bench::Median(openPeak);
    const double before = bench::Median(openBefore);
    std::printf("records kept: %lld by the open, %lld by the floor\n", openKept, floorKept);
    const double startUp = bench::Median(startCpu);
    const double ratio = bench::Median(workRatio);
    std::printf("CPU time (user + system) of the whole process, median of %d runs, in turn:\n", kRuns);
    std::printf("  open, sort and de-duplicate   %6.3f s\n", ours);
    std::printf("  same-work floor               %6.3f s  -> %.2f x\n", floor, ours / floor);
    std::printf("  start-up both share           %6.3f s  (the application object made, nothing else)\n", startUp);
    std::printf("  open less start-up / floor less start-up, median of the %zu rounds' ratios: %.2f x (goal 1.0)\n",
                workRatio.size(), ratio);
    std::printf("  awk reading the lines         %6.3f s  -> %.2f x\n", awkLines, ours / awkLines);
    std::printf("  awk taking the fields apart   %6.3f s  -> %.2f x\n", bench::Median(fieldsCpu),
                ours / bench::Median(fieldsCpu));
    std::printf("  awk decoding the fields       %6.3f s  -> %.2f x (one run)\n", decodeCpu, ours / decodeCpu);
    std::printf("  writing the arrays alone      %6.3f s  -> %.2f x\n", bench::Median(arraysCpu),
                ours / bench::Median(arraysCpu));
    std::printf("peak memory, median of %d runs:\n", kRuns);
    std::printf("  open                          %6.1f MiB\n", peak);
    std::printf("  arrays + memory before open   %6.1f MiB (%.1f + %.1f) -> %.3f x (goal 1.0)\n", arraysMiB + before,
                arraysMiB, before, peak / (arraysMiB + before));
    std::printf("  same-work floor               %6.1f MiB\n", bench::Median(floorPeak));
    // The same rows already in order: nothing to move, and nothing beside the arrays.
    std::vector<double> inOrderCpu, inOrderPeak, inOrderFloorCpu;
    for (int i = 0; i < kRuns; ++i) {
        const bench::ProcessRun o = bench::RunProcess({self, "open", inOrder});
        if (!o.ok)
            return 1;
        inOrderCpu.push_back(o.cpu);
        inOrderPeak.push_back(double(o.peakKiB) / 1024.0);
        inOrderFloorCpu.push_back(bench::RunProcess({self, "floor", inOrder}).cpu);
    }
    std::printf("rows already in order, median of %d runs: open %.3f s CPU (floor %.3f s), peak %.1f MiB\n",
                kRuns, bench::Median(inOrderCpu), bench::Median(inOrderFloorCpu), bench::Median(inOrderPeak));
    // The whole program: a graph window opening the file and drawing its curves,
    // beside the same window alone (its start-up) plus the arrays.
    const std::string window = bench::ProgramFolder() + "/data_file_window";
    std::vector<double> programPeak, programStart;
    double programRecords = 0;
    const std::string programOut = dir.filePath(QStringLiteral("program.txt")).toStdString();
    for (int i = 0; i < 3; ++i) {
        for (const bool alone : {false, true}) {
            const bench::ProcessRun r = bench::RunProcess(alone ? std::vector<std::string>{window}
                                                                : std::vector<std::string>{window, file},
                                                          programOut);
            QFile f(QString::fromStdString(programOut));
            if (!r.ok || !f.open(QIODevice::ReadOnly))
                return 1;
            const QList<QByteArray> w = f.readAll().trimmed().split(' ');
            if (w.size() != 7)
                return 1;
            (alone ? programStart : programPeak).push_back(double(r.peakKiB) / 1024.0);
            if (!alone)
                programRecords = w[6].toDouble();
        }
    }
    double wholeCpu = 0, wholeFloorCpu = 0;
    const double wholeOpen = wholeOpenPairs(file, lean, kRuns, &wholeCpu, &wholeFloorCpu);
    if (wholeOpen <= 0)
        return 1;
    const double wholePeak = bench::Median(programPeak);
    const double wholeStart = bench::Median(programStart);
    std::printf("the whole program (a graph window of 1400 x 800 px opening the file, %.0f records, and drawing\n"
                "its 16 curves), peak memory, median of 3 runs:\n", programRecords);
    std::printf("  %.1f MiB beside the arrays + the window alone: %.1f + %.1f = %.1f MiB -> %.3f x (goal 1.05)\n",
                wholePeak, arraysMiB, wholeStart, arraysMiB + wholeStart, wholePeak / (arraysMiB + wholeStart));
    bench::report_ratio("data file 530000x16: open CPU s less start-up / floor's (rounds)", ours - startUp,
                        floor - startUp, ratio, 1.0);
    bench::report_ratio("data file 530000x16: tessaly open to tools window CPU s / floor's (pairs)",
                        wholeCpu, wholeFloorCpu, wholeOpen, 1.1);
    bench::report_row("data file 530000x16: open peak MiB (arrays + memory before the open)", peak, arraysMiB + before,
                      1.0);
    bench::report_row("data file 530000x16: program open + draw peak MiB (arrays + window)", wholePeak,
                      arraysMiB + wholeStart, 1.05);
    return 0;
}
