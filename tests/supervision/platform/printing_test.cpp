// The printing layer: PDF documents through the same QPrinter path as a
// printer, read back with pdftotext; failures reported, never silent.
#include "file_size_limit.h"
#include "pdf_text.h"
#include "platform/fixed_pitch.h"
#include "platform/printing.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tessaly::platform;
using tessaly::testing::pdfGridLines;
using tessaly::testing::pdfPages;

namespace {

class PrintingTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(PrintingTest, LinePrinterBreaksPagesAndFitsTheLines)
{
    print_job job(print_target::pdf_file(path("lines.pdf")), "lines");
    job.set_orientation(page_orientation::landscape);
    EXPECT_GT(job.page_rect().width(), job.page_rect().height());
    line_printer out(job);
    out.set_font("Liberation Mono", 8, 70, 134);
    EXPECT_GE(out.lines_per_page(), 70);
    EXPECT_LT(out.font_points(), 8.0);
    ASSERT_TRUE(out.line(QString(134, '-')));
    ASSERT_TRUE(out.line("first page"));
    ASSERT_TRUE(out.new_page());
    // More lines than a page holds: the printer starts the next page itself.
    for (int i = 0; i < out.lines_per_page() + 5; ++i)
        ASSERT_TRUE(out.line(QStringLiteral("row %1").arg(i)));
    ASSERT_TRUE(out.end()) << out.error().toStdString();
    EXPECT_EQ(out.page(), 3);

    const QStringList pages = pdfPages(path("lines.pdf"));
    ASSERT_EQ(pages.size(), 3);
    EXPECT_TRUE(pages[0].contains(QString(134, '-')));
    EXPECT_TRUE(pages[0].contains("first page"));
    EXPECT_TRUE(pages[1].contains("row 0"));
    EXPECT_TRUE(pages[2].contains(QStringLiteral("row %1").arg(out.lines_per_page() + 4)));
    // No temporary file is left beside the document.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"lines.pdf"});
}

// Under a right-to-left layout (Arabic settings), a line holding Arabic
// letters or Arabic-Indic digits still prints left to right with each
// character at its column: what follows a channel's Arabic name stands under
// its title, and a sign before its number.
TEST_F(PrintingTest, LinesPrintLeftToRightWithEachCellAtItsColumn)
{
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    const QString header = QStringLiteral("Ch nr|Name          |Offset|Unit");
    const QString named = QStringLiteral("1    |\u063A\u0631\u0641\u0629 \u0628\u0627\u0631\u062F\u0629    |-0.5  |%1C").arg(QChar(0xB0));
    const QString dated = QStringLiteral("\u0660\u0669/\u0660\u0663/\u0662\u0660\u0662\u0664 10:00:00   -18.0   12.5");
    {
        print_job job(print_target::pdf_file(path("rtl.pdf")), "rtl");
        line_printer out(job);
        out.set_font("Liberation Mono", 8);
        for (const QString& line : {header, named, dated, QStringLiteral("Recording interval : 15 minutes")})
            ASSERT_TRUE(out.line(line));
        ASSERT_TRUE(out.end()) << out.error().toStdString();
    }
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    const QStringList lines = pdfGridLines(path("rtl.pdf"));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], header);
    EXPECT_EQ(lines[1].indexOf(QStringLiteral("|-0.5  |")), header.indexOf(QStringLiteral("|Offset|"))) << lines[1].toStdString();
    EXPECT_EQ(lines[2].indexOf(QStringLiteral(" 10:00:00   -18.0   12.5")), 10) << lines[2].toStdString();
    EXPECT_EQ(lines[3], QStringLiteral("Recording interval : 15 minutes"));
}

// The cells a fixed-pitch line is drawn in: a plain Latin line whole; else
// each run between "|" separators and runs of two or more blanks at its own
// column, a single blank kept inside its run.
TEST(FixedPitchCells, PlainLinesWholeOthersCutAtSeparatorsAndWideGaps)
{
    const QString name = QStringLiteral("\u063A\u0631\u0641\u0629 \u0628\u0627\u0631\u062F\u0629");
    const QString arabicDate = QStringLiteral("\u0660\u0669/\u0660\u0663/\u0662\u0660\u0662\u0664 10:00:00");
    const struct {
        QString line;
        std::vector<std::pair<int, QString>> cells;
    } cases[] = {
        {QString(), {}},
        {QStringLiteral("Recording interval : 15 minutes  |  -0.5"),
         {{0, QStringLiteral("Recording interval : 15 minutes  |  -0.5")}}},
        {QStringLiteral("1    |") + name + QStringLiteral("    |-0.5  |%1C").arg(QChar(0xB0)),
         {{0, "1"}, {5, "|"}, {6, name}, {20, "|"}, {21, "-0.5"}, {27, "|"}, {28, QStringLiteral("%1C").arg(QChar(0xB0))}}},
        {QStringLiteral("  ") + arabicDate + QStringLiteral("   -18.0 "), {{2, arabicDate}, {24, "-18.0"}}},
        {name + QStringLiteral(" "), {{0, name}}},
        {QStringLiteral("||") + name, {{0, "|"}, {1, "|"}, {2, name}}},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<int, QString>> got;
        for (const fixed_pitch_cell& cell : fixed_pitch_cells(c.line))
            got.emplace_back(cell.column, cell.text);
        EXPECT_EQ(got, c.cells) << c.line.toStdString();
    }
}

TEST_F(PrintingTest, AFolderThatCannotBeWrittenIsReported)
{
    print_job job(print_target::pdf_file(path("missing/out.pdf")));
    line_printer out(job);
    EXPECT_FALSE(out.line("text"));
    EXPECT_TRUE(job.failed());
    EXPECT_TRUE(out.error().contains("missing")) << out.error().toStdString();
    EXPECT_FALSE(out.line("more"));
    EXPECT_FALSE(out.end());
}

TEST_F(PrintingTest, ADocumentCutShortIsReportedAndLeavesTheOldFile)
{
    QFile old(path("doc.pdf"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("previous document");
    old.close();
    bool ended = true;
    print_job job(print_target::pdf_file(path("doc.pdf")));
    {
        tessaly::testing::FileSizeLimit full(4096);
        ASSERT_TRUE(full.active());
        line_printer out(job);
        for (int i = 0; i < 400 && out.line(QStringLiteral("line %1 ").arg(i).repeated(8)); ++i) {
        }
        ended = out.end();
    }
    EXPECT_FALSE(ended);
    EXPECT_FALSE(job.error().isEmpty());
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "previous document");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"doc.pdf"});
}

TEST_F(PrintingTest, AnUnknownPrinterIsReported)
{
    print_job job(print_target::printer_named("no-such-printer-here"));
    EXPECT_FALSE(job.begin());
    EXPECT_TRUE(job.error().contains("no-such-printer-here"));
}

TEST_F(PrintingTest, APainterTargetDrawsAtPageSize)
{
    print_job job(print_target::pdf_file(path("painter.pdf")));
    job.set_resolution(96);
    ASSERT_TRUE(job.begin());
    const QRectF page = job.page_rect();
    // A4 less 10 mm margins at 96 dpi.
    EXPECT_NEAR(page.width(), 190 / 25.4 * 96, 2);
    job.painter()->drawText(QPointF(10, 30), "drawn on the page");
    ASSERT_TRUE(job.end());
    EXPECT_TRUE(pdfPages(path("painter.pdf")).value(0).contains("drawn on the page"));
}

} // namespace
