#pragma once
#include "core/records.h"
#include "views/graph_canvas.h"

#include <QFont>
#include <array>
#include <qcustomplot.h>

// The cursors and the read-out box of the graph, drawn on a buffered layer of
// their own above the curves: changing them redraws that layer alone and the
// chart composes it over the curves it already has, so a cursor move never
// draws the curves again.
namespace tessaly {

class readout_overlay : public QCPLayerable {
    Q_OBJECT
public:
    // The layer is made above every other layer of the chart.
    explicit readout_overlay(QCustomPlot* plot);

    // What to draw; the value axis of each cursor's curve (cursor i at index
    // i - 1); the plot's top in the coordinates the read-out is laid out in.
    void setContent(const graph_overlay& overlay, const std::array<QCPAxis*, kMaxChannels>& axes, int graphTop);
    // Draws the layer again (and nothing else) and asks for a repaint.
    void redraw();

    // The read-out's font and its measures.
    const QFont& font() const { return m_font; }
    double lineHeight() const;
    double textWidth(const QString& text) const;

    // Stored colours are 0x00BBGGRR.
    static QColor colourOf(std::int32_t c);

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override;
    void draw(QCPPainter* painter) override;

private:
    graph_overlay m_overlay;
    std::array<QCPAxis*, kMaxChannels> m_axes{};
    int m_graphTop = 0;
    QFont m_font;
};

} // namespace tessaly
