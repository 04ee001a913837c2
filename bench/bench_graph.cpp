// Drawing a full data set (530000 records of 16 channels): our graph, which
// reads the data set in place, beside a bare QCustomPlot given the same points once,
// in its own data containers (adaptive sampling on). Times: plotting the set and the
// first full replot, a full replot, a replot after zooming to one week. Peak
// memory of each side in a process of its own (this program started again with the
// side's name): ours holds the data set (and its events and usage log), the bare
// side only its containers; both beside the raw arrays.
#include "bench_report.h"
#include "program_state/global_data.h"
#include "views/Frm_Graph.h"
#include "views/Graphique.h"

#include <QApplication>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <qcustomplot.h>
#include <sys/resource.h>
#include <vector>

using namespace tessaly;

namespace {

constexpr int kRuns = 5;
constexpr double kStart = 46000.0;

long peakRssKiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

double medianMs(const std::function<void()>& work)
{
    std::vector<double> ms;
    for (int i = 0; i < kRuns; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        work();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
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
    LoggerRecord& r = g.CurrentLogger;
    r.Type = ModelType::Pelion;
    r.NbVoies = kMaxChannels;
    r.NbMesures = kMaxMeasures;
    for (int c = 1; c <= kMaxChannels; ++c) {
        r.Voies(c).Valide = true;
        r.Voies(c).Nom = QStringLiteral("Channel %1").arg(c);
        r.Voies(c).NbMesuresVoie = kMaxMeasures;
        g.CurveColours(c) = 0x101010 * c;
    }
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

int runOurs()
{
    global_data& g = gd();
    const std::size_t raw = fillFull(g);
    Frm_Graph w;
    w.resize(1400, 800);
    w.show();
    w.graph().InitGraph();
    QCustomPlot* p = w.plot();
    const double plot = medianMs([&] {
        w.graph().PlotDataSet(g.CurrentLogger);
        fullView(p->xAxis);
        p->replot(QCustomPlot::rpImmediateRefresh);
    });
    const double full = medianMs([&] { p->replot(QCustomPlot::rpImmediateRefresh); });
    weekView(p->xAxis);
    const double zoom = medianMs([&] { p->replot(QCustomPlot::rpImmediateRefresh); });
    std::printf("%.1f %.1f %.1f %ld %zu\n", plot, full, zoom, peakRssKiB(), raw);
    return 0;
}

int runBare()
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
    p.resize(1400, 760);
    p.show();
    std::vector<QCPGraph*> graphs;
    for (int c = 1; c <= kMaxChannels; ++c) {
        graphs.push_back(p.addGraph());
        graphs.back()->setAdaptiveSampling(true);
    }
    const double plot = medianMs([&] {
        for (int c = 0; c < kMaxChannels; ++c)
            graphs[static_cast<std::size_t>(c)]->setData(data[static_cast<std::size_t>(c)]);
        fullView(p.xAxis);
        p.yAxis->setRange(-30, 80);
        p.replot(QCustomPlot::rpImmediateRefresh);
    });
    const double full = medianMs([&] { p.replot(QCustomPlot::rpImmediateRefresh); });
    weekView(p.xAxis);
    const double zoom = medianMs([&] { p.replot(QCustomPlot::rpImmediateRefresh); });
    std::printf("%.1f %.1f %.1f %ld %zu\n", plot, full, zoom, peakRssKiB(), raw);
    return 0;
}

bool runChild(const char* exe, const char* side, double out[5])
{
    QProcess proc;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    proc.setProcessEnvironment(env);
    proc.start(QString::fromLocal8Bit(exe), {QString::fromLatin1(side)});
    if (!proc.waitForFinished(600000) || proc.exitCode() != 0)
        return false;
    const QList<QByteArray> f = proc.readAllStandardOutput().trimmed().split(' ');
    if (f.size() != 5)
        return false;
    for (int i = 0; i < 5; ++i)
        out[i] = f[i].toDouble();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && (std::strcmp(argv[1], "ours") == 0 || std::strcmp(argv[1], "bare") == 0)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return std::strcmp(argv[1], "ours") == 0 ? runOurs() : runBare();
    }
    QCoreApplication app(argc, argv);
    double ours[5];
    double bare[5];
    if (!runChild(argv[0], "ours", ours) || !runChild(argv[0], "bare", bare)) {
        std::fprintf(stderr, "bench_graph: a side failed\n");
        return 1;
    }
    std::printf("graph, %d records x %d channels (median of %d runs, ms)\n", kMaxMeasures, kMaxChannels, kRuns);
    const char* names[3] = {"plot + first full replot", "full replot", "replot of one week"};
    for (int i = 0; i < 3; ++i)
        std::printf("  %-26s ours %8.1f  bare QCustomPlot %8.1f  ratio %.2f\n", names[i], ours[i], bare[i],
                    bare[i] > 0 ? ours[i] / bare[i] : 0.0);
    const double rawMiB = ours[4] / 1048576.0;
    std::printf("peak memory (MiB), each side in its own process; the set's arrays %.1f MiB\n", rawMiB);
    std::printf("  ours %.1f (%.2fx the arrays)  bare QCustomPlot %.1f (%.2fx)\n", ours[3] / 1024.0,
                ours[3] / 1024.0 / rawMiB, bare[3] / 1024.0, bare[3] / 1024.0 / rawMiB);
    const char* metrics[3] = {"graph plot + first replot ms", "graph full replot ms", "graph replot of one week ms"};
    for (int i = 0; i < 3; ++i)
        bench::report_row(metrics[i], ours[i], bare[i], 1.2);
    bench::report_row("graph peak MiB / bare QCustomPlot", ours[3] / 1024.0, bare[3] / 1024.0, 1.0);
    bench::report_row("graph peak MiB / the arrays", ours[3] / 1024.0, rawMiB, 1.5);
    return 0;
}
