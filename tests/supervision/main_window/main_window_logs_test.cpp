// Logs through the main window, its real graph and its numeric table: a log
// of one date is listed, a log download keeps only the same recorder's
// measurements (checked in the saved file, downloaded from a simulated
// recorder), the measurements shown keep their range, and a refused file
// is said once.
#include "program_state/Global_Conf_Ini.h"
#include "core/Global_Connected_Devices.h"
#include "core/Global_Helpers.h"
#include "core/Global_Log.h"
#include "core/Global_Records.h"
#include "core/Global_Texts.h"
#include "core/Program_Info.h"
#include "program_state/global_data.h"
#include "program_state/program_devices.h"
#include "data_files/File_Dispatch.h"
#include "main_window/Frm_Principal.h"
#include "pelion_map.h"
#include "platform/clock.h"
#include "platform/text_codec.h"
#include "sim_link.h"
#include "supervision_fixture.h"
#include "views/Frm_Graph.h"
#include "views/Frm_Graph_curve.h"
#include "views/Frm_Num_Data.h"
#include "views/graph_canvas.h"

#include <QFile>
#include <QTest>
#include <atomic>
#include <QTimer>
#include <gtest/gtest.h>
#include <qcustomplot.h>

using namespace tessaly;
using platform::prompt_answer;

