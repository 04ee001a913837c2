// Another product's data files opened through the main window: a CSV data
// log or a workbook over a recorder's downloaded data (the file saved after
// it read back), and a CSV whose rows run newest-first (the time axis and the
// scrollbar over all its rows). A save with nothing the format can date, as
// after File > Clear, says so before anything is written. Started with such
// a file, the configuration item opens the configuration window.
#include "config_editor/Frm_UpLoad.h"
#include "core/Global_Connected_Devices.h"
#include "core/Global_Records.h"
#include "core/Global_Texts.h"
#include "data_files/File_Dispatch.h"
#include "main_window/Frm_Principal.h"
#include "main_window/main_menus.h"
#include "platform/clock.h"
#include "platform/text_codec.h"
#include "program_state/Global_Conf_Ini.h"
#include "program_state/global_data.h"
#include "program_state/program_devices.h"
#include "supervision_fixture.h"
#include "views/Frm_Graph.h"
#include "views/Frm_Graph_curve.h"
#include "views/graph_canvas.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;
#include <qcustomplot.h>

using namespace tessaly;
using platform::prompt_answer;

namespace {

double at(int y, int mo, int d, int h = 0, int mi = 0)
{
    return platform::toOleDate(QDate(y, mo, d), QTime(h, mi));
}

class MainWindowImports : public tessaly::testing::EnglishSupervisionTest {
protected:
    void SetUp() override
    {
        EnglishSupervisionTest::SetUp();
        clock.set_real_grace_ms(30000);
        for (int k = 1; k <= kMaxLoggers; ++k)
            gd().LoggerList(k) = LoggerRecord {};
        gd().CurrentLogger = LoggerRecord {};
        ASSERT_TRUE(WriteConfIni());
    }
    static bool idle(Frm_Principal& w)
    {
        return QTest::qWaitFor([&] { return !w.busy(); }, 30000);
    }
    // A window started with a radio-capable recorder in slot 1.
    static void start(Frm_Principal& w)
    {
        w.set_device_probe([] {
            device_table links = session_links();
            DeviceRecord& d = links(1);
            d.IdSlave = 1;
            d.Model = ModelCode(ModelType::Pelion);
            d.IfType = kIfSerial;
            d.ComPort = 1;
            d.Connected = true;
            return links;
        });
        ASSERT_TRUE(w.Load(QString()));
        ASSERT_TRUE(idle(w));
    }
    QString write(const QString& name, const QStringList& lines)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        for (const QString& l : lines)
            f.write(platform::toWindows1252(l) + "\r\n");
        return path;
    }
    // A workbook written by xlwt: the header row, then rows of a date-time
    // and numbers.
    QString workbook(const QString& name, const char* rowsPython)
    {
        const QString path = dir.filePath(name);
        const QString script = dir.filePath(QStringLiteral("make_xls.py"));
        QFile f(script);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(R"(
import datetime, sys, xlwt
book = xlwt.Workbook()
sheet = book.add_sheet("Feuille 1")
stamp = xlwt.easyxf(num_format_str="dd/mm/yyyy hh:mm:ss")
header, rows = )")
            + rowsPython + R"(
for c, v in enumerate(header):
    sheet.write(0, c, v)
for r, row in enumerate(rows, 1):
    for c, v in enumerate(row):
        sheet.write(r, c, v, stamp if isinstance(v, datetime.datetime) else xlwt.Style.default_style)
book.save(sys.argv[1])
)");
        f.close();
        // Started with posix_spawn rather than QProcess: the child Qt forks
        // shares the test's memory until it runs python, which a thread checker
        // cannot follow (the windows' threads start after it).
        const QByteArray scriptPath = QFile::encodeName(script), bookPath = QFile::encodeName(path);
        char* argv[] = {const_cast<char*>("/usr/bin/python3"), const_cast<char*>(scriptPath.constData()),
                        const_cast<char*>(bookPath.constData()), nullptr};
        pid_t pid = 0;
        EXPECT_EQ(::posix_spawn(&pid, "/usr/bin/python3", nullptr, nullptr, argv, environ), 0);
        int status = -1;
        EXPECT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name.toStdString();
        return path;
    }
    QStringList messages() const
    {
        QStringList said;
        for (const auto& a : answers.asked())
            if (a.kind == QLatin1String("message"))
                said << a.text;
        return said;
    }
    static int curvesDrawn(Frm_Principal& w)
    {
        int n = 0;
        QCustomPlot* plot = w.graph_area()->plot();
        for (int i = 0; i < plot->plottableCount(); ++i) {
            bool found = false;
            if (auto* c = qobject_cast<column_curve*>(plot->plottable(i)); c && c->visible()) {
                c->getKeyRange(found);
                n += found ? 1 : 0;
            }
        }
        return n;
    }
};

