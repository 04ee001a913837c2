// The numeric table and the graph printout on a full data set (530000
// records of 16 channels).
//  - table: the window opened on the set (in a process that has painted a
//    window already, as the program has), from the build to its first paint,
//    a jump to its end, and the memory the table takes, beside the same text
//    built by a plain loop into one string (goals: first paint and the jump
//    under 100 ms, memory under a tenth of the text);
//  - graph printout: the whole set printed to a PDF page beside one full
//    replot of the graph on screen.
// Each side runs in a process of its own (this program started again with
// its name), so each peak memory is its own.
#include "bench_full_set.h"
#include "bench_report.h"
#include "core/Global_Channel_Texts.h"
#include "core/Global_Helpers.h"
#include "program_state/global_data.h"
#include "platform/printing.h"
#include "views/Frm_Graph.h"
#include "views/Frm_Graph_print.h"
#include "views/Frm_Num_Data.h"
#include "views/Graphique.h"

#include <QApplication>
#include <QListView>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <qcustomplot.h>
#include <sys/resource.h>

using namespace tessaly;

namespace {

constexpr double kStart = 46000.0;
using clock_type = std::chrono::steady_clock;

long peakRssKiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

double msSince(clock_type::time_point t0)
{
    return std::chrono::duration<double, std::milli>(clock_type::now() - t0).count();
}

// Waits for the first paint of a widget.
class paint_watch : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

int runTable()
{
    global_data& g = gd();
    bench::FillFullSet(g, kStart, true);
    // The table alone: its one pass over the set.
    auto t0 = clock_type::now();
    const std::size_t builtLines =
        BuildNumericTable(g.CurrentLogger, g.DataSet, -HUGE_VAL, HUGE_VAL, false).lines.size();
    const double build = msSince(t0);
    // In the program the table opens in a running window system: a first
    // window of the process (fonts, backing store) is painted before the clock starts.
    {
        QListView warm;
        paint_watch painted;
        warm.viewport()->installEventFilter(&painted);
        warm.resize(200, 100);
        warm.show();
        while (!painted.painted)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    const long before = peakRssKiB();
    t0 = clock_type::now();
    Frm_Num_Data w(nullptr, {});
    paint_watch watch;
    w.Lst_Data->viewport()->installEventFilter(&watch);
    w.ChangeCurrentLogger(1);
    w.resize(1200, 800);
    w.show();
    while (!watch.painted)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double ms = msSince(t0);
    // The list is laid out in batches after the first paint; once it is
    // whole, a jump to its end, until it is painted.
    const QModelIndex lastRow = w.Lst_Data->model()->index(w.Lst_Data->model()->rowCount() - 1, 0);
    while (!w.Lst_Data->visualRect(lastRow).isValid())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    watch.painted = false;
    const auto t1 = clock_type::now();
    w.Lst_Data->scrollToBottom();
    while (!watch.painted)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double jump = msSince(t1);
    std::printf("%.1f %ld %zu %zu %.1f %.1f\n", ms, peakRssKiB() - before, std::max(builtLines, w.table().lines.size()),
                w.table().lines.bytes(), jump, build);
    return 0;
}

// The same text, line after line, into one string.
int runPlain()
{
    global_data& g = gd();
    bench::FillFullSet(g, kStart, true);
    const LoggerRecord& r = g.CurrentLogger;
    const long before = peakRssKiB();
    const auto t0 = clock_type::now();
    QString text;
    const QString blank = QStringLiteral(" ");
    for (const MeasureRecord& m : std::as_const(g.DataSet.MeasureData).first(kMaxMeasures)) {
        text += PadText(DateTimeText(m.DateVoie(1)), 22, blank, 1);
        for (int k = 1; k <= r.NbVoies; ++k)
            text += PadText(FormatChannelValue(r.Type, r.Voies(k).NatureCapteur, m.Valeurs(k).Valeur, m.Valeurs(k).Alarme),
                            7, blank, 3);
        text += QLatin1Char('\n');
    }
    const double ms = msSince(t0);
    std::printf("%.1f %ld %lld %zu\n", ms, peakRssKiB() - before, static_cast<long long>(text.size()),
                static_cast<std::size_t>(text.toUtf8().size()));
    return 0;
}

int runGraph()
{
    global_data& g = gd();
    bench::FillFullSet(g, kStart, true);
    Frm_Graph w;
    w.resize(1400, 800);
    w.show();
    w.graph().InitGraph();
    w.graph().PlotDataSet(g.CurrentLogger);
    w.setAxisRange(graph_axis::time, kStart - 1, kStart + kMaxMeasures / 1440.0 + 1);
    w.plot()->replot(QCustomPlot::rpImmediateRefresh);
    auto t0 = clock_type::now();
    w.plot()->replot(QCustomPlot::rpImmediateRefresh);
    const double replot = msSince(t0);
    QTemporaryDir dir;
    platform::print_job job(platform::print_target::pdf_file(dir.filePath("graph.pdf")), "graph");
    t0 = clock_type::now();
    const bool ok = PrintGraph(w, g.CurrentLogger, {}, job, g);
    const double print = msSince(t0);
    std::printf("%.1f %.1f %d\n", print, replot, ok ? 1 : 0);
    return ok ? 0 : 1;
}

QList<double> runChild(const char* exe, const char* side)
{
    QProcess proc;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    proc.setProcessEnvironment(env);
    proc.start(QString::fromLocal8Bit(exe), {QString::fromLatin1(side)});
    QList<double> out;
    if (!proc.waitForFinished(1800000) || proc.exitCode() != 0)
        return out;
    for (const QByteArray& f : proc.readAllStandardOutput().trimmed().split(' '))
        out << f.toDouble();
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        if (std::strcmp(argv[1], "table") == 0)
            return runTable();
        if (std::strcmp(argv[1], "plain") == 0)
            return runPlain();
        if (std::strcmp(argv[1], "graph") == 0)
            return runGraph();
        return 2;
    }
    QCoreApplication app(argc, argv);
    const QList<double> table = runChild(argv[0], "table");
    const QList<double> plain = runChild(argv[0], "plain");
    const QList<double> graph = runChild(argv[0], "graph");
    if (table.size() != 6 || plain.size() != 4 || graph.size() != 3) {
        std::fprintf(stderr, "bench_printouts: a side failed\n");
        return 1;
    }
    std::printf("numeric table, %d records x %d channels\n", kMaxMeasures, kMaxChannels);
    std::printf("  first paint %.0f ms (%.0f lines)  plain loop %.0f ms  ratio %.2f\n", table[0], table[2], plain[0],
                table[0] / plain[0]);
    std::printf("  the table's one pass %.1f ms; it holds %.1f MiB for %.1f MiB of text (UTF-8; %.1f MiB as one "
                "string)  ratio %.3f\n",
                table[5], table[3] / 1048576.0, plain[3] / 1048576.0, plain[2] * 2 / 1048576.0, table[3] / plain[3]);
    std::printf("  the window's process grew by %.1f MiB from its creation to the first paint\n", table[1] / 1024.0);
    std::printf("  plain loop memory taken %.1f MiB; a jump to the end painted in %.1f ms\n", plain[1] / 1024.0,
                table[4]);
    std::printf("graph printout of the whole set: %.0f ms; one full replot on screen %.0f ms; ratio %.1f\n", graph[0],
                graph[1], graph[0] / graph[1]);
    // Goals: first paint and every later stall of the window under 100 ms at any
    // size, memory under a tenth of the text.
    bench::report_row("table first paint (ms) / 100 ms", table[0], 100.0, 1.0);
    bench::report_row("table jump to the end painted (ms) / 100 ms", table[4], 100.0, 1.0);
    bench::report_row("table memory (KiB) / text (KiB)", table[3] / 1024.0, plain[3] / 1024.0, 0.1);
    // No goal was set: the printout draws the page once, as a replot does, plus the PDF.
    bench::report_row("graph printout (ms) / full replot", graph[0], graph[1], 20.0);
    return 0;
}
