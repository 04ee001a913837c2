// The main window end to end: a simulated recorder on a pseudo-terminal (as
// COM1) or on loopback TCP, the download of everything from the menu, the
// graph, the save read back, the close, and a second start that opens the
// saved file from its command line.
#include "program_state/Global_Conf_Ini.h"
#include "core/Global_Connected_Devices.h"
#include "program_state/program_devices.h"
#include "core/Global_Records.h"
#include "core/Hand_Over.h"
#include "core/Global_Texts.h"
#include "program_state/global_data.h"
#include "data_files/File_Dispatch.h"
#include "live/Monitoring.h"
#include "main_window/Copy_Data.h"
#include "main_window/Frm_Principal.h"
#include "pelion_map.h"
#include "platform/clock.h"
#include "recorder_access/IDevices.h"
#include "sim_link.h"
#include "supervision_fixture.h"
#include "views/Frm_Graph.h"
#include "views/Frm_Graph_curve.h"
#include "views/Frm_Outils.h"
#include "views/graph_canvas.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <qcustomplot.h>

using namespace tessaly;
using platform::prompt_answer;
using platform::prompt_icon;

namespace {

class MainWindowFlows : public tessaly::testing::EnglishSupervisionTest {
protected:
    void SetUp() override
    {
        EnglishSupervisionTest::SetUp();
        // The simulated recorders answer on real links.
        clock.set_real_grace_ms(30000);
        ClearAllDevices();
        for (int k = 1; k <= kMaxLoggers; ++k)
            gd().LoggerList(k) = LoggerRecord{};
        gd().CurrentLogger = LoggerRecord{};
        gd().DataSet.release();
    }
    void TearDown() override
    {
        ClearAllDevices();
        gd().DataSet.release();
        qunsetenv("TESSALY_SERIAL_PORTS");
        EnglishSupervisionTest::TearDown();
    }
    QString log() const { return QString::fromLatin1(todaysLog()); }
    // Runs the test's one event loop until the window's sequence (a download,
    // the start-up search) has ended; false after 30 s (a hang).
    static bool idle(Frm_Principal& w) { return runUntil([&] { return !w.busy(); }); }
    static bool runUntil(const std::function<bool()>& done)
    {
        if (done())
            return true;
        QEventLoop loop;
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            if (done())
                loop.quit();
        });
        check.start(1);
        QTimer::singleShot(30000, &loop, [&] { loop.exit(1); });
        return loop.exec() == 0;
    }
    static int drawnCurves(Frm_Principal& w)
    {
        int n = 0;
        QCustomPlot* plot = w.graph_area()->plot();
        for (int i = 0; i < plot->plottableCount(); ++i)
            if (auto* c = qobject_cast<column_curve*>(plot->plottable(i)); c && !c->empty())
                ++n;
        return n;
    }
};

class EndToEnd : public MainWindowFlows, public ::testing::WithParamInterface<peers::Link> {};

// Loads a window whose Conf.ini names one recorder; the start-up search
// finds it on its link.
void loadWithOneRecorder(Frm_Principal& w)
{
    ASSERT_TRUE(w.Load(QString()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.busy(); }, 30000));
}

// The same with Conf.ini naming the simulated radio recorder on its link.
void loadWithRecorder(Frm_Principal& w, peers::SimulatedRecorder& sim, peers::Link link, std::int16_t firmware)
{
    DeviceRecord& d = peers::ConnectSlotOne(sim, link, w.recorder());
    d.Model = ModelCode(ModelType::Pelion);
    d.VersionNumber = firmware;
    ConnectedDevices()(1) = d;
    ASSERT_TRUE(WriteConfIni());
    loadWithOneRecorder(w);
}

} // namespace

