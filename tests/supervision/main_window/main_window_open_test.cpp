// Files opened through the main window: a usage-log or configuration file
// of another recorder, or another product's event list, over the data shown
// (checked in the file saved after it), and the progress window of an
// opening: its caption in English and in French, and gone before a refused
// file's box, from the menu, at start and by a hand-over. Saves: one message
// for a failed one, the file at the path kept; what a format cannot date told.
#include "config_editor/Frm_UpLoad.h"
#include "config_editor/config_report.h"
#include "core/Global_Connected_Devices.h"
#include "core/Global_Helpers.h"
#include "core/Global_Records.h"
#include "core/Global_Texts.h"
#include "core/Hand_Over.h"
#include "core/Program_Info.h"
#include "data_files/Export_To_Excel.h"
#include "data_files/File_Dispatch.h"
#include "main_window/Frm_Download.h"
#include "main_window/Frm_Principal.h"
#include "platform/single_instance.h"
#include "program_state/Global_Conf_Ini.h"
#include "program_state/global_data.h"
#include "program_state/program_devices.h"
#include "supervision_fixture.h"
#include "views/Frm_Graph.h"
#include "platform/clock.h"
#include "views/graph_canvas.h"
#include "views/Frm_Outils.h"
#include "views/Frm_Num_Data.h"
#include "views/Frm_Graph_curve.h"

#include <QDir>
#include <QEvent>
#include <QDateTimeEdit>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <qcustomplot.h>
#include <thread>

using namespace tessaly;
using platform::prompt_answer;

namespace {

class MainWindowOpen : public tessaly::testing::EnglishSupervisionTest {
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
    // A window started with no recorder, or with a radio-capable recorder
    // in slot 1.
    static void start(Frm_Principal& w, bool slotOne = false)
    {
        w.set_device_probe([slotOne] {
            device_table links = session_links();
            if (slotOne) {
                DeviceRecord& d = links(1);
                d.IdSlave = 1;
                d.Model = ModelCode(ModelType::Pelion);
                d.IfType = kIfSerial;
                d.ComPort = 1;
                d.Connected = true;
            }
            return links;
        });
        ASSERT_TRUE(w.Load(QString()));
        ASSERT_TRUE(idle(w));
    }
    // A file written by the program's own writer.
    QString written(const QString& name, const LoggerRecord& r, const data_set& set)
    {
        QString path = dir.filePath(name);
        EXPECT_TRUE(SaveFileByExtension(path, r, set, {}, -1.0, -1.0));
        return path;
    }
    // File > Save > All the points under name (the format's extension
    // added), then the file read back.
    std::pair<LoggerRecord, data_set> savedAll(Frm_Principal& w, const QString& name)
    {
        answers.push_choice(dir.filePath(name));
        w.Mnu_Save_All();
        std::pair<LoggerRecord, data_set> back;
        EXPECT_TRUE(OpenFileByExtension(gd().LastFilePath, back.first, back.second)) << gd().LastFilePath.toStdString();
        return back;
    }
    // The texts of the boxes shown (the file choices left out).
    QStringList messages() const
    {
        QStringList said;
        for (const auto& a : answers.asked())
            if (a.kind == QLatin1String("message"))
                said << a.text;
        return said;
    }
    // The lines of the numeric table.
    static QStringList tableLines(Frm_Principal& w)
    {
        QStringList out;
        if (Frm_Num_Data* t = w.numeric_table_window())
            for (std::size_t i = 0; i < t->table().lines.size(); ++i)
                out << t->table().lines.at(i);
        return out;
    }
    // The curves the graph draws with points.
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

// A radio-capable recorder's record.
LoggerRecord radioRecorder(const QString& name, const QString& serial)
{
    LoggerRecord r;
    InitLoggerDefaults(r, ModelType::Pelion);
    r.Entete1 = name;
    r.NumSerie = serial;
    return r;
}

// A day of hourly measurements on channel 1 and two alarm events.
data_set coldRoomData(LoggerRecord& r)
{
    data_set set;
    for (int i = 1; i <= 24; ++i) {
        set.MeasureData(i).DateVoie(1) = 45700.0 + (i - 1) / 24.0;
        set.MeasureData(i).Valeurs(1).Valeur = 4.5f;
    }
    r.NbMesures = 24;
    r.Voies(1).NbMesuresVoie = 24;
    set.EventData(1) = {45700.25, 0, 1, QString()};
    set.EventData(2) = {45700.5, 0, 0, QString()};
    r.NbAlarmes = 2;
    return set;
}

data_set oneUsageLogEntry(LoggerRecord& r)
{
    data_set set;
    set.UsageLogData(1) = {45710.5, QStringLiteral("Start")};
    r.NbLogs = 1;
    return set;
}

// Records every title the window shows while it is visible.
class title_watch final : public QObject {
public:
    explicit title_watch(QWidget* w) : m_window(w) { w->installEventFilter(this); }
    QStringList titles;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Show || (e->type() == QEvent::WindowTitleChange && m_window->isVisible()))
            titles << m_window->windowTitle();
        return false;
    }

private:
    QWidget* m_window;
};

