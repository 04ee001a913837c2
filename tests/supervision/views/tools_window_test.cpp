// The tools window on the real chart, offscreen: its layout by model and
// channel count, what its boxes do to the graph, the cooking-value panel and
// the recipe file. With TESSALY_GRAB_DIR set it leaves PNGs of the window in
// English and French there.
#include "file_size_limit.h"
#include "graph_fixture.h"
#include "machine_zone.h"
#include "supervision_fixture.h"

#include "core/Global_Records.h"
#include "core//Global_Texts.h"
#include "data_files/Import_Export_TALVO.h"
#include "platform/text_codec.h"
#include "views/Frm_Graph.h"
#include "views/Frm_Outils.h"
#include "views/Frm_Outils_cooking.h"
#include "views/readout.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <qcustomplot.h>

namespace tessaly::testing {
namespace {

QStringList FileLines(const QString& path)
{
    QStringList lines;
    EXPECT_TRUE(platform::readTextLines(path, lines)) << path.toStdString();
    return lines;
}

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ToolsWindowTest : public SupervisionTest {
protected:
    void SetUp() override
    {
        SupervisionTest::SetUp();
        owner.resize(900, 520);
        graphArea = new Frm_Graph(&owner, data);
        graphArea->resize(900, 520);
        graphArea->graph().InitGraph();
        owner.show();
    }
    void TearDown() override
    {
        host.reset();
        ResetTextLanguage();
        SupervisionTest::TearDown();
    }
    // A recorder of type with channels channels on the graph, then the
    // Tools command.
    Frm_Outils* open(ModelType type, int channels)
    {
        FillDataSet(data, type, channels, Ole(2024, 2, 20), 14 * 96, 15);
        data.CurrentLogger.Voies(1).Nom = QStringLiteral("A rather long channel name");
        data.CurrentLogger.Voies(1).SeuilHaut = 40;
        data.CurrentLogger.Voies(1).SeuilBas = 5;
        graphArea->graph().PlotDataSet(data.CurrentLogger);
        host = std::make_unique<tools_window_host>(graphArea->graph(), &owner, data);
        Frm_Outils* w = host->Mnu_Tools(1);
        QApplication::processEvents();
        return w;
    }
    // Types text into the box as the user does and ends with Enter.
    static void enter(QLineEdit* box, const QString& text)
    {
        box->clear();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }
    int shownBoxes(Frm_Outils* w) const
    {
        int n = 0;
        for (QCheckBox* b : w->Chk_Voie)
            n += b->isVisibleTo(w);
        return n;
    }
    void grabTo(QWidget* w, const QString& name)
    {
        const QString dir = qEnvironmentVariable("TESSALY_GRAB_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        QApplication::processEvents();
        EXPECT_TRUE(w->grab().save(QDir(dir).filePath(name)));
    }

    global_data data;
    QWidget owner;
    Frm_Graph* graphArea = nullptr;
    std::unique_ptr<tools_window_host> host;
};

// Once the user has moved a tools window, the next ones open where it was
// left: after a close by the menu, by the close box, and when the Tools
// command replaces it.
TEST_F(ToolsWindowTest, AWindowTheUserMovedOpensWhereItWasLeft)
{
    Frm_Outils* w = open(ModelType::Pelion, 4);
    const QPoint placed = w->pos();
    const QPoint moved = placed == QPoint(12, 34) ? QPoint(56, 78) : QPoint(12, 34);
    w = host->Mnu_Tools(1);
    EXPECT_EQ(w->pos(), placed); // not moved: placed by the rule again
    w->move(moved);
    w = host->Mnu_Tools(1);
    EXPECT_EQ(w->pos(), moved);
    w->Mnu_Fermer->trigger();
    w = host->Mnu_Tools(1);
    EXPECT_EQ(w->pos(), moved);
    w->move(moved + QPoint(5, 5));
    w->close();
    w = host->Mnu_Tools(1);
    EXPECT_EQ(w->pos(), moved + QPoint(5, 5));
}

TEST_F(ToolsWindowTest, LaidOutForFiveAndSixteenChannels)
{
    for (const auto& [language, suffix] : {std::pair{text_language::English, "en"}, std::pair{text_language::French, "fr"}}) {
        SetTextLanguage(language);
        for (int channels : {5, 16}) {
            Frm_Outils* w = open(ModelType::Pelion, channels);
            EXPECT_EQ(w->windowTitle(), ResText(1400));
            EXPECT_EQ(w->parentWidget(), &owner);
            EXPECT_EQ(shownBoxes(w), channels);
            EXPECT_EQ(w->Cmb_SelectSeuils->count(), channels + 1);
            EXPECT_EQ(w->Cmb_SelectSeuils->itemText(0), ResText(1427));
            EXPECT_EQ(w->Cmb_SelectSeuils->itemText(1), QStringLiteral("A rather long channel name"));
            EXPECT_EQ(w->Chk_Voie[0]->text(), QStringLiteral("A rather long ch…"));
            EXPECT_EQ(w->Chk_Voie[0]->toolTip(), QStringLiteral("A rather long channel name"));
            EXPECT_TRUE(w->Chk_Voie[channels - 1]->isChecked());
            EXPECT_FALSE(w->Frame_Echelles_Hygro->isVisibleTo(w));
            EXPECT_FALSE(w->cooking()->isVisibleTo(w));
            EXPECT_FALSE(w->Txt_Alm_Min_Talvo->isVisibleTo(w));
            EXPECT_EQ(w->Txt_E_T_Maxi->text(), QStringLiteral("30"));
            // Every caption with a key of its own.
            EXPECT_EQ(w->Mnu_Fermer->text(), QLatin1Char('&') + ResText(1401));
            QString keys;
            for (QString t : {w->Mnu_Fermer->text(), w->Cmd_Zoom_Init->text(), w->Chk_Curseur->text(),
                              w->Chk_Pan->text(), w->cooking()->Cmd_OK->text(), w->cooking()->Cmd_Reset->text()}) {
                const qsizetype at = t.indexOf(QLatin1Char('&'));
                ASSERT_GE(at, 0) << t.toStdString();
                EXPECT_FALSE(keys.contains(t[at + 1].toLower())) << t.toStdString();
                keys += t[at + 1].toLower();
            }
            grabTo(w, QStringLiteral("tools-%1ch-%2.png").arg(channels).arg(QLatin1String(suffix)));
        }
    }
}

TEST_F(ToolsWindowTest, BoxesDriveTheGraph)
{
    Frm_Outils* w = open(ModelType::Pelion, 4);
    QCustomPlot* plot = graphArea->plot();

    // A curve hidden by its box is the user's choice; the box shows it again.
    w->Chk_Voie[2]->setChecked(false);
    EXPECT_FALSE(graphArea->curveVisible(3));
    EXPECT_FALSE(data.CurveVisible(3));
    w->Chk_Voie[2]->setChecked(true);
    EXPECT_TRUE(graphArea->curveVisible(3));
    EXPECT_TRUE(data.CurveVisible(3));

    // Scale boxes: whole numbers, a step of at least 1, applied when the
    // entry ends (Enter), not at each keystroke.
    enter(w->Txt_E_T_Mini, QStringLiteral("10"));
    enter(w->Txt_E_T_Maxi, QStringLiteral("10"));
    EXPECT_EQ(plot->yAxis->range().upper, 30);
    w->Txt_E_T_Maxi->setText(QStringLiteral("11.5"));
    EXPECT_EQ(plot->yAxis->range().upper, 30);
    QTest::keyClick(w->Txt_E_T_Maxi, Qt::Key_Return);
    EXPECT_EQ(plot->yAxis->range().upper, 12);
    EXPECT_EQ(data.YScaleMax, 12);

    // A start after the end moves the end a week on and leaves the axis.
    const double before = plot->xAxis->range().lower;
    const QDateTime end = w->Msk_Date_Fin->dateTime();
    w->Msk_Date_Deb->setDateTime(end.addDays(1));
    EXPECT_EQ(w->Msk_Date_Fin->dateTime(), end.addDays(8));
    EXPECT_EQ(plot->xAxis->range().lower, before);
    // A zoom of the graph shows in the date boxes.
    graphArea->setAxisRange(graph_axis::time, Ole(2024, 3, 1, 6), Ole(2024, 3, 2, 18));
    host->rangeChanged();
    EXPECT_EQ(w->Msk_Date_Deb->dateTime(), platform::calendar_date_time(QDate(2024, 3, 1), QTime(6, 0)));

    // Threshold lines of channel 1, then none.
    w->Cmb_SelectSeuils->setCurrentIndex(1);
    EXPECT_TRUE(graphArea->curveVisible(kUpperThresholdCurve));
    w->Cmb_SelectSeuils->setCurrentIndex(0);
    EXPECT_FALSE(graphArea->curveVisible(kUpperThresholdCurve));

    // Cursor and pan modes exclude each other; closing ends cursor mode.
    w->Chk_Curseur->setChecked(true);
    EXPECT_EQ(graphArea->mode(), graph_mode::cursors);
    w->Chk_Pan->setChecked(true);
    EXPECT_FALSE(w->Chk_Curseur->isChecked());
    EXPECT_EQ(graphArea->mode(), graph_mode::pan);
    w->Chk_Curseur->setChecked(true);
    EXPECT_TRUE(graphArea->graph().CursorMode());
    w->Mnu_Fermer->trigger();
    EXPECT_FALSE(graphArea->graph().CursorMode());
    EXPECT_TRUE(QString::fromLatin1(todaysLog()).contains(QStringLiteral("Outils : Fermeture")));

    // A colour chosen reaches the curve, the stored colours and the box;
    // a cancelled dialog changes nothing.
    w = open(ModelType::Pelion, 4);
    host->set_colour_chooser([](const QColor&, const QString&) { return std::optional<QColor>(QColor(1, 2, 3)); });
    w = host->Mnu_Tools(1);
    w->Cmd_Color_Click(2);
    EXPECT_EQ(data.CurveColours(2), 0x030201);
    host->set_colour_chooser([](const QColor&, const QString&) { return std::optional<QColor>(); });
    w = host->Mnu_Tools(1);
    w->Cmd_Color_Click(2);
    EXPECT_EQ(data.CurveColours(2), 0x030201);
}

// In cursor mode the read-out on the graph follows the boxes and the colour
// buttons; the cursors stay where they were put.
TEST_F(ToolsWindowTest, ReadoutFollowsTheBoxesInCursorMode)
{
    Frm_Outils* w = open(ModelType::Pelion, 4);
    QCustomPlot* plot = graphArea->plot();
    Graphique& g = graphArea->graph();
    enter(w->Txt_E_T_Mini, QStringLiteral("0"));
    enter(w->Txt_E_T_Maxi, QStringLiteral("50"));
    w->Chk_Curseur->setChecked(true);
    const QCPRange view = plot->xAxis->range();
    g.MoveCursors(view.lower + view.size() / 4);
    g.ShowCursorReadout(200, 150);
    const double x = g.Cursor(1).x;
    ASSERT_TRUE(g.Overlay().lines[3].shown);

    w->Chk_Voie[2]->setChecked(false);
    EXPECT_TRUE(g.Overlay().date.shown);
    EXPECT_TRUE(g.Overlay().framed);
    EXPECT_TRUE(g.Overlay().lines[0].shown);
    EXPECT_FALSE(g.Overlay().lines[2].shown);
    EXPECT_FALSE(g.Overlay().cursors[2].shown);
    for (int i = 1; i <= 4; ++i)
        EXPECT_DOUBLE_EQ(g.Cursor(i).x, x) << i;
    grabTo(&owner, QStringLiteral("graph-readout-unticked.png"));

    w->set_colour_chooser([](const QColor&, const QString&) { return std::optional<QColor>(QColor(1, 2, 3)); });
    w->Cmd_Color_Click(1);
    EXPECT_EQ(g.Overlay().lines[0].colour, 0x030201);

    // Channel 4 (35 to 45) leaves a 0..30 scale.
    enter(w->Txt_E_T_Maxi, QStringLiteral("30"));
    EXPECT_FALSE(g.Overlay().lines[3].shown);
    EXPECT_TRUE(g.Overlay().lines[0].shown);
    EXPECT_DOUBLE_EQ(g.Cursor(1).x, x);
}

// One date order per language on every screen: the tools window's date
// boxes, the cursor read-out and the graph's time axis show the month first
// in American English and the day first in French. The test sets the
// language it checks.
TEST_F(ToolsWindowTest, DatesFollowTheOrderOfTheLanguage)
{
    const QLocale saved;
    const struct {
        QLocale locale;
        const char* box;
        const char* readout;
        const char* tick;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "03/09/2024 10:00", " 03/09/2024 10:00:00 ", "03/10/2024"},
        {QLocale(QLocale::French, QLocale::France), "09/03/2024 10:00", " 09/03/2024 10:00:00 ", "10/03/2024"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        QLocale::setDefault(c.locale);
        Frm_Outils* w = open(ModelType::Pelion, 2);
        const QDateTime at = platform::calendar_date_time(QDate(2024, 3, 9), QTime(10, 0));
        w->Msk_Date_Fin->setDateTime(at.addDays(7));
        w->Msk_Date_Deb->setDateTime(at);
        EXPECT_EQ(w->Msk_Date_Deb->text(), QLatin1String(c.box));
        EXPECT_EQ(ReadoutDateText(platform::toOleDate(at)), QLatin1String(c.readout));
        // The time axis from 9 March midnight, labelled by days: 10 March.
        graphArea->setAxisRange(graph_axis::time, Ole(2024, 3, 9), Ole(2024, 3, 16));
        graphArea->plot()->replot();
        const QVector<double> ticks = graphArea->plot()->xAxis->tickVector();
        const QVector<QString> labels = graphArea->plot()->xAxis->tickVectorLabels();
        const qsizetype k = ticks.indexOf(Ole(2024, 3, 10));
        ASSERT_GE(k, 0);
        EXPECT_EQ(labels.value(k), QLatin1String(c.tick));
        grabTo(w, QStringLiteral("tools-dates-%1.png").arg(c.locale.name()));
    }
    QLocale::setDefault(saved);
}

// The date boxes hold a recorder's dates in the hour the machine's clock
// skips: read from the time axis, and taken back from the box unchanged.
TEST_F(ToolsWindowTest, DateBoxesHoldTheHourSummerTimeSkips)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    for (const summer_time_zone& z : kSummerTimeZones) {
        SCOPED_TRACE(z.zone);
        machine_zone use(z.zone);
        Frm_Outils* w = open(ModelType::Pelion, 2);
        const double at = platform::toOleDate(z.springDay, z.skipped);
        const QString shown
            = z.springDay.toString(QStringLiteral("dd/MM/yyyy")) + z.skipped.toString(QStringLiteral(" HH:mm"));
        graphArea->setAxisRange(graph_axis::time, at, at + 1);
        w->ReadAxisDates();
        EXPECT_EQ(w->Msk_Date_Deb->text(), shown);
        // A start set in the box moves the axis to that date.
        graphArea->setAxisRange(graph_axis::time, at - 1, at + 1);
        w->ReadAxisDates();
        w->Msk_Date_Deb->setDateTime(platform::calendar_date_time(z.springDay, z.skipped));
        EXPECT_EQ(w->Msk_Date_Deb->text(), shown);
        EXPECT_EQ(graphArea->axisMin(graph_axis::time), at);
    }
    QLocale::setDefault(saved);
}

class CookingPanelTest : public ToolsWindowTest {
protected:
    Frm_Outils* openCooking()
    {
        SetCookingOption(true);
        Frm_Outils* w = open(ModelType::TalvoT, 2);
        data.CurrentLogger.Voies(2).Nom = ResText(2140);
        return w;
    }
};

TEST_F(CookingPanelTest, OpensOnPasteurisationWithTheBoxesLocked)
{
    for (const auto& [language, suffix] : {std::pair{text_language::English, "en"}, std::pair{text_language::French, "fr"}}) {
        SetTextLanguage(language);
        Frm_Outils* w = openCooking();
        cooking_panel* p = w->cooking();
        EXPECT_TRUE(p->isVisibleTo(w));
        EXPECT_TRUE(p->Opt_Pasteurisation->isChecked());
        EXPECT_EQ(p->Txt_Temp_Ref->text(), QStringLiteral("70"));
        EXPECT_EQ(p->Txt_Valeur_Z->text(), QStringLiteral("10"));
        EXPECT_EQ(p->Txt_Temp_Dep->text(), QStringLiteral("55"));
        EXPECT_FALSE(p->Frame_Coefficient_calcul->isEnabled());
        EXPECT_FALSE(p->Cmd_Reset->isEnabled());
        EXPECT_EQ(p->Cmb_Recette->count(), 99);
        EXPECT_TRUE(QFile::exists(RecipeFilePath()));
        EXPECT_TRUE(w->Chk_Voie[0]->isChecked());
        EXPECT_FALSE(w->Chk_Voie[1]->isChecked());
        grabTo(w, QStringLiteral("tools-cooking-%1.png").arg(QLatin1String(suffix)));
    }
}

TEST_F(CookingPanelTest, CustomRecipeIsStoredAndSterilisationLeavesTheFile)
{
    SetTextLanguage(text_language::English); // the recipe names checked
    Frm_Outils* w = openCooking();
    cooking_panel* p = w->cooking();
    p->Opt_Personalise->setChecked(true);
    EXPECT_TRUE(p->Frame_Coefficient_calcul->isEnabled());
    p->Cmb_Recette->setCurrentIndex(4);
    EXPECT_EQ(p->Txt_Recette->text(), QStringLiteral("Formula nr5"));
    p->Txt_Valeur_Z->setText(QStringLiteral("12"));
    p->Cmd_OK->click();

    // Recipe 5 in the file holds z = 12, and the value was computed with it.
    const QStringList lines = FileLines(RecipeFilePath());
    const qsizetype at = lines.indexOf(QStringLiteral("[Recette 5]"));
    ASSERT_GE(at, 0);
    EXPECT_EQ(lines.mid(at + 1, 5), (QStringList{"5", "Formula nr5", "70", "12", "55"}));
    EXPECT_TRUE(graphArea->curveVisible(2));
    EXPECT_TRUE(graphArea->plot()->yAxis2->visible());
    EXPECT_EQ(graphArea->plot()->yAxis2->label(), ResText(2402));
    EXPECT_TRUE(w->Chk_Voie[1]->isChecked());
    EXPECT_TRUE(p->Cmd_Reset->isEnabled());
    LoggerRecord r = data.CurrentLogger;
    data_set expected;
    for (long long k = 1; k <= 14 * 96; ++k)
        expected.MeasureData(k) = data.DataSet.MeasureData(k);
    ComputeCookingValue(r, expected, true, {70, 12, 55});
    EXPECT_EQ(data.DataSet.MeasureData(14 * 96).Valeurs(2).Valeur, expected.MeasureData(14 * 96).Valeurs(2).Valeur);

    // Sterilisation computes with its own set and writes no recipe.
    const QByteArray file = FileBytes(RecipeFilePath());
    p->Opt_Sterilisation->setChecked(true);
    EXPECT_EQ(p->Txt_Temp_Ref->text(), QStringLiteral("121"));
    p->Cmd_OK->click();
    EXPECT_EQ(FileBytes(RecipeFilePath()), file);

    // Reset removes the curve and unchecks its box.
    p->Cmd_Reset->click();
    EXPECT_FALSE(graphArea->curveVisible(2));
    EXPECT_FALSE(graphArea->plot()->yAxis2->visible());
    EXPECT_FALSE(w->Chk_Voie[1]->isChecked());
}

// Reset zoom lays the window out again: the computed curve stays on its axis
// and its box stays checked.
TEST_F(CookingPanelTest, ResetZoomKeepsTheCookingValueCurve)
{
    Frm_Outils* w = openCooking();
    QCustomPlot* plot = graphArea->plot();
    w->cooking()->Cmd_OK->click();
    ASSERT_TRUE(graphArea->curveVisible(2));
    const QCPRange range = plot->yAxis2->range();
    graphArea->setAxisRange(graph_axis::time, Ole(2024, 2, 25), Ole(2024, 2, 26));

    w->Cmd_Zoom_Init->click();
    EXPECT_NE(plot->xAxis->range().lower, Ole(2024, 2, 25));
    EXPECT_TRUE(graphArea->curveVisible(2));
    EXPECT_TRUE(plot->yAxis2->visible());
    EXPECT_EQ(plot->yAxis2->range(), range);
    EXPECT_TRUE(w->Chk_Voie[0]->isChecked());
    EXPECT_TRUE(w->Chk_Voie[1]->isChecked());
    EXPECT_TRUE(w->cooking()->Cmd_Reset->isEnabled());

    // Once removed, the curve stays away through a reset.
    w->cooking()->Cmd_Reset->click();
    w->Cmd_Zoom_Init->click();
    EXPECT_FALSE(graphArea->curveVisible(2));
    EXPECT_FALSE(plot->yAxis2->visible());
    EXPECT_FALSE(w->Chk_Voie[1]->isChecked());
}

// A recipe file that cannot be read is reported as such (not as a failed
// save), and only where the cooking panel is shown; the panel still opens
// on its fixed coefficients.
TEST_F(CookingPanelTest, ARecipeFileThatCannotBeReadIsReported)
{
    ASSERT_TRUE(QDir().mkpath(RecipeFilePath()));
    const struct {
        ModelType type;
        int channels;
        bool cookingOption;
        bool told;
    } cases[] = {
        {ModelType::TalvoT, 2, true, true},   {ModelType::TalvoT, 1, false, false},
        {ModelType::TalvoTH, 2, true, false}, {ModelType::Pelion, 4, true, false},
        {ModelType::Pelion, 4, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "model " << static_cast<int>(c.type) << ", option " << c.cookingOption);
        answers.clear();
        SetCookingOption(c.cookingOption);
        Frm_Outils* w = open(c.type, c.channels);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->cooking()->isVisibleTo(w), c.told);
        ASSERT_EQ(answers.asked().size(), c.told ? 1u : 0u);
        if (c.told)
            EXPECT_TRUE(answers.asked()[0].text.startsWith(ResText(1436) + RecipeFilePath()));
    }
}

TEST_F(CookingPanelTest, BadCoefficientsAndAnUnwritableFileAreReported)
{
    Frm_Outils* w = openCooking();
    cooking_panel* p = w->cooking();
    p->Opt_Personalise->setChecked(true);
    const QByteArray file = FileBytes(RecipeFilePath());
    const float before = data.DataSet.MeasureData(100).Valeurs(2).Valeur;

    // A z of 0 would divide by zero: refused with a message, nothing stored
    // nor computed.
    for (const char* z : {"0", "-3", "ten"}) {
        answers.clear();
        p->Txt_Valeur_Z->setText(QLatin1String(z));
        p->Cmd_OK->click();
        ASSERT_EQ(answers.asked().size(), 1u) << z;
        EXPECT_EQ(answers.asked()[0].text, ResText(QByteArray(z) == "ten" ? 1431 : 1430));
        EXPECT_EQ(FileBytes(RecipeFilePath()), file);
        EXPECT_EQ(data.DataSet.MeasureData(100).Valeurs(2).Valeur, before);
        EXPECT_FALSE(graphArea->plot()->yAxis2->visible());
    }

    // A recipe file that cannot be written is reported; the file is whole.
    answers.clear();
    p->Txt_Valeur_Z->setText(QStringLiteral("9"));
    {
        FileSizeLimit full(1024);
        ASSERT_TRUE(full.active());
        p->Cmd_OK->click();
    }
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_TRUE(answers.asked()[0].text.startsWith(ResText(1432)));
    EXPECT_EQ(FileBytes(RecipeFilePath()), file);
    // The calculation itself went on, with the recipe kept in memory.
    EXPECT_EQ(data.RecipeList(1).Z, 9.0f);
    EXPECT_TRUE(graphArea->curveVisible(2));
}

// Typing "-40" passes through "-4": only the whole entry is applied. A
// box holding letters is refused with a message and changes nothing; a wheel
// turn zooms the time axis alone, so the boxes still show the scale.
TEST_F(ToolsWindowTest, ScaleBoxesApplyTheWholeEntryAndRefuseLetters)
{
    Frm_Outils* w = open(ModelType::Pelion, 4);
    QCustomPlot* plot = graphArea->plot();
    const double max = plot->yAxis->range().upper;
    w->Txt_E_T_Mini->clear();
    QTest::keyClicks(w->Txt_E_T_Mini, QStringLiteral("-40"));
    EXPECT_NE(plot->yAxis->range().lower, -4);
    QTest::keyClick(w->Txt_E_T_Mini, Qt::Key_Return);
    EXPECT_EQ(plot->yAxis->range().lower, -40);
    EXPECT_EQ(data.YScaleMin, -40);

    enter(w->Txt_E_T_Maxi, QStringLiteral("abc"));
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_EQ(answers.asked()[0].text, ResText(1435));
    EXPECT_EQ(plot->yAxis->range().upper, max);

    plot->replot(QCustomPlot::rpImmediateRefresh);
    const QPointF at = plot->axisRect()->center();
    QWheelEvent wheel(at, plot->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    const double span = plot->xAxis->range().size();
    QApplication::sendEvent(plot, &wheel);
    EXPECT_LT(plot->xAxis->range().size(), span);
    EXPECT_EQ(plot->yAxis->range().lower, -40);
    EXPECT_EQ(plot->yAxis->range().upper, max);
}

} // namespace
} // namespace tessaly::testing
