// Moving the graph's cursor over a full data set (530000 records of 16
// channels) in cursor mode: each move finds the samples by bisection and
// redraws only the read-out layer, never the curves. Times one move (the
// pointer event, the read-out and the repaint it asks for, done at once) beside
// a full replot of the same chart in the same run; counts the full replots
// the moves caused (none expected).
#include "bench_full_set.h"
#include "bench_report.h"
#include "program_state/global_data.h"
#include "views/Frm_Graph.h"
#include "views/Graphique.h"

#include <QApplication>
#include <QMouseEvent>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <qcustomplot.h>
#include <ctime>
#include <vector>

using namespace tessaly;

namespace {

constexpr double kStart = 46000.0;
constexpr int kReplots = 9;
constexpr int kMoves = 400;

// Milliseconds of CPU used by the whole process (every thread: the chart's
// blits may run on Qt's pool).
double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct timing {
    double wall = 0; // median elapsed ms
    double cpu = 0;  // median process CPU ms
};

timing median(int runs, const std::function<void(int)>& work)
{
    std::vector<double> wall;
    std::vector<double> cpu;
    for (int i = 0; i < runs; ++i) {
        const double c0 = processCpuMs();
        const auto t0 = std::chrono::steady_clock::now();
        work(i);
        wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        cpu.push_back(processCpuMs() - c0);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return {wall[wall.size() / 2], cpu[cpu.size() / 2]};
}


} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    global_data& g = gd();
    bench::FillFullSet(g, kStart, false);

    Frm_Graph w;
    w.resize(1400, 800);
    w.show();
    w.graph().InitGraph();
    w.graph().PlotDataSet(g.CurrentLogger);
    QCustomPlot* p = w.plot();
    p->xAxis->setRange(kStart - 1, kStart + kMaxMeasures / 1440.0 + 1);
    p->yAxis->setRange(0, 80);
    p->replot(QCustomPlot::rpImmediateRefresh);

    const timing full = median(kReplots, [&](int) { p->replot(QCustomPlot::rpImmediateRefresh); });

    w.graph().SetCursorMode(true);
    // Whatever was asked before the moves is drawn before they start.
    QApplication::processEvents();
    int replots = 0;
    QObject::connect(p, &QCustomPlot::beforeReplot, [&] { ++replots; });
    const QRect area = p->axisRect()->rect();
    const timing move = median(kMoves, [&](int i) {
        // The pointer sweeps the plot with the button held: the cursors follow
        // it and the read-out box moves with it.
        const QPointF at(area.left() + 5 + (i * 37) % (area.width() - 10), area.top() + 40 + (i * 13) % 300);
        QMouseEvent e(QEvent::MouseMove, at, p->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(p, &e);
        // The repaint the move asked for, done now.
        QApplication::processEvents();
    });
    const cursor_mark c = w.graph().Cursor(1);
    std::printf("cursor move over %d records x %d channels, chart 1400 x 800 (median; ms elapsed, ms CPU)\n",
                kMaxMeasures, kMaxChannels);
    std::printf("  one cursor move (event, read-out, repaint) %8.3f %8.3f   (%d moves)\n", move.wall, move.cpu, kMoves);
    std::printf("  one full replot                            %8.3f %8.3f   (%d replots)\n", full.wall, full.cpu,
                kReplots);
    std::printf("  full replots caused by the moves           %8d\n", replots);
    std::printf("  last cursor: %.6f / %.3f, read-out shown: %s\n", c.x, static_cast<double>(c.y),
                w.graph().Overlay().framed ? "yes" : "no");
    bench::report_row("cursor move, CPU (ms)", move.cpu, 0, 1.0);
    bench::report_row("cursor move / full replot, CPU", move.cpu, full.cpu, 0.05);
    bench::report_row("cursor move, elapsed (ms)", move.wall, 0, 1.0);
    bench::report_row("cursor move / full replot, elapsed", move.wall, full.wall, 0.05);
    bench::report_row("full replots caused by cursor moves", replots, 0, 0.5);
    return replots == 0 ? 0 : 1;
}
