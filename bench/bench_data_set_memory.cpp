// Peak memory of the data set: a start that never touches the arrays, a full
// set (530000 records of 16 channels, 13000 events, 10000 usage-log lines)
// loaded through a fresh set and swapped in (stored all at once, or row by
// row), and a second full load while the first is shown (both are alive until
// the swap). Each case runs in a process of its own (this program started
// again with the case's name), so each peak is that case's alone; a bare
// process of this program is the peer.
#include "core/data_set.h"
#include "program_state/global_data.h"
#include "bench_report.h"

#include <QString>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tessaly;

namespace {

long peakRssKiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Fills the load's fresh set to the capacity of every array, row by row as a
// download or a file reader does (allAtOnce: every record stored first, as the
// routines that take a whole range do).
void fillFull(data_set_load& load, int salt, bool allAtOnce, int records = kMaxMeasures)
{
    LoggerRecord& r = load.record();
    data_set& s = load.set();
    r.NbVoies = kMaxChannels;
    for (int k = 1; k <= kMaxChannels; ++k)
        r.Voies(k).NbMesuresVoie = static_cast<float>(records);
    r.NbMesures = static_cast<float>(records);
    if (allAtOnce)
        s.MeasureData.first(static_cast<std::size_t>(records));
    for (int i = 1; i <= records; ++i) {
        MeasureRecord& m = s.MeasureData(i);
        for (int k = 1; k <= kMaxChannels; ++k) {
            m.DateVoie(k) = 46000.0 + i / 1440.0;
            m.Valeurs(k) = {static_cast<float>((i + k + salt) % 400) * 0.1f, false};
        }
    }
    for (int i = 1; i <= kMaxEvents; ++i)
        s.EventData(i) = {46000.0 + i / 96.0, static_cast<std::uint8_t>(i % 17), static_cast<std::uint8_t>(i % 9),
                          QStringLiteral("Alarme %1").arg(i)};
    r.NbAlarmes = static_cast<std::int16_t>(kMaxEvents);
    for (int i = 1; i <= kMaxUsageLogs; ++i)
        s.UsageLogData(i) = {46000.0 + i / 96.0, QStringLiteral("Utilisateur %1 : lecture de la configuration").arg(i)};
    r.NbLogs = static_cast<std::int16_t>(kMaxUsageLogs);
}

// One case in this process; prints "peak_kib allocated_bytes".
int runCase(const std::string& name)
{
    if (name == "bare") {
        std::printf("%ld 0\n", peakRssKiB());
        return 0;
    }
    global_data& g = gd();
    g.CurrentLogger.NbVoies = 16;  // the start touches the records, never the arrays
    if (name != "start") {
        const bool twice = name == "full_twice";
        for (int n = 0; n < (twice ? 2 : 1); ++n) {
            data_set_load load(g.CurrentLogger, g.DataSet);
            fillFull(load, n, name != "full_growing", name == "day" ? 1440 : kMaxMeasures);
            load.commit();
        }
        if (columnOf(g.DataSet, g.CurrentLogger, 16).size() != (name == "day" ? 1440u : kMaxMeasures))
            return 1;
    }
    std::printf("%ld %zu\n", peakRssKiB(), g.DataSet.allocatedBytes());
    return 0;
}

struct Figures {
    long peakKiB = 0;
    std::size_t allocated = 0;
};

bool runChild(const char* self, const char* name, Figures& out)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        execl(self, self, name, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char buffer[128] = {};
    const ssize_t n = read(fds[0], buffer, sizeof buffer - 1);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return n > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0
           && std::sscanf(buffer, "%ld %zu", &out.peakKiB, &out.allocated) == 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        return runCase(argv[1]);

    const char* cases[] = {"bare", "start", "full", "full_growing", "full_twice", "day"};
    Figures f[6];
    for (int i = 0; i < 6; ++i) {
        if (!runChild("/proc/self/exe", cases[i], f[i])) {
            std::fprintf(stderr, "case %s failed\n", cases[i]);
            return 1;
        }
    }
    const double mib = 1024.0;
    std::printf("data set memory: %d records x %d channels (%zu bytes a record), %d events, %d usage lines\n",
                kMaxMeasures, kMaxChannels, sizeof(MeasureRecord), kMaxEvents, kMaxUsageLogs);
    std::printf("  bare process (peer)              peak %8.1f MiB\n", f[0].peakKiB / mib);
    std::printf("  start, arrays never touched      peak %8.1f MiB   arrays %8.1f MiB\n", f[1].peakKiB / mib,
                f[1].allocated / (mib * mib));
    std::printf("  one full set loaded              peak %8.1f MiB   arrays %8.1f MiB\n", f[2].peakKiB / mib,
                f[2].allocated / (mib * mib));
    std::printf("  one full set, row by row         peak %8.1f MiB   arrays %8.1f MiB\n", f[3].peakKiB / mib,
                f[3].allocated / (mib * mib));
    std::printf("  a second full set over the first peak %8.1f MiB   arrays %8.1f MiB\n", f[4].peakKiB / mib,
                f[4].allocated / (mib * mib));
    std::printf("  one day (1440 records), full logs peak %8.1f MiB\n", f[5].peakKiB / mib);
    std::printf("  start over bare                  %8.1f MiB\n", (f[1].peakKiB - f[0].peakKiB) / mib);
    std::printf("  full set over start              %8.1f MiB\n", (f[2].peakKiB - f[1].peakKiB) / mib);
    bench::report_row("data set start MiB over a bare process", (f[1].peakKiB - f[0].peakKiB) / mib, 0, 8);
    bench::report_row("data set full set MiB over start / arrays", (f[2].peakKiB - f[1].peakKiB) / mib,
                      f[2].allocated / (mib * mib), 1.2);
    return 0;
}
