// The whole program's part of bench_data_files: a graph window of the program's
// size, shown and its events handled, then the file given opened into the
// program's data set as the program opens it, and its 16 curves drawn over the
// whole time range. Without a file: the window alone (its start-up). Prints the
// peak memory before the open and at the end, and the records opened.
//   data_file_window [file]
#include "data_files/File_Dispatch.h"
#include "program_state/global_data.h"
#include "views/Frm_Graph.h"
#include "views/Graphique.h"

#include <QApplication>
#include <cstdio>
#include <qcustomplot.h>
#include <sys/resource.h>

using namespace tessaly;

namespace {

long peakRssKiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    global_data& g = gd();
    g.YScaleMin = -200;
    g.YScaleMax = 200;
    Frm_Graph w;
    w.resize(1400, 800);
    w.show();
    w.graph().InitGraph();
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    const long before = peakRssKiB();
    if (argc > 1) {
        if (!OpenFileByExtension(QString::fromLocal8Bit(argv[1]), g.CurrentLogger, g.DataSet))
            return 1;
        w.graph().PlotDataSet(g.CurrentLogger);
        QCustomPlot* p = w.plot();
        p->xAxis->rescale();
        p->replot(QCustomPlot::rpImmediateRefresh);
    }
    std::printf("@program before %ld peak %ld records %.0f\n", before, peakRssKiB(), double(g.CurrentLogger.NbMesures));
    return 0;
}