// The scripted answers, noting for each box whether the progress window
// stood on screen when it came.
class box_watch final : public platform::scripted_prompt {
public:
    explicit box_watch(std::function<bool()> progressShown) : m_progressShown(std::move(progressShown)) { }
    std::vector<bool> progressUnder;
    platform::prompt_answer message(const QString& text, const QString& caption, platform::prompt_icon icon,
        platform::prompt_buttons buttons) override
    {
        progressUnder.push_back(m_progressShown());
        return scripted_prompt::message(text, caption, icon, buttons);
    }

private:
    std::function<bool()> m_progressShown;
};

// The numeric table's lines, one text.
QString tableText(const Frm_Num_Data& table)
{
    QStringList lines;
    for (std::size_t i = 0; i < table.table().lines.size(); ++i)
        lines << table.table().lines.at(i);
    return lines.join(QLatin1Char('\n'));
}

// A later start's command line, handed over as a second instance does.
void handOverFromAnotherStart(const QString& line)
{
    const QString name = platform::handOverAddress(ProgramTitle()).path;
    const QByteArray data = *EncodeHandOverLine(line);
    std::optional<qint32> reply;
    std::atomic<bool> done {false};
    std::thread t([&] {
        reply = platform::sendHandOver(name, kHandOverKindCommandLine, data);
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 60000));
    t.join();
    EXPECT_EQ(reply, std::optional<qint32>(1));
}

} // namespace

