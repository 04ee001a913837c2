// The graph area on the real chart, offscreen: what it draws, the scrollbar
// and the zoom wiring. With TESSALY_GRAB_DIR set it also leaves PNGs of the
// graph there, in English and French, for a look.
#include "graph_fixture.h"
#include "machine_zone.h"
#include "supervision_fixture.h"

#include "core/Global_Data_Routines.h"
#include "core/Global_Texts.h"
#include "platform/clock.h"
#include "views/Frm_Graph.h"
#include "views/Frm_Graph_curve.h"
#include "views/Graphique.h"
#include "views/readout.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QLocale>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <limits>
#include <gtest/gtest.h>
#include <qcustomplot.h>

namespace tessaly::testing {
namespace {

class GraphWindowTest : public SupervisionTest {
protected:
    void SetUp() override
    {
        SupervisionTest::SetUp();
        window.resize(900, 520);
        window.graph().InitGraph();
        window.show();
    }
    void TearDown() override
    {
        ResetTextLanguage();
        SupervisionTest::TearDown();
    }
    QImage draw()
    {
        QApplication::processEvents();
        window.plot()->replot(QCustomPlot::rpImmediateRefresh);
        return window.grab().toImage();
    }
    // Pixels of the plot area in the colour of a stored curve colour.
    int pixelsOf(const QImage& image, std::int32_t colour) const
    {
        const QColor c(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += QColor(image.pixel(x, y)) == c;
        return n;
    }
    // The plot area of a grab of the window (the legend above shares the
    // curves' colours).
    QImage plotArea(const QImage& image) const
    {
        const QRect area = window.plot()->axisRect()->rect().translated(window.plot()->mapTo(&window, QPoint(0, 0)));
        return image.copy(area);
    }
    void grabTo(const QString& name)
    {
        const QString dir = qEnvironmentVariable("TESSALY_GRAB_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        EXPECT_TRUE(draw().save(QDir(dir).filePath(name)));
    }
    QScrollBar* scrollBar() { return window.findChild<QScrollBar*>(QStringLiteral("HScroll")); }
    // Whether the first curve holds block summaries.
    bool summarised() const
    {
        const auto* curve = qobject_cast<const column_curve*>(window.plot()->plottable(0));
        return curve && curve->holds_summaries();
    }

    global_data data;
    Frm_Graph window{nullptr, data};
};

TEST_F(GraphWindowTest, DrawsEveryShownChannelAndItsLegend)
{
    FillDataSet(data, ModelType::Pelion, 4, Ole(2024, 2, 1), 34 * 144, 10);
    data.CurveVisible(4) = false;
    window.graph().PlotDataSet(data.CurrentLogger);
    const QImage image = plotArea(draw());
    for (int c = 1; c <= 3; ++c)
        EXPECT_GT(pixelsOf(image, data.CurveColours(c)), 100) << c;
    EXPECT_EQ(pixelsOf(image, data.CurveColours(4)), 0);
    std::vector<QString> captions;
    for (QLabel* l : window.findChildren<QLabel*>())
        if (l->isVisible())
            captions.push_back(l->text());
    std::sort(captions.begin(), captions.end());
    EXPECT_EQ(captions, (std::vector<QString>{"Channel 1", "Channel 2", "Channel 3"}));
    grabTo(QStringLiteral("graph-channels.png"));
}

// A data set plotted in a window just shown, as a start with a file does it,
// is drawn once: the replot the chart queued when it was made serves the
// plot's request.
TEST_F(GraphWindowTest, APlotInAWindowJustShownIsDrawnOnce)
{
    FillDataSet(data, ModelType::Pelion, 4, Ole(2024, 2, 1), 34 * 144, 10);
    int replots = 0;
    QObject::connect(window.plot(), &QCustomPlot::beforeReplot, [&] { ++replots; });
    window.graph().PlotDataSet(data.CurrentLogger);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_EQ(replots, 1);
    EXPECT_GT(pixelsOf(plotArea(window.grab().toImage()), data.CurveColours(1)), 100);
}

TEST_F(GraphWindowTest, ChannelSampledEveryOtherRecordStillDrawsWhenZoomed)
{
    FillDataSet(data, ModelType::Pelion, 2, Ole(2024, 2, 1), 34 * 144, 10);
    for (long long k = 1; k <= 34 * 144; k += 2)
        data.DataSet.MeasureData(k).DateVoie(2) = 0;
    window.graph().PlotDataSet(data.CurrentLogger);
    window.setAxisRange(graph_axis::time, Ole(2024, 2, 20, 6), Ole(2024, 2, 20, 18));
    window.setAxisRange(graph_axis::value, 0, 40);
    const QImage image = plotArea(draw());
    EXPECT_GT(pixelsOf(image, data.CurveColours(1)), 100);
    EXPECT_GT(pixelsOf(image, data.CurveColours(2)), 100);

    bool found = false;
    auto* curve = qobject_cast<column_curve*>(window.plot()->plottable(1));
    ASSERT_NE(curve, nullptr);
    const QCPRange keys = curve->getKeyRange(found);
    EXPECT_TRUE(found);
    EXPECT_DOUBLE_EQ(keys.lower, data.DataSet.MeasureData(2).DateVoie(2));
    EXPECT_DOUBLE_EQ(keys.upper, data.DataSet.MeasureData(34 * 144).DateVoie(2));
}

TEST_F(GraphWindowTest, AWholeSetViewKeepsASingleRecordsPeak)
{
    // About a thousand records share each pixel column: the one high
    // reading still shows as a stroke up to its value.
    FillDataSet(data, ModelType::Pelion, 1, Ole(2024, 1, 1), 100000, 1);
    data.DataSet.MeasureData(50001).Valeurs(1).Valeur = 38;
    window.graph().PlotDataSet(data.CurrentLogger);
    window.setAxisRange(graph_axis::time, Ole(2023, 6, 1), Ole(2025, 1, 1));
    window.setAxisRange(graph_axis::value, 0, 40);
    const QImage image = draw();
    const QPoint plotAt = window.plot()->mapTo(&window, QPoint(0, 0));
    const int peakTop = plotAt.y() + static_cast<int>(window.plot()->yAxis->coordToPixel(30));
    // Inside the plot area only (the legend above shares the colour).
    const QRect area = window.plot()->axisRect()->rect().translated(plotAt);
    const QImage top = image.copy(area.left(), area.top(), area.width(), peakTop - area.top());
    EXPECT_GT(pixelsOf(top, data.CurveColours(1)), 5);
}

// Noise on every record, a lone peak and dip, records without a sample of
// channel 2 (date 0), a value that is not a number and a date that goes back:
// the picture drawn from the summaries is the one drawn by reading every
// record, in views where the blocks fall in one column, straddle column edges
// or are read record by record, at two widths. Each channel with its own
// dates (read a row's channels together), and a model whose two channels
// share channel 1's dates (each curve read on its own).
class GraphSummariesTest : public GraphWindowTest, public ::testing::WithParamInterface<ModelType> {};

TEST_P(GraphSummariesTest, SummariesDrawWhatEveryRecordDraws)
{
    // About 200 records a pixel column in the view of the whole set, where
    // the summaries are made.
    constexpr int kRows = 160000;
    const double start = Ole(2024, 1, 1);
    const bool ownDates = GetParam() == ModelType::Pelion;
    const int channels = ownDates ? 3 : 2;
    FillDataSet(data, GetParam(), channels, start, kRows, 1);
    std::uint32_t noise = 7;
    for (long long k = 1; k <= kRows; ++k) {
        noise = noise * 1664525u + 1013904223u;
        data.DataSet.MeasureData(k).Valeurs(1).Valeur += static_cast<float>(noise >> 24) / 32.0f;
        if (ownDates && (k % 3 == 0 || (k > 20000 && k < 20500)))
            data.DataSet.MeasureData(k).DateVoie(2) = 0;
    }
    data.DataSet.MeasureData(30001).Valeurs(1).Valeur = 48;
    data.DataSet.MeasureData(30100).Valeurs(channels).Valeur = -5;
    data.DataSet.MeasureData(40000).Valeurs(channels).Valeur = std::numeric_limits<float>::quiet_NaN();
    // A date that goes back: that curve is drawn in record order.
    data.DataSet.MeasureData(45007).DateVoie(ownDates ? 3 : 1) -= 2;
    window.graph().PlotDataSet(data.CurrentLogger);
    window.setAxisRange(graph_axis::value, -10, 50);
    if (!ownDates)
        window.setAxisRange(graph_axis::second_value, -10, 50);
    const auto drawWith = [&](bool summarised) {
        for (int i = 0; i < window.plot()->plottableCount(); ++i)
            if (auto* curve = qobject_cast<column_curve*>(window.plot()->plottable(i)))
                curve->setSummarised(summarised);
        return draw();
    };
    const double end = start + kRows / 1440.0;
    for (const QSize size : {QSize(900, 520), QSize(613, 400)}) {
        window.resize(size);
        for (const auto& [from, to] : {std::pair{start - 1, end + 1}, std::pair{start + 3.3, start + 21.7},
                                       std::pair{start + 10, start + 11}}) {
            SCOPED_TRACE(::testing::Message() << size.width() << " px, " << to - from << " days");
            window.setAxisRange(graph_axis::time, from, to);
            const QImage everyRecord = drawWith(false);
            EXPECT_GT(pixelsOf(plotArea(everyRecord), data.CurveColours(2)), 100);
            // The first draw after the sources are set, then the next one,
            // which reads the summaries made then (in the view of the whole set).
            EXPECT_TRUE(drawWith(true) == everyRecord);
            EXPECT_TRUE(draw() == everyRecord);
            if (to - from > 100)
                EXPECT_TRUE(summarised());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, GraphSummariesTest, ::testing::Values(ModelType::Pelion, ModelType::TalvoTH));

// A set plotted opens on its last week, a few records a pixel column: those
// are read and no summaries are made (a pass over the whole set); a view of
// the whole set makes them. Both draw what reading every record draws.
TEST_F(GraphWindowTest, SummariesAreMadeForAViewOfManyRecordsAColumnOnly)
{
    FillDataSet(data, ModelType::Pelion, 2, Ole(2024, 1, 1), 160000, 1);
    window.graph().PlotDataSet(data.CurrentLogger);
    window.setAxisRange(graph_axis::value, 0, 40);
    const auto drawWith = [&](bool summarised) {
        for (int i = 0; i < window.plot()->plottableCount(); ++i)
            if (auto* curve = qobject_cast<column_curve*>(window.plot()->plottable(i)))
                curve->setSummarised(summarised);
        return draw();
    };
    for (const bool whole : {false, true}) {
        SCOPED_TRACE(whole ? "the whole set" : "the last week");
        if (whole)
            window.plot()->xAxis->rescale();
        const QImage everyRecord = drawWith(false);
        EXPECT_TRUE(drawWith(true) == everyRecord);
        EXPECT_TRUE(draw() == everyRecord);
        EXPECT_EQ(summarised(), whole);
    }
}

// A load's pass that drops repeats finds which channels' dates run in order;
// the graph's last-week view takes that rather than reading the dates again.
// Channel 2 has a record dated inside the last week among the first ones:
// its curve is drawn in record order, so its line reaches that record. Both
// draw what they draw once the graph finds the order on its own.
TEST_F(GraphWindowTest, AnOrderFoundByTheLoadDrawsWhatTheGraphsOwnPassFinds)
{
    constexpr int kRows = 20000;
    FillDataSet(data, ModelType::Pelion, 2, Ole(2024, 1, 1), kRows, 1);
    const double own = data.DataSet.MeasureData(1000).DateVoie(2);
    data.DataSet.MeasureData(1000).DateVoie(2) = data.DataSet.MeasureData(kRows - 100).DateVoie(2);
    RemoveDuplicateMeasures(data.CurrentLogger, data.DataSet);
    ASSERT_EQ(data.DataSet.orderedRows(1, true), std::size_t(kRows));
    ASSERT_EQ(data.DataSet.orderedRows(2, true), 0u);
    const auto plotted = [&] {
        window.graph().PlotDataSet(data.CurrentLogger);
        window.setAxisRange(graph_axis::value, 0, 40);
        return draw();
    };
    const QImage known = plotted();
    (void)data.DataSet.MeasureData.first(1); // opened for writing: nothing known now
    ASSERT_EQ(data.DataSet.orderedRows(1, true), 0u);
    const QImage found = plotted();
    EXPECT_TRUE(known == found);
    // The stray record shows: lines from the view's left edge to it and back.
    data.DataSet.MeasureData(1000).DateVoie(2) = own;
    const QImage inOrder = plotted();
    EXPECT_GT(pixelsOf(plotArea(found), data.CurveColours(2)),
              pixelsOf(plotArea(inOrder), data.CurveColours(2)) + plotArea(found).width() / 2);
}

// Records taken in bursts of 256 a minute apart, a burst every 0.6 day, so
// that each burst (a block of the summaries) opens a pixel column of its own
// in the view of the whole set; one record of each burst goes back a little
// (a clock set back), which keeps many bursts inside their column. The column
// still opens where its first point stands, as reading every record draws it:
// the first draw after the plot and the next one, from the summaries, are
// both compared.
TEST_F(GraphWindowTest, DatesGoingBackInsideAColumnDrawWhatEveryRecordDraws)
{
    constexpr int kRows = 128000;
    const double start = Ole(2024, 1, 1);
    const struct {
        int row;         // the record of each burst that goes back (0 is its first)
        double minutes;  // how far back, before the burst's first date
    } cases[] = {{1, 20}, {2, 150}, {37, 60}, {128, 200}, {255, 100}, {200, 400}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "record " << c.row << ", " << c.minutes << " minutes back");
        FillDataSet(data, ModelType::Pelion, 2, start, kRows, 1);
        std::uint32_t noise = 11;
        for (long long k = 1; k <= kRows; ++k) {
            noise = noise * 1664525u + 1013904223u;
            MeasureRecord& r = data.DataSet.MeasureData(k);
            r.Valeurs(1).Valeur += static_cast<float>(noise >> 24) / 16.0f;
            const long long burst = (k - 1) / 256;
            for (int ch = 1; ch <= 2; ++ch)
                r.DateVoie(ch) = start + 0.6 * static_cast<double>(burst) + static_cast<double>((k - 1) % 256) / 1440.0;
        }
        for (long long first = 1; first + c.row <= kRows; first += 256)
            data.DataSet.MeasureData(first + c.row).DateVoie(1) =
                data.DataSet.MeasureData(first).DateVoie(1) - c.minutes / 1440.0;
        window.graph().PlotDataSet(data.CurrentLogger);
        window.setAxisRange(graph_axis::value, -10, 50);
        window.setAxisRange(graph_axis::time, start - 1, data.DataSet.MeasureData(kRows).DateVoie(2) + 1);
        const auto drawWith = [&](bool summarised) {
            for (int i = 0; i < window.plot()->plottableCount(); ++i)
                if (auto* curve = qobject_cast<column_curve*>(window.plot()->plottable(i)))
                    curve->setSummarised(summarised);
            return draw();
        };
        const QImage everyRecord = drawWith(false);
        EXPECT_GT(pixelsOf(plotArea(everyRecord), data.CurveColours(1)), 100);
        EXPECT_TRUE(drawWith(true) == everyRecord);
        EXPECT_TRUE(draw() == everyRecord);
        EXPECT_TRUE(summarised());
    }
}

TEST_F(GraphWindowTest, ScrollbarMovesTheViewAndAZoomMovesTheScrollbar)
{
    FillDataSet(data, ModelType::Pelion, 2, Ole(2024, 3, 1), 29 * 48 + 25, 30);
    window.graph().PlotDataSet(data.CurrentLogger);
    ASSERT_NE(scrollBar(), nullptr);
    EXPECT_EQ(scrollBar()->maximum(), 696);
    EXPECT_EQ(scrollBar()->value(), 696);
    EXPECT_EQ(scrollBar()->pageStep(), 168);

    scrollBar()->setValue(500);
    EXPECT_NEAR(window.axisMax(graph_axis::time), Ole(2024, 3, 21, 20), 1e-6);
    EXPECT_NEAR(window.axisMin(graph_axis::time), Ole(2024, 3, 14, 20), 1e-6);

    // A wheel turn over the plot zooms; the scrollbar then follows the view.
    draw();
    QSignalSpy zoomed(&window, &Frm_Graph::userRangeChanged);
    const QPointF at = window.plot()->axisRect()->center();
    QWheelEvent wheel(at, window.plot()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(window.plot(), &wheel);
    ASSERT_TRUE(zoomed.wait(10000));
    const double span = window.axisMax(graph_axis::time) - window.axisMin(graph_axis::time);
    EXPECT_LT(span, 7.0);
    EXPECT_EQ(scrollBar()->pageStep(), WholeHoursBetween(window.axisMin(graph_axis::time), window.axisMax(graph_axis::time)));
}

// In cursor mode the pointer's moves repaint only what changed: what the
// screen holds afterwards is what a full drawing of the window gives (no box
// or cursor left behind), and the curves were never drawn again.
TEST_F(GraphWindowTest, CursorMovesLeaveNothingBehind)
{
    FillDataSet(data, ModelType::Pelion, 4, Ole(2024, 2, 1), 34 * 144, 10);
    window.graph().PlotDataSet(data.CurrentLogger);
    window.setAxisRange(graph_axis::value, 0, 60);
    draw();
    window.graph().SetCursorMode(true);
    int replots = 0;
    QObject::connect(window.plot(), &QCustomPlot::beforeReplot, [&] { ++replots; });
    QCustomPlot* plot = window.plot();
    const QPointF points[] = {plot->axisRect()->center() + QPointF(-150, -60), plot->axisRect()->center() + QPointF(200, 80),
                              plot->axisRect()->center() + QPointF(-20, 30)};
    for (const QPointF& at : points) {
        QMouseEvent move(QEvent::MouseMove, at, plot->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(plot, &move);
        QApplication::processEvents();
    }
    EXPECT_EQ(replots, 0);
    EXPECT_TRUE(window.graph().Overlay().framed);
    EXPECT_DOUBLE_EQ(window.graph().Cursor(1).x, NearestSample(curve_source{&data.DataSet, 1, 1, 34 * 144, true},
                                                               plot->xAxis->pixelToCoord(points[2].x()))->date);
    const QImage onScreen = window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage drawnAgain = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(onScreen.size(), drawnAgain.size());
    EXPECT_TRUE(onScreen == drawnAgain);
}

// The value axes' lowest label keeps off the time axis's line, and at every
// size the labels of each axis keep apart.
TEST_F(GraphWindowTest, AxisLabelsKeepApartAtEverySize)
{
    FillDataSet(data, ModelType::Pelion, 4, Ole(2024, 2, 1), 34 * 144, 10);
    window.graph().PlotDataSet(data.CurrentLogger);
    window.setAxisRange(graph_axis::value, 0, 100);
    for (const QSize size : {QSize(900, 520), QSize(420, 260), QSize(320, 200)}) {
        SCOPED_TRACE(size.width());
        window.resize(size);
        draw();
        QCustomPlot* plot = window.plot();
        const QFontMetrics values(plot->yAxis->tickLabelFont());
        // A label centred on the plot's bottom edge reaches half a line below it.
        EXPECT_GT(plot->xAxis->offset(), values.height() / 2);
        const auto pixelsApart = [](QCPAxis* axis, int room) {
            const QVector<double> ticks = axis->tickVector();
            for (int k = 1; k < ticks.size(); ++k)
                EXPECT_GE(std::abs(axis->coordToPixel(ticks[k]) - axis->coordToPixel(ticks[k - 1])), room)
                    << axis->tickVectorLabels().value(k).toStdString();
            return ticks.size();
        };
        EXPECT_GE(pixelsApart(plot->yAxis, values.height()), 2);
        const QFontMetrics dates(plot->xAxis->tickLabelFont());
        int widest = 0;
        for (const QString& label : plot->xAxis->tickVectorLabels())
            for (const QString& line : label.split(QLatin1Char('\n')))
                widest = std::max(widest, dates.horizontalAdvance(line));
        EXPECT_GE(pixelsApart(plot->xAxis, widest), 1);
    }
}

// The user's language for a test: its numbered texts, dates and numbers.
class user_language {
public:
    explicit user_language(const QLocale& locale) : m_saved(QLocale())
    {
        QLocale::setDefault(locale);
        SetTextLanguage(locale.language() == QLocale::French ? text_language::French : text_language::English);
    }
    ~user_language()
    {
        QLocale::setDefault(m_saved);
        ResetTextLanguage();
    }

private:
    QLocale m_saved;
};

TEST_F(GraphWindowTest, DateLabelsUseTheUsersDateWithItsFourDigitYear)
{
    // A week of data: labels by days; then a zoom into one day: date and time.
    FillDataSet(data, ModelType::Pelion, 1, Ole(2024, 2, 1), 7 * 144, 10);
    window.graph().PlotDataSet(data.CurrentLogger);
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::French, QLocale::France)}) {
        SCOPED_TRACE(locale.name().toStdString());
        user_language use(locale);
        for (const double span : {7.0, 0.25}) {
            SCOPED_TRACE(span);
            window.plot()->xAxis->setRange(Ole(2024, 2, 2), Ole(2024, 2, 2) + span);
            draw();
            const QVector<double> ticks = window.plot()->xAxis->tickVector();
            const QVector<QString> labels = window.plot()->xAxis->tickVectorLabels();
            ASSERT_FALSE(ticks.isEmpty());
            for (qsizetype k = 0; k < ticks.size(); ++k) {
                const QDateTime t = platform::fromOleDate(ticks[k]);
                // The date boxes' form: 02/03/2024 in English, 03/02/2024 in French.
                QString expected = t.date().toString(locale.language() == QLocale::French ? "dd/MM/yyyy" : "MM/dd/yyyy");
                if (span < 1)
                    expected += QLatin1Char('\n') + locale.toString(t.time(), QLocale::ShortFormat);
                EXPECT_EQ(labels.value(k), expected);
            }
        }
    }
}

// At the main window's sizes, with and without the room it leaves for the
// tools window, in English and French, over spans of an hour to five years:
// the time axis's labels, as the chart drew them after the change alone (no
// second draw), never touch and stand whole where they can be seen.
TEST_F(GraphWindowTest, TimeLabelsNeverTouchAtAnySizeOrLanguage)
{
    FillDataSet(data, ModelType::Pelion, 2, Ole(2024, 2, 1), 34 * 144, 10);
    window.graph().PlotDataSet(data.CurrentLogger);
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::French, QLocale::France)}) {
        user_language use(locale);
        for (const int width : {800, 1024, 1600}) {
            for (const double span : {1.0 / 24, 0.5, 3.0, 7.0, 40.0, 400.0, 1800.0}) {
                for (const int room : {0, 330, 0}) {
                    SCOPED_TRACE(::testing::Message() << locale.name().toStdString() << " width " << width << " span "
                                                    << span << " room " << room);
                    window.setAxisRange(graph_axis::time, Ole(2024, 2, 2), Ole(2024, 2, 2) + span);
                    window.replot();
                    window.leave_room_right(room);
                    window.resize(width, 520);
                    // What the resize or the room's change drew, with nothing drawn after it.
                    QApplication::processEvents();
                    QCustomPlot* plot = window.plot();
                    const QFontMetrics fm(plot->xAxis->tickLabelFont());
                    const QVector<double> ticks = plot->xAxis->tickVector();
                    const QVector<QString> labels = plot->xAxis->tickVectorLabels();
                    ASSERT_GE(ticks.size(), 2);
                    // Where the labels can be seen: the chart, less the room left.
                    const double seenRight = plot->width() - room;
                    double lastRight = -1e9;
                    for (qsizetype k = 0; k < ticks.size(); ++k) {
                        int w = 0;
                        for (const QString& line : labels.value(k).split(QLatin1Char('\n')))
                            w = std::max(w, fm.horizontalAdvance(line));
                        const double x = plot->xAxis->coordToPixel(ticks[k]);
                        EXPECT_GT(x - w / 2.0, lastRight) << labels.value(k).toStdString();
                        EXPECT_GE(x - w / 2.0, 0) << labels.value(k).toStdString();
                        EXPECT_LE(x + w / 2.0, seenRight) << labels.value(k).toStdString();
                        lastRight = x + w / 2.0;
                    }
                }
            }
        }
    }
}

// The time axis and the cursor read-out show a recorder's dates in the hour
// summer time skips and in the hour it repeats as the recorder wrote them,
// in the zones whose clocks change then.
TEST_F(GraphWindowTest, TheAxisShowsTheHoursSummerTimeSkipsAndRepeats)
{
    const QLocale saved;
    const QLocale french(QLocale::French, QLocale::France);
    QLocale::setDefault(french);
    // The calendar date and clock time of a day count, by plain arithmetic.
    const auto calendar = [](double date) {
        const qint64 minutes = std::llround(date * 1440);
        return std::pair {QDate(1899, 12, 30).addDays(minutes / 1440), QTime(0, 0).addSecs(minutes % 1440 * 60)};
    };
    for (const summer_time_zone& z : kSummerTimeZones) {
        SCOPED_TRACE(z.zone);
        machine_zone use(z.zone);
        for (const auto& [day, time] : {std::pair {z.springDay, z.skipped}, std::pair {z.autumnDay, z.repeated}}) {
            SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
            const double at = platform::toOleDate(day, time);
            FillDataSet(data, ModelType::Pelion, 1, at - 0.25, 72, 10);
            window.graph().PlotDataSet(data.CurrentLogger);
            window.plot()->xAxis->setRange(at - 1.5 / 24, at + 1.5 / 24);
            draw();
            const QVector<double> ticks = window.plot()->xAxis->tickVector();
            const QVector<QString> labels = window.plot()->xAxis->tickVectorLabels();
            ASSERT_GE(ticks.size(), 2);
            bool hourShown = false;
            for (qsizetype k = 0; k < ticks.size(); ++k) {
                const auto [d, t] = calendar(ticks[k]);
                EXPECT_EQ(labels.value(k),
                    french.toString(d, QLocale::ShortFormat) + QLatin1Char('\n')
                        + french.toString(t, QLocale::ShortFormat));
                hourShown = hourShown || (d == day && t == QTime(time.hour(), 0));
            }
            EXPECT_TRUE(hourShown) << labels.join(QLatin1Char(' ')).toStdString();
            EXPECT_EQ(ReadoutDateText(at),
                QLatin1Char(' ') + day.toString(QStringLiteral("dd/MM/yyyy"))
                    + time.toString(QStringLiteral(" HH:mm:ss ")));
        }
    }
    QLocale::setDefault(saved);
}

TEST_F(GraphWindowTest, GrabsInBothLanguages)
{
    for (const auto& [language, suffix] : {std::pair{text_language::English, "en"}, std::pair{text_language::French, "fr"}}) {
        SetTextLanguage(language);
        FillDataSet(data, ModelType::TalvoTH, 2, Ole(2024, 2, 20), 14 * 96, 15);
        for (long long k = 1; k <= 14 * 96; ++k)
            data.DataSet.MeasureData(k).Valeurs(2).Valeur = static_cast<float>(55 + 20 * std::sin(k / 60.0));
        window.graph().PlotDataSet(data.CurrentLogger);
        EXPECT_EQ(window.axisMax(graph_axis::second_value), 100);
        EXPECT_EQ(window.plot()->yAxis2->label(), ResText(2401));
        EXPECT_TRUE(window.plot()->yAxis2->visible());
        grabTo(QStringLiteral("graph-humidity-%1.png").arg(QLatin1String(suffix)));

        FillDataSet(data, ModelType::Pelion, 8, Ole(2024, 2, 1), 34 * 144, 10);
        window.graph().PlotDataSet(data.CurrentLogger);
        window.setAxisRange(graph_axis::value, 0, 100);
        grabTo(QStringLiteral("graph-channels-%1.png").arg(QLatin1String(suffix)));

        // Cursors and the read-out box where the pointer stands.
        window.graph().SetCursorMode(true);
        draw();
        const QPointF at = window.plot()->axisRect()->center() + QPointF(60, 0);
        QMouseEvent press(QEvent::MouseButtonPress, at, window.plot()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.plot(), &press);
        grabTo(QStringLiteral("graph-cursors-%1.png").arg(QLatin1String(suffix)));
        window.graph().SetCursorMode(false);

        // A small graph: tick labels keep apart.
        window.resize(420, 260);
        grabTo(QStringLiteral("graph-small-%1.png").arg(QLatin1String(suffix)));
        window.resize(900, 520);
    }
}

} // namespace
} // namespace tessaly::testing
