// Drawing a full data set (530000 records of 16 channels): our graph, which
// reads the data set in place, beside a bare QCustomPlot given the same points once,
// in its own data containers (adaptive sampling on). Both draw the same picture:
// the plot's size, the value range, the time axis (our date labels, tick counts and
// offset), 1-pixel pens of the same colours without antialiasing, the plot area's
// colour; the images of the whole set are left beside the program and compared.
// The first plot (the set plotted, the whole time range, an immediate replot) is
// timed once in each fresh process, as a user's first plot runs: its window shown
// and its events processed before the clock, nothing of an earlier plot kept. The
// sides run in turn, a process each, and the ratio of each pair (ours over the
// bare chart just after it) is kept; their median is the figure. Beside it, in
// the same processes after that first plot: the median of 5 plots (each after
// the one before, what was allocated kept), a full replot (ours from its
// curves' summaries), a replot after zooming to one week. Peak memory: ours holds the data set (and its events
// and usage log), the bare side only its containers; both beside the raw arrays.
#include "bench_full_set.h"
#include "bench_process.h"
#include "bench_report.h"
#include "program_state/global_data.h"
#include "views/Frm_Graph.h"
#include "views/Frm_Graph_curve.h"
#include "views/Frm_Graph_readout.h"
#include "views/Graphique.h"

#include <QApplication>
#include <QImage>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <qcustomplot.h>
#include <sys/resource.h>
#include <vector>

using namespace tessaly;

namespace {

constexpr int kRuns = 5;     // rounds of each phase in a process
// Rounds of each phase in this process: kRuns, or, when a side is run alone
// with "--once" to be profiled, the first plot alone, once.
int g_runs = kRuns;
constexpr int kRounds = 11;  // processes of each side, in pairs
constexpr double kStart = 46000.0;

long peakRssKiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// The points of both sides: a record a minute on 16 channels, with noise.
struct PointSource {
    std::uint32_t noise = 12345;
    double key(std::size_t k) const { return kStart + static_cast<double>(k) / 1440.0; }
    float value(std::size_t k, int c)
    {
        noise = noise * 1664525u + 1013904223u;
        return static_cast<float>(c * 4 + 3 * std::sin(k / 700.0 + c) + (noise >> 24) / 256.0);
    }
};

// A radio-capable recorder's full set: a record a minute on 16 channels.
std::size_t fillFull(global_data& g)
{
    bench::FillFullRecord(g);
    auto rows = g.DataSet.MeasureData.first(kMaxMeasures);
    PointSource points;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        for (int c = 1; c <= kMaxChannels; ++c) {
            rows[k].DateVoie(c) = points.key(k);
            rows[k].Valeurs(c).Valeur = points.value(k, c);
        }
    }
    for (int i = 1; i <= kMaxEvents; ++i)
        g.DataSet.EventData(i) = {kStart + i / 96.0, 1, 1, QStringLiteral("Alarme %1").arg(i)};
    for (int i = 1; i <= kMaxUsageLogs; ++i)
        g.DataSet.UsageLogData(i) = {kStart + i / 96.0, QStringLiteral("Utilisateur %1 : lecture").arg(i)};
    return g.DataSet.allocatedBytes();
}

void fullView(QCPAxis* x)
{
    x->setRange(kStart - 1, kStart + kMaxMeasures / 1440.0 + 1);
}

void weekView(QCPAxis* x)
{
    const double mid = kStart + kMaxMeasures / 2880.0;
    x->setRange(mid, mid + 7);
}

// The window shown and drawn once, its pending events handled: what a user's
// window has done before the first data set is plotted in it.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// One phase's medians over kRuns, and its first run (the first time in the
// process): wall and CPU milliseconds.
struct Phase {
    double wall = 0;
    double cpu = 0;
    double firstWall = 0;
    double firstCpu = 0;
};