// Another product's measurements, from a CSV data log or a workbook, opened
// over a recorder's downloaded data that were not saved: those are offered
// for saving first and make way; the import goes under a record of no model
// (no serial number, configuration, headers, comment or alarm log of the
// recorder's), and a save writes a file that holds the import alone.
TEST_F(MainWindowImports, AnotherProductsMeasurementsKeepNoRecordersIdentity)
{
    download_operations ops;
    ops.readConfig = [](LoggerRecord& r, pelion_tables&) {
        InitLoggerDefaults(r, r.Type);
        r.Entete1 = QStringLiteral("Boiler");
        r.NumSerie = QStringLiteral("SN-BOILER");
        r.Commentaire = QStringLiteral("Boiler room");
        return 0;
    };
    ops.readMeasures = [](LoggerRecord& r, data_set& set, double, double) {
        for (int i = 1; i <= 24; ++i) {
            set.MeasureData(i).DateVoie(1) = 45700.0 + (i - 1) / 24.0;
            set.MeasureData(i).Valeurs(1).Valeur = 80.f;
        }
        r.NbMesures = 24;
        r.Voies(1).NbMesuresVoie = 24;
        return 0;
    };
    ops.readEvents = [](LoggerRecord& r, data_set& set, double, double) {
        set.EventData(1) = {45700.25, 0, 1, QString()};
        r.NbAlarmes = 1;
        return 0;
    };
    ops.readUsageLog = [](LoggerRecord&, data_set&) { return 0; };
    const QString csv = write(QStringLiteral("foreign.csv"),
        {QStringLiteral("Date,Time,Probe A,Probe B"), QStringLiteral("2025-09-02,08:00:00,4.5,6"),
            QStringLiteral("2025-09-02,09:00:00,4.6,6.1"), QStringLiteral("2025-09-02,10:00:00,4.7,6.2")});
    const QString xls = workbook(QStringLiteral("foreign.xls"), R"(["Date", "Probe A", "Probe B"], [
        [datetime.datetime(2025, 9, 2, 8, 0, 0), 4.5, 6],
        [datetime.datetime(2025, 9, 2, 9, 0, 0), 4.6, 6.1],
        [datetime.datetime(2025, 9, 2, 10, 0, 0), 4.7, 6.2]])");
    for (const QString& file : {csv, xls}) {
        SCOPED_TRACE(file.toStdString());
        Frm_Principal w;
        start(w);
        w.set_download_operations(ops);
        answers.clear();
        answers.push_answer(prompt_answer::No); // not saved after the download
        w.download_items(1).all->trigger();
        ASSERT_TRUE(idle(w));
        ASSERT_EQ(gd().CurrentLogger.NumSerie, QStringLiteral("SN-BOILER"));

        answers.clear();
        answers.push_answer(prompt_answer::No); // the boiler's measurements not saved first
        w.OpenFileRoutine(file);
        EXPECT_EQ(messages(), QStringList {ResText(1598)});
        const LoggerRecord& shown = gd().CurrentLogger;
        EXPECT_EQ(shown.Type, ModelType::None);
        EXPECT_TRUE(shown.NumSerie.isEmpty());
        EXPECT_TRUE(shown.Entete1.isEmpty());
        EXPECT_TRUE(shown.Commentaire.isEmpty());
        EXPECT_EQ(shown.NbAlarmes, 0);
        EXPECT_EQ(shown.NbMesures, 3.f);
        EXPECT_EQ(curvesDrawn(w), 2);

        answers.clear();
        const QString target = dir.filePath(QFileInfo(file).completeBaseName() + QStringLiteral("-saved"));
        answers.push_choice(target);
        w.Mnu_Save_All();
        EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
        LoggerRecord back;
        data_set backSet;
        ASSERT_TRUE(OpenFileByExtension(gd().LastFilePath, back, backSet)) << gd().LastFilePath.toStdString();
        EXPECT_TRUE(back.NumSerie.isEmpty());
        EXPECT_TRUE(back.Entete1.isEmpty());
        EXPECT_FALSE(back.Commentaire.contains(QStringLiteral("Boiler"))) << back.Commentaire.toStdString();
        EXPECT_EQ(back.NbAlarmes, 0);
        ASSERT_EQ(back.NbMesures, 3.f);
        EXPECT_EQ(back.Voies(1).Nom, QStringLiteral("Probe A"));
        EXPECT_EQ(back.Voies(2).Nom, QStringLiteral("Probe B"));
        EXPECT_DOUBLE_EQ(backSet.MeasureData(1).DateVoie(1), at(2025, 9, 2, 8));
        EXPECT_FLOAT_EQ(backSet.MeasureData(3).Valeurs(2).Valeur, 6.2f);
    }
}

