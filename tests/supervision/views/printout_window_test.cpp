// The numeric table window and the printouts of the table and the graph,
// printed to PDF through the printing layer's QPrinter path and read back
// with pdftotext. With TESSALY_GRAB_DIR set, the table window's PNGs (English,
// French) and PNG pages of each printout are left there for a look.
#include "graph_fixture.h"
#include "pdf_text.h"
#include "supervision_fixture.h"

#include "core/Global_Helpers.h"
#include "core/Global_Texts.h"
#include "views/Dlg_Print_Cfg.h"
#include "views/Frm_Graph.h"
#include "views/Frm_Graph_print.h"
#include "views/Frm_Num_Data.h"
#include "views/Graphique.h"
#include "views/numeric_table.h"
#include "platform/text_codec.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QListView>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <qcustomplot.h>

namespace tessaly::testing {
namespace {

QString grabDir()
{
    return qEnvironmentVariable("TESSALY_GRAB_DIR");
}

class PrintoutWindowTest : public EnglishSupervisionTest {
protected:
    void SetUp() override
    {
        EnglishSupervisionTest::SetUp();
        FillDataSet(gd(), ModelType::Pelion, 16, Ole(2024, 3, 1), 120, 15);
        gd().CurrentLogger.Entete1 = QStringLiteral("Cold room A");
        gd().CurrentLogger.Entete2 = QStringLiteral("Site of Lyon");
        gd().CurrentLogger.Periode = 15;
        gd().CurrentLogger.NbAlarmes = 1;
        gd().DataSet.EventData(1) = {Ole(2024, 3, 1, 2), 0, 1, QString()};
        gd().DataSet.MeasureData(3).Valeurs(2).Alarme = true;
    }
    numeric_table_hooks hooks(const QString& pdf)
    {
        numeric_table_hooks h;
        h.x_range = [] { return std::pair{Ole(2024, 2, 1), Ole(2024, 4, 1)}; };
        h.choose_printer = [pdf](QWidget*) { return std::optional(platform::print_target::pdf_file(pdf)); };
        return h;
    }
    QString pdf(const QString& name) const { return dir.filePath(name); }
    QString logText() const { return platform::fromWindows1252(todaysLog()); }
};

TEST_F(PrintoutWindowTest, TableWindowListsEveryLine)
{
    QWidget owner;
    Frm_Num_Data* w = ShowNumericTable(&owner, 1, hooks(pdf("t.pdf")));
    ASSERT_TRUE(w);
    EXPECT_EQ(ShowNumericTable(&owner, 1, hooks(pdf("t.pdf"))), w);
    EXPECT_TRUE(w->isMaximized());
    EXPECT_EQ(w->windowTitle(), "Numerical table");
    const QAbstractItemModel* m = w->Lst_Data->model();
    ASSERT_EQ(static_cast<std::size_t>(m->rowCount()), w->table().lines.size());
    EXPECT_EQ(m->data(m->index(0, 0)).toString(), TableRule(16));
    EXPECT_EQ(m->data(m->index(1, 0)).toString(), "Cold room A");
    EXPECT_TRUE(m->data(m->index(m->rowCount() - 1, 0)).toString().startsWith(DateTimeText(Ole(2024, 3, 2, 5, 45))));
    EXPECT_EQ(QFontInfo(w->Lst_Data->font()).family(), "Liberation Mono");
    EXPECT_EQ(w->menuBar()->actions().value(0)->text(), "&Print");
    EXPECT_TRUE(w->mnu_ImpEvent->isEnabled());
    EXPECT_TRUE(logText().contains("Mesures - Tableau numérique : Lancement"));
}

// A table left open while another data set is shown follows it.
TEST_F(PrintoutWindowTest, TableWindowFollowsANewDataSet)
{
    QWidget owner;
    Frm_Num_Data* w = ShowNumericTable(&owner, 1, hooks(pdf("t.pdf")));
    ASSERT_TRUE(w);
    data_set fresh;
    LoggerRecord record = gd().CurrentLogger;
    for (long long i = 1; i <= 3; ++i)
        for (int k = 1; k <= 16; ++k) {
            fresh.MeasureData(i).DateVoie(k) = Ole(2024, 3, 10, static_cast<int>(i));
            fresh.MeasureData(i).Valeurs(k).Valeur = 7.5f;
        }
    record.NbMesures = 3;
    gd().DataSet.swap(fresh);
    gd().CurrentLogger = record;
    const QAbstractItemModel* m = w->Lst_Data->model();
    (void)m->data(m->index(m->rowCount() - 1, 0));
    for (int i = 0; i < 100 && w->table().lines.stale(); ++i)
        QApplication::processEvents();
    ASSERT_FALSE(w->table().lines.stale());
    EXPECT_TRUE(m->data(m->index(m->rowCount() - 1, 0)).toString().startsWith(DateTimeText(Ole(2024, 3, 10, 3))));
}

// A file of 200,000 samples opened as the program opens one: read into a
// fresh set that is swapped in whole (a set of over 65,536 rows takes one
// large block, which the next load often gets again once freed). Its header,
// channel names, values and one event name it.
void openLargeSet(const QString& name, float value, double eventDate)
{
    constexpr int kRows = 200000;
    const bool read = fillAndSwap(gd().CurrentLogger, gd().DataSet, [&](LoggerRecord& r, data_set& set) {
        r = LoggerRecord{};
        r.Type = ModelType::Pelion;
        r.NbVoies = 4;
        r.NbMesures = kRows;
        r.Periode = 1;
        r.Entete1 = QStringLiteral("Record ") + name;
        r.Entete2 = QStringLiteral("Site ") + name;
        for (int c = 1; c <= 4; ++c) {
            r.Voies(c).Valide = true;
            r.Voies(c).Nom = QStringLiteral("Room%1%2").arg(name).arg(c);
            r.Voies(c).NbMesuresVoie = kRows;
        }
        const auto rows = set.MeasureData.first(kRows);
        for (int k = 0; k < kRows; ++k)
            for (int c = 1; c <= 4; ++c) {
                rows[static_cast<std::size_t>(k)].DateVoie(c) = Ole(2024, 3, 1) + k / 1440.0;
                rows[static_cast<std::size_t>(k)].Valeurs(c).Valeur = value;
            }
        r.NbAlarmes = 1;
        set.EventData(1) = {eventDate, 2, 1, QString()};
        return true;
    });
    ASSERT_TRUE(read);
}

// The table left hidden while large files are opened one after the other:
// nothing of it is drawn between the loads, and the files are opened until
// the last set lies where the table's own set lay (the allocator often hands
// a freed block out again: every second load with the C library's, every
// third under AddressSanitizer), eight at most. Whether or not it did, the
// printout and the list show the last set alone, with its own header,
// channel table and events.
TEST_F(PrintoutWindowTest, LargeLoadsWithNoDrawBetweenShowOnlyTheLastSet)
{
    // Each set's event at a time of its own: 00:10:30, 00:20:30, ... 01:20:30.
    const auto eventOf = [](int set) { return Ole(2024, 3, 1) + (10 * set) / 1440.0 + 30 / 86400.0; };
    const auto nameOf = [](int set) { return QString(QChar(u'A' + set - 1)); };
    numeric_table_hooks h = hooks(pdf("large.pdf"));
    // The first two hours of each set: 121 lines of samples.
    h.x_range = [] { return std::pair{Ole(2024, 3, 1), Ole(2024, 3, 1, 2)}; };
    openLargeSet(nameOf(1), 11.0f, eventOf(1));
    QWidget owner;
    Frm_Num_Data* w = ShowNumericTable(&owner, 1, h);
    ASSERT_TRUE(w);
    QApplication::processEvents();
    const auto block = [] { return static_cast<const void*>(gd().DataSet.MeasureData.first(1).data()); };
    const void* tableBlock = block();
    w->hide();

    int last = 1;
    do {
        ++last;
        openLargeSet(nameOf(last), 11.0f * static_cast<float>(last), eventOf(last));
    } while (last < 8 && block() != tableBlock);
    RecordProperty("loads_until_the_block_came_back", block() == tableBlock ? last - 1 : 0);
    EXPECT_TRUE(w->table().lines.stale());
    for (int set = 1; set <= last; ++set)
        for (int other = 1; other < set; ++other)
            ASSERT_NE(DateTimeText(eventOf(set)), DateTimeText(eventOf(other))) << set << " " << other;

    const auto onlyLast = [&](const QString& text) {
        EXPECT_TRUE(text.contains("Record " + nameOf(last))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Room%12").arg(nameOf(last))));
        EXPECT_TRUE(text.contains(DateTimeText(eventOf(last))));
        EXPECT_TRUE(text.contains(QString::number(11.0 * last, 'f', 1)));
        for (int other = 1; other < last; ++other) {
            EXPECT_FALSE(text.contains("Record " + nameOf(other))) << other;
            EXPECT_FALSE(text.contains("Room" + nameOf(other))) << other;
            EXPECT_FALSE(text.contains(QString::number(11.0 * other, 'f', 1))) << other;
            EXPECT_FALSE(text.contains(DateTimeText(eventOf(other)))) << other;
        }
    };
    w->mnu_ImpAll_Click();
    onlyLast(pdfPages(pdf("large.pdf")).join("\n"));

    w->show();
    const QAbstractItemModel* m = w->Lst_Data->model();
    for (int i = 0; i < 200 && (w->table().lines.stale() || m->rowCount() == 0); ++i)
        QApplication::processEvents();
    ASSERT_FALSE(w->table().lines.stale());
    QStringList shown;
    for (int i = 0; i < m->rowCount(); ++i)
        shown << m->data(m->index(i, 0)).toString();
    onlyLast(shown.join("\n"));
}

TEST_F(PrintoutWindowTest, AllPrintsEveryLineWithPageFooters)
{
    Frm_Num_Data w(nullptr, hooks(pdf("all.pdf")));
    w.ChangeCurrentLogger(1);
    w.mnu_ImpAll_Click();
    const QStringList pages = pdfPages(pdf("all.pdf"));
    // 16 channels, 120 samples: 150 lines or so, three landscape pages of 65.
    const std::size_t lines = w.table().lines.size();
    ASSERT_EQ(pages.size(), static_cast<qsizetype>(lines / 65 + 1));
    EXPECT_TRUE(pages[0].contains("Tessaly at "));
    EXPECT_TRUE(pages[0].contains(TableRule(16)));
    EXPECT_TRUE(pages[0].contains("Page1"));
    EXPECT_TRUE(pages.last().contains(QStringLiteral("Page%1").arg(pages.size())));
    // The columns: each sample's date, then its sixteen values (12.5# keeps its flag).
    const QString last = w.table().lines.at(lines - 1);
    EXPECT_TRUE(pages.last().simplified().contains(last.simplified())) << pages.last().toStdString();
    EXPECT_TRUE(pages.join("").contains('#'));
    pdfToPngs(pdf("all.pdf"), grabDir(), "table-all");
    EXPECT_TRUE(logText().contains("Mesures - Tableau numérique : Impression"));
}

// Arabic or Persian settings: their dates and numbers, and the right-to-left
// layout Qt's translations give the program's windows.
class right_to_left_user {
public:
    explicit right_to_left_user(const QLocale& locale) : m_saved(QLocale())
    {
        QLocale::setDefault(locale);
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    }
    ~right_to_left_user()
    {
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        QLocale::setDefault(m_saved);
    }

private:
    QLocale m_saved;
};

// Under Arabic and Persian settings the table, on screen and on paper, reads
// left to right as in any language: each cell under its title, the date (in
// the user's order, digits 0-9, before its time) under "Date/time", signs
// before numbers; the title, the interval and the events lines too. The
// printout is read back from where pdftotext finds each word.
TEST_F(PrintoutWindowTest, TableReadsLeftToRightUnderArabicAndPersian)
{
    gd().DataSet.MeasureData(1).Valeurs(3).Valeur = -18.0f;
    for (const auto& [locale, firstDate] :
         {std::pair {QLocale(QLocale::Arabic, QLocale::SaudiArabia), QStringLiteral("01/03/2024 00:00:00")},
          std::pair {QLocale(QLocale::Persian, QLocale::Iran), QStringLiteral("2024/03/01 00:00:00")}}) {
        SCOPED_TRACE(locale.name().toStdString());
        right_to_left_user use(locale);
        const QString file = pdf(locale.name() + QStringLiteral(".pdf"));
        Frm_Num_Data w(nullptr, hooks(file));
        w.ChangeCurrentLogger(1);
        EXPECT_EQ(w.Lst_Data->layoutDirection(), Qt::LeftToRight);
        const table_lines& lines = w.table().lines;
        std::size_t header = 0;
        while (header < lines.size() && !lines.at(header).startsWith(QStringLiteral("Date/time")))
            ++header;
        ASSERT_LT(header + 1, lines.size());
        const QString first = lines.at(header + 1);
        EXPECT_TRUE(first.startsWith(firstDate)) << first.toStdString();
        // Channel 3's value, centred under "Ch.3", sign first.
        const qsizetype ch3 = lines.at(header).indexOf(QStringLiteral("Ch.3"));
        ASSERT_GT(ch3, 0);
        EXPECT_EQ(first.mid(ch3 - 2, 7).trimmed(), QStringLiteral("-18.0")) << first.toStdString();

        w.mnu_ImpAll_Click();
        const QStringList grid = pdfGridLines(file);
        ASSERT_FALSE(grid.isEmpty());
        static const QRegularExpression title(QStringLiteral(R"(^Tessaly at [0-9/]{10} \d\d:\d\d:\d\d$)"));
        EXPECT_TRUE(title.match(grid.first()).hasMatch()) << grid.first().toStdString();
        // Every line of the table's first page stands in the printout as the table has it.
        for (std::size_t i = 0; i < 60; ++i) {
            QString line = lines.at(i);
            while (line.endsWith(QLatin1Char(' ')))
                line.chop(1);
            if (!line.isEmpty())
                EXPECT_TRUE(grid.contains(line)) << i << ": " << line.toStdString();
        }
        pdfToPngs(file, grabDir(), QStringLiteral("table-") + locale.name());
        if (!grabDir().isEmpty()) {
            w.resize(1100, 700);
            w.show();
            w.Lst_Data->scrollTo(w.Lst_Data->model()->index(static_cast<int>(header) - 4, 0), QAbstractItemView::PositionAtTop);
            QApplication::processEvents();
            EXPECT_TRUE(w.grab().save(grabDir() + QStringLiteral("/table-window-%1.png").arg(locale.name())));
        }
    }
}

TEST_F(PrintoutWindowTest, EventsLogPrintsTheFirstPartOnly)
{
    Frm_Num_Data w(nullptr, hooks(pdf("events.pdf")));
    w.ChangeCurrentLogger(1);
    w.mnu_ImpEvent_Click();
    const QStringList pages = pdfPages(pdf("events.pdf"));
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains("Events log"));
    EXPECT_TRUE(pages[0].contains("Page1"));
    EXPECT_FALSE(pages[0].contains("Measures"));
    pdfToPngs(pdf("events.pdf"), grabDir(), "table-events");
}

TEST_F(PrintoutWindowTest, AFailingPrinterIsReported)
{
    Frm_Num_Data w(nullptr, hooks(pdf("no/such/folder/t.pdf")));
    w.ChangeCurrentLogger(1);
    w.mnu_ImpAll_Click();
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_TRUE(answers.asked()[0].text.startsWith(ResText(503)));
    EXPECT_TRUE(answers.asked()[0].text.contains("no/such/folder"));
    EXPECT_TRUE(logText().contains("échec de l'impression"));
}

TEST_F(PrintoutWindowTest, PrinterChoiceDialog)
{
    Dlg_Print_Cfg dlg(nullptr);
    EXPECT_EQ(dlg.windowTitle(), "Print setup");
    dlg.fill({"Office", "Lab", "Store"}, "Lab");
    EXPECT_EQ(dlg.Cmb_Printers->currentText(), "Lab");
    QTimer::singleShot(0, &dlg, [&] { dlg.OKButton->click(); });
    dlg.exec();
    EXPECT_FALSE(dlg.Cancelled);
    EXPECT_EQ(dlg.PrinterName, "Lab");

    dlg.fill({"Office", "Lab"}, "Elsewhere");
    EXPECT_EQ(dlg.Cmb_Printers->currentIndex(), 0);
    QTimer::singleShot(0, &dlg, [&] { dlg.CancelButton->click(); });
    dlg.exec();
    EXPECT_TRUE(dlg.Cancelled);
    EXPECT_TRUE(dlg.PrinterName.isEmpty());

    // The window's close button: no printer, not a cancel.
    dlg.fill({"Office"}, "Office");
    QTimer::singleShot(0, &dlg, [&] { dlg.close(); });
    dlg.exec();
    EXPECT_FALSE(dlg.Cancelled);
    EXPECT_TRUE(dlg.PrinterName.isEmpty());
    EXPECT_FALSE(dlg.Lbl_No_Printer->isVisibleTo(&dlg));

    // No printer installed: the dialog says so and logs it; OK stays off and
    // Enter cancels.
    dlg.fill({}, "");
    EXPECT_TRUE(dlg.Lbl_No_Printer->isVisibleTo(&dlg));
    EXPECT_EQ(dlg.Lbl_No_Printer->text(), ResText(504));
    EXPECT_FALSE(dlg.OKButton->isEnabled());
    EXPECT_TRUE(logText().contains("Impression : aucune imprimante installée"));
    QTimer::singleShot(0, &dlg, [&] { QTest::keyClick(&dlg, Qt::Key_Return); });
    dlg.exec();
    EXPECT_TRUE(dlg.Cancelled);
    EXPECT_TRUE(dlg.PrinterName.isEmpty());

    // Printers again: the dialog as before.
    dlg.fill({"Office"}, "Office");
    EXPECT_FALSE(dlg.Lbl_No_Printer->isVisibleTo(&dlg));
    EXPECT_TRUE(dlg.OKButton->isEnabled());

    if (!grabDir().isEmpty()) {
        QDir().mkpath(grabDir());
        for (const auto& [language, suffix] :
             {std::pair{text_language::English, "en"}, std::pair{text_language::French, "fr"}}) {
            SetTextLanguage(language);
            Dlg_Print_Cfg shown(nullptr);
            shown.fill({}, "");
            shown.show();
            QApplication::processEvents();
            EXPECT_TRUE(shown.grab().save(grabDir() + QStringLiteral("/print-no-printer-%1.png").arg(QLatin1String(suffix))));
        }
        SetTextLanguage(text_language::English);
    }
}

class GraphPrintoutTest : public PrintoutWindowTest {
protected:
    void SetUp() override
    {
        PrintoutWindowTest::SetUp();
        graph.resize(900, 520);
        graph.graph().InitGraph();
        graph.graph().PlotDataSet(gd().CurrentLogger);
        graph.setAxisRange(graph_axis::time, Ole(2024, 3, 1, 6), Ole(2024, 3, 1, 18));
        gd().LastFilePath = QStringLiteral("/data/coldroom.pnd");
        parts.caption = QStringLiteral("Cold room A");
        parts.comment = QStringLiteral("Checked by the night shift");
    }
    Frm_Graph graph;
    graph_print_parts parts;
};

TEST_F(GraphPrintoutTest, PrintsTheViewWithItsCaptionAndPutsTheGraphBack)
{
    gd().CurrentLogger.Voies(4).Valide = false;
    const QBrush area = graph.plot()->axisRect()->backgroundBrush();
    const QSize size = graph.size();
    bool cursorsOff = false;
    parts.cursors_off = [&] { cursorsOff = true; };
    platform::print_job job(platform::print_target::pdf_file(pdf("graph.pdf")), "graph");
    ASSERT_TRUE(PrintGraph(graph, gd().CurrentLogger, parts, job)) << job.error().toStdString();
    EXPECT_TRUE(cursorsOff);

    const QStringList pages = pdfPages(pdf("graph.pdf"));
    ASSERT_EQ(pages.size(), 1);
    const QString now = DateTimeText(platform::toOleDate(clock.now()));
    EXPECT_TRUE(pages[0].simplified().contains("/data/coldroom.pnd - at " + now + " - Cold room A"))
        << pages[0].toStdString();
    EXPECT_TRUE(pages[0].contains("Checked by the night shift"));
    EXPECT_TRUE(pages[0].contains("Channel 1"));
    pdfToPngs(pdf("graph.pdf"), grabDir(), "graph-print");

    // Put back: size, view, plot area; the channel not in use stays off for
    // this data set, the user's stored choice kept.
    EXPECT_EQ(graph.size(), size);
    EXPECT_DOUBLE_EQ(graph.axisMin(graph_axis::time), Ole(2024, 3, 1, 6));
    EXPECT_DOUBLE_EQ(graph.axisMax(graph_axis::time), Ole(2024, 3, 1, 18));
    EXPECT_EQ(graph.plot()->axisRect()->backgroundBrush(), area);
    EXPECT_TRUE(graph.curveVisible(1));
    EXPECT_FALSE(graph.curveVisible(4));
    EXPECT_TRUE(gd().CurveVisible(4));
    EXPECT_TRUE(gd().CurveVisible(1));

    // The next data set uses channel 4: its curve and legend label are back.
    gd().CurrentLogger.Voies(4).Valide = true;
    graph.graph().PlotDataSet(gd().CurrentLogger);
    EXPECT_TRUE(graph.curveVisible(4));
    bool labelled = false;
    for (const legend_label& l : graph.legend())
        labelled = labelled || l.caption == "Channel 4";
    EXPECT_TRUE(labelled);
}

TEST_F(GraphPrintoutTest, AFailingPrinterStillPutsTheGraphBack)
{
    const QBrush area = graph.plot()->axisRect()->backgroundBrush();
    platform::print_job job(platform::print_target::pdf_file(pdf("missing/graph.pdf")));
    EXPECT_FALSE(PrintGraph(graph, gd().CurrentLogger, parts, job));
    EXPECT_TRUE(job.error().contains("missing"));
    EXPECT_DOUBLE_EQ(graph.axisMin(graph_axis::time), Ole(2024, 3, 1, 6));
    EXPECT_EQ(graph.plot()->axisRect()->backgroundBrush(), area);
    EXPECT_TRUE(graph.curveVisible(2));
}

// PNGs of the table window in English and French (TESSALY_GRAB_DIR).
TEST_F(PrintoutWindowTest, Screenshots)
{
    for (const auto& [language, suffix] : {std::pair{text_language::English, "en"}, std::pair{text_language::French, "fr"}}) {
        SetTextLanguage(language);
        QWidget owner;
        Frm_Num_Data* w = ShowNumericTable(&owner, 1, hooks(pdf("s.pdf")));
        w->showNormal();
        w->resize(1100, 700);
        w->Lst_Data->scrollTo(w->Lst_Data->model()->index(10, 0), QAbstractItemView::PositionAtTop);
        QApplication::processEvents();
        EXPECT_EQ(w->windowTitle(), ResText(1300));
        if (!grabDir().isEmpty()) {
            QDir().mkpath(grabDir());
            EXPECT_TRUE(w->grab().save(grabDir() + QStringLiteral("/table-window-%1.png").arg(QLatin1String(suffix))));
        }
    }
}

} // namespace
} // namespace tessaly::testing
