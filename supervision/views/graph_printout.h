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
// when its curve is shown and the channel is valid. Any other channel of the
// record is hidden and its CurveVisible cleared; channels past the record's
// count are hidden.
void ShowPrintedCurves(Graphique& graph, const LoggerRecord& record, global_data& data);

} // namespace tessaly