// A CSV data log whose rows run newest-first, a month of hourly rows: the
// graph opens on its last week and the scrollbar runs from its first day to
// its last.
TEST_F(MainWindowImports, ANewestFirstCsvIsShownOverAllItsRows)
{
    QStringList lines {QStringLiteral("Date,Time,T1")};
    const QDateTime first(QDate(2026, 3, 1), QTime(0, 0));
    const QDateTime last(QDate(2026, 3, 30), QTime(12, 0));
    for (QDateTime t = last; t >= first; t = t.addSecs(-3600))
        lines << t.toString(QStringLiteral("yyyy-MM-dd,HH:mm:ss")) + QStringLiteral(",4.5");
    const QString csv = write(QStringLiteral("newest-first.csv"), lines);
    Frm_Principal w;
    start(w);
    w.OpenFileRoutine(csv);
    const Graphique& graph = w.graph_area()->graph();
    EXPECT_DOUBLE_EQ(graph.FirstDataDate(), at(2026, 3, 1));
    EXPECT_DOUBLE_EQ(graph.LastDataDate(), at(2026, 3, 30));
    EXPECT_DOUBLE_EQ(w.graph_area()->axisMin(graph_axis::time), at(2026, 3, 24));
    EXPECT_DOUBLE_EQ(w.graph_area()->axisMax(graph_axis::time), at(2026, 3, 31));
    QScrollBar* scroll = w.graph_area()->findChild<QScrollBar*>(QStringLiteral("HScroll"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->maximum(), 696);
    EXPECT_EQ(scroll->value(), 696);
    // Its start: the view ends on the first day.
    scroll->setValue(scroll->minimum());
    EXPECT_DOUBLE_EQ(w.graph_area()->axisMax(graph_axis::time), at(2026, 3, 1));
    // Its end: the view ends on the last day.
    scroll->setValue(scroll->maximum());
    EXPECT_DOUBLE_EQ(w.graph_area()->axisMax(graph_axis::time), at(2026, 3, 30));
}

// File > Clear, then Save > All points: nothing shown has a date a file can
// hold. Said so, in the user's language, before a name is asked; and the
// checked save the backup shares refuses such a set before it writes.
TEST_F(MainWindowImports, ASaveAfterClearSaysThereIsNothingToDate)
{
    struct model_case {
        ModelType type;
        const char* file;
    };
    const model_case models[]
        = {{ModelType::Pelion, "cold.pnd"}, {ModelType::Sorvex, "cold.sod"}, {ModelType::TalvoT, "cold.tad"}};
    for (const text_language language : {text_language::English, text_language::French}) {
        for (const model_case& m : models) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(int(language)).arg(QLatin1String(m.file)).toStdString());
            SetTextLanguage(language);
            LoggerRecord r;
            InitLoggerDefaults(r, m.type);
            data_set set;
            for (int i = 1; i <= 24; ++i) {
                set.MeasureData(i).DateVoie(1) = at(2025, 9, 2, i - 1);
                set.MeasureData(i).Valeurs(1).Valeur = 4.5f;
            }
            r.NbMesures = 24;
            r.Voies(1).NbMesuresVoie = 24;
            QString file = dir.filePath(QLatin1String(m.file));
            ASSERT_TRUE(SaveFileByExtension(file, r, set, {}, -1.0, -1.0));
            Frm_Principal w;
            start(w);
            w.OpenFileRoutine(file);
            ASSERT_GT(curvesDrawn(w), 0);
            w.Mnu_Clear();

            answers.clear();
            const QDir folder(dir.filePath(QStringLiteral("saves")));
            ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
            answers.push_choice(folder.filePath(QStringLiteral("after-clear")));
            w.Mnu_Save_All();
            ASSERT_EQ(answers.asked().size(), 1u);
            EXPECT_EQ(answers.asked()[0].text, ResText(3021));
            EXPECT_EQ(answers.asked()[0].kind, QStringLiteral("message"));

            QString path = folder.filePath(QStringLiteral("after-clear") + QLatin1String(m.file).right(4));
            const file_result saved
                = SaveFileChecked(path, gd().CurrentLogger, gd().DataSet, gd().PelionTables(), -1.0, -1.0);
            EXPECT_FALSE(saved);
            EXPECT_EQ(saved.error, ResText(3021));
            EXPECT_TRUE(folder.entryList(QDir::Files | QDir::Hidden).isEmpty());
        }
    }
}

} // namespace

