// Supervision end to end at the logic level: the machine's steps as jobs of a
// real recorder session (its own thread) reading two simulated recorders, one
// on a pseudo-terminal and one behind a loopback TCP converter, whose values,
// alarm states and link change on the test's script. Time is the test's
// clock: a step is run when due by moving the clock there, and a wait for a
// reply that does not come jumps to its deadline.
#include "core/Global_Log.h"
#include "core/Global_Texts.h"
#include "live/Alarm_Popups.h"
#include "live/supervision_driver.h"
#include "pelion_map.h"
#include "platform/clock.h"
#include "platform/prompt.h"
#include "program_state/global_data.h"
#include "program_state/program_devices.h"
#include "recorder_access/recorder_session.h"
#include "sim_link.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QThread>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <set>

using namespace tessaly;

namespace {

peers::Bytes Reg16(std::int16_t v)
{
    return {static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8), static_cast<std::uint8_t>(v & 0xFF)};
}

peers::PelionSetup RecorderSetup(int channels, const std::string& header)
{
    peers::PelionSetup s;
    s.channels = static_cast<std::uint8_t>(channels);
    s.header1 = header;
    for (int c = 0; c < channels; ++c) {
        s.channel[static_cast<std::size_t>(c)].name = "Sonde " + std::to_string(c + 1);
        s.channel[static_cast<std::size_t>(c)].alarms = true;
        s.channel[static_cast<std::size_t>(c)].value = static_cast<std::int16_t>(200 + c);
    }
    return s;
}

// An install root of its own, the test's clock and answers, the program's
// data cleared; all put back as the test ends.
class LiveEnvironment : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        qputenv("TESSALY_ROOT", root.path().toLocal8Bit());
        platform::set_prompt(&answers);
        platform::set_app_clock(&clock);
        gd().resetSettings();
        ClearAllDevices();
    }
    void TearDown() override
    {
        platform::set_prompt(nullptr);
        platform::set_app_clock(nullptr);
        ClearAllDevices();
        gd().resetSettings();
        qunsetenv("TESSALY_ROOT");
        qunsetenv("TESSALY_SERIAL_PORTS");
    }

    QTemporaryDir root;
    platform::scripted_prompt answers;
    platform::manual_clock clock{QDateTime(QDate(2025, 3, 3), QTime(10, 0, 0, 250))};
};

class SupervisionE2E : public LiveEnvironment {
protected:
    void SetUp() override
    {
        LiveEnvironment::SetUp();

        cold = std::make_shared<peers::PelionRecorder>(RecorderSetup(3, "Chambre froide"));
        coldSim = std::make_unique<peers::SimulatedRecorder>(peers::PelionRecorderMap(cold), 1);
        hall = std::make_shared<peers::PelionRecorder>(RecorderSetup(2, "Hall"));
        hallSim = std::make_unique<peers::SimulatedRecorder>(peers::PelionRecorderMap(hall), 2);

        // Link 1: the pseudo-terminal as COM1; link 2: the converter on loopback.
        peers::ConnectSlotOne(*coldSim, peers::Link::Serial, session).VersionNumber = 0x0700;
        DeviceRecord& d = session.links()(2);
        d = DeviceRecord{};
        d.IdSlave = 2;
        d.ModbusAddress = 2;
        d.IfType = kIfRtuOverTcp;
        d.IpAddress = QStringLiteral("127.0.0.1");
        d.VersionNumber = 0x0700;
        hallPort = hallSim->startRtuOverTcp();
        session.settings().converterPort = hallPort;
        session.start();

        for (int k : {1, 2}) {
            LoggerRecord& r = gd().LoggerList(k);
            r.Type = ModelType::Pelion;
            r.IdSlave = static_cast<std::uint8_t>(k);
            r.Etat = kEtatPresent;
        }
        machine.set_link_check([](std::uint8_t id) { return id == 1 || id == 2; });
        machine.init();
        popups.set_view(nullptr);
    }
    void TearDown() override
    {
        session.stop();
        coldSim->stop();
        hallSim->stop();
        LiveEnvironment::TearDown();
    }