TEST_P(EndToEnd, DownloadShowSaveCloseAndReopen)
{
    peers::PelionSetup setup;
    setup.header1 = "Cold room";
    auto recorder = std::make_shared<peers::PelionRecorder>(setup);
    for (int i = 0; i < 40; ++i)
        recorder->addMeasure(peers::PelionMeasureRecord(2025, 3, 1 + i / 24, i % 24, 0, 0,
                                                        std::vector<std::int16_t>(16, std::int16_t(10 * i - 50)), 16));
    recorder->addEvent(peers::PelionEventRecord(2025, 3, 1, 5, 0, 2, 1));
    recorder->addEvent(peers::PelionEventRecord(2025, 3, 1, 6, 0, 2, 0));
    recorder->addUsageLine(peers::PelionUsageRecord(2025, 3, 1, 7, 0, "Start"));
    peers::SimulatedRecorder sim(peers::PelionRecorderMap(recorder));

    const QString saved = dir.filePath("Sauvegardes/Donnees/cold.pnd");
    data_set downloaded;
    LoggerRecord downloadedRecord;
    {
        Frm_Principal w;
        DeviceRecord& d = peers::ConnectSlotOne(sim, GetParam(), w.recorder());
        d.Model = ModelCode(ModelType::Pelion);
        d.VersionNumber = setup.firmware;
        d.HeaderLine1 = "Cold room";
        // The link goes into Conf.ini, which the start reads.
        ConnectedDevices()(1) = d;
        ASSERT_TRUE(WriteConfIni());
        loadWithOneRecorder(w);
        EXPECT_EQ(w.StatusPanel1->text(), "1" + ResText(1553));
        const auto& group = w.download_items(1);
        ASSERT_TRUE(group.logger->menuAction()->isVisible());
        EXPECT_EQ(group.logger->title(), "&Cold room");
        EXPECT_EQ(group.all->text(), ResText(1515));

        answers.clear();
        answers.push_answer(prompt_answer::Yes);   // save the data
        answers.push_choice(saved);
        group.all->trigger();
        ASSERT_TRUE(idle(w));

        const LoggerRecord& r = gd().CurrentLogger;
        EXPECT_EQ(r.NbMesures, 40.0f);
        EXPECT_EQ(r.NbAlarmes, 2);
        EXPECT_EQ(r.NbLogs, 1);
        EXPECT_EQ(w.CurrentLoggerIndex(), 1);
        ASSERT_EQ(answers.asked().size(), 2u);
        EXPECT_EQ(answers.asked()[0].text, ResText(1552));
        EXPECT_EQ(answers.asked()[1].kind, "save");
        // The graph shows the 16 channels, and its time axis ends on the data.
        EXPECT_EQ(drawnCurves(w), 16);
        EXPECT_GE(w.graph_area()->axisMax(graph_axis::time), gd().DataSet.MeasureData(40).DateVoie(1) - 1);
        EXPECT_TRUE(w.StatusPanel1->text().startsWith(ResText(1547) + "40"));
        EXPECT_FALSE(w.progress_window()->isVisible());
        // A radio-capable recorder is never offered for erasing.
        EXPECT_FALSE(w.Tmr_Ask_Erase_Data.isActive());
        // Menus come back once the flow has ended.
        EXPECT_TRUE(w.Mnu_Download->menuAction()->isEnabled());

        // The saved file reads back as what was downloaded.
        ASSERT_TRUE(QFile::exists(saved));
        LoggerRecord back;
        data_set backSet;
        ASSERT_TRUE(OpenFileByExtension(saved, back, backSet));
        EXPECT_EQ(back.NbMesures, 40.0f);
        for (int i = 1; i <= 40; ++i)
            EXPECT_EQ(backSet.MeasureData(i).DateVoie(1), gd().DataSet.MeasureData(i).DateVoie(1)) << i;
        downloadedRecord = r;
        for (int i = 1; i <= 40; ++i)
            downloaded.MeasureData(i) = gd().DataSet.MeasureData(i);

        // The close: first phase, then the end timer shuts the program down.
        QFile::remove(dir.filePath("Conf.ini"));
        w.close();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 30000));
        EXPECT_TRUE(log().contains(" , Tessaly Fin\r\n"));
        EXPECT_TRUE(QFile::exists(dir.filePath("Conf.ini")));
    }

    // A second start with the file on its command line shows the same data.
    gd().DataSet.release();
    gd().CurrentLogger = LoggerRecord{};
    Frm_Principal w2;
    ASSERT_TRUE(w2.Load("\"" + saved + "\""));
    EXPECT_TRUE(log().contains("OpenDataFile " + saved));
    EXPECT_EQ(gd().CurrentLogger.NbMesures, 40.0f);
    for (int i = 1; i <= 40; ++i) {
        for (int c = 1; c <= 16; ++c) {
            EXPECT_EQ(gd().DataSet.MeasureData(i).DateVoie(c), downloaded.MeasureData(i).DateVoie(c)) << i;
            EXPECT_EQ(gd().DataSet.MeasureData(i).Valeurs(c).Valeur, downloaded.MeasureData(i).Valeurs(c).Valeur)
                << i;
        }
    }
    EXPECT_EQ(drawnCurves(w2), 16);
    EXPECT_EQ(w2.Txt_Commentaire->text(), gd().CurrentLogger.Commentaire);
    EXPECT_EQ(gd().CurrentLogger.Entete1, downloadedRecord.Entete1);
    // A file given at start: supervision is not launched.
    EXPECT_FALSE(w2.Tmr_Launch_Monitor.isActive());
}

// A recorder whose channel 2 was never set up (its unit register, 227, holds
// 0): Download > All reads its configuration and its measurements, the
// channel with its defaults.
TEST_F(MainWindowFlows, RecorderWithAChannelNeverSetUpDownloads)
{
    peers::PelionSetup setup;
    setup.channels = 2;
    setup.channel[0].name = "Probe 1";
    auto recorder = std::make_shared<peers::PelionRecorder>(setup);
    for (int i = 0; i < 5; ++i)
        recorder->addMeasure(peers::PelionMeasureRecord(2025, 3, 1, i, 0, 0, {std::int16_t(10 * i), 0}, 2));
    recorder->setBlock(227, {0, 0});
    peers::SimulatedRecorder sim(peers::PelionRecorderMap(recorder));

    Frm_Principal w;
    loadWithRecorder(w, sim, peers::Link::RtuOverTcp, setup.firmware);

    answers.clear();
    answers.push_answer(prompt_answer::No); // the data are not saved
    w.download_items(1).all->trigger();
    ASSERT_TRUE(idle(w));
    const LoggerRecord& r = gd().CurrentLogger;
    EXPECT_EQ(r.NbMesures, 5.0f);
    EXPECT_EQ(gd().DataSet.MeasureData(5).Valeurs(1).Valeur, 4.0f);
    EXPECT_EQ(r.Voies(1).Nom, "Probe 1");
    EXPECT_FALSE(r.Voies(2).Valide);
    EXPECT_EQ(r.Voies(2).CodeUnite, 0);
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_EQ(answers.asked()[0].text, ResText(1552));
    EXPECT_FALSE(log().contains(ResText(1533)));
}

