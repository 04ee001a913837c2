#pragma once
#include "core/records.h"
#include "views/graph_canvas.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QStaticText>
#include <QWidget>
#include <array>
#include <qcustomplot.h>

// The cursors and the read-out box of the graph, drawn by a transparent
// widget of their own that lies over the chart: a change repaints only the
// pixels it touches (where the box and the cursors were and now are), and the
// chart under them is composed from the image it already has, so a cursor
// move never draws the curves again. Mouse events pass through to the chart.
namespace tessaly {

// A stored colour (0x00BBGGRR, as Conf.ini keeps curve colours) and back.
QColor ColourOfStored(std::int32_t c);
std::int32_t StoredOfColour(const QColor& c);

class readout_overlay : public QWidget {
    Q_OBJECT
public:
    // Lies over the whole plot and follows its size.
    explicit readout_overlay(QCustomPlot* plot);

    // What to draw; the value axis of each cursor's curve (cursor i at index
    // i - 1); the plot's top in the coordinates the read-out is laid out in.
    // Asks for a repaint of what changed.
    void setContent(const graph_overlay& overlay, const std::array<QCPAxis*, kMaxChannels>& axes, int graphTop);

    // The read-out's font and its measures.
    double lineHeight() const;
    double textWidth(const QString& text) const;

protected:
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The pixels the content covers with the chart's axes as they are: the
    // cursors' columns and the read-out box.
    struct covered_area {
        QRect cursors;
        QRect box;
    };
    covered_area covered() const;

    QCustomPlot* m_plot;
    graph_overlay m_overlay;
    std::array<QCPAxis*, kMaxChannels> m_axes{};
    int m_graphTop = 0;
    covered_area m_drawn;
    // What is to be repainted at the next paint.
    QRect m_pending;
    // Advances of the characters measured so far, in the read-out's font.
    mutable QHash<char16_t, double> m_advances;
    mutable QFontMetricsF m_metrics{QFont()};
    // The date line's and the channel lines' texts, laid out once.
    std::vector<QStaticText> m_texts;
};

} // namespace tessaly