    // One step, the test's clock first moved to when it is due; returns once
    // its job has been applied.
    void step()
    {
        if (auto due = machine.next_due(); due && *due > clock.now())
            clock.set_now(*due);
        const quint64 before = driver.steps_done();
        ASSERT_TRUE(driver.step());
        ASSERT_TRUE(QTest::qWaitFor([&] { return driver.steps_done() > before; }, 60000));
    }
    void run_until(std::uint8_t state)
    {
        for (int i = 0; i < 200 && machine.state() != state; ++i)
            step();
        ASSERT_EQ(machine.state(), state);
    }
    // One polling pass and its events pass.
    void pass()
    {
        run_until(MONSTATE_READEVENTS);
        step();
    }
    void setChannel(peers::PelionRecorder& r, int channel, std::int16_t tenths, std::uint8_t state)
    {
        r.setBlock(static_cast<std::uint16_t>(channel), Reg16(tenths));
        r.setBlock(static_cast<std::uint16_t>(16 + channel), peers::Bytes{0, state});
    }
    QString log() const
    {
        QString all;
        for (const QFileInfo& f : QDir(LogFolder()).entryInfoList(QDir::Files, QDir::Name)) {
            QFile file(f.filePath());
            if (file.open(QIODevice::ReadOnly))
                all += QStringDecoder("windows-1252")(file.readAll());
        }
        return all;
    }

    std::shared_ptr<peers::PelionRecorder> cold, hall;
    std::unique_ptr<peers::SimulatedRecorder> coldSim, hallSim;
    quint16 hallPort = 0;
    recorder_session session;
    alarm_popup_list popups;
    supervision_machine machine{gd().LoggerList, popups};
    supervision_driver driver{session, machine};
};

} // namespace

TEST_F(SupervisionE2E, LiveValuesAlarmsAndALinkCutAndRestored)
{
    machine.start();
    run_until(MONSTATE_READMEASURES);
    EXPECT_EQ(gd().LoggerList(1).NbVoies, 3);
    EXPECT_EQ(gd().LoggerList(2).NbVoies, 2);
    EXPECT_EQ(gd().LoggerList(2).Voies(1).Nom, "Sonde 1");

    pass();
    EXPECT_FLOAT_EQ(gd().LoggerList(1).Voies(3).ValeurCourante, 20.2f);
    EXPECT_FLOAT_EQ(gd().LoggerList(2).Voies(2).ValeurCourante, 20.1f);
    EXPECT_EQ(popups.open_count(), 0);

    // Idle between passes: the started driver waits for the end of the 25 s
    // wait on one timer, it does not tick meanwhile.
    ASSERT_EQ(machine.state(), MONSTATE_WAIT);
    driver.start();
    EXPECT_EQ(driver.armed_for(), QDateTime(QDate(2025, 3, 3), clock.now().time().addSecs(25)).addMSecs(
                                      -clock.now().time().msec()));
    driver.stop();

    // A high alarm on the cold room's channel 2, a new value in the hall.
    setChannel(*cold, 2, 95, 1);
    setChannel(*hall, 1, -31, 0);
    pass();
    EXPECT_FLOAT_EQ(gd().LoggerList(1).Voies(2).ValeurCourante, 9.5f);
    EXPECT_EQ(gd().LoggerList(1).Voies(2).EtatCourant, 1);
    EXPECT_FLOAT_EQ(gd().LoggerList(2).Voies(1).ValeurCourante, -3.1f);
    ASSERT_EQ(popups.open_count(), 1);
    EXPECT_EQ(popups.entries()[0].slot, 1);
    EXPECT_EQ(popups.entries()[0].channel, 2);
    EXPECT_TRUE(log().contains("Affichage Pop-up : Voie : Sonde 2"));

    // The hall's converter drops every connection: four failed reads a pass,
    // lost once after ten in a row; the cold room goes on being read.
    hallSim->injectFault({peers::FaultKind::DropConnection, -1});
    setChannel(*cold, 1, 55, 0);
    for (int i = 0; i < 4; ++i)
        pass();
    EXPECT_FALSE(machine.comm_ok(2));
    EXPECT_TRUE(machine.comm_ok(1));
    EXPECT_FLOAT_EQ(gd().LoggerList(1).Voies(1).ValeurCourante, 5.5f);
    hallSim->clearFaults();
    pass();
    EXPECT_TRUE(machine.comm_ok(2));
    const QString text = log();
    EXPECT_EQ(text.count(ResText(157)), 1) << text.toStdString();
    EXPECT_EQ(text.count(ResText(158)), 1);
    // Each event a pop-up of its own: the alarm, the loss, the return.
    ASSERT_EQ(popups.open_count(), 3);
    EXPECT_EQ(popups.entries()[1].kind, popup_kind::communication);
    EXPECT_EQ(popups.entries()[1].content.value, ResText(157));
    EXPECT_EQ(popups.entries()[2].kind, popup_kind::communication);
    EXPECT_EQ(popups.entries()[2].content.value, ResText(158));
}