// A cold room's data file shown, then a usage-log or configuration file:
// another recorder's takes nothing of the cold room's data along (the graph
// draws none, and the file saved after holds its own header alone); the
// cold room's own usage log keeps them; a damaged file changes nothing.
TEST_F(MainWindowOpen, AnotherRecordersUsageLogOrConfigurationTakesNoMeasurementsAlong)
{
    LoggerRecord cold = radioRecorder(QStringLiteral("Cold room"), QStringLiteral("SN-COLD"));
    const QString coldData = written(QStringLiteral("cold.pnd"), cold, coldRoomData(cold));
    LoggerRecord coldLog = radioRecorder(QStringLiteral("Cold room"), QStringLiteral("SN-COLD"));
    const QString coldUsage = written(QStringLiteral("cold.pnl"), coldLog, oneUsageLogEntry(coldLog));
    LoggerRecord boiler = radioRecorder(QStringLiteral("Boiler room"), QStringLiteral("SN-BOILER"));
    const QString boilerUsage = written(QStringLiteral("boiler.pnl"), boiler, oneUsageLogEntry(boiler));
    const QString boilerConfig = written(QStringLiteral("boiler.pnc"), boiler, {});
    LoggerRecord sorvex;
    InitLoggerDefaults(sorvex, ModelType::Sorvex);
    sorvex.Entete1 = QStringLiteral("Boiler room");
    const QString sorvexConfig = written(QStringLiteral("boiler.soc"), sorvex, {});
    // A usage-log file without its log: refused.
    const QString damaged = dir.filePath(QStringLiteral("damaged.pnl"));
    ASSERT_TRUE(QFile::copy(boilerConfig, damaged));

    struct Case {
        const char* name;
        QString file;
        const char* shown; // the record's header afterwards
        bool stay; // the cold room's measurements and events stay
    };
    const Case cases[] = {
        {"another recorder's usage log", boilerUsage, "Boiler room", false},
        {"another recorder's configuration", boilerConfig, "Boiler room", false},
        {"another model's configuration", sorvexConfig, "Boiler room", false},
        {"the same recorder's usage log", coldUsage, "Cold room", true},
        {"a damaged usage-log file", damaged, "Cold room", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frm_Principal w;
        start(w);
        w.OpenFileRoutine(coldData);
        ASSERT_GT(curvesDrawn(w), 0);
        answers.clear();
        w.OpenFileRoutine(c.file);
        w.Tmr_ShowConfig.stop();
        EXPECT_EQ(gd().CurrentLogger.Entete1.trimmed(), c.shown);
        EXPECT_EQ(curvesDrawn(w) > 0, c.stay);
        EXPECT_EQ(w.Lbl_Caption->text(), c.shown);

        const auto [back, backSet] = savedAll(w, QStringLiteral("saved%1").arg(++n));
        EXPECT_EQ(back.Entete1.trimmed(), c.shown);
        EXPECT_EQ(back.NbMesures, c.stay ? 24.0f : 0.0f);
        EXPECT_EQ(backSet.MeasureData.stored(), c.stay ? 24u : 0u);
        EXPECT_EQ(back.NbAlarmes, c.stay ? 2 : 0);
        if (model_of(back) == ModelType::Pelion)
            EXPECT_TRUE(back.NumSerie.startsWith(c.stay ? "SN-COLD" : "SN-BOILER")) << back.NumSerie.toStdString();
    }
}

// Measurements downloaded from the cold room and not saved, then another
// recorder's configuration or usage log: the user is first offered to save
// them; what is saved holds the cold room's header and measurements, and what
// is saved after holds the other recorder's alone.
TEST_F(MainWindowOpen, UnsavedMeasurementsOfAnotherRecorderAreOfferedForSavingFirst)
{
    LoggerRecord boiler = radioRecorder(QStringLiteral("Boiler room"), QStringLiteral("SN-BOILER"));
    const QString boilerConfig = written(QStringLiteral("boiler.pnc"), boiler, {});
    const QString boilerUsage = written(QStringLiteral("boiler.pnl"), boiler, oneUsageLogEntry(boiler));
    download_operations ops;
    ops.readConfig = [](LoggerRecord& r, pelion_tables&) {
        InitLoggerDefaults(r, r.Type);
        r.Entete1 = QStringLiteral("Cold room");
        r.NumSerie = QStringLiteral("SN-COLD");
        return 0;
    };
    ops.readMeasures = [](LoggerRecord& r, data_set& set, double, double) {
        for (int i = 1; i <= 24; ++i) {
            set.MeasureData(i).DateVoie(1) = 45700.0 + (i - 1) / 24.0;
            set.MeasureData(i).Valeurs(1).Valeur = 4.5f;
        }
        r.NbMesures = 24;
        r.Voies(1).NbMesuresVoie = 24;
        return 0;
    };
    ops.readEvents = [](LoggerRecord&, data_set&, double, double) { return 0; };
    ops.readUsageLog = [](LoggerRecord&, data_set&) { return 0; };

    for (const auto& [file, save] : {std::pair {boilerConfig, true}, std::pair {boilerUsage, false}}) {
        SCOPED_TRACE(file.toStdString());
        Frm_Principal w;
        start(w, true);
        w.set_download_operations(ops);
        answers.clear();
        answers.push_answer(prompt_answer::No); // not saved after the download
        w.download_items(1).all->trigger();
        ASSERT_TRUE(idle(w));
        ASSERT_EQ(curvesDrawn(w), 1);

        answers.clear();
        answers.push_answer(save ? prompt_answer::Yes : prompt_answer::No);
        if (save)
            answers.push_choice(dir.filePath(QStringLiteral("first")));
        w.OpenFileRoutine(file);
        w.Tmr_ShowConfig.stop();
        ASSERT_FALSE(answers.asked().empty());
        EXPECT_EQ(answers.asked()[0].text, ResText(1598));
        EXPECT_EQ(curvesDrawn(w), 0);
        if (save) {
            LoggerRecord first;
            data_set firstSet;
            ASSERT_TRUE(OpenFileByExtension(dir.filePath(QStringLiteral("first.pnd")), first, firstSet));
            EXPECT_EQ(first.Entete1, "Cold room");
            EXPECT_EQ(first.NbMesures, 24.0f);
        }
        const auto [back, backSet] = savedAll(w, QStringLiteral("after"));
        EXPECT_EQ(back.Entete1, "Boiler room");
        EXPECT_TRUE(back.NumSerie.startsWith("SN-BOILER"));
        EXPECT_EQ(back.NbMesures, 0.0f);
        EXPECT_EQ(backSet.MeasureData.stored(), 0u);
    }
}

// A data file opened from the menu, named at start or handed over by a later
// start, whole or refused: the progress window shows the readers' caption
// "File opening" in the user's language (never its design title), and is
// gone when the refused file's box comes.
TEST_F(MainWindowOpen, AnOpeningsProgressWindowHasItsCaptionAndGoesBeforeARefusedFilesBox)
{
    LoggerRecord fridge;
    InitLoggerDefaults(fridge, ModelType::TalvoT);
    data_set set;
    set.MeasureData(1).DateVoie(1) = 45700.0;
    fridge.NbMesures = 1;
    const QString whole = written(QStringLiteral("fridge.tad"), fridge, set);
    const QString refused = dir.filePath(QStringLiteral("damaged.tad"));
    ASSERT_TRUE(QFile::copy(whole, refused));
    {
        QFile f(refused);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("not a measurement\r\n");
    }
    enum class way { menu, start, hand_over };
    for (const text_language language : {text_language::English, text_language::French}) {
        for (const way how : {way::menu, way::start, way::hand_over}) {
            for (const QString& file : {whole, refused}) {
                SCOPED_TRACE(QStringLiteral("%1, way %2, %3")
                                 .arg(language == text_language::French ? "French" : "English")
                                 .arg(int(how))
                                 .arg(file)
                                 .toStdString());
                SetTextLanguage(language);
                gd().LastFilePath.clear();
                Frm_Principal w;
                title_watch titles(w.progress_window());
                box_watch boxes([&w] { return w.progress_window()->isVisible(); });
                platform::set_prompt(&boxes);
                switch (how) {
                case way::menu:
                    start(w);
                    boxes.push_choice(file);
                    w.Mnu_Ouvrir();
                    break;
                case way::start:
                    ASSERT_TRUE(w.Load("\"" + file + "\""));
                    break;
                case way::hand_over:
                    start(w);
                    handOverFromAnotherStart(file);
                    EXPECT_TRUE(QTest::qWaitFor(
                        [&] { return gd().LastFilePath == file || !boxes.progressUnder.empty(); }, 30000));
                    break;
                }
                platform::set_prompt(&answers);
                ASSERT_FALSE(titles.titles.isEmpty());
                EXPECT_EQ(titles.titles.first(), ResText(2201)) << titles.titles.join(" / ").toStdString();
                EXPECT_FALSE(titles.titles.contains(QStringLiteral("Téléchargement")));
                EXPECT_FALSE(w.progress_window()->isVisible());
                QStringList said;
                for (const auto& a : boxes.asked())
                    if (a.kind == QLatin1String("message"))
                        said << a.text;
                if (file == refused) {
                    // Why, on a second line in the user's language: a
                    // measurement line that does not read.
                    EXPECT_EQ(said, QStringList {ResText(2514) + "\n" + ResText(2580)});
                    EXPECT_EQ(boxes.progressUnder, std::vector<bool> {false});
                } else {
                    EXPECT_TRUE(said.isEmpty());
                }
            }
        }
    }
}

// A save whose file does not read back (here a channel name its reader
// refuses): one message, in the user's language, and the file that was at
// the path stays as it was, with nothing written beside it.
TEST_F(MainWindowOpen, AFailedSaveIsSaidOnceAndKeepsTheFileAtThePath)
{
    LoggerRecord cold = radioRecorder(QStringLiteral("Cold room"), QStringLiteral("SN-COLD"));
    const QString coldData = written(QStringLiteral("cold.pnd"), cold, coldRoomData(cold));
    QDir folder(dir.filePath(QStringLiteral("saves")));
    ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
    const QString kept = folder.filePath(QStringLiteral("kept.pnd"));
    {
        QFile f(kept);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the last good save\r\n");
    }
    for (const text_language language : {text_language::French, text_language::English}) {
        SCOPED_TRACE(language == text_language::French ? "French" : "English");
        SetTextLanguage(language);
        Frm_Principal w;
        start(w);
        w.OpenFileRoutine(coldData);
        gd().CurrentLogger.Voies(1).Nom = QStringLiteral("Cold;room");
        answers.clear();
        answers.push_choice(kept);
        w.Mnu_Save_All();
        EXPECT_EQ(messages(), QStringList {ResText(1590) + kept + QLatin1Char('\n') + ResText(1586)});
        EXPECT_EQ(answers.asked().back().icon, platform::prompt_icon::Critical);
        QFile f(kept);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("the last good save\r\n"));
        EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("kept.pnd")});
    }
}

