// The main window's Table and Print commands, and the table shown by the
// alarm-log download and by the opening of a usage-log file.
#include "core/Global_Connected_Devices.h"
#include "program_state/program_devices.h"
#include "core/Global_Records.h"
#include "core/Global_Texts.h"
#include "program_state/global_data.h"
#include "data_files/File_Dispatch.h"
#include "main_window/Frm_Principal.h"
#include "pdf_text.h"
#include "probe_fixture.h"
#include "supervision_fixture.h"
#include "views/Frm_Graph.h"
#include "views/Frm_Graph_curve.h"
#include "views/Frm_Num_Data.h"
#include "views/Frm_Outils.h"
#include "views/numeric_table.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

using namespace tessaly;
using platform::prompt_answer;

namespace {

class MainWindowPrint : public tessaly::testing::EnglishSupervisionTest {
protected:
    void SetUp() override
    {
        EnglishSupervisionTest::SetUp();
        ClearAllDevices();
        for (int k = 1; k <= kMaxLoggers; ++k)
            gd().LoggerList(k) = LoggerRecord{};
        gd().CurrentLogger = LoggerRecord{};
        gd().DataSet.release();
        // The start-up search finds a recorder in slot 1.
        w.set_device_probe([] { return tessaly::testing::OneRecorderInSlotOne(ConnectedDevices()); });
        ASSERT_TRUE(w.Load(QString()));
        ASSERT_TRUE(idle());
        download_operations o;
        o.readConfig = [](LoggerRecord& r, pelion_tables&) {
            InitLoggerDefaults(r, ModelType::Pelion);
            r.Entete1 = QStringLiteral("Cold room");
            return 0;
        };
        o.readMeasures = [](LoggerRecord& r, data_set& set, double, double) {
            for (int i = 1; i <= 30; ++i) {
                set.MeasureData(i).DateVoie(1) = 46000.0 + i / 24.0;
                set.MeasureData(i).Valeurs(1).Valeur = float(i);
            }
            r.NbMesures = 30;
            r.Voies(1).NbMesuresVoie = 30;
            return 0;
        };
        o.readEvents = [](LoggerRecord& r, data_set& set, double, double) {
            set.EventData(1) = {46000.5, 0, 1, QString()};
            r.NbAlarmes = 1;
            return 0;
        };
        o.readUsageLog = [](LoggerRecord&, data_set&) { return 0; };
        w.set_download_operations(o);
        w.set_printer_chooser([this](QWidget*) { return std::optional(platform::print_target::pdf_file(pdf)); });
    }
    void TearDown() override
    {
        ClearAllDevices();
        gd().DataSet.release();
        EnglishSupervisionTest::TearDown();
    }
    void downloadAll()
    {
        answers.clear();
        answers.push_answer(prompt_answer::No); // no save
        w.download_items(1).all->trigger();
        ASSERT_TRUE(idle());
    }
    // Downloads and the start-up search run as jobs: the window's work ends with them.
    bool idle() { return QTest::qWaitFor([this] { return !w.busy(); }, 60000); }

    Frm_Principal w;
    QString pdf = dir.filePath("printout.pdf");
};

} // namespace

TEST_F(MainWindowPrint, TableCommandShowsTheCurrentRecord)
{
    downloadAll();
    EXPECT_EQ(w.Mnu_Num_Data->text(), "&Table");
    w.Mnu_Num_Data->trigger();
    Frm_Num_Data* table = w.numeric_table_window();
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->isVisible());
    EXPECT_EQ(table->record().Type, ModelType::Pelion);
    EXPECT_EQ(table->record().NbMesures, 30.0f);
    EXPECT_GT(table->table().lines.size(), 40u);
}

// The Tools command opens a new tools window for the current record, owned
// by the main window; its keyboard letter is not the Table command's.
TEST_F(MainWindowPrint, ToolsCommandOpensTheToolsWindow)
{
    downloadAll();
    w.tools().close();
    ASSERT_EQ(w.tools().window(), nullptr);
    EXPECT_EQ(w.Mnu_Tools->text(), "T&ools");
    w.Mnu_Tools->trigger();
    Frm_Outils* tools = w.tools().window();
    ASSERT_NE(tools, nullptr);
    EXPECT_TRUE(tools->isVisible());
    EXPECT_EQ(tools->parentWidget(), &w);
}

