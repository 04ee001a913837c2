#pragma once
#include "views/graph_canvas.h"

#include <QPointF>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <qcustomplot.h>
#include <span>
#include <vector>

// A chart curve that reads its points where the data set holds them (a
// curve_source) instead of keeping a copy, plus a few points of its own (the
// threshold lines). Keys are date values. When drawn, the points of the
// visible date range are found by bisection (when the dates run in order) and
// reduced to at most two per pixel column (the lowest and the highest).
// A summary of each block of rows (a few per cent of the column's size)
// stands for the block's rows when they all fall in one pixel column, and its
// quarters' lowest and highest values for the rows on either side of a
// column's edge, so a view of the whole set reads the blocks, not every
// record. The first draw after setSource needs no summaries: it reads every
// row anyway, so the curves of the chart whose source changed are reduced
// together in one pass over the records (a row's channels taken together).
// A later draw first finds whether the dates run in order (one pass over the
// dates of every changed curve); the summaries are made, in one pass over the
// records for every changed curve, only at a draw whose view holds enough
// records a pixel column for the blocks to serve (a view of a week of a
// year's set reads its few records a column and makes none). The summaries
// of the curves made together share one block of memory, backed by large
// pages and kept for the next data set.
namespace tessaly {

class column_curve : public QCPAbstractPlottable {
    Q_OBJECT
public:
    column_curve(QCPAxis* keyAxis, QCPAxis* valueAxis);

    void setSource(const curve_source& source);
    // Off: every draw reads each row of the view, as if there were no
    // summaries (what the summaries must draw the same as). On by default.
    void setSummarised(bool on);
    // Whether block summaries are held (made at a draw whose view needed them).
    bool holds_summaries() const { return !m_blocks.empty(); }
    void appendPoint(double key, double value);
    void clearPoints();
    bool empty() const { return !m_source && m_points.empty(); }

    double selectTest(const QPointF& pos, bool onlySelectable, QVariant* details = nullptr) const override;
    QCPRange getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth) const override;
    QCPRange getValueRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                           const QCPRange& inKeyRange = QCPRange()) const override;

protected:
    void draw(QCPPainter* painter) override;
    void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override;