// A failed File > Export > Excel is said once, as a failed save is: text
// 1590, the path and the reason, in the user's language; nothing is left at
// the path.
TEST_F(MainWindowOpen, AFailedExportIsSaidOnce)
{
    LoggerRecord cold = radioRecorder(QStringLiteral("Cold room"), QStringLiteral("SN-COLD"));
    const QString coldData = written(QStringLiteral("cold.pnd"), cold, coldRoomData(cold));
    const QString target = dir.filePath(QStringLiteral("no/such/folder/export.csv"));
    for (const text_language language : {text_language::French, text_language::English}) {
        SCOPED_TRACE(language == text_language::French ? "French" : "English");
        SetTextLanguage(language);
        Frm_Principal w;
        start(w);
        w.OpenFileRoutine(coldData);
        answers.clear();
        answers.push_choice(target);
        w.Mnu_Export_Excel();
        const QStringList said = messages();
        ASSERT_EQ(said.size(), 1) << said.join(QStringLiteral(" / ")).toStdString();
        const QString head = ResText(1590) + target + QLatin1Char('\n');
        EXPECT_TRUE(said[0].startsWith(head)) << said[0].toStdString();
        EXPECT_GT(said[0].size(), head.size());
        EXPECT_EQ(answers.asked().back().icon, platform::prompt_icon::Critical);
        EXPECT_FALSE(QFile::exists(target));
    }
}

// A path of no kind the program opens (not a storage folder either) is
// refused with its cause on the second line, in the user's language.
TEST_F(MainWindowOpen, AFileOfNoKnownKindSaysSoOnItsSecondLine)
{
    const QString notes = dir.filePath(QStringLiteral("notes.xyz"));
    {
        QFile f(notes);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("a note\r\n");
    }
    for (const text_language language : {text_language::French, text_language::English}) {
        SCOPED_TRACE(language == text_language::French ? "French" : "English");
        SetTextLanguage(language);
        Frm_Principal w;
        start(w);
        answers.clear();
        w.OpenFileRoutine(notes);
        EXPECT_EQ(messages(), QStringList {ResText(1563) + QLatin1Char('\n') + ResText(3080)});
        EXPECT_FALSE(ResText(3080).isEmpty());
    }
    SetTextLanguage(text_language::French);
    EXPECT_EQ(ResText(1563), QStringLiteral("Une erreur est survenue lors de l'ouverture du fichier."));
}

// Rows and events dated where a ".pnd" holds no date (before 1980, after
// 2107) are left out of it, and the save says how many, in one message.
TEST_F(MainWindowOpen, DatesTheFormatCannotHoldAreToldOnSave)
{
    LoggerRecord cold = radioRecorder(QStringLiteral("Cold room"), QStringLiteral("SN-COLD"));
    const QString coldData = written(QStringLiteral("cold.pnd"), cold, coldRoomData(cold));
    Frm_Principal w;
    start(w);
    w.OpenFileRoutine(coldData);
    data_set& set = gd().DataSet;
    set.MeasureData(1).DateVoie(1) = platform::toOleDate(QDateTime(QDate(1975, 6, 1), QTime(12, 0)));
    set.MeasureData(24).DateVoie(1) = platform::toOleDate(QDateTime(QDate(2150, 6, 1), QTime(12, 0)));
    set.EventData(2).DateEvt = platform::toOleDate(QDateTime(QDate(2150, 6, 1), QTime(12, 0)));
    answers.clear();
    const auto [back, backSet] = savedAll(w, QStringLiteral("dated.pnd"));
    EXPECT_EQ(back.NbMesures, 22.0f);
    EXPECT_EQ(back.NbAlarmes, 1);
    const QStringList said = messages();
    ASSERT_EQ(said.size(), 1);
    EXPECT_EQ(said[0], ResText(2597) + QStringLiteral("\nMeasurement rows left out: 2\nAlarm events left out: 1"));
    EXPECT_EQ(answers.asked().back().icon, platform::prompt_icon::Exclamation);
}