TEST_F(SupervisionE2E, AcknowledgeRunsAsAJobBetweenSteps)
{
    machine.start();
    run_until(MONSTATE_READMEASURES);
    // Asked while a step's job is under way: it runs after it, on the session.
    const quint64 before = driver.steps_done();
    ASSERT_TRUE(driver.step());
    int status = -1;
    driver.acknowledge(1, [&](int s) {
        EXPECT_GT(driver.steps_done(), before);
        status = s;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return status != -1; }, 60000));
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(cold->commands().empty());
}

// The hall's converter is off when supervision starts: the recorder is not
// present, its configuration read fails in its polling turn (lost at once),
// and once a converter answers on the same port it is read and back.
TEST_F(SupervisionE2E, RecorderOffAtStartUpIsSupervisedAndReadOnceItAnswers)
{
    hallSim->stop();
    gd().LoggerList(2).Etat = kEtatNotPresent;
    machine.start();
    pass();
    EXPECT_FALSE(machine.comm_ok(2));
    EXPECT_TRUE(machine.comm_ok(1));
    EXPECT_NE(gd().LoggerList(2).Etat, kEtatPresent);
    EXPECT_FLOAT_EQ(gd().LoggerList(1).Voies(3).ValeurCourante, 20.2f);

    auto hallBack = std::make_shared<peers::PelionRecorder>(RecorderSetup(2, "Hall"));
    peers::SimulatedRecorder on(peers::PelionRecorderMap(hallBack), 2);
    ASSERT_EQ(on.startRtuOverTcp(hallPort), hallPort);
    setChannel(*hallBack, 2, -45, 0);
    pass();
    EXPECT_EQ(gd().LoggerList(2).Etat, kEtatPresent);
    EXPECT_EQ(gd().LoggerList(2).NbVoies, 2);
    EXPECT_EQ(gd().LoggerList(2).Voies(1).Nom, "Sonde 1");
    EXPECT_FLOAT_EQ(gd().LoggerList(2).Voies(2).ValeurCourante, -4.5f);
    EXPECT_TRUE(machine.comm_ok(2));
    const QString text = log();
    EXPECT_EQ(text.count(ResText(157)), 1) << text.toStdString();
    EXPECT_EQ(text.count(ResText(158)), 1);
}

// The cold room's channel 2 was never set up (its unit register, 227, holds
// 0): the configuration pass reads the recorder all the same, the channel
// takes its defaults (not active, so not polled), and no loss is raised.
TEST_F(SupervisionE2E, ChannelNeverSetUpLeavesTheRecorderSupervised)
{
    cold->setBlock(227, peers::Bytes{0, 0});
    machine.start();
    run_until(MONSTATE_READMEASURES);
    pass();
    pass();
    const LoggerRecord& r = gd().LoggerList(1);
    EXPECT_EQ(r.NbVoies, 3);
    EXPECT_FALSE(r.Voies(2).Valide);
    EXPECT_EQ(r.Voies(1).Nom, "Sonde 1");
    EXPECT_EQ(r.Voies(3).Nom, "Sonde 3");
    EXPECT_FLOAT_EQ(r.Voies(1).ValeurCourante, 20.0f);
    EXPECT_FLOAT_EQ(r.Voies(3).ValeurCourante, 20.2f);
    EXPECT_TRUE(machine.comm_ok(1));
    EXPECT_EQ(popups.open_count(), 0);
    EXPECT_FALSE(log().contains(ResText(157)));
}