TEST_F(MainWindowPrint, PrintCommandPrintsTheGraph)
{
    downloadAll();
    w.Txt_Commentaire->setText("Weekly check");
    gd().LastFilePath = "/data/cold.pnd";
    EXPECT_EQ(w.Mnu_Print->text(), "&Print");
    w.Mnu_Print->trigger();
    const QStringList pages = tessaly::testing::pdfPages(pdf);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].simplified().contains("/data/cold.pnd - at")) << pages[0].toStdString();
    EXPECT_TRUE(pages[0].contains(w.Lbl_Caption->text()));
    EXPECT_TRUE(pages[0].contains("Weekly check"));
    EXPECT_TRUE(todaysLog().contains("Imprimer_Courbe"));

    // A printer that fails is shown, and nothing is left half written.
    w.set_printer_chooser([this](QWidget*) { return std::optional(platform::print_target::pdf_file(dir.filePath("gone/p.pdf"))); });
    answers.clear();
    w.Mnu_Print->trigger();
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_TRUE(answers.asked()[0].text.startsWith(ResText(503)));
}

TEST_F(MainWindowPrint, AlarmDownloadShowsTheTable)
{
    ASSERT_EQ(w.numeric_table_window(), nullptr);
    answers.clear();
    answers.push_answer(prompt_answer::No); // no save
    w.download_items(1).alarmsAll->trigger();
    ASSERT_TRUE(idle());
    Frm_Num_Data* table = w.numeric_table_window();
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->isVisible());
    bool listed = false;
    for (std::size_t i = 0; i < table->table().lines.size(); ++i)
        listed = listed || table->table().lines.at(i) == "Events log";
    EXPECT_TRUE(listed);
}

// The dates the graph's shown curves span ("" when none is shown).
QString shownSpan(Frm_Principal& w)
{
    QCustomPlot* plot = w.graph_area()->plot();
    QStringList spans;
    for (int i = 0; i < plot->plottableCount(); ++i)
        if (auto* c = qobject_cast<column_curve*>(plot->plottable(i)); c && c->visible()) {
            bool found = false;
            const QCPRange r = c->getKeyRange(found);
            if (found)
                spans << QStringLiteral("%1..%2").arg(r.lower, 0, 'f', 4).arg(r.upper, 0, 'f', 4);
        }
    return spans.join(' ');
}

// Measurements downloaded and not saved, then the alarm log, then the usage
// log: the measurements stay in memory and on the graph, and the open tools
// window is made again for the new record.
TEST_F(MainWindowPrint, LogDownloadsKeepTheMeasurementsAndTheGraph)
{
    downloadAll();
    const QString measures = shownSpan(w);
    ASSERT_EQ(measures, QStringLiteral("%1..%2").arg(46000 + 1 / 24.0, 0, 'f', 4).arg(46000 + 30 / 24.0, 0, 'f', 4));
    for (QAction* item : {w.download_items(1).alarmsAll, w.download_items(1).usageLog}) {
        const QPointer<Frm_Outils> tools = w.tools().window();
        ASSERT_TRUE(tools);
        answers.clear();
        answers.push_answer(prompt_answer::No); // no save
        item->trigger();
        ASSERT_TRUE(idle());
        EXPECT_EQ(shownSpan(w), measures) << item->objectName().toStdString();
        EXPECT_EQ(gd().CurrentLogger.NbMesures, 30.0f);
        EXPECT_EQ(gd().DataSet.MeasureData(30).Valeurs(1).Valeur, 30.0f);
        EXPECT_EQ(w.StatusPanel1->text(), ResText(1547) + "30");
        ASSERT_NE(w.tools().window(), nullptr);
        EXPECT_NE(w.tools().window(), tools.data());
        EXPECT_TRUE(w.tools().window()->isVisible());
    }
    // A save now writes the measurements kept.
    const QString saved = dir.filePath("kept.pnd");
    answers.clear();
    answers.push_choice(saved);
    w.Mnu_Save_All();
    LoggerRecord back;
    data_set backSet;
    ASSERT_TRUE(OpenFileByExtension(saved, back, backSet));
    EXPECT_EQ(back.NbMesures, 30.0f);
    EXPECT_EQ(back.NbAlarmes, 1);
}

