// One data log of 530000 records x 16 REAL32 channels opened in the window (offscreen)
// and converted to CSV by the command-line road, in turns (three of each, medians).
// Each run is a child process, so its time and peak memory (ru_maxrss of the child)
// are its own. The window runs also count how often the user-interface loop served a
// 5 ms timer (and its longest gap) and how often the progress dialog repainted while
// the worker ran; one more open cancels at its first progress steps (from the steps,
// not a clock). Usage: bench_tabulon_view [records]
#include "bench_dtl_gen.h"
#include "bench_report.h"
#include "shell/CMainFrame.h"
#include "shell/CTabulonView.h"
#include "shell/console_ui.h"
#include "shell/conversion_driver.h"
#include "shell/profile.h"
#include "shell/progress_workers.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using clock_source = std::chrono::steady_clock;
constexpr int kTickMs = 5;
constexpr int kRounds = 3;

// What a child hands back through its pipe.
struct Figures {
    double firstTextSeconds = -1;  // window: open asked -> first text in the view
    double totalSeconds = 0;       // the whole open or conversion
    long timerTicks = 0;           // window: 5 ms timer callbacks during the open
    double longestGapMs = 0;       // window: the longest time between two of them
    long dialogPaints = 0;         // window: paint events of the progress dialog
    long statusSteps = 0;          // window: status-line steps seen on the window thread
    int workerResult = -1;         // window: the worker's result (1 done, 0 failed/cancelled)
    int opened = 0;                // window: OpenLogFile's answer; command line: success
    long textChars = 0;            // window: characters shown afterwards
};

struct Run {
    bool ok = false;
    Figures f;
    long peakKiB = 0;
};

// Counts the paint events of one widget.
class PaintCounter : public QObject {
public:
    long paints = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// Runs body in a child that writes its figures to a pipe; the child's peak memory.
template <typename Body>
Run Measure(Body body)
{
    int fds[2];
    Run run;
    if (pipe(fds) != 0)
        return run;
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(fds[0]);
        Figures f;
        const bool ok = body(f);
        const bool written = ::write(fds[1], &f, sizeof f) == static_cast<ssize_t>(sizeof f);
        _exit(ok && written ? 0 : 1);
    }
    ::close(fds[1]);
    const bool read = pid > 0 && ::read(fds[0], &run.f, sizeof run.f) == static_cast<ssize_t>(sizeof run.f);
    ::close(fds[0]);
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.peakKiB = usage.ru_maxrss;
    run.ok = read && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// Opens the log in the main window offscreen; cancelAtPercent < 0 lets it finish.
bool WindowOpen(const QString& path, const QString& storeDir, int cancelAtPercent, Figures& f)
{
    int argc = 1;
    char name[] = "bench_tabulon_view";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);

    tabulon::ConsoleConversionUi ui;
    tabulon::Profile profile;
    profile.Clear();
    tabulon::ShellState state;
    state.storePath = storeDir + QStringLiteral("/registry");
    state.profile = &profile;
    state.ui = &ui;
    state.settings.nLanguage = 1;
    state.settings.nAskDialog = 1;
    tabulon::CMainFrame frame(&state);
    frame.show();
    QApplication::processEvents();
    tabulon::CTabulonView& view = frame.View();

    clock_source::time_point start;
    bool opening = false;
    QObject::connect(&view, &QPlainTextEdit::textChanged, &view, [&] {
        if (opening && f.firstTextSeconds < 0 && !view.document()->isEmpty())
            f.firstTextSeconds = std::chrono::duration<double>(clock_source::now() - start).count();
    });
    // A timer of a few milliseconds: it measures how often the loop is free without
    // keeping it busy itself.
    QTimer ticker;
    ticker.setInterval(kTickMs);
    ticker.setTimerType(Qt::PreciseTimer);
    clock_source::time_point lastTick;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const clock_source::time_point now = clock_source::now();
        f.longestGapMs = std::max(f.longestGapMs, std::chrono::duration<double, std::milli>(now - lastTick).count());
        lastTick = now;
        ++f.timerTicks;
    });

    PaintCounter painter;
    view.beforeWorker = [&](tabulon::ConversionWorker& worker) {
        worker.installEventFilter(&painter);
        tabulon::ConversionWorker* w = &worker;
        worker.SetStatusObserver([&f, w, cancelAtPercent](int percent, int) {
            ++f.statusSteps;
            if (cancelAtPercent >= 0 && percent >= cancelAtPercent && !w->IsCancelled())
                w->reject();  // the Cancel button
        });
        QObject::connect(&worker, &QDialog::finished, &worker, [&f, w] { f.workerResult = w->result; });
    };

    start = clock_source::now();
    lastTick = start;
    opening = true;
    ticker.start();
    f.opened = view.OpenLogFile(path, tabulon::kModeOpen) ? 1 : 0;
    ticker.stop();
    // What the window's thread did after the last tick, up to the end of the open, is a
    // gap too.
    f.longestGapMs =
        std::max(f.longestGapMs, std::chrono::duration<double, std::milli>(clock_source::now() - lastTick).count());
    opening = false;
    f.totalSeconds = std::chrono::duration<double>(clock_source::now() - start).count();
    f.dialogPaints = painter.paints;
    f.textChars = view.document()->characterCount();
    return true;
}