// The cold room's clock holds no date (all zero after a flat battery, month
// 13, 31 April, hour 24, all 0xFF), or its channel-count register holds 0
// or 256: it is read and polled as any recorder, and an alarm on it pops up
// beside one on the hall, without a loss of communication.
TEST_F(SupervisionE2E, OddClockOrChannelCountLeavesTheRecorderSupervised)
{
    std::vector<peers::PelionOddRegister> faults = peers::PelionUndatedClocks();
    for (const auto& count : peers::PelionCountsOfNoChannel())
        faults.push_back(count);
    for (const auto& f : faults) {
        SCOPED_TRACE(f.name);
        popups.close_all();
        setChannel(*cold, 2, 200, 0);
        setChannel(*hall, 1, 200, 0);
        cold->setBlock(f.reg, f.bytes);
        machine.init();
        machine.start();
        run_until(MONSTATE_READMEASURES);
        const LoggerRecord& r = gd().LoggerList(1);
        EXPECT_EQ(r.clock_unset, f.reg == 356);
        EXPECT_EQ(r.channel_count_unreadable, f.reg == 374);
        EXPECT_EQ(r.NbVoies, f.reg == 374 ? 16 : 3);
        pass();
        // An alarm on each recorder: both pop up.
        setChannel(*cold, 2, 95, 1);
        setChannel(*hall, 1, 95, 1);
        pass();
        EXPECT_FLOAT_EQ(gd().LoggerList(1).Voies(2).ValeurCourante, 9.5f);
        ASSERT_EQ(popups.open_count(), 2);
        EXPECT_EQ(popups.entries()[0].slot, 1);
        EXPECT_EQ(popups.entries()[1].slot, 2);
        EXPECT_TRUE(machine.comm_ok(1));
        cold->setBlock(356, {1, 3, 3, 25, 10, 20, 30, 0});
        cold->setBlock(374, {0, 3});
    }
    EXPECT_FALSE(log().contains(ResText(157)));
}