Phase measure(const std::function<void()>& work)
{
    std::vector<double> wall;
    std::vector<double> cpu;
    for (int i = 0; i < g_runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = cpuMs();
        work();
        cpu.push_back(cpuMs() - c0);
        wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    return {bench::Median(wall), bench::Median(cpu), wall.front(), cpu.front()};
}

// What one side prints: the three phases, its peak memory and the raw arrays'
// size, then what the bare side must copy to draw the same picture (the plot's
// size, the axes' tick counts, the time axis' offset).
void printSide(const Phase (&phases)[3], std::size_t raw, const QCustomPlot& p)
{
    for (const Phase& f : phases)
        std::printf("%.2f %.2f ", f.wall, f.cpu);
    std::printf("%ld %zu %d %d %d %d %d %.2f %.2f\n", peakRssKiB(), raw, p.width(), p.height(),
                p.xAxis->ticker()->tickCount(), p.yAxis->ticker()->tickCount(), p.xAxis->offset(),
                phases[0].firstWall, phases[0].firstCpu);
}

// The same time axis, value range, pens and colours as our graph: a window's
// plot shows them on both sides, so the images can be set side by side.
constexpr std::int32_t kPlotArea = 0x00F0F0F0;

int runOurs(const char* image)
{
    global_data& g = gd();
    const std::size_t raw = fillFull(g);
    g.YScaleMin = -30;
    g.YScaleMax = 80;
    Frm_Graph w;
    w.resize(1400, 800);
    w.show();
    w.graph().setPlotAreaColour(kPlotArea);
    w.graph().InitGraph();
    QCustomPlot* p = w.plot();
    settle();
    Phase phases[3];
    phases[0] = measure([&] {
        w.graph().PlotDataSet(g.CurrentLogger);
        fullView(p->xAxis);
        p->replot(QCustomPlot::rpImmediateRefresh);
    });
    if (image)
        p->toPixmap().save(QString::fromLocal8Bit(image));
    if (g_runs > 1) {
        phases[1] = measure([&] { p->replot(QCustomPlot::rpImmediateRefresh); });
        weekView(p->xAxis);
        phases[2] = measure([&] { p->replot(QCustomPlot::rpImmediateRefresh); });
    }
    printSide(phases, raw, *p);
    return 0;
}

// The plot's layout as our side reported it.
struct Layout {
    int width = 1400;
    int height = 760;
    int xTicks = 5;
    int yTicks = 5;
    int xOffset = 0;
};

int runBare(const Layout& layout, const char* image)
{
    // The points once, in the library's own containers; every plot round hands the
    // same containers over (shared, not copied).
    std::vector<QSharedPointer<QCPGraphDataContainer>> data;
    for (int c = 1; c <= kMaxChannels; ++c)
        data.push_back(QSharedPointer<QCPGraphDataContainer>::create());
    {
        std::vector<QVector<QCPGraphData>> points(kMaxChannels);
        for (auto& p : points)
            p.reserve(kMaxMeasures);
        PointSource source;
        for (std::size_t k = 0; k < static_cast<std::size_t>(kMaxMeasures); ++k)
            for (int c = 1; c <= kMaxChannels; ++c)
                points[static_cast<std::size_t>(c - 1)].push_back(QCPGraphData(source.key(k), source.value(k, c)));
        for (int c = 0; c < kMaxChannels; ++c)
            data[static_cast<std::size_t>(c)]->set(points[static_cast<std::size_t>(c)], true);
    }
    const std::size_t raw = static_cast<std::size_t>(kMaxMeasures) * sizeof(MeasureRecord);
    QCustomPlot p;
    p.resize(layout.width, layout.height);
    p.show();
    auto ticker = QSharedPointer<date_value_ticker>::create();
    ticker->setTickCount(layout.xTicks);
    p.xAxis->setTicker(ticker);
    p.xAxis->setOffset(layout.xOffset);
    p.yAxis->ticker()->setTickCount(layout.yTicks);
    p.xAxis->grid()->setVisible(true);
    p.axisRect()->setBackground(QBrush(ColourOfStored(kPlotArea)));
    std::vector<QCPGraph*> graphs;
    for (int c = 1; c <= kMaxChannels; ++c) {
        graphs.push_back(p.addGraph());
        graphs.back()->setAdaptiveSampling(true);
        graphs.back()->setAntialiased(false);
        graphs.back()->setPen(QPen(ColourOfStored(0x101010 * c), 1));
    }
    settle();
    Phase phases[3];
    phases[0] = measure([&] {
        for (int c = 0; c < kMaxChannels; ++c)
            graphs[static_cast<std::size_t>(c)]->setData(data[static_cast<std::size_t>(c)]);
        fullView(p.xAxis);
        p.yAxis->setRange(-30, 80);
        p.replot(QCustomPlot::rpImmediateRefresh);
    });
    if (image)
        p.toPixmap().save(QString::fromLocal8Bit(image));
    if (g_runs > 1) {
        phases[1] = measure([&] { p.replot(QCustomPlot::rpImmediateRefresh); });
        weekView(p.xAxis);
        phases[2] = measure([&] { p.replot(QCustomPlot::rpImmediateRefresh); });
    }
    printSide(phases, raw, p);
    return 0;
}

// A side's figures as printed by printSide: the phases' medians (0-5), peak
// memory and the arrays' size (6, 7), the layout (8-12), the first plot's
// first run (13, 14).
constexpr int kFields = 15;
constexpr int kLayoutFields = 13;

bool runChild(const char* exe, const QStringList& args, std::vector<double>& out)
{
    QProcess proc;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    proc.setProcessEnvironment(env);
    proc.start(QString::fromLocal8Bit(exe), args);
    if (!proc.waitForFinished(600000) || proc.exitCode() != 0)
        return false;
    const QList<QByteArray> f = proc.readAllStandardOutput().trimmed().split(' ');
    if (f.size() != kFields)
        return false;
    out.clear();
    for (const QByteArray& v : f)
        out.push_back(v.toDouble());
    return true;
}

QStringList bareArgs(const std::vector<double>& ours)
{
    QStringList args{QStringLiteral("bare")};
    for (int i = 8; i < kLayoutFields; ++i)
        args << QString::number(static_cast<int>(ours[static_cast<std::size_t>(i)]));
    return args;
}

// Share of the pixels of two images of the same size that differ.
double differingShare(const QImage& a, const QImage& b)
{
    if (a.isNull() || a.size() != b.size())
        return 1;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    long differing = 0;
    for (int r = 0; r < x.height(); ++r) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(r));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(r));
        for (int c = 0; c < x.width(); ++c)
            differing += p[c] != q[c];
    }
    return static_cast<double>(differing) / (static_cast<double>(x.width()) * x.height());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[argc - 1], "--once") == 0) {
        g_runs = 1;
        --argc;
    }
    if (argc > 1 && (std::strcmp(argv[1], "ours") == 0 || std::strcmp(argv[1], "bare") == 0)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        if (std::strcmp(argv[1], "ours") == 0)
            return runOurs(argc > 2 ? argv[2] : nullptr);
        if (argc < 7)
            return 2;
        const Layout layout{std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                            std::atoi(argv[6])};
        return runBare(layout, argc > 7 ? argv[7] : nullptr);
    }
    QCoreApplication app(argc, argv);
    // A warm-up round of each side, which also leaves the images of the whole set
    // beside this program; then the sides in turn, each run a process of its own.
    const QString folder = QString::fromStdString(bench::ProgramFolder());
    const QString oursImage = folder + QStringLiteral("/bench_graph-ours.png");
    const QString bareImage = folder + QStringLiteral("/bench_graph-bare.png");
    std::vector<double> ours;
    std::vector<double> bare;
    if (!runChild(argv[0], {QStringLiteral("ours"), oursImage}, ours) ||
        !runChild(argv[0], bareArgs(ours) << bareImage, bare)) {
        std::fprintf(stderr, "bench_graph: a side failed\n");
        return 1;
    }
    std::vector<std::vector<double>> oursRuns(kFields);
    std::vector<std::vector<double>> bareRuns(kFields);
    // The first plot's ratio in each pair: CPU time, wall time.
    std::vector<double> firstCpuRatio;
    std::vector<double> firstWallRatio;
    for (int r = 0; r < kRounds; ++r) {
        if (!runChild(argv[0], {QStringLiteral("ours")}, ours) || !runChild(argv[0], bareArgs(ours), bare)) {
            std::fprintf(stderr, "bench_graph: a side failed\n");
            return 1;
        }
        for (int i = 0; i < kFields; ++i) {
            oursRuns[static_cast<std::size_t>(i)].push_back(ours[static_cast<std::size_t>(i)]);
            bareRuns[static_cast<std::size_t>(i)].push_back(bare[static_cast<std::size_t>(i)]);
        }
        if (bare[14] > 0 && bare[13] > 0) {
            firstCpuRatio.push_back(ours[14] / bare[14]);
            firstWallRatio.push_back(ours[13] / bare[13]);
        }
    }
    for (int i = 0; i < kFields; ++i) {
        ours[static_cast<std::size_t>(i)] = bench::Median(oursRuns[static_cast<std::size_t>(i)]);
        bare[static_cast<std::size_t>(i)] = bench::Median(bareRuns[static_cast<std::size_t>(i)]);
    }
    const double cpuRatio = bench::Median(firstCpuRatio);
    const double wallRatio = bench::Median(firstWallRatio);

    std::printf("graph, %d records x %d channels, plot %d x %d px; %d pairs of fresh processes, ours then\n"
                "the bare chart (ms of CPU time, wall time in brackets)\n",
                kMaxMeasures, kMaxChannels, static_cast<int>(ours[8]), static_cast<int>(ours[9]), kRounds);
    std::printf("  first plot in a fresh process (plot, whole range, immediate replot; window shown before):\n");
    std::printf("    median of the pairs' ratios: CPU %.2f (%.2f .. %.2f), wall %.2f (%.2f .. %.2f)\n", cpuRatio,
                *std::min_element(firstCpuRatio.begin(), firstCpuRatio.end()),
                *std::max_element(firstCpuRatio.begin(), firstCpuRatio.end()), wallRatio,
                *std::min_element(firstWallRatio.begin(), firstWallRatio.end()),
                *std::max_element(firstWallRatio.begin(), firstWallRatio.end()));
    std::printf("    medians of the sides: ours %8.1f (%6.1f)  bare QCustomPlot %8.1f (%6.1f)\n", ours[14], ours[13],
                bare[14], bare[13]);
    std::printf("  then in the same processes, medians of %d rounds:\n",
                kRuns);
    const char* names[3] = {"plot + first full replot", "full replot", "replot of one week"};
    for (int i = 0; i < 3; ++i) {
        const double o = ours[static_cast<std::size_t>(2 * i + 1)];
        const double b = bare[static_cast<std::size_t>(2 * i + 1)];
        std::printf("    %-26s ours %8.1f (%6.1f)  bare QCustomPlot %8.1f (%6.1f)  ratio %.2f\n", names[i], o,
                    ours[static_cast<std::size_t>(2 * i)], b, bare[static_cast<std::size_t>(2 * i)], b > 0 ? o / b : 0.0);
    }
    const double rawMiB = ours[7] / 1048576.0;
    std::printf("peak memory (MiB), each side in its own process; the set's arrays %.1f MiB\n", rawMiB);
    std::printf("  ours %.1f (%.2fx the arrays)  bare QCustomPlot %.1f (%.2fx)\n", ours[6] / 1024.0,
                ours[6] / 1024.0 / rawMiB, bare[6] / 1024.0, bare[6] / 1024.0 / rawMiB);
    const double differing =
        differingShare(QImage(oursImage), QImage(bareImage));
    std::printf("images of the whole set: %s, %s; %.2f%% of the pixels differ\n", qPrintable(oursImage),
                qPrintable(bareImage), 100 * differing);
    // The first plot's goal is the bare chart's own time; the replots keep a
    // margin for the set being read in place.
    bench::report_ratio("graph first plot, fresh process, CPU ms (pairs)", ours[14], bare[14], cpuRatio, 1.0);
    bench::report_ratio("graph first plot, fresh process, wall ms (pairs)", ours[13], bare[13], wallRatio, 1.0);
    bench::report_row("graph plot + first replot, median of 5 ms", ours[1], bare[1], 1.0);
    bench::report_row("graph full replot ms", ours[3], bare[3], 1.2);
    bench::report_row("graph replot of one week ms", ours[5], bare[5], 1.2);
    bench::report_row("graph peak MiB / bare QCustomPlot", ours[6] / 1024.0, bare[6] / 1024.0, 1.0);
    bench::report_row("graph peak MiB / the arrays", ours[6] / 1024.0, rawMiB, 1.5);
    return 0;
}