// Another product's event list opened over a recorder's data, or over a small
// model's (whose table lists no events): it names no recorder, so the data
// shown make way for it as for another recorder's log; its events are
// listed, the axis runs over them, and a save writes no recorder file of them
// (no made-up channel or code, no texts lost, no recorder's header over
// them), saying why; the cold room's own file keeps its two alarms.
TEST_F(MainWindowOpen, AnotherProductsEventListKeepsToItself)
{
    LoggerRecord cold = radioRecorder(QStringLiteral("Cold room"), QStringLiteral("SN-COLD"));
    const QString coldData = written(QStringLiteral("cold.pnd"), cold, coldRoomData(cold));
    LoggerRecord fridge;
    InitLoggerDefaults(fridge, ModelType::TalvoT);
    fridge.Entete1 = QStringLiteral("Fridge");
    data_set fridgeSet;
    for (int i = 1; i <= 24; ++i) {
        fridgeSet.MeasureData(i).DateVoie(1) = 45700.0 + (i - 1) / 24.0;
        fridgeSet.MeasureData(i).Valeurs(1).Valeur = 3.5f;
    }
    fridge.NbMesures = 24;
    fridge.Voies(1).NbMesuresVoie = 24;
    const QString fridgeData = written(QStringLiteral("fridge.tad"), fridge, fridgeSet);
    const QString csv = dir.filePath(QStringLiteral("events.csv"));
    {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Date,Time,Source,Description,x,Severity,Information,By\r\n"
                "2025-09-02,08:00:00,Probe 1,Door open,,Minor,occured,\r\n"
                "2025-09-03,17:45:00,Probe 1,Door open,,Minor,acked,op1\r\n");
    }
    const double first = platform::toOleDate(QDateTime(QDate(2025, 9, 2), QTime(8, 0)));
    const double last = platform::toOleDate(QDateTime(QDate(2025, 9, 3), QTime(17, 45)));
    for (const QString& shown : {coldData, fridgeData}) {
        SCOPED_TRACE(shown.toStdString());
        Frm_Principal w;
        start(w);
        w.OpenFileRoutine(shown);
        ASSERT_GT(curvesDrawn(w), 0);
        answers.clear();
        w.OpenFileRoutine(csv);
        EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
        EXPECT_EQ(curvesDrawn(w), 0);
        EXPECT_TRUE(gd().CurrentLogger.Entete1.isEmpty());
        EXPECT_EQ(w.Lbl_Caption->text(), QString());
        EXPECT_DOUBLE_EQ(w.graph_area()->axisMin(graph_axis::time), first);
        EXPECT_DOUBLE_EQ(w.graph_area()->axisMax(graph_axis::time), last);
        const QStringList lines = tableLines(w);
        EXPECT_EQ(lines.filter(QStringLiteral("Door open - Occured")).size(), 1) << lines.join('\n').toStdString();
        EXPECT_EQ(lines.filter(QStringLiteral("Door open - Acknowledged by op1")).size(), 1);
        EXPECT_TRUE(lines.filter(ResText(1110)).isEmpty()) << "no recording interval of its own";

        answers.clear();
        answers.push_choice(dir.filePath(QStringLiteral("imported.pnd")));
        w.Mnu_Save_All();
        EXPECT_EQ(messages(), QStringList {ResText(1585)});
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("imported.pnd"))));
        // The export keeps each event's date and text.
        const QString exported = dir.filePath(QStringLiteral("imported.csv"));
        ASSERT_TRUE(Export_To_Excel(exported, gd().CurrentLogger, gd().DataSet));
        QFile f(exported);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        EXPECT_TRUE(text.contains(" 08:00:00;Door open - Occured;\r\n")) << text.toStdString();
        EXPECT_TRUE(text.contains(" 17:45:00;Door open - Acknowledged by op1;\r\n")) << text.toStdString();
        // Cleared, nothing is shown: a save says there is nothing to date,
        // not that the events shown come from another product's file.
        w.Mnu_Clear();
        for (const text_language language : {text_language::English, text_language::French}) {
            SetTextLanguage(language);
            answers.clear();
            answers.push_choice(dir.filePath(QStringLiteral("cleared.pnd")));
            w.Mnu_Save_All();
            EXPECT_EQ(messages(), QStringList {ResText(3021)});
            EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("cleared.pnd"))));
        }
        SetTextLanguage(text_language::English);
    }
    LoggerRecord back;
    data_set backSet;
    ASSERT_TRUE(OpenFileByExtension(coldData, back, backSet));
    EXPECT_EQ(back.NbAlarmes, 2);
}