// Started with another product's file (a data log, a workbook, an event
// list): the configuration item opens the configuration window on the record
// the start gives (the default model, with the channels the file named), as
// for any file given at start; never "not yet part of this version".
TEST_F(MainWindowImports, AStartWithAnotherProductsFileOpensTheConfigurationWindow)
{
    const QString csv = write(QStringLiteral("foreign.csv"),
        {QStringLiteral("Date,Time,Probe A,Probe B"), QStringLiteral("2025-09-02,08:00:00,4.5,6"),
            QStringLiteral("2025-09-02,09:00:00,4.6,6.1")});
    const QString xls = workbook(QStringLiteral("foreign.xls"), R"(["Date", "Probe A", "Probe B"], [
        [datetime.datetime(2025, 9, 2, 8, 0, 0), 4.5, 6],
        [datetime.datetime(2025, 9, 2, 9, 0, 0), 4.6, 6.1]])");
    const QString events = write(QStringLiteral("events.csv"),
        {QStringLiteral("Date,Time,Source,Description,x,Severity,Information,By"),
            QStringLiteral("2025-09-02,08:00:00,Probe 1,Door open,,Minor,occured,")});
    for (const QString& file : {csv, xls, events}) {
        SCOPED_TRACE(file.toStdString());
        Frm_Principal w;
        w.set_device_probe([] { return device_table {}; });
        ASSERT_TRUE(w.Load(file));
        ASSERT_TRUE(idle(w));
        ASSERT_EQ(gd().CurrentLogger.Type, ModelType::None);
        answers.clear();
        QAction* item = w.menus().cfg_placeholder();
        ASSERT_TRUE(item->isVisible());
        ASSERT_TRUE(item->isEnabled());
        // Named as the window it opens.
        EXPECT_EQ(item->text().remove(QLatin1Char('&')), QStringLiteral("Velka"));
        item->trigger();
        EXPECT_FALSE(messages().contains(ResText(1592))) << messages().join('\n').toStdString();
        QPointer<Frm_UpLoad> editor = w.findChild<Frm_UpLoad*>();
        ASSERT_TRUE(editor);
        EXPECT_TRUE(editor->isVisible());
        EXPECT_TRUE(editor->windowTitle().contains(QStringLiteral("Velka"))) << editor->windowTitle().toStdString();
        const LoggerRecord& edited = editor->model().record();
        EXPECT_EQ(edited.Type, ModelType::Pelion);
        if (file != events) {
            EXPECT_EQ(edited.Voies(1).Nom, QStringLiteral("Probe A"));
            EXPECT_EQ(edited.Voies(2).Nom, QStringLiteral("Probe B"));
            EXPECT_TRUE(edited.Voies(2).Valide);
        }
        // The record shown stays the file's.
        EXPECT_EQ(gd().CurrentLogger.Type, ModelType::None);
        editor->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return editor.isNull(); }, 30000));
    }
}