namespace {

double At(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return platform::toOleDate(QDateTime(QDate(y, m, d), QTime(h, min, s)));
}

class MainWindowLogs : public tessaly::testing::EnglishSupervisionTest {
protected:
    void SetUp() override
    {
        EnglishSupervisionTest::SetUp();
        clock.set_real_grace_ms(30000);
        for (int k = 1; k <= kMaxLoggers; ++k)
            gd().LoggerList(k) = LoggerRecord{};
        gd().CurrentLogger = LoggerRecord{};
    }
    void TearDown() override
    {
        ClearAllDevices();
        qunsetenv("TESSALY_SERIAL_PORTS");
        EnglishSupervisionTest::TearDown();
    }
    static bool idle(Frm_Principal& w) { return QTest::qWaitFor([&] { return !w.busy(); }, 30000); }
    // A window whose start-up search found a radio-capable recorder in slot 1.
    static void loadWithSlotOne(Frm_Principal& w)
    {
        w.set_device_probe([] {
            device_table links = session_links();
            DeviceRecord& d = links(1);
            d.IdSlave = 1;
            d.Model = ModelCode(ModelType::Pelion);
            d.IfType = kIfSerial;
            d.ComPort = 1;
            d.HeaderLine1 = "Slot 1";
            d.Connected = true;
            return links;
        });
        ASSERT_TRUE(w.Load(QString()));
        ASSERT_TRUE(idle(w));
    }
    // The lines of the main window's numeric table.
    static QStringList tableLines(Frm_Principal& w)
    {
        QStringList out;
        Frm_Num_Data* t = w.numeric_table_window();
        if (!t)
            return out;
        for (std::size_t i = 0; i < t->table().lines.size(); ++i)
            out << t->table().lines.at(i);
        return out;
    }
    static int linesStartingWith(const QStringList& lines, const QString& head)
    {
        int n = 0;
        for (const QString& l : lines)
            n += l.startsWith(head) ? 1 : 0;
        return n;
    }
    // The curves shown that have points to draw.
    static int drawnCurves(Frm_Principal& w)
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

// A recorder's operations: a week of hourly measurements on channel 1 from
// measureStart, the events and usage-log entries dated as given.
download_operations recorderWith(double measureStart, std::vector<double> events, std::vector<double> usage)
{
    download_operations o;
    o.readConfig = [](LoggerRecord& r, pelion_tables&) {
        InitLoggerDefaults(r, r.Type);
        return 0;
    };
    o.readMeasures = [measureStart](LoggerRecord& r, data_set& set, double, double) {
        constexpr int kRows = 7 * 24;
        for (int i = 1; i <= kRows; ++i) {
            set.MeasureData(i).DateVoie(1) = measureStart + (i - 1) / 24.0;
            set.MeasureData(i).Valeurs(1).Valeur = 4.0f;
        }
        r.NbMesures = kRows;
        r.Voies(1).NbMesuresVoie = kRows;
        return 0;
    };
    o.readEvents = [events](LoggerRecord& r, data_set& set, double, double) {
        int n = 0;
        for (double d : events)
            set.EventData(++n) = {d, 1, 1, QString()};
        r.NbAlarmes = static_cast<std::int16_t>(n);
        return 0;
    };
    o.readUsageLog = [usage](LoggerRecord& r, data_set& set) {
        int n = 0;
        for (double d : usage)
            set.UsageLogData(++n) = {d, QStringLiteral("Start")};
        r.NbLogs = static_cast<std::int16_t>(n);
        return 0;
    };
    return o;
}

} // namespace

// An event list of one event or of three in one second, an alarm log of one
// event, a usage log of one entry (downloaded or opened): the graph's time
// axis takes a range around the date, its scrollbar stays still, and the
// table lists the entry.
TEST_F(MainWindowLogs, ALogOfOneDateIsListed)
{
    const double date = At(2025, 6, 12, 14, 30, 5);
    const auto eventList = [this](int rows) {
        const QString path = dir.filePath(QStringLiteral("events%1.csv").arg(rows));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Date,Time,Source,Description,x,Severity,Information,By\r\n");
        for (int i = 0; i < rows; ++i)
            f.write("2025-06-12,14:30:05,Probe 1,Door open,,Minor,occured,\r\n");
        return path;
    };
    const QString usageFile = dir.filePath(QStringLiteral("one.pnl"));
    {
        LoggerRecord r;
        InitLoggerDefaults(r, ModelType::Pelion);
        data_set set;
        set.UsageLogData(1) = {date, QStringLiteral("Start")};
        r.NbLogs = 1;
        QString p = usageFile;
        ASSERT_TRUE(SaveFileByExtension(p, r, set, {}, -1, -1));
    }
    struct Case {
        const char* name;
        std::function<void(Frm_Principal&)> act;
        int listed; // lines dated with the date
    };
    const Case cases[] = {
        {"event list, one event", [&](Frm_Principal& w) { w.OpenFileRoutine(eventList(1)); }, 1},
        {"event list, three in one second", [&](Frm_Principal& w) { w.OpenFileRoutine(eventList(3)); }, 3},
        {"alarm log, one event",
         [&](Frm_Principal& w) {
             w.set_download_operations(recorderWith(0, {date}, {}));
             answers.push_answer(prompt_answer::No);
             w.download_items(1).alarmsAll->trigger();
         },
         1},
        {"usage log, one entry",
         [&](Frm_Principal& w) {
             w.set_download_operations(recorderWith(0, {}, {date}));
             answers.push_answer(prompt_answer::No);
             w.download_items(1).usageLog->trigger();
         },
         1},
        {"usage-log file, one entry", [&](Frm_Principal& w) { w.OpenFileRoutine(usageFile); }, 1},
    };
    for (const Case& c : cases) {
        Frm_Principal w;
        loadWithSlotOne(w);
        SetExpertMode(true); // the table lists the usage log in expert mode
        answers.clear();
        c.act(w);
        ASSERT_TRUE(idle(w)) << c.name;
        const Frm_Graph& g = *w.graph_area();
        EXPECT_DOUBLE_EQ(g.axisMin(graph_axis::time), date - 1.0 / 1440) << c.name;
        EXPECT_DOUBLE_EQ(g.axisMax(graph_axis::time), date + 1.0 / 1440) << c.name;
        // No measurements: the scrollbar has nowhere to take the view.
        EXPECT_EQ(g.scroll(), scroll_state{}) << c.name;
        const QStringList lines = tableLines(w);
        EXPECT_EQ(linesStartingWith(lines, DateTimeText(date)), c.listed) << c.name << "\n"
                                                                           << lines.join("\n").toStdString();
    }
}

// A week of measurements shown, then the same recorder's alarm log whose
// events lie months later: the graph keeps the measurements and their range,
// the table lists the events.
TEST_F(MainWindowLogs, AlarmLogOfTheSameRecorderLeavesTheMeasurementsInSight)
{
    Frm_Principal w;
    loadWithSlotOne(w);
    const std::vector<double> events{At(2025, 9, 2, 8), At(2025, 9, 3, 17, 45)};
    w.set_download_operations(recorderWith(At(2025, 3, 1), events, {}));
    answers.clear();
    answers.push_answer(prompt_answer::No);
    w.download_items(1).all->trigger();
    ASSERT_TRUE(idle(w));
    const Frm_Graph& g = *w.graph_area();
    const double min = g.axisMin(graph_axis::time);
    const double max = g.axisMax(graph_axis::time);
    ASSERT_EQ(drawnCurves(w), 1);
    ASSERT_LE(min, At(2025, 3, 7));

    answers.push_answer(prompt_answer::No);
    w.download_items(1).alarmsAll->trigger();
    ASSERT_TRUE(idle(w));
    EXPECT_EQ(g.axisMin(graph_axis::time), min);
    EXPECT_EQ(g.axisMax(graph_axis::time), max);
    EXPECT_EQ(drawnCurves(w), 1);
    EXPECT_EQ(gd().CurrentLogger.NbMesures, 7.0f * 24);
    const QStringList lines = tableLines(w);
    for (double d : events)
        EXPECT_EQ(linesStartingWith(lines, DateTimeText(d)), 1) << lines.join("\n").toStdString();
}

// An alarm log downloaded with its usage log, whose entries lie before and
// after the events: the table lists the entries too, under the measurements
// of the same recorder as without measurements (the graph then shows the
// whole range of both logs).
TEST_F(MainWindowLogs, AnAlarmLogListsItsUsageLogEntriesOutsideTheEventsRange)
{
    const std::vector<double> events{At(2025, 9, 2, 8), At(2025, 9, 3, 17, 45)};
    const std::vector<double> usage{At(2025, 8, 1, 9), At(2025, 10, 1, 18)};
    for (const bool measures : {true, false}) {
        SCOPED_TRACE(measures ? "over the measurements" : "alone");
        Frm_Principal w;
        loadWithSlotOne(w);
        SetExpertMode(true); // the table lists the usage log in expert mode
        w.set_download_operations(recorderWith(At(2025, 3, 1), events, usage));
        answers.clear();
        if (measures) {
            answers.push_answer(prompt_answer::No);
            w.download_items(1).all->trigger();
            ASSERT_TRUE(idle(w));
        }
        answers.push_answer(prompt_answer::No);
        w.download_items(1).alarmsAll->trigger();
        ASSERT_TRUE(idle(w));
        const QStringList lines = tableLines(w);
        ASSERT_EQ(linesStartingWith(lines, ResText(1311)), 1) << lines.join("\n").toStdString();
        for (double d : events)
            EXPECT_EQ(linesStartingWith(lines, DateTimeText(d)), 1) << lines.join("\n").toStdString();
        for (double d : usage)
            EXPECT_EQ(linesStartingWith(lines, DateTimeText(d)), 1) << lines.join("\n").toStdString();
        if (!measures) {
            EXPECT_EQ(w.graph_area()->axisMin(graph_axis::time), usage.front());
            EXPECT_EQ(w.graph_area()->axisMax(graph_axis::time), usage.back());
        }
    }
    SetExpertMode(false);
}

// A small model's file on screen ("Fridge A", 24 values), then the alarm log
// of the recorder "Cold room", downloaded from the simulated recorder and
// saved: the file holds the cold room's header and events and none of the
// fridge's measurements, and the graph draws none.
TEST_F(MainWindowLogs, AnotherRecordersAlarmLogIsSavedWithoutTheMeasurementsShown)
{
    const QString fridge = dir.filePath(QStringLiteral("fridge.tad"));
    {
        LoggerRecord r;
        InitLoggerDefaults(r, ModelType::TalvoT);
        r.Identite = QStringLiteral("Fridge A");
        data_set set;
        for (int i = 1; i <= 24; ++i) {
            set.MeasureData(i).DateVoie(1) = At(2025, 2, 1) + (i - 1) / 24.0;
            set.MeasureData(i).Valeurs(1).Valeur = 3.5f;
        }
        r.NbMesures = 24;
        QString p = fridge;
        ASSERT_TRUE(SaveFileByExtension(p, r, set, {}, -1, -1));
    }
    peers::PelionSetup setup;
    setup.header1 = "Cold room";
    setup.serial = "SN-424242";
    auto recorder = std::make_shared<peers::PelionRecorder>(setup);
    recorder->addEvent(peers::PelionEventRecord(2025, 3, 1, 5, 0, 2, 1));
    recorder->addEvent(peers::PelionEventRecord(2025, 3, 1, 6, 0, 2, 0));
    peers::SimulatedRecorder sim(peers::PelionRecorderMap(recorder));

    Frm_Principal w;
    DeviceRecord& d = peers::ConnectSlotOne(sim, peers::Link::RtuOverTcp, w.recorder());
    d.Model = ModelCode(ModelType::Pelion);
    d.VersionNumber = setup.firmware;
    d.HeaderLine1 = "Cold room";
    ConnectedDevices()(1) = d;
    ASSERT_TRUE(WriteConfIni());
    ASSERT_TRUE(w.Load(QString()));
    ASSERT_TRUE(idle(w));
    w.OpenFileRoutine(fridge);
    ASSERT_EQ(gd().CurrentLogger.NbMesures, 24.0f);
    ASSERT_EQ(drawnCurves(w), 1);

    const QString saved = dir.filePath(QStringLiteral("cold.pnd"));
    answers.clear();
    answers.push_answer(prompt_answer::Yes); // save the data
    answers.push_choice(saved);
    w.download_items(1).alarmsAll->trigger();
    ASSERT_TRUE(idle(w));
    ASSERT_EQ(answers.asked().size(), 2u);
    EXPECT_EQ(answers.asked()[0].text, ResText(1552)); // the fridge's file is saved: nothing offered first
    EXPECT_EQ(drawnCurves(w), 0);
    EXPECT_EQ(w.Lbl_Caption->text(), "Cold room");

    // With TESSALY_GRAB_DIR set, the file is left there for a look.
    if (const QString grab = qEnvironmentVariable("TESSALY_GRAB_DIR"); !grab.isEmpty())
        QFile::copy(saved, grab + QStringLiteral("/cold.pnd"));
    LoggerRecord back;
    data_set backSet;
    ASSERT_TRUE(OpenFileByExtension(saved, back, backSet));
    EXPECT_EQ(back.Entete1, "Cold room");
    EXPECT_TRUE(back.NumSerie.startsWith("SN-424242")) << back.NumSerie.toStdString();
    EXPECT_EQ(back.NbMesures, 0.0f);
    EXPECT_EQ(backSet.MeasureData.stored(), 0u);
    ASSERT_EQ(back.NbAlarmes, 2);
    EXPECT_EQ(backSet.EventData(1).DateEvt, At(2025, 3, 1, 5));
    EXPECT_EQ(backSet.EventData(2).DateEvt, At(2025, 3, 1, 6));

    // Opened again, the file of events alone shows their range, and the
    // table lists them.
    w.OpenFileRoutine(saved);
    EXPECT_EQ(w.graph_area()->axisMin(graph_axis::time), At(2025, 3, 1, 5));
    EXPECT_EQ(w.graph_area()->axisMax(graph_axis::time), At(2025, 3, 1, 6));
    w.Mnu_Num_Data_Click();
    const QStringList lines = tableLines(w);
    EXPECT_EQ(linesStartingWith(lines, DateTimeText(At(2025, 3, 1, 5))), 1) << lines.join("\n").toStdString();
    EXPECT_EQ(linesStartingWith(lines, DateTimeText(At(2025, 3, 1, 6))), 1);
}

// The alarm log of a recorder holding 40 events, downloaded whole, then
// again with the recorder failing after 12 events: the code's box, then the
// words of what was read with the save question (Enter keeps what is shown);
// declined, the table still lists the 40 events, and no erase is offered.
TEST_F(MainWindowLogs, AnAlarmLogCutOffMidWayLeavesTheCompleteLogShown)
{
    peers::PelionSetup setup;
    setup.header1 = "Cold room";
    auto recorder = std::make_shared<peers::PelionRecorder>(setup);
    for (int i = 0; i < 40; ++i)
        recorder->addEvent(peers::PelionEventRecord(2025, 3, 1 + i / 24, i % 24, 0, 2, static_cast<std::uint8_t>(i % 2)));
    std::atomic<bool> failing{false};
    std::atomic<int> eventReads{0};
    peers::RegisterMap map = peers::PelionRecorderMap(recorder);
    map.execute = [recorder, &failing, &eventReads](peers::RegisterImage&, const peers::Bytes& pdu) -> std::optional<peers::Bytes> {
        // Function 20 on the event files (160 on): the recorder fails after 12 of them.
        const bool eventRead = pdu.size() >= 5 && pdu[0] == 20 && (pdu[3] << 8 | pdu[4]) >= 160 && (pdu[3] << 8 | pdu[4]) < 192;
        if (failing && eventRead && ++eventReads > 12)
            return peers::Bytes{static_cast<std::uint8_t>(20 | 0x80), 4};
        return recorder->execute(pdu);
    };
    peers::SimulatedRecorder sim(map);
    Frm_Principal w;
    DeviceRecord& d = peers::ConnectSlotOne(sim, peers::Link::Serial, w.recorder());
    d.Model = ModelCode(ModelType::Pelion);
    d.VersionNumber = setup.firmware;
    d.HeaderLine1 = "Cold room";
    ConnectedDevices()(1) = d;
    ASSERT_TRUE(WriteConfIni());
    ASSERT_TRUE(w.Load(QString()));
    ASSERT_TRUE(idle(w));

    answers.clear();
    answers.push_answer(prompt_answer::No); // not saved
    w.download_items(1).alarmsAll->trigger();
    ASSERT_TRUE(idle(w));
    ASSERT_EQ(gd().CurrentLogger.NbAlarmes, 40);
    const QString first = DateTimeText(At(2025, 3, 1, 0));
    const QString last = DateTimeText(At(2025, 3, 2, 15));
    ASSERT_EQ(linesStartingWith(tableLines(w), last), 1);

    failing = true;
    answers.clear();
    answers.set_unscripted([](const auto&) {}); // the defaults: Ok, then the question's default
    w.download_items(1).alarmsAll->trigger();
    ASSERT_TRUE(idle(w));
    answers.set_unscripted(nullptr);
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_EQ(answers.asked()[0].text,
              "The download was cut off: 12 of 40 events were read.\n15" + ResText(1533) + "4\n" + ResText(1552));
    EXPECT_EQ(gd().CurrentLogger.NbAlarmes, 40);
    const QStringList lines = tableLines(w);
    EXPECT_EQ(linesStartingWith(lines, first), 1) << lines.join("\n").toStdString();
    EXPECT_EQ(linesStartingWith(lines, last), 1) << lines.join("\n").toStdString();
    EXPECT_FALSE(w.Tmr_Ask_Erase_Data.isActive());
    EXPECT_TRUE(platform::fromWindows1252(todaysLog()).contains(QString::fromUtf8("Téléchargement interrompu : 12 lus sur 40")));
}

// A data file refused by its reader, opened from the menu or named on the
// command line at start: one box, in the user's language, under the
// program's title; the reader's reason (in its own words) goes to the log.
TEST_F(MainWindowLogs, ARefusedFileIsSaidOnceInTheUsersLanguage)
{
    const QString damaged = dir.filePath(QStringLiteral("fridge.tad"));
    {
        LoggerRecord r;
        InitLoggerDefaults(r, ModelType::TalvoT);
        data_set set;
        set.MeasureData(1).DateVoie(1) = At(2025, 2, 1);
        r.NbMesures = 1;
        QString p = damaged;
        ASSERT_TRUE(SaveFileByExtension(p, r, set, {}, -1, -1));
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("not a measurement\r\n");
    }
    ASSERT_TRUE(WriteConfIni());
    for (const text_language language : {text_language::English, text_language::French}) {
        for (const bool atStart : {false, true}) {
            SetTextLanguage(language);
            answers.clear();
            Frm_Principal w;
            if (atStart) {
                ASSERT_TRUE(w.Load("\"" + damaged + "\""));
            } else {
                loadWithSlotOne(w);
                answers.clear();
                w.OpenFileRoutine(damaged);
            }
            QStringList asked;
            for (const auto& a : answers.asked())
                asked << a.text;
            ASSERT_EQ(answers.asked().size(), 1u) << int(language) << atStart << asked.join(" / ").toStdString();
            const auto& box = answers.asked()[0];
            // Why, on a second line: a measurement line that does not read.
            EXPECT_EQ(box.text, ResText(2514) + "\n" + ResText(2580));
            EXPECT_EQ(box.caption, ProgramTitle());
        }
    }
    const QString log = platform::fromWindows1252(todaysLog());
    EXPECT_TRUE(log.contains("unreadable measurement line: not a measurement")) << log.toStdString();
}