namespace {

// Three recorders, each on a serial line of its own (pseudo-terminals), as
// the program's list of links names them: each line is polled by a session
// of its own, on its own thread, while the window's thread pauses and
// resumes supervision and the program's session runs a job of its own.
class SupervisionLines : public LiveEnvironment {
protected:
    void SetUp() override
    {
        LiveEnvironment::SetUp();
        for (int k = 1; k <= kLines; ++k) {
            auto& rec = recorders[static_cast<std::size_t>(k - 1)];
            rec = std::make_shared<peers::PelionRecorder>(RecorderSetup(2, "Ligne " + std::to_string(k)));
            auto& sim = sims[static_cast<std::size_t>(k - 1)];
            sim = std::make_unique<peers::SimulatedRecorder>(peers::PelionRecorderMap(rec), static_cast<std::uint8_t>(k));
            ports << QString::fromStdString(sim->startSerial());
            DeviceRecord& d = ConnectedDevices()(k);
            d.IdSlave = static_cast<std::uint8_t>(k);
            d.ModbusAddress = static_cast<std::uint8_t>(k);
            d.IfType = kIfSerial;
            d.ComPort = static_cast<std::uint8_t>(k);
            d.VersionNumber = 0x0700;
            LoggerRecord& r = gd().LoggerList(k);
            r.Type = ModelType::Pelion;
            r.IdSlave = static_cast<std::uint8_t>(k);
            r.Etat = kEtatPresent;
        }
        qputenv("TESSALY_SERIAL_PORTS", ports.join(QLatin1Char(',')).toLocal8Bit());
        // Who runs what, in the order the jobs start and end.
        const auto noting = [this](const char* who) {
            return [this, who](const QString& name, bool started) {
                std::lock_guard lock(m_jobsLock);
                m_jobs.push_back({who, name, started, QThread::currentThread()});
            };
        };
        session.set_job_observer(noting("program"));
        driver.set_line_observer(noting("line"));
        session.set_links(ConnectedDevices());
        session.start();
        popups.set_view(nullptr);
        machine.init();
    }
    void TearDown() override
    {
        driver.close_lines();
        session.stop();
        for (auto& sim : sims)
            sim->stop();
        LiveEnvironment::TearDown();
    }
    // The clock moved to the first step due; every line due then takes its
    // step, side by side; meanwhile runs while they are under way; returns
    // once all are applied.
    void round(const std::function<void()>& meanwhile = {})
    {
        if (auto due = machine.next_due(); due && *due > clock.now())
            clock.set_now(*due);
        for (const QString& line : machine.lines()) {
            if (auto due = machine.next_due(line); due && *due <= clock.now())
                driver.step(line);
        }
        if (meanwhile)
            meanwhile();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !machine.step_running(); }, 60000));
    }
    int communication_popups(int slot, int text) const
    {
        return static_cast<int>(std::count_if(popups.entries().begin(), popups.entries().end(), [&](const auto& e) {
            return e.slot == slot && e.kind == popup_kind::communication && e.content.value == ResText(text);
        }));
    }
    struct job_event {
        std::string who;
        QString name;
        bool started;
        QThread* thread;
    };
    std::vector<job_event> jobs()
    {
        std::lock_guard lock(m_jobsLock);
        return m_jobs;
    }

    // The descriptors of this process open on a line's pseudo-terminal (its
    // simulator keeps one).
    static int opened(const QString& port)
    {
        const QDir fds(QStringLiteral("/proc/self/fd"));
        int n = 0;
        for (const QString& fd : fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
            if (QFile::symLinkTarget(fds.filePath(fd)) == port)
                ++n;
        }
        return n;
    }

    static constexpr int kLines = 3;
    // The serial side of each line's pseudo-terminal.
    QStringList ports;
    std::array<std::shared_ptr<peers::PelionRecorder>, kLines> recorders;
    std::array<std::unique_ptr<peers::SimulatedRecorder>, kLines> sims;
    recorder_session session;
    alarm_popup_list popups;
    supervision_machine machine{gd().LoggerList, popups};
    supervision_driver driver{session, machine};
    std::mutex m_jobsLock;
    std::vector<job_event> m_jobs;
};

} // namespace

