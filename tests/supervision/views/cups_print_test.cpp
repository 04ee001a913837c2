// One print of the graph and of the table through a real CUPS spooler: our
// own cupsd on 127.0.0.1 with a PDF queue (cups-pdf), reached by printer name
// through CUPS_SERVER; the PDF the spooler wrote is read with pdftotext.
// Skipped, with the reason, only when the spooler cannot run here.
#include "cups_spooler.h"
#include "graph_fixture.h"
#include "pdf_text.h"
#include "supervision_fixture.h"

#include "core/Global_Texts.h"
#include "views/Dlg_Print_Cfg.h"
#include "views/Frm_Graph.h"
#include "views/Frm_Graph_print.h"
#include "views/Frm_Num_Data.h"
#include "views/Graphique.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>

namespace tessaly::testing {
namespace {

// The number of pages of a PDF, from pdfinfo (0 when it cannot be read).
int pdfPageCount(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(60000);
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromLocal8Bit(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

class CupsPrintTest : public SupervisionTest {
protected:
    // One spooler for the suite: the process's CUPS clients keep the server
    // they were first given.
    static void SetUpTestSuite()
    {
        spooler = new cups_spooler;
        cannotRun = spooler->start();
        if (cannotRun.isEmpty() && !spooler->add_queue(&queueError))
            queueError = queueError.isEmpty() ? QStringLiteral("lpadmin failed") : queueError;
    }
    static void TearDownTestSuite()
    {
        delete spooler;
        spooler = nullptr;
    }
    void SetUp() override
    {
        SupervisionTest::SetUp();
        if (!cannotRun.isEmpty())
            GTEST_SKIP() << "the CUPS spooler cannot run here: " << cannotRun.toStdString();
        ASSERT_TRUE(queueError.isEmpty()) << queueError.toStdString();
        SetTextLanguage(text_language::English);
        FillDataSet(gd(), ModelType::Pelion, 4, Ole(2024, 3, 1), 40, 30);
        gd().CurrentLogger.Entete1 = QStringLiteral("Spooled header");
        gd().LastFilePath = QStringLiteral("/data/spooled.pnd");
    }
    void TearDown() override
    {
        ResetTextLanguage();
        SupervisionTest::TearDown();
    }

    // The printer choice as a user makes it: the dialog, the queue picked by
    // its name, OK.
    static numeric_table_hooks choosing(const char* queue)
    {
        numeric_table_hooks h;
        h.choose_printer = [queue](QWidget* owner) {
            QTimer::singleShot(0, [queue] {
                auto* dlg = qobject_cast<Dlg_Print_Cfg*>(QApplication::activeModalWidget());
                if (!dlg)
                    return;
                dlg->Cmb_Printers->setCurrentText(QString::fromLatin1(queue));
                dlg->OKButton->click();
            });
            return ChoosePrinter(owner);
        };
        return h;
    }

    static cups_spooler* spooler;
    static QString cannotRun;
    static QString queueError;
};

cups_spooler* CupsPrintTest::spooler = nullptr;
QString CupsPrintTest::cannotRun;
QString CupsPrintTest::queueError;

// The PDF printer: the table and the graph reach it by name and come out as
// PDF documents of as many pages as printed to a file. (The driver's way
// through PostScript turns the text into drawn glyphs: the spooled document
// is read for its pages, and the text of the same printout is read from the
// file.)
TEST_F(CupsPrintTest, GraphAndTableReachThePdfPrinterByName)
{
    EXPECT_TRUE(platform::printer_names().contains(cups_spooler::kQueue));

    Frm_Num_Data table(nullptr, choosing(cups_spooler::kQueue));
    table.ChangeCurrentLogger(1);
    table.mnu_ImpAll_Click();
    EXPECT_TRUE(answers.asked().empty()) << answers.asked().front().text.toStdString();
    EXPECT_EQ(platform::current_printer_name(), cups_spooler::kQueue);
    ASSERT_TRUE(table.PrintTable(table.table().lines.size(), platform::print_target::pdf_file(dir.filePath("t.pdf"))));
    const QStringList filePages = pdfPages(dir.filePath("t.pdf"));
    ASSERT_FALSE(filePages.isEmpty());
    EXPECT_TRUE(filePages[0].contains("Spooled header"));
    EXPECT_TRUE(filePages.last().contains(QStringLiteral("Page%1").arg(filePages.size())));

    Frm_Graph graph;
    graph.resize(900, 500);
    graph.graph().InitGraph();
    graph.graph().PlotDataSet(gd().CurrentLogger);
    platform::print_job graphJob(platform::print_target::printer_named(cups_spooler::kQueue), "graph");
    ASSERT_TRUE(PrintGraph(graph, gd().CurrentLogger, {.caption = "Spooled graph"}, graphJob))
        << graphJob.error().toStdString();
    ASSERT_GT(graphJob.queue_job_id(), 1);

    const QString tablePdf = spooler->wait_for_pdf(graphJob.queue_job_id() - 1);
    ASSERT_FALSE(tablePdf.isEmpty()) << spooler->errorLog().toStdString();
    EXPECT_EQ(pdfPageCount(tablePdf), filePages.size());
    pdfToPngs(tablePdf, qEnvironmentVariable("TESSALY_GRAB_DIR"), "cups-table");

    const QString graphPdf = spooler->wait_for_pdf(graphJob.queue_job_id());
    ASSERT_FALSE(graphPdf.isEmpty()) << spooler->errorLog().toStdString();
    EXPECT_EQ(pdfPageCount(graphPdf), 1);
    pdfToPngs(graphPdf, qEnvironmentVariable("TESSALY_GRAB_DIR"), "cups-graph");
}

TEST_F(CupsPrintTest, AQueueThatRefusesTheDocumentIsReported)
{
    ASSERT_TRUE(spooler->reject_jobs());
    Frm_Num_Data table(nullptr, choosing(cups_spooler::kQueue));
    table.ChangeCurrentLogger(1);
    table.mnu_ImpAll_Click();
    EXPECT_TRUE(spooler->accept_jobs());
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_TRUE(answers.asked()[0].text.startsWith(ResText(503)));
    // The spooler's own reason follows the process's language: the queue and
    // the refusal are what is checked.
    EXPECT_TRUE(answers.asked()[0].text.contains(QStringLiteral("the queue of %1 refused the document: ")
                                                     .arg(QLatin1String(cups_spooler::kQueue))))
        << answers.asked()[0].text.toStdString();
}

} // namespace
} // namespace tessaly::testing
