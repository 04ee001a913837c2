#include "views/graph_printout.h"

#include "core/Global_Helpers.h"
#include "core/Global_Texts.h"
#include "platform/clock.h"
#include "views/Graphique.h"

namespace tessaly {

QString GraphPrintCaption(const QString& lastFilePath, const QDateTime& now, const QString& shownCaption)
{
    const QString dash = QStringLiteral(" - ");
    return lastFilePath + dash + ResText(1122) + DateTimeText(platform::toOleDate(now)) + dash + shownCaption;
}

void ShowPrintedCurves(Graphique& graph, const LoggerRecord& record, const global_data& data)
{
    for (int i = 1; i <= kMaxChannels; ++i)
        graph.canvas().setCurveVisible(i, false);
    const int n = std::clamp<int>(record.NbVoies, 0, kMaxChannels);
    for (int i = 1; i <= n; ++i) {
        if (data.CurveVisible(i) && record.Voies(i).Valide) {
            graph.SetCurveVisible(i, 1);
        } else {
            // Off on this page only, as the plot hides it: the stored choice
            // is the user's, so the channel shows again with a data set that
            // uses it.
            graph.SetCurveVisible(i, 0);
        }
    }
}

} // namespace tessaly
