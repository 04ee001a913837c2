#pragma once
#include "core/records.h"
#include "platform/printing.h"

#include <QFont>
#include <QString>
#include <functional>

// The graph printout: the graph as the main window shows it (caption line,
// legend, plot of the current view, comment), drawn at the size of one
// landscape page into the printer's painter, on white. The window itself is
// neither resized nor repainted for it; what the printout changes on the
// graph (the curves shown, the plot area's colour) is put back afterwards,
// also when the printer failed.
namespace tessaly {

class Frm_Graph;
struct global_data;
global_data& gd();

// What the main window shows around its graph.
struct graph_print_parts {
    QString caption;  // the graph's caption line as shown
    QFont captionFont;
    QString comment;  // the comment box
    QFont commentFont;
    // Turns the cursors and their read-out off (none when there are no cursors).
    std::function<void()> cursors_off;
};

// Prints on job (which this opens, fills and ends). The caption is the last
// file's path, the time of printing and the shown caption. False when the
// printout failed; job.error() says why.
bool PrintGraph(Frm_Graph& graph, LoggerRecord& record, const graph_print_parts& parts, platform::print_job& job,
                global_data& data = gd());

} // namespace tessaly
