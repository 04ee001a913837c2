#pragma once
#include "program_state/global_data.h"
#include "core/records.h"

#include <QDateTime>
#include <QString>

// What the graph printout decides without a window: its caption and the
// curves it shows.
namespace tessaly {

class Graphique;

// The printout's caption: the last data or configuration file, " - ", " at ",
// the time of printing, " - " and the graph's caption as the window shows it.
QString GraphPrintCaption(const QString& lastFilePath, const QDateTime& now, const QString& shownCaption);

// Shows on the graph the curves the printout holds: channel i of the record
// when its CurveVisible is set and the channel is valid. Any other channel is
// hidden for the printout only: CurveVisible is left as the user set it.
void ShowPrintedCurves(Graphique& graph, const LoggerRecord& record, const global_data& data);

} // namespace tessaly