TEST_F(SupervisionLines, EachLineHasItsSessionAndTheProgramsJobsRunAlone)
{
    machine.start();
    for (int i = 0; i < 200 && !(machine.value_read(1, 2) && machine.value_read(2, 2) && machine.value_read(3, 2)); ++i)
        round();
    for (int k = 1; k <= kLines; ++k)
        EXPECT_FLOAT_EQ(gd().LoggerList(k).Voies(2).ValeurCourante, 20.1f) << "recorder " << k;
    EXPECT_EQ(machine.lines(), (std::vector<QString>{"COM1", "COM2", "COM3"}));
    // A thread per line, none of them the program's session's.
    std::set<QThread*> lineThreads, programThreads;
    for (const job_event& e : jobs())
        (e.who == "line" ? lineThreads : programThreads).insert(e.thread);
    EXPECT_EQ(lineThreads.size(), static_cast<std::size_t>(kLines));
    for (QThread* t : programThreads)
        EXPECT_FALSE(lineThreads.count(t));

    // Line 3 falls silent; an alarm begins on line 1. Pauses come and go from
    // this thread while steps are under way, and the program's session reads
    // the recorder of line 2 (its port is closed by line 2's session first).
    sims[2]->injectFault({peers::FaultKind::NoReply, -1});
    recorders[0]->setBlock(18, peers::Bytes{0, 1});
    int acknowledged = -1;
    for (int i = 0; i < 400 && !(communication_popups(3, 157) == 1 && popups.open_count() >= 2 && acknowledged != -1);
         ++i) {
        round([&] {
            if (i % 7 == 3) {
                machine.pause();
                machine.resume(0);
            }
            if (i == 20)
                driver.acknowledge(2, [&](int status) { acknowledged = status; });
        });
    }
    EXPECT_EQ(acknowledged, 0);
    EXPECT_EQ(communication_popups(3, 157), 1);
    EXPECT_EQ(communication_popups(1, 157) + communication_popups(2, 157), 0);
    const auto alarm = std::find_if(popups.entries().begin(), popups.entries().end(),
                                    [](const auto& e) { return e.kind == popup_kind::alarm; });
    ASSERT_NE(alarm, popups.entries().end());
    EXPECT_EQ(alarm->slot, 1);
    EXPECT_EQ(alarm->channel, 2);
    EXPECT_TRUE(machine.comm_ok(1));
    EXPECT_TRUE(machine.comm_ok(2));

    // The acknowledgement ran alone: no line was in a job when it started,
    // none started before it ended.
    const std::vector<job_event> all = jobs();
    const auto ack = std::find_if(all.begin(), all.end(),
                                  [](const job_event& e) { return e.name == "AcknowledgeAlarms" && e.started; });
    ASSERT_NE(ack, all.end());
    const auto ackEnd = std::find_if(ack, all.end(),
                                     [](const job_event& e) { return e.name == "AcknowledgeAlarms" && !e.started; });
    ASSERT_NE(ackEnd, all.end());
    int open = 0;
    for (auto e = all.begin(); e != ack; ++e) {
        if (e->who == "line")
            open += e->started ? 1 : -1;
    }
    EXPECT_EQ(open, 0);
    EXPECT_TRUE(std::none_of(ack, ackEnd, [](const job_event& e) { return e.who == "line"; }));
}

// A line whose recorders leave the list ends: its session stops and its port
// closes, whether its step was under way then (once that step is applied) or
// not; the other lines go on.
TEST_F(SupervisionLines, ALineLeftWithoutRecordersClosesItsPort)
{
    machine.start();
    for (int i = 0; i < 200 && !(machine.value_read(1, 2) && machine.value_read(2, 2) && machine.value_read(3, 2)); ++i)
        round();
    for (int k = 1; k <= kLines; ++k)
        ASSERT_EQ(opened(ports[k - 1]), 2) << "line " << k; // the simulator's and the line's session's

    // Line 3's recorder goes while its step reads it.
    for (int i = 0; i < 400; ++i) {
        const monitoring_status* st = machine.line_status(QStringLiteral("COM3"));
        ASSERT_TRUE(st);
        if (st->State == MONSTATE_READMEASURES && st->IndexCurrentLogger <= 3)
            break;
        round();
    }
    clock.set_now(std::max(clock.now(), machine.next_due(QStringLiteral("COM3")).value_or(clock.now())));
    ASSERT_TRUE(driver.step(QStringLiteral("COM3")));
    ASSERT_TRUE(machine.step_running(QStringLiteral("COM3")));
    gd().LoggerList(3) = LoggerRecord{};
    machine.follow_recorders();
    EXPECT_EQ(machine.lines(), (std::vector<QString>{"COM1", "COM2"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !machine.step_running(); }, 60000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return opened(ports[2]) == 1; }, 30000));

    // Line 2's recorder goes between its steps.
    gd().LoggerList(2) = LoggerRecord{};
    machine.follow_recorders();
    EXPECT_EQ(machine.lines(), (std::vector<QString>{"COM1"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return opened(ports[1]) == 1; }, 30000));

    // Line 1 is still polled, its port open.
    recorders[0]->setBlock(18, peers::Bytes{0, 1});
    for (int i = 0; i < 400 && popups.open_count() == 0; ++i)
        round();
    ASSERT_EQ(popups.open_count(), 1);
    EXPECT_EQ(popups.entries()[0].slot, 1);
    EXPECT_EQ(opened(ports[0]), 2);
    EXPECT_EQ(opened(ports[2]), 1);
}