private:
    // This curve and the shown curves of the chart for which pending holds,
    // by data set.
    std::vector<std::vector<column_curve*>> changedBySet(bool (*pending)(const column_curve&));
    // Makes the summaries of every curve of the chart whose source changed.
    void summariseChanged();
    static void summarise(const std::vector<column_curve*>& curves);
    // Finds whether the dates run in order for every curve of the chart whose
    // source changed since that was last found.
    void findOrderOfChanged();
    static void findOrder(const std::vector<column_curve*>& curves);
    static void splitLanes(const std::vector<column_curve*>& curves, bool summaries,
                           std::vector<column_curve*>& lanes, std::vector<column_curve*>& others);
    // The order of curves of one channel's dates each, all channels of each
    // row at once (their dates alone are read); rows is the rows of each.
    static void orderChannels(const std::vector<column_curve*>& curves, std::size_t rows);
    // The summaries of curves whose dates and values are one channel's, all
    // channels of each row at once; rows is the rows of each of them.
    static void summariseChannels(const std::vector<column_curve*>& curves, std::size_t rows);
    // The summaries of one curve, or its order alone when it is not summarised.
    static void summariseOne(column_curve& curve);
    // What rows [from, to) of a part draw.
    struct part_summary {
        double minKey = std::numeric_limits<double>::infinity();
        double maxKey = -std::numeric_limits<double>::infinity();
        double firstKey = 0;
        float first = 0;
        float low = std::numeric_limits<float>::infinity();
        float high = -std::numeric_limits<float>::infinity();
        unsigned count = 0;
    };
    // Row by row; previous is the last drawn date before from (then the last
    // one up to to), ordered turns false when a drawn date goes back.
    static part_summary summarisePart(const column_points& pts, std::size_t from, std::size_t to, bool skip,
                                      double& previous, bool& ordered);
    // Stores the part starting at row k (a block's first part opens the block).
    void addPart(std::size_t k, const part_summary& s);
    // Indexes [begin, end) of the source rows to draw for the key range.
    std::pair<std::size_t, std::size_t> visibleRows(const column_points& pts, double lo, double hi) const;
    void reduce(const column_points& pts, std::size_t begin, std::size_t end, std::vector<QPointF>& out) const;
    // The pixel mapping of both axes: pixel = offset + (coordinate - lower) * scale.
    struct pixel_mapping {
        double keyLower = 0;
        double keyOffset = 0;
        double keyScale = 0;
        double valueLower = 0;
        double valueOffset = 0;
        double valueScale = 0;
        double x(double key) const { return clampPixel(keyOffset + (key - keyLower) * keyScale); }
        double y(double value) const { return clampPixel(valueOffset + (value - valueLower) * valueScale); }
        bool operator==(const pixel_mapping&) const = default;
        // Pixel coordinates far outside the widget are held here, so that a
        // wild value draws as a line off the edge and not as an overflow.
        static double clampPixel(double p) { return std::clamp(p, -1e6, 1e6); }
    };
    std::optional<pixel_mapping> mapping() const;
    // A first draw: the lines of every curve of the chart drawn for the first
    // time since its source changed, reduced in one pass over the records;
    // each keeps its line for its own draw in this replot.
    void reduceFirstDraws();

    // Rows kBlockRows * b .. kBlockRows * (b + 1) - 1 of the source; each
    // quarter of it a part. At these sizes a full set's sixteen curves take
    // about 2 MiB of summaries (a byte a row would be 8 MiB), written on
    // fresh pages when first made, which cost more than the few rows a block
    // that straddles a column edge reads on either side of it.
    static constexpr std::size_t kBlockRows = 256;
    static constexpr std::size_t kPartRows = 64;
    static constexpr std::size_t kPartsPerBlock = kBlockRows / kPartRows;
    struct block {
        double minKey = 0;
        double maxKey = 0;
        // The first drawn point: where a column the block opens starts (its
        // date is the lowest only while the dates never go back).
        double firstKey = 0;
        float first = 0;
        float low = 0;
        float high = 0;
        // Points drawn in each part; none: the part draws nothing.
        std::uint8_t partCount[kPartsPerBlock] = {};
        std::uint32_t count() const
        {
            std::uint32_t n = 0;
            for (std::uint8_t c : partCount)
                n += c;
            return n;
        }
    };
    struct part {
        float low = 0;
        float high = 0;
    };
    // The points drawn in rows [from, to) of one block, read from its parts
    // where a part lies whole in the rows, from the rows elsewhere. A part is
    // read whole once the first drawn point is known: found in the rows, or
    // given (known set, nothing counted yet) when the caller knows it.
    struct span_summary {
        double firstKey = 0;
        float first = 0;
        float low = std::numeric_limits<float>::infinity();
        float high = -std::numeric_limits<float>::infinity();
        std::uint64_t count = 0;
        bool known = false;
    };
    span_summary summariseRows(const column_points& pts, std::size_t from, std::size_t to, span_summary s) const;

    std::optional<curve_source> m_source;
    bool m_summarised = true;
    // Drawn once since the source was set (the summaries come at the next draw).
    bool m_drawnOnce = false;
    // The line reduced for this curve by another curve's first draw, and the
    // mapping and rows it was reduced for.
    std::optional<std::vector<QPointF>> m_firstLine;
    pixel_mapping m_firstMapping;
    std::size_t m_firstRows = 0;
    // The source was set since the last summary.
    bool m_changed = false;
    // Whether the source's drawn dates never decrease, and whether that was
    // found since the source was set (by itself or with the summaries).
    bool m_ordered = false;
    bool m_orderKnown = false;
    // The source's rows when the blocks were made; the blocks serve only
    // while the source still has as many.
    std::size_t m_rows = 0;
    // The memory the blocks and parts of the curves summarised together lie in.
    struct summary_store;
    std::shared_ptr<summary_store> m_store;
    std::span<block> m_blocks;
    std::span<part> m_parts;
    std::vector<QPointF> m_points;
};

} // namespace tessaly