// A measurement download of a recorder holding 40 measurements, whole, then
// again with the recorder answering an error after 0, 1 or 39 of them, or
// unplugged (its line hung up) after 20: one box with the words of what was
// read, the code and the save question, answered by its default (Enter):
// the 40 measurements stay shown, and no erase is offered.
TEST_F(MainWindowFlows, AMeasurementDownloadCutOffOrUnpluggedLeavesTheShownSet)
{
    const struct {
        const char* name;
        int read;
        bool unplug;
    } cases[] = {{"cut after 0", 0, false}, {"cut after 1", 1, false}, {"cut after 39", 39, false}, {"unplugged after 20", 20, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peers::PelionSetup setup;
        setup.channels = 2;
        auto recorder = std::make_shared<peers::PelionRecorder>(setup);
        for (int i = 0; i < 40; ++i)
            recorder->addMeasure(peers::PelionMeasureRecord(2025, 3, 1 + i / 24, i % 24, 0, 0, {std::int16_t(10 * i), 0}, 2));
        std::atomic<bool> failing{false};
        std::atomic<int> reads{0};
        peers::SimulatedRecorder* reached = nullptr;
        peers::RegisterMap map = peers::PelionRecorderMap(recorder);
        map.execute = [&, recorder, read = c.read, unplug = c.unplug](peers::RegisterImage&,
                                                                      const peers::Bytes& pdu) -> std::optional<peers::Bytes> {
            // Function 20 on the measurement files (below 160).
            const bool measureRead = pdu.size() >= 5 && pdu[0] == 20 && (pdu[3] << 8 | pdu[4]) < 160;
            if (failing && measureRead) {
                const int k = ++reads;
                if (unplug && k == read)
                    reached->unplug(); // this one is answered, nothing after it
                if (!unplug && k > read)
                    return peers::Bytes{static_cast<std::uint8_t>(20 | 0x80), 4};
            }
            return recorder->execute(pdu);
        };
        peers::SimulatedRecorder sim(map);
        reached = &sim;

        Frm_Principal w;
        loadWithRecorder(w, sim, peers::Link::Serial, setup.firmware);
        answers.clear();
        answers.push_answer(prompt_answer::No); // the data are not saved
        w.download_items(1).all->trigger();
        ASSERT_TRUE(idle(w));
        ASSERT_EQ(gd().CurrentLogger.NbMesures, 40.0f);
        const MeasureRecord last = gd().DataSet.MeasureData(40);
        const int curves = drawnCurves(w);
        ASSERT_GT(curves, 0);

        failing = true;
        answers.clear();
        answers.set_unscripted([](const auto&) {}); // the defaults: Ok, then the question's default
        w.download_items(1).all->trigger();
        ASSERT_TRUE(idle(w));
        answers.set_unscripted(nullptr);
        // One box: the words, the code of the failed exchange, the question.
        ASSERT_EQ(answers.asked().size(), 1u);
        const QString words = QStringLiteral("The download was cut off: %1 of 40 measurements %2 read.\n15")
                                  .arg(c.read)
                                  .arg(c.read == 1 ? "was" : "were")
            + ResText(1533);
        EXPECT_TRUE(answers.asked()[0].text.startsWith(words)) << answers.asked()[0].text.toStdString();
        if (c.read > 0) {
            EXPECT_TRUE(answers.asked()[0].text.endsWith("\n" + ResText(1552)));
            EXPECT_EQ(answers.asked()[0].buttons, platform::prompt_buttons::YesNoDefaultNo);
        }
        EXPECT_EQ(gd().CurrentLogger.NbMesures, 40.0f);
        EXPECT_EQ(gd().DataSet.MeasureData(40).DateVoie(1), last.DateVoie(1));
        EXPECT_EQ(gd().DataSet.MeasureData(40).Valeurs(1).Valeur, last.Valeurs(1).Valeur);
        EXPECT_EQ(drawnCurves(w), curves) << "the graph keeps what it drew";
        EXPECT_FALSE(w.Tmr_Ask_Erase_Data.isActive());
        EXPECT_TRUE(log().contains(QStringLiteral("%1 lus sur 40").arg(c.read)));
        w.Tmr_Launch_Monitor.stop();
        w.supervision().stop();
    }
}

// Download > All of a recorder aged in the field, behind a converter on
// loopback: its clock holds no date, or its count register holds 256; its
// last measurement cannot be decoded.
// The 40 others are read and shown; what is odd about the recorder is said
// in one box, the measurement left out in another, then the save question.
// Then the recorder fails in its usage log after 2 of its 4 lines,
// the measurements and alarm events read whole: they are shown whatever the
// answer about the lines read (No, then Yes).
TEST_F(MainWindowFlows, ARecorderAgedInTheFieldIsDownloaded)
{
    peers::PelionSetup setup;
    setup.channels = 16;
    setup.header1 = "Aged";
    auto recorder = std::make_shared<peers::PelionRecorder>(setup);
    for (int i = 0; i < 40; ++i) {
        std::vector<std::int16_t> values(16, std::int16_t(10 * i));
        values[1] = INT16_MIN; // raw 0x8000 on channel 2: -3276.8, a "no value" mark
        recorder->addMeasure(peers::PelionMeasureRecord(2025, 3, 1 + i / 24, i % 24, 0, 0, values, 16));
    }
    recorder->addMeasure(peers::PelionMeasureRecord(2025, 3, 32, 0, 0, 0, std::vector<std::int16_t>(16, 1), 16));
    for (int i = 0; i < 5; ++i)
        recorder->addEvent(peers::PelionEventRecord(2025, 3, 1, i, 0, 1, 1));
    for (int i = 0; i < 4; ++i)
        recorder->addUsageLine(peers::PelionUsageRecord(2025, 3, 1, i, 0, "Line " + std::to_string(i)));
    std::atomic<bool> silentInLog{false};
    std::atomic<int> lines{0};
    peers::RegisterMap map = peers::PelionRecorderMap(recorder);
    map.execute = [&, recorder](peers::RegisterImage&, const peers::Bytes& pdu) -> std::optional<peers::Bytes> {
        // Function 20 on the usage-log files (192 on).
        const bool lineRead = pdu.size() >= 5 && pdu[0] == 20 && (pdu[3] << 8 | pdu[4]) >= 192;
        if (silentInLog && lineRead && ++lines > 2)
            return peers::Bytes{static_cast<std::uint8_t>(20 | 0x80), 2};
        return recorder->execute(pdu);
    };
    peers::SimulatedRecorder sim(map);
    Frm_Principal w;
    loadWithRecorder(w, sim, peers::Link::RtuOverTcp, setup.firmware);

    // Each clock fault and count 0 are downloaded by the operation set's
    // own tests; here one of each through the window.
    for (const auto& f : {peers::PelionUndatedClocks().front(), peers::PelionCountsOfNoChannel().back()}) {
        SCOPED_TRACE(f.name);
        recorder->setBlock(356, {1, 3, 3, 25, 10, 20, 30, 0});
        recorder->setBlock(374, {0, 16});
        recorder->setBlock(f.reg, f.bytes);
        answers.clear();
        answers.push_answer(prompt_answer::Ok); // what is odd
        answers.push_answer(prompt_answer::Ok); // the measurement left out
        answers.push_answer(prompt_answer::No); // not saved
        w.download_items(1).all->trigger();
        ASSERT_TRUE(idle(w));
        const LoggerRecord& r = gd().CurrentLogger;
        EXPECT_EQ(r.NbMesures, 40.0f);
        EXPECT_EQ(r.NbVoies, 16);
        EXPECT_EQ(gd().DataSet.MeasureData(40).Valeurs(16).Valeur, 39.0f);
        EXPECT_EQ(r.NbAlarmes, 5);
        EXPECT_EQ(r.NbLogs, 4);
        EXPECT_GT(drawnCurves(w), 0);
        ASSERT_EQ(answers.asked().size(), 3u);
        const QString odd = f.reg == 356 ? ResText(3140).arg("Set date") : ResText(3141).arg("Configure");
        EXPECT_EQ(answers.asked()[0].text, "Aged\n" + odd);
        EXPECT_EQ(answers.asked()[0].icon, prompt_icon::Information);
        EXPECT_EQ(answers.asked()[1].text, ResText(2589) + "\n" + ResText(2591).arg(1));
        EXPECT_EQ(answers.asked()[2].text, ResText(1552));
        EXPECT_FALSE(log().contains("Recherche des mesures impossible"));
    }

    // Failing in the usage log: No leaves its 2 lines out, Yes keeps them.
    recorder->setBlock(356, {1, 3, 3, 25, 10, 20, 30, 0});
    recorder->setBlock(374, {0, 16});
    silentInLog = true;
    for (const prompt_answer answer : {prompt_answer::No, prompt_answer::Yes}) {
        SCOPED_TRACE(answer == prompt_answer::Yes ? "Yes" : "No");
        lines = 0;
        answers.clear();
        answers.push_answer(answer); // the lines read of the usage log
        answers.push_answer(prompt_answer::Ok); // the measurement left out
        answers.push_answer(prompt_answer::No); // not saved
        w.download_items(1).all->trigger();
        ASSERT_TRUE(idle(w));
        ASSERT_EQ(answers.asked().size(), 3u);
        EXPECT_EQ(answers.asked()[0].text, ResText(3144) + "\n"
                      + "The download was cut off: 2 of 4 lines of the usage log were read.\n15" + ResText(1533) + "2\n"
                      + ResText(3146));
        EXPECT_EQ(answers.asked()[0].buttons, platform::prompt_buttons::YesNoDefaultNo);
        EXPECT_EQ(answers.asked()[2].text, ResText(1552));
        const LoggerRecord& r = gd().CurrentLogger;
        EXPECT_EQ(r.NbMesures, 40.0f);
        EXPECT_EQ(r.NbAlarmes, 5);
        EXPECT_EQ(r.NbLogs, answer == prompt_answer::Yes ? 2 : 0);
        EXPECT_GT(drawnCurves(w), 0);
        EXPECT_FALSE(w.Tmr_Ask_Erase_Data.isActive());
    }

    // Saved and read back: -3276.8 is written as it is (8000) and reads back so.
    answers.clear();
    answers.push_choice(dir.filePath("aged.pnd"));
    w.Mnu_Save_All();
    ASSERT_TRUE(idle(w));
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_EQ(answers.asked()[0].kind, "save") << "nothing to say: nothing was clipped";
    LoggerRecord back;
    data_set read;
    ASSERT_TRUE(OpenFileByExtension(dir.filePath("aged.pnd"), back, read));
    ASSERT_EQ(back.NbMesures, 40.0f);
    EXPECT_FLOAT_EQ(read.MeasureData(40).Valeurs(2).Valeur, -3276.8f);
    EXPECT_FLOAT_EQ(read.MeasureData(40).Valeurs(1).Valeur, 39.0f);
    w.Tmr_Launch_Monitor.stop();
    w.supervision().stop();
}

INSTANTIATE_TEST_SUITE_P(Links, EndToEnd, ::testing::Values(peers::Link::Serial, peers::Link::RtuOverTcp),
                         [](const auto& info) { return info.param == peers::Link::Serial ? "Pty" : "Tcp"; });

namespace {

// Operations of a recorder that answers at once with three measurements;
// during measures runs the test's probe of the window's state.
download_operations quickRecorder(std::function<void()> duringMeasures = {})
{
    download_operations o;
    o.readConfig = [](LoggerRecord& r, pelion_tables&) {
        InitLoggerDefaults(r, r.Type);
        return 0;
    };
    o.readMeasures = [duringMeasures](LoggerRecord& r, data_set& set, double, double) {
        if (duringMeasures)
            duringMeasures();
        for (int i = 1; i <= 3; ++i) {
            set.MeasureData(i).DateVoie(1) = 46000.0 + i;
            set.MeasureData(i).Valeurs(1).Valeur = float(i);
        }
        r.NbMesures = 3;
        r.Voies(1).NbMesuresVoie = 3;
        return 0;
    };
    o.readEvents = [](LoggerRecord&, data_set&, double, double) { return 0; };
    o.readUsageLog = [](LoggerRecord&, data_set&) { return 0; };
    return o;
}

// The start-up search's work: the session's list with slot k present.
device_table presentSlot(int k, ModelType type)
{
    device_table links = session_links();
    DeviceRecord& d = links(k);
    d.IdSlave = static_cast<std::uint8_t>(k);
    d.Model = ModelCode(type);
    d.IfType = kIfSerial;
    d.ComPort = 1;
    d.HeaderLine1 = "Slot " + QString::number(k);
    d.Connected = true;
    return links;
}

} // namespace

TEST_F(MainWindowFlows, SavedDownloadOfAnErasableModelOffersTheErase)
{
    clock.set_real_grace_ms(200);
    Frm_Principal w;
    w.set_device_probe([] { return presentSlot(2, ModelType::Sorvex); });
    ASSERT_TRUE(w.Load(QString()));
    ASSERT_TRUE(idle(w));
    w.set_download_operations(quickRecorder());
    answers.clear();
    answers.push_answer(prompt_answer::Yes);
    answers.push_choice(dir.filePath("s.sod"));
    w.download_items(2).all->trigger();
    ASSERT_TRUE(idle(w));
    EXPECT_TRUE(QFile::exists(dir.filePath("s.sod")));
    ASSERT_TRUE(w.Tmr_Ask_Erase_Data.isActive());
    EXPECT_EQ(w.Tmr_Ask_Erase_Data.interval(), 2000);
    // The offer, answered Yes: the erase request goes to the recorder (which
    // is not there: its status is not reported).
    answers.push_answer(prompt_answer::Yes);
    w.Tmr_Ask_Erase_Data_Timer();
    ASSERT_TRUE(idle(w));
    EXPECT_FALSE(w.Tmr_Ask_Erase_Data.isActive());
    EXPECT_EQ(answers.asked().back().text, ResText(124));
    EXPECT_EQ(answers.asked().back().icon, prompt_icon::Question);
    EXPECT_EQ(answers.asked().back().buttons, platform::prompt_buttons::YesNoDefaultNo) << "Enter must not erase";
    EXPECT_TRUE(log().contains("Effacement m")) << log().toStdString();
}

TEST_F(MainWindowFlows, FailedSaveIsShownAndOffersNoErase)
{
    Frm_Principal w;
    w.set_device_probe([] { return presentSlot(2, ModelType::Sorvex); });
    ASSERT_TRUE(w.Load(QString()));
    ASSERT_TRUE(idle(w));
    w.set_download_operations(quickRecorder());
    QFile blocker(dir.filePath("afile"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    answers.clear();
    answers.push_answer(prompt_answer::Yes);
    answers.push_choice(dir.filePath("afile/s.sod"));
    w.download_items(2).all->trigger();
    ASSERT_TRUE(idle(w));
    EXPECT_FALSE(w.Tmr_Ask_Erase_Data.isActive());
    // The writer's own report, once.
    ASSERT_EQ(answers.asked().size(), 3u);
    EXPECT_TRUE(answers.asked()[2].text.contains("afile/s.sod")) << answers.asked()[2].text.toStdString();
    EXPECT_TRUE(log().contains(QString::fromLatin1("SaveDataFile \xe9" "chec")));
}

// While a download waits for its recorder (its job held on the session's
// thread) the window's thread serves its events at the test's one loop level:
// the menus are off, a file opening handed over and the backup timer's check
// wait for the download's end and then run, in that order, never inside it.
TEST_F(MainWindowFlows, HandOverAndTimerDuringADownloadRunAfterItWithoutANestedLoop)
{
    Frm_Principal w;
    w.set_device_probe([] { return presentSlot(1, ModelType::Pelion); });
    ASSERT_TRUE(w.Load(QString()));
    ASSERT_TRUE(idle(w));
    const QString file = dir.filePath("other.pnd");
    {
        LoggerRecord r;
        InitLoggerDefaults(r, ModelType::Pelion);
        data_set set;
        set.MeasureData(1).DateVoie(1) = 45000.0;
        r.NbMesures = 1;
        r.Voies(1).NbMesuresVoie = 1;
        QString p = file;
        ASSERT_TRUE(SaveFileByExtension(p, r, set, {}, -1, -1));
    }
    std::atomic<bool> inJob{false};
    std::atomic<bool> release{false};
    w.set_download_operations(quickRecorder([&] {
        inJob = true;
        while (!release.load())
            QThread::msleep(1);
    }));
    QStringList order;
    QList<int> levels;
    QObject::connect(&w.steps(), &step_engine::finished, [&](const QString& name) {
        order << name + " end";
        levels << QThread::currentThread()->loopLevel();
    });
    w.set_backup_job_reader([&](BackupSettings&, BackupSchedule&, int&) -> std::int16_t {
        order << "backup check";
        levels << QThread::currentThread()->loopLevel();
        return 0;
    });
    answers.clear();
    answers.push_answer(prompt_answer::No);

    bool checked = false;
    w.download_items(1).all->trigger();
    // The download's job is under way on the session's thread.
    ASSERT_TRUE(runUntil([&] { return inJob.load(); }));
    EXPECT_FALSE(w.Mnu_Download->menuAction()->isEnabled());
    EXPECT_FALSE(w.Mnu_Fichier->menuAction()->isEnabled());
    // A file handed over, the backup timer and a menu command, all now.
    EXPECT_EQ(ReceiveCopyData(w, kHandOverKindCommandLine, *EncodeHandOverLine(file)), 1);
    w.Tmr_Tick_AutoBackup_Timer();
    w.Mnu_Clear(); // refused
    QTimer::singleShot(0, &w, [&] {
        levels << QThread::currentThread()->loopLevel();
        checked = true;
    });
    ASSERT_TRUE(runUntil([&] { return checked; }));
    EXPECT_TRUE(order.isEmpty());
    EXPECT_FALSE(log().contains("OpenDataFile " + file));
    EXPECT_FALSE(log().contains("Effacement Ecran"));

    release = true;
    ASSERT_TRUE(runUntil([&] { return log().contains("OpenDataFile " + file) && order.contains("backup check"); }));
    ASSERT_TRUE(idle(w));
    EXPECT_EQ(order, (QStringList{"download end", "backup check"}));
    const QString text = log();
    EXPECT_LT(text.indexOf(QStringLiteral("Téléchargement de toutes les données - Fin")), text.indexOf("OpenDataFile " + file));
    EXPECT_EQ(gd().CurrentLogger.NbMesures, 1.0f); // the file opened after the download
    EXPECT_TRUE(w.Mnu_Download->menuAction()->isEnabled());
    // Every observation was made from the test's one event loop: no nested loop.
    for (int level : levels)
        EXPECT_EQ(level, 1);
    EXPECT_GE(levels.size(), 3);
}

// A download flow and a backup end with supervision resumed 25 s later, as
// the log says: the configuration pass comes then, not as they end.
TEST_F(MainWindowFlows, SupervisionComesBackTwentyFiveSecondsAfterADownloadOrABackup)
{
    Frm_Principal w;
    w.set_device_probe([] { return presentSlot(1, ModelType::Pelion); });
    ASSERT_TRUE(w.Load(QString()));
    ASSERT_TRUE(idle(w));
    w.Tmr_Launch_Monitor.stop();
    w.set_download_operations(quickRecorder());
    const std::pair<const char*, std::function<void()>> flows[] = {
        {"download", [&] {
             answers.push_answer(prompt_answer::No); // no save
             w.download_items(1).all->trigger();
         }},
        {"backup", [&] { w.start_backup(BackupSettings {}); }},
    };
    for (const auto& [name, run] : flows) {
        SCOPED_TRACE(name);
        // Polling under way, between two reads.
        Init_Monitoring();
        Resume_Monitoring(0);
        ASSERT_EQ(GetMonitoringState(), MONSTATE_WAIT);
        const qsizetype from = log().size();
        run();
        ASSERT_TRUE(idle(w));
        const QDateTime ended = clock.now();
        const QString text = log().mid(from);
        EXPECT_TRUE(text.contains(" , Reprise de la supervision dans 25 secondes\r\n")) << text.toStdString();
        EXPECT_EQ(MonitoringPauseCount(), 0);
        EXPECT_EQ(GetMonitoringState(), MONSTATE_WAIT);
        ASSERT_TRUE(Supervision().next_due().has_value());
        EXPECT_GT(*Supervision().next_due(), ended.addSecs(20));
        EXPECT_LE(*Supervision().next_due(), ended.addSecs(25));
        // 20 s on, supervision still waits; past 25 s the configuration pass begins.
        clock.advance_ms(20000);
        ASSERT_TRUE(w.supervision().step());
        EXPECT_EQ(GetMonitoringState(), MONSTATE_WAIT);
        clock.advance_ms(6000);
        ASSERT_TRUE(w.supervision().step());
        EXPECT_EQ(GetMonitoringState(), MONSTATE_READCONFIGLOGGER);
        EXPECT_TRUE(log().mid(from).contains("Start_Monitoring"));
        w.supervision().stop();
    }
}

TEST_F(MainWindowFlows, AutomaticBackupRunsOnceInItsMinute)
{
    Frm_Principal w;
    ASSERT_TRUE(w.Load(QString()));
    ASSERT_TRUE(idle(w));
    EXPECT_TRUE(w.Tmr_Tick_AutoBackup.isActive());
    EXPECT_EQ(w.Tmr_Tick_AutoBackup.interval(), 30000);
    int runs = 0;
    bool jobExists = true;
    w.set_backup_runner([&](BackupSettings& s) {
        ++runs;
        EXPECT_EQ(s.Period, 1);
    });
    w.set_backup_job_reader([&](BackupSettings& s, BackupSchedule& schedule, int& jobId) -> std::int16_t {
        jobId = 1;
        schedule.Frequency = 1;
        schedule.StartTime = QTime(8, 0);
        s.Period = 1;
        return jobExists ? 1 : 0;
    });
    clock.set_now(QDateTime(QDate(2024, 3, 5), QTime(8, 0, 2)));
    w.Tmr_Tick_AutoBackup_Timer();
    EXPECT_TRUE(log().contains(QString::fromLatin1(" , Backup \xe0 effectuer d\xe9tect\xe9\r\n")));
    clock.set_now(QDateTime(QDate(2024, 3, 5), QTime(8, 0, 32)));
    w.Tmr_Tick_AutoBackup_Timer();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(w.Tmr_Tick_AutoBackup.isActive());
    clock.set_now(QDateTime(QDate(2024, 3, 6), QTime(8, 0, 1)));
    w.Tmr_Tick_AutoBackup_Timer();
    EXPECT_EQ(runs, 2);
    // No scheduled job: nothing runs, the check goes on.
    jobExists = false;
    clock.set_now(QDateTime(QDate(2024, 3, 7), QTime(8, 0, 1)));
    w.Tmr_Tick_AutoBackup_Timer();
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(w.Tmr_Tick_AutoBackup.isActive());
}

// The scheduled job's own start (cron) handed over by a second start, and
// the automatic check in the same minute: one run per scheduled time,
// whoever starts it first. A hand-over outside the scheduled minute, or a
// line that names no scheduled job, runs as asked.
TEST_F(MainWindowFlows, AScheduledBackupRunsOncePerScheduledTimeWhoeverStartsIt)
{
    Frm_Principal w;
    ASSERT_TRUE(w.Load(QString()));
    ASSERT_TRUE(idle(w));
    int runs = 0;
    w.set_backup_runner([&](BackupSettings&) { ++runs; });
    w.set_backup_job_reader([](BackupSettings&, BackupSchedule& schedule, int& jobId) -> std::int16_t {
        jobId = 1;
        schedule.Frequency = 1;
        schedule.StartTime = QTime(13, 58);
        return 1;
    });
    const auto handOver = [&](const QString& line, const QTime& at, const QDate& day) {
        clock.set_now(QDateTime(day, at));
        EXPECT_EQ(ReceiveCopyData(w, kHandOverKindCommandLine, *EncodeHandOverLine(line)), 1);
        ASSERT_TRUE(idle(w));
    };
    const auto check = [&](const QTime& at, const QDate& day) {
        clock.set_now(QDateTime(day, at));
        w.Tmr_Tick_AutoBackup_Timer();
        ASSERT_TRUE(idle(w));
    };
    const QDate day(2024, 3, 5);
    // cron first, then the check.
    handOver(QStringLiteral("-backup /job 1"), QTime(13, 58, 0), day);
    EXPECT_EQ(runs, 1);
    check(QTime(13, 58, 27), day);
    EXPECT_EQ(runs, 1);
    // The check first, then cron (a start slowed down).
    check(QTime(13, 58, 2), day.addDays(1));
    EXPECT_EQ(runs, 2);
    handOver(QStringLiteral("-backup /job 1"), QTime(13, 58, 40), day.addDays(1));
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(log().contains(QStringLiteral("Backup : la sauvegarde planifiée de 13:58 a déjà été lancée")))
        << log().toStdString();
    // Outside the scheduled minute, and a line of options typed by someone.
    handOver(QStringLiteral("-backup /job 1"), QTime(14, 30), day.addDays(1));
    EXPECT_EQ(runs, 3);
    handOver(QStringLiteral("-backup /tb all"), QTime(13, 58, 50), day.addDays(1));
    EXPECT_EQ(runs, 4);
}

// Menu captions come from the string table in the user's language; the
// window's picture is kept for review in both languages.
TEST_F(MainWindowFlows, CaptionsFollowTheLanguageAndScreenshots)
{
    for (const auto& [language, suffix] :
         {std::pair{text_language::English, "en"}, std::pair{text_language::French, "fr"}}) {
        SetTextLanguage(language);
        ClearAllDevices();
        Frm_Principal w;
        w.set_device_probe([] { return presentSlot(1, ModelType::Pelion); });
        w.set_download_operations(quickRecorder());
        ASSERT_TRUE(w.Load(QString()));
        ASSERT_TRUE(idle(w));
        EXPECT_EQ(w.Mnu_Fichier->title(), ResText(1500));
        EXPECT_EQ(w.Mnu_Download->title(), ResText(1511));
        EXPECT_EQ(w.Mnu_Propos->text(), ResText(1527));
        // Table and Tools share a first letter (and, in French, Table and
        // Download): each keeps a key of its own.
        EXPECT_EQ(w.Mnu_Num_Data->text(), language == text_language::English ? "&Table" : "T&ableau");
        EXPECT_EQ(w.Mnu_Tools->text(), language == text_language::English ? "T&ools" : "&Outils");
        answers.clear();
        answers.push_answer(prompt_answer::No);
        w.download_items(1).all->trigger();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        QTest::qWait(50);
        QDir().mkpath(TESSALY_BINARY_DIR "/screenshots");
        const QImage shot = w.grab().toImage();
        ASSERT_FALSE(shot.isNull());
        EXPECT_TRUE(shot.save(QStringLiteral(TESSALY_BINARY_DIR "/screenshots/Frm_Principal_data_%1.png").arg(suffix)));
        w.progress_window()->Load();
        w.progress_window()->setRemainingTimeVisible(true);
        w.progress_window()->Affiche_Progress_Bar(true);
        w.progress_window()->setCaptionText(ResText(1530));
        float p = 10;
        w.progress_window()->Progress_Bar_Value(p);
        clock.advance_ms(95000);
        p = 37.4f;
        w.progress_window()->Progress_Bar_Value(p);
        EXPECT_EQ(w.progress_window()->Lbl_Taux_Telechargement->text(), "37 %");
        EXPECT_TRUE(w.progress_window()->Lbl_Tps_Restant->text().startsWith(ResText(1001)));
        EXPECT_TRUE(w.progress_window()
                        ->grab()
                        .toImage()
                        .save(QStringLiteral(TESSALY_BINARY_DIR "/screenshots/Frm_Download_%1.png").arg(suffix)));
        w.progress_window()->Unload();
    }
}

TEST_F(MainWindowFlows, CommMenuOpensTheCommunicationWindow)
{
    Frm_Principal w;
    ASSERT_TRUE(w.Load(QString()));
    ASSERT_TRUE(idle(w));
    EXPECT_EQ(w.Mnu_Comm->text(), ResText(1523));
    w.Mnu_Comm->trigger();
    QWidget* comm = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->inherits("tessaly::Frm_Choix_Comm") && top->isVisible())
            comm = top;
    ASSERT_NE(comm, nullptr);
    EXPECT_EQ(MonitoringStatusNow().PauseRequest, MONSTATE_PAUSED);
    comm->close();
}

// A data file given on the command line: the tools window opens beside the
// graph; with its cursor box ticked, a press on the plot at a known sample
// puts that sample's date and values in the read-out box.
TEST_F(MainWindowFlows, CursorReadoutOfAFileOpenedFromTheCommandLine)
{
    LoggerRecord r;
    InitLoggerDefaults(r, ModelType::Pelion);
    r.NbVoies = 3;
    r.NbMesures = 3 * 144;
    for (int c = 1; c <= 3; ++c) {
        r.Voies(c).Valide = true;
        r.Voies(c).NatureCapteur = 0;
        r.Voies(c).CodeUnite = 0;
        r.Voies(c).Nom = QStringLiteral("Probe %1").arg(c);
        r.Voies(c).NbMesuresVoie = r.NbMesures;
    }
    data_set set;
    const double start = platform::toOleDate(QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
    for (int k = 1; k <= 3 * 144; ++k) {
        for (int c = 1; c <= 3; ++c) {
            set.MeasureData(k).DateVoie(c) = start + (k - 1) / 144.0;
            set.MeasureData(k).Valeurs(c).Valeur = static_cast<float>(c * 10 + (k % 50) / 10.0);
        }
    }
    QString path = dir.filePath(QStringLiteral("three probes.pnd"));
    ASSERT_TRUE(SaveFileByExtension(path, r, set, {}, -1.0, -1.0));
    gd().CurrentLogger = LoggerRecord{};

    Frm_Principal w;
    w.resize(1000, 640);
    ASSERT_TRUE(w.Load("\"" + path + "\""));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    Frm_Outils* tools = w.tools().window();
    ASSERT_NE(tools, nullptr);
    EXPECT_TRUE(tools->isVisible());
    EXPECT_EQ(tools->Cmb_SelectSeuils->count(), 4);

    // Record 200 is 2 March 09:10; the values of its three channels are
    // known. Channel 3 reads 30, the top of the stored scale: a line shows
    // only strictly inside its axis, so the scale goes up to 50 first.
    tools->Txt_E_T_Maxi->setText(QStringLiteral("50"));
    QTest::keyClick(tools->Txt_E_T_Maxi, Qt::Key_Return);
    tools->Chk_Curseur->setChecked(true);
    QCustomPlot* plot = w.graph_area()->plot();
    plot->replot(QCustomPlot::rpImmediateRefresh);
    const MeasureRecord& sample = gd().DataSet.MeasureData(200);
    ASSERT_EQ(platform::fromOleDate(sample.DateVoie(1)), platform::calendar_date_time(QDate(2024, 3, 2), QTime(9, 10)));
    const QPointF at(plot->xAxis->coordToPixel(sample.DateVoie(1)), plot->axisRect()->center().y());
    QTest::mouseClick(plot, Qt::LeftButton, Qt::NoModifier, at.toPoint());

    const graph_overlay& box = w.graph_area()->graph().Overlay();
    EXPECT_EQ(box.date.text, QStringLiteral(" 02/03/2024 09:10:00 "));
    EXPECT_TRUE(box.framed);
    ASSERT_EQ(box.lines.size(), 3u);
    for (int c = 1; c <= 3; ++c) {
        EXPECT_TRUE(box.lines[c - 1].shown) << c;
        EXPECT_EQ(box.lines[c - 1].text,
                  QStringLiteral(" Probe %1 : %2 °C ").arg(c).arg(static_cast<double>(sample.Valeurs(c).Valeur), 0, 'f', 1))
            << c;
    }
    QDir().mkpath(TESSALY_BINARY_DIR "/screenshots");
    EXPECT_TRUE(w.grab().save(TESSALY_BINARY_DIR "/screenshots/Frm_Principal-cursors.png"));

    // Closing the tools window ends cursor mode.
    tools->Mnu_Fermer->trigger();
    EXPECT_FALSE(w.graph_area()->graph().CursorMode());
}