// The command-line road: "/c1 /t0 source destination".
bool CommandLine(const QString& source, const QString& destination, Figures& f)
{
    const clock_source::time_point start = clock_source::now();
    tabulon::ConsoleConversionUi ui;
    tabulon::ConversionDriver driver(ui, tabulon::RegistrySettings{});
    f.opened = driver.ConvertFiles(source, nullptr, tabulon::kOutputCsv, tabulon::kCsvAnsi, destination, 0,
                                   tabulon::kModeCommandLine)
                   ? 1
                   : 0;
    f.totalSeconds = std::chrono::duration<double>(clock_source::now() - start).count();
    return f.opened == 1;
}

double MiB(long kib)
{
    return static_cast<double>(kib) / 1024.0;
}

} // namespace

int main(int argc, char** argv)
{
    const int records = argc > 1 ? std::atoi(argv[1]) : 530000;
    if (records <= 0) {
        std::fprintf(stderr, "usage: bench_tabulon_view [records]\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    // The profile and the settings store stay inside the run's own folder.
    const std::string config = (dir.path() + QStringLiteral("/config")).toStdString();
    const std::string runtime = (dir.path() + QStringLiteral("/runtime")).toStdString();
    ::mkdir(config.c_str(), 0700);
    ::mkdir(runtime.c_str(), 0700);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);

    const QString dtl = dir.path() + QStringLiteral("/bench.dtl");
    if (!bench_dtl::WriteDtl(dtl.toStdString(), records)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(dtl));
        return 1;
    }
    std::printf("bench_tabulon_view: %d records x %d REAL32 channels (.dtl %lld bytes), offscreen\n", records,
                bench_dtl::kChannels, static_cast<long long>(QFile(dtl).size()));

    std::vector<Run> windows, commands;
    const QString csv = dir.path() + QStringLiteral("/bench.csv");
    for (int i = 0; i < kRounds; ++i) {
        windows.push_back(Measure([&](Figures& f) { return WindowOpen(dtl, dir.path(), -1, f); }));
        commands.push_back(Measure([&](Figures& f) { return CommandLine(dtl, csv, f); }));
    }
    const Run cancelled = Measure([&](Figures& f) { return WindowOpen(dtl, dir.path(), 2, f); });
    // The CSV comes in parts of at most 65536 lines: bench.csv, bench_1.csv, ...
    long long csvBytes = 0;
    int csvParts = 0;
    for (const QFileInfo& part : QDir(dir.path()).entryInfoList({QStringLiteral("bench*.csv")}, QDir::Files)) {
        csvBytes += part.size();
        ++csvParts;
    }

    std::printf("%-26s %9s %10s %8s %9s %9s %8s %7s %7s %12s\n", "run", "first(s)", "total(s)", "peak MiB",
                "5ms-ticks", "gap(ms)", "paints", "steps", "result", "text chars");
    auto row = [](const char* name, const Run& r) {
        std::printf("%-26s %9.3f %10.3f %8.1f %9ld %9.1f %8ld %7ld %7d %12ld%s\n", name, r.f.firstTextSeconds,
                    r.f.totalSeconds, MiB(r.peakKiB), r.f.timerTicks, r.f.longestGapMs, r.f.dialogPaints,
                    r.f.statusSteps, r.f.workerResult, r.f.textChars, r.ok ? "" : "  (run failed)");
    };
    bool good = cancelled.ok && cancelled.f.workerResult == 0;
    std::vector<double> openSeconds, commandSeconds, peaks, gaps, served;
    for (int i = 0; i < kRounds; ++i) {
        row("window open", windows[i]);
        std::printf("%-26s %9s %10.3f %8.1f %9s %9s %8s %7s %7d %12s\n", "command line to CSV", "-",
                    commands[i].f.totalSeconds, MiB(commands[i].peakKiB), "-", "-", "-", "-", commands[i].f.opened,
                    "-");
        good = good && windows[i].ok && windows[i].f.opened == 1 && commands[i].ok;
        openSeconds.push_back(windows[i].f.totalSeconds);
        commandSeconds.push_back(commands[i].f.totalSeconds);
        peaks.push_back(MiB(windows[i].peakKiB));
        gaps.push_back(windows[i].f.longestGapMs);
        served.push_back(windows[i].f.timerTicks * kTickMs / (1000.0 * windows[i].f.totalSeconds));
    }
    row("window open, cancelled", cancelled);
    std::printf("CSV %lld bytes in %d files; cancelled open returned %d with worker result %d\n", csvBytes, csvParts,
                cancelled.f.opened, cancelled.f.workerResult);
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    std::printf("medians: open %.3f s, command line %.3f s, peak %.1f MiB, 5 ms ticks served %.0f %%, longest gap %.1f ms\n",
                median(openSeconds), median(commandSeconds), median(peaks), 100 * median(served), median(gaps));
    bench::report_row("view open 530000 rows s / command line", median(openSeconds), median(commandSeconds), 1.5);
    bench::report_row("view open 530000 rows peak MiB", median(peaks), 0, 80);
    bench::report_row("view open longest window-thread gap ms", median(gaps), 0, 500);
    return good ? 0 : 1;
}