// The cold room's usage log opened over its measurements: they stay, and so
// does the graph's range; the tools window shows the axis' dates, and the
// table lists the log over its own range.
TEST_F(MainWindowOpen, AUsageLogOverItsRecordersMeasurementsKeepsTheirRange)
{
    LoggerRecord cold = radioRecorder(QStringLiteral("Cold room"), QStringLiteral("SN-COLD"));
    const QString coldData = written(QStringLiteral("cold.pnd"), cold, coldRoomData(cold));
    LoggerRecord coldLog = radioRecorder(QStringLiteral("Cold room"), QStringLiteral("SN-COLD"));
    const QString coldUsage = written(QStringLiteral("cold.pnl"), coldLog, oneUsageLogEntry(coldLog));
    Frm_Principal w;
    start(w);
    SetExpertMode(true); // the table lists the usage log in expert mode
    w.OpenFileRoutine(coldData);
    const graph_canvas& axis = w.graph_area()->graph().canvas();
    const std::pair before{axis.axisMin(graph_axis::time), axis.axisMax(graph_axis::time)};
    ASSERT_LT(before.second, 45702.0);

    w.OpenFileRoutine(coldUsage);
    EXPECT_GT(curvesDrawn(w), 0);
    EXPECT_EQ(std::pair(axis.axisMin(graph_axis::time), axis.axisMax(graph_axis::time)), before);
    Frm_Outils* tools = w.tools().window();
    ASSERT_NE(tools, nullptr);
    const auto minutes = [](QDateTimeEdit* box) {
        return std::llround(platform::toOleDate(box->dateTime()) * 1440.0);
    };
    EXPECT_EQ(minutes(tools->Msk_Date_Deb), std::llround(before.first * 1440.0));
    EXPECT_EQ(minutes(tools->Msk_Date_Fin), std::llround(before.second * 1440.0));
    // The log's entry, ten days after the measurements, is listed.
    Frm_Num_Data* table = w.numeric_table_window();
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(tableText(*table).contains(QStringLiteral("Start")));
    SetExpertMode(false);
}

// A data file opened after a file with alarm events or a usage log: none of
// the earlier file's counts stays in the record, and the table shows no
// heading of a log it does not hold.
TEST_F(MainWindowOpen, NoCountOfTheFileBeforeStays)
{
    LoggerRecord cold = radioRecorder(QStringLiteral("Cold room"), QStringLiteral("SN-COLD"));
    const QString coldData = written(QStringLiteral("cold.pnd"), cold, coldRoomData(cold));
    LoggerRecord coldLog = radioRecorder(QStringLiteral("Cold room"), QStringLiteral("SN-COLD"));
    const QString coldUsage = written(QStringLiteral("cold.pnl"), coldLog, oneUsageLogEntry(coldLog));
    LoggerRecord fridge;
    InitLoggerDefaults(fridge, ModelType::TalvoT);
    data_set fridgeSet;
    fridgeSet.MeasureData(1).DateVoie(1) = 45720.0;
    fridgeSet.MeasureData(1).Valeurs(1).Valeur = 3.5f;
    fridge.NbMesures = 1;
    const QString fridgeData = written(QStringLiteral("fridge.tad"), fridge, fridgeSet);
    for (const QString& before : {coldUsage, coldData}) {
        SCOPED_TRACE(before.toStdString());
        Frm_Principal w;
        start(w);
        SetExpertMode(true); // the table would list a usage log
        w.OpenFileRoutine(before);
        ASSERT_GT(gd().CurrentLogger.NbLogs + gd().CurrentLogger.NbAlarmes, 0);
        w.OpenFileRoutine(fridgeData);
        EXPECT_EQ(gd().CurrentLogger.Type, ModelType::TalvoT);
        EXPECT_EQ(gd().CurrentLogger.NbMesures, 1.0f);
        EXPECT_EQ(gd().CurrentLogger.NbAlarmes, 0);
        EXPECT_EQ(gd().CurrentLogger.NbLogs, 0);
        EXPECT_TRUE(gd().CurrentLogger.NumSerie.isEmpty());
        w.Mnu_Num_Data_Click();
        Frm_Num_Data* table = w.numeric_table_window();
        ASSERT_NE(table, nullptr);
        EXPECT_FALSE(tableText(*table).contains(ResText(1311)));
    }
    SetExpertMode(false);
}

// The boxes that come of an opening or a download, once its progress window
// has gone: the rows an opened file left out, and the offer to save another
// recorder's measurements before a log takes their place.
TEST_F(MainWindowOpen, BoxesComeOnceTheProgressWindowHasGone)
{
    LoggerRecord cold = radioRecorder(QStringLiteral("Cold room"), QStringLiteral("SN-COLD"));
    const QString coldData = written(QStringLiteral("cold.pnd"), cold, coldRoomData(cold));
    {
        // A measurement row that does not read, among the others.
        QByteArray bytes;
        {
            QFile f(coldData);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            bytes = f.readAll();
        }
        const qsizetype data = bytes.indexOf("[DATAS]\r\n");
        ASSERT_GT(data, 0);
        bytes.insert(data + 9, "not a row\r\n");
        QFile f(coldData);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    const auto recorderNamed = [](const QString& name, const QString& serial) {
        download_operations ops;
        ops.readConfig = [name, serial](LoggerRecord& r, pelion_tables&) {
            InitLoggerDefaults(r, r.Type);
            r.Entete1 = name;
            r.NumSerie = serial;
            return 0;
        };
        ops.readMeasures = [](LoggerRecord& r, data_set& set, double, double) {
            set.MeasureData(1).DateVoie(1) = 45700.0;
            set.MeasureData(2).DateVoie(1) = 45700.5;
            r.NbMesures = 2;
            r.Voies(1).NbMesuresVoie = 2;
            return 0;
        };
        ops.readEvents = [](LoggerRecord& r, data_set& set, double, double) {
            set.EventData(1) = {45705.0, 1, 1, QString()};
            r.NbAlarmes = 1;
            return 0;
        };
        ops.readUsageLog = [](LoggerRecord&, data_set&) { return 0; };
        return ops;
    };

    Frm_Principal w;
    start(w, true);
    box_watch boxes([&w] { return w.progress_window()->isVisible(); });
    platform::set_prompt(&boxes);
    w.OpenFileRoutine(coldData);
    ASSERT_EQ(boxes.asked().size(), 1u);
    EXPECT_TRUE(boxes.asked()[0].text.startsWith(ResText(2590))) << boxes.asked()[0].text.toStdString();
    EXPECT_EQ(boxes.progressUnder, std::vector<bool>{false});

    // Downloaded from the boiler room and not saved, then the alarm log of
    // another recorder in that slot.
    w.set_download_operations(recorderNamed(QStringLiteral("Boiler room"), QStringLiteral("SN-BOILER")));
    boxes.push_answer(prompt_answer::No);
    w.download_items(1).all->trigger();
    ASSERT_TRUE(idle(w));
    w.set_download_operations(recorderNamed(QStringLiteral("Hall"), QStringLiteral("SN-HALL")));
    boxes.clear();
    boxes.progressUnder.clear();
    boxes.push_answer(prompt_answer::No); // not saved first
    boxes.push_answer(prompt_answer::No); // the log not saved
    w.download_items(1).alarmsAll->trigger();
    ASSERT_TRUE(idle(w));
    platform::set_prompt(&answers);
    ASSERT_EQ(boxes.asked().size(), 2u);
    EXPECT_EQ(boxes.asked()[0].text, ResText(1598));
    EXPECT_EQ(boxes.progressUnder, (std::vector<bool>{false, false}));
    EXPECT_EQ(gd().CurrentLogger.Entete1, QStringLiteral("Hall"));
}

namespace {

// A radio network of two gateways and three modules, each named by a text
// no other file holds.
pelion_tables firstNetwork()
{
    pelion_tables t;
    for (int g = 1; g <= 2; ++g) {
        t.RfGateways(g).Adresse = static_cast<std::uint8_t>(g);
        t.RfGateways(g).Canal = static_cast<std::uint8_t>(10 + g);
        t.RfGateways(g).PanId = QStringLiteral("7A%1").arg(g);
        t.RfGateways(g).ExtPanId = QStringLiteral("FIRSTNET%1").arg(g);
        t.RfGateways(g).NbModules = 1;
        t.RfGateways(g).VersionPasserelle = QStringLiteral("2.1");
    }
    for (int m = 1; m <= 3; ++m) {
        t.RfModules(m).Adresse = static_cast<std::uint8_t>(m);
        t.RfModules(m).Modele = 1;
        t.RfModules(m).Batterie = 3600;
        t.RfModules(m).NumSerieRf = 0xABCDE0 + m;
    }
    return t;
}

// No gateway or module of any network.
void expectNoNetwork(const pelion_tables& t)
{
    for (const RfGateway& g : t.RfGateways)
        EXPECT_EQ(g.Canal, 0) << g.ExtPanId.toStdString();
    for (const RfModule& m : t.RfModules)
        EXPECT_EQ(m.Adresse, 0) << m.NumSerieRf;
}

// The configuration window the opened file's configuration shows in.
Frm_UpLoad* openedEditor(Frm_Principal& w)
{
    if (!w.Tmr_ShowConfig.isActive())
        return nullptr;
    w.Tmr_ShowConfig_Timer();
    Frm_UpLoad* found = nullptr;
    for (Frm_UpLoad* e : w.findChildren<Frm_UpLoad*>())
        if (e->isVisible())
            found = e;
    return found;
}

} // namespace

// A file with a radio network, then a file whose radio option is on but
// which holds none of the network's sections (the program's golden.pnc, a
// data file), another product's data, a download of another model, or a
// Clear: nothing of the first network stays in what is shown, in the
// configuration window's printout and saved file, or in a data file saved
// from the main window.
TEST_F(MainWindowOpen, AFilesRadioNetworkLeavesWithIt)
{
    LoggerRecord radio = radioRecorder(QStringLiteral("Radio site"), QStringLiteral("SN-RADIO"));
    radio.OptPasserelle = true;
    const data_set none;
    QString networkConfig = dir.filePath(QStringLiteral("network.pnc"));
    ASSERT_TRUE(SaveFileByExtension(networkConfig, radio, none, firstNetwork(), -1.0, -1.0));
    LoggerRecord radioData = radio;
    const data_set radioSet = coldRoomData(radioData);
    QString networkData = dir.filePath(QStringLiteral("network.pnd"));
    ASSERT_TRUE(SaveFileByExtension(networkData, radioData, radioSet, firstNetwork(), -1.0, -1.0));

    const QString golden = dir.filePath(QStringLiteral("golden.pnc"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TESSALY_SOURCE_DIR "/tests/data/data_files/golden.pnc"), golden));
    // A data file of another recorder whose radio option is on, without the
    // network's sections (cut out).
    LoggerRecord bare = radioRecorder(QStringLiteral("Bare site"), QStringLiteral("SN-BARE"));
    const QString bareData = written(QStringLiteral("bare.pnd"), bare, coldRoomData(bare));
    {
        QFile f(bareData);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray bytes = f.readAll();
        f.close();
        ASSERT_TRUE(bare.OptPasserelle);
        const qsizetype from = bytes.indexOf("[CFGGW]\r\n");
        const qsizetype to = bytes.indexOf("\r\n[", bytes.indexOf("[CFGRF]\r\n"));
        ASSERT_GT(from, 0);
        ASSERT_GT(to, from);
        bytes.remove(from, to + 2 - from);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    const QString foreign = dir.filePath(QStringLiteral("foreign.csv"));
    {
        QFile f(foreign);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Date,Time,Probe A\r\n2025-09-02,08:00:00,4.5\r\n2025-09-02,09:00:00,4.6\r\n");
    }
    download_operations sorvex;
    sorvex.readConfig = [](LoggerRecord& r, pelion_tables&) {
        InitLoggerDefaults(r, ModelType::Sorvex);
        r.Entete1 = QStringLiteral("Sorvex site");
        r.NumSerie = QStringLiteral("SN-SORVEX");
        return 0;
    };
    sorvex.readMeasures = [](LoggerRecord& r, data_set& set, double, double) {
        set.MeasureData(1).DateVoie(1) = 45700.0;
        r.NbMesures = 1;
        r.Voies(1).NbMesuresVoie = 1;
        return 0;
    };
    sorvex.readEvents = [](LoggerRecord&, data_set&, double, double) { return 0; };
    sorvex.readUsageLog = [](LoggerRecord&, data_set&) { return 0; };

    enum class then { open, download, clear };
    struct Case {
        const char* name;
        QString first;
        then how;
        QString second;
    };
    const Case cases[] = {
        {"a configuration without the network's sections", networkConfig, then::open, golden},
        {"a data file without them", networkData, then::open, bareData},
        {"another product's data", networkData, then::open, foreign},
        {"a download of another model", networkConfig, then::download, QString()},
        {"a Clear", networkData, then::clear, QString()},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frm_Principal w;
        start(w, c.how == then::download);
        answers.clear();
        w.OpenFileRoutine(c.first);
        if (Frm_UpLoad* first = openedEditor(w)) {
            // The first file's network is the window's.
            const QString report = ConfigReportLines(first->model().record(), first->model().tables(),
                                                     platform::app_clock().now()).join(QLatin1Char('\n'));
            EXPECT_TRUE(report.contains(QStringLiteral("FIRSTNET2"))) << report.toStdString();
            first->close();
        }
        ASSERT_EQ(gd().PelionTables().RfGateways(2).ExtPanId, QStringLiteral("FIRSTNET2"));
        switch (c.how) {
        case then::open:
            w.OpenFileRoutine(c.second);
            break;
        case then::download:
            w.set_download_operations(sorvex);
            answers.push_answer(prompt_answer::No); // not saved after the download
            w.download_items(1).all->trigger();
            ASSERT_TRUE(idle(w));
            ASSERT_EQ(gd().CurrentLogger.Type, ModelType::Sorvex);
            break;
        case then::clear:
            w.Mnu_Clear();
            break;
        }
        expectNoNetwork(gd().PelionTables());
        if (Frm_UpLoad* second = openedEditor(w)) {
            // Its printout and the configuration file it saves hold no network.
            const QString report = ConfigReportLines(second->model().record(), second->model().tables(),
                                                     platform::app_clock().now()).join(QLatin1Char('\n'));
            EXPECT_FALSE(report.contains(QStringLiteral("FIRSTNET"))) << report.toStdString();
            EXPECT_FALSE(report.contains(QStringLiteral("ABCDE"))) << report.toStdString();
            const QString saved = dir.filePath(QStringLiteral("editor%1.pnc").arg(++n));
            answers.push_choice(saved);
            second->Mnu_Save_Click();
            LoggerRecord back;
            data_set backSet;
            pelion_tables backTables;
            ASSERT_TRUE(OpenFileByExtension(saved, back, backSet, &backTables));
            EXPECT_TRUE(back.OptPasserelle);
            expectNoNetwork(backTables);
            second->close();
        }
        if (c.how == then::clear)
            continue; // nothing to save
        // A data file saved from the main window.
        answers.push_choice(dir.filePath(QStringLiteral("shown%1").arg(++n)));
        w.Mnu_Save_All();
        LoggerRecord back;
        data_set backSet;
        pelion_tables backTables;
        ASSERT_TRUE(OpenFileByExtension(gd().LastFilePath, back, backSet, &backTables)) << gd().LastFilePath.toStdString();
        expectNoNetwork(backTables);
    }
}
