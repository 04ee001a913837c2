// Who ends each pause of supervision, with simulated recorders on
// pseudo-terminals: the communication window's Close after a start with a
// file, the network analysis that pauses only for its own exchange, the
// restart that the log announces after the communication and firmware
// windows, and the progress window that goes before any question.
#include "comm_window/Frm_Choix_Comm.h"
#include "core/Global_Connected_Devices.h"
#include "core/Global_Texts.h"
#include "live/Alarm_Popups.h"
#include "live/Global_Backup.h"
#include "live/Monitoring.h"
#include "main_window/Frm_Download.h"
#include "main_window/Frm_Principal.h"
#include "pelion_map.h"
#include "program_state/Global_Conf_Ini.h"
#include "program_state/global_data.h"
#include "program_state/program_devices.h"
#include "config_editor/Frm_UpLoad.h"
#include "recorder_tools/Frm_Sniffer.h"
#include "recorder_tools/Frm_Update_PN.h"
#include "simulated_recorder.h"
#include "supervision_fixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTest>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

using namespace tessaly;

namespace {

class SupervisionPauses : public tessaly::testing::EnglishSupervisionTest {
protected:
    void SetUp() override
    {
        EnglishSupervisionTest::SetUp();
        clock.set_real_grace_ms(30000);
        answers.set_unscripted([](const platform::scripted_prompt::asked_entry&) {});
        resetLists();
    }
    void TearDown() override
    {
        CloseAllAlarmPopups();
        resetLists();
        qunsetenv("TESSALY_SERIAL_PORTS");
        EnglishSupervisionTest::TearDown();
    }
    static void resetLists()
    {
        ClearAllDevices();
        for (int k = 1; k <= kMaxLoggers; ++k)
            gd().LoggerList(k) = LoggerRecord {};
    }
    // Today's log from that offset on.
    QString log(qsizetype from = 0) const { return QString(QStringDecoder("windows-1252")(todaysLog())).mid(from); }
    qsizetype logSize() const { return log().size(); }
    // Steps as stepUntil; true when done came within the visit of the
    // recorders under way, before its events pass (after which supervision
    // waits 25 s for the next visit).
    bool withinOneVisit(Frm_Principal& w, const std::function<bool()>& done)
    {
        bool visitEnded = false;
        const int steps = stepUntil(w, [&] {
            if (done())
                return true;
            visitEnded |= GetMonitoringState() == MONSTATE_READEVENTS;
            return false;
        });
        return steps >= 0 && !visitEnded;
    }
    // Steps supervision, a second of the clock each, until done; the steps it
    // took (-1 when it never came, after a bound that only catches a hang).
    int stepUntil(Frm_Principal& w, const std::function<bool()>& done)
    {
        int steps = 0;
        const bool came = QTest::qWaitFor(
            [&] {
                if (done())
                    return true;
                clock.advance_ms(1000);
                if (w.supervision().step())
                    ++steps;
                return false;
            },
            60000);
        return came ? steps : -1;
    }
    static QString notice(Frm_Principal& w)
    {
        const auto* l = w.findChild<QLabel*>(QStringLiteral("Lbl_Supervision_Waits"));
        return l && l->isVisible() ? l->text() : QString();
    }
};

// Holds every request that reaches the recorder once armed, until released:
// the program is then inside that exchange for as long as the test needs.
struct request_gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool armed = false;
    bool held = false;
    bool released = false;

    peers::RegisterMap wrap(peers::RegisterMap map)
    {
        auto inner = map.execute;
        map.execute
            = [this, inner](peers::RegisterImage& image, const peers::Bytes& pdu) -> std::optional<peers::Bytes> {
            {
                std::unique_lock lock(mutex);
                if (armed && !released) {
                    held = true;
                    changed.notify_all();
                    changed.wait(lock, [&] { return released; });
                }
            }
            return inner ? inner(image, pdu) : std::nullopt;
        };
        return map;
    }
    void arm()
    {
        std::lock_guard lock(mutex);
        armed = true;
    }
    bool waitHeld()
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return held; });
    }
    void release()
    {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    ~request_gate() { release(); }
};

// Recorders on pseudo-terminals, COM1 onwards, each in the slot of its
// number in Conf.ini; none searched yet.
struct serial_recorders {
    std::vector<std::shared_ptr<peers::PelionRecorder>> memory;
    std::vector<std::unique_ptr<peers::SimulatedRecorder>> sims;
    QStringList ports;

    void add(const peers::PelionSetup& setup, std::function<peers::RegisterMap(peers::RegisterMap)> wrap = {})
    {
        memory.push_back(std::make_shared<peers::PelionRecorder>(setup));
        peers::RegisterMap map = peers::PelionRecorderMap(memory.back());
        sims.push_back(std::make_unique<peers::SimulatedRecorder>(wrap ? wrap(map) : map));
    }
    // Starts them (once) and writes their links into Conf.ini.
    void configure()
    {
        if (ports.isEmpty())
            for (auto& sim : sims)
                ports << QString::fromStdString(sim->startSerial());
        for (std::size_t i = 0; i < sims.size(); ++i) {
            const int slot = static_cast<int>(i) + 1;
            DeviceRecord& d = ConnectedDevices()(slot);
            d = DeviceRecord {};
            d.IdSlave = static_cast<std::uint8_t>(slot);
            d.IfType = kIfSerial;
            d.ComPort = static_cast<std::uint8_t>(slot);
            d.ModbusAddress = sims[i]->slaveAddress();
            d.Model = ModelCode(ModelType::Pelion);
            d.VersionNumber = memory[i]->firmware();
        }
        qputenv("TESSALY_SERIAL_PORTS", ports.join(QLatin1Char(',')).toLocal8Bit());
        ASSERT_TRUE(WriteConfIni());
    }
    void clearRequests()
    {
        for (auto& s : sims)
            s->clearRequests();
    }
};

peers::PelionSetup twoChannels(std::int16_t value)
{
    peers::PelionSetup s;
    s.channels = 2;
    s.channel[0].value = value;
    s.channel[1].alarms = true;
    return s;
}

bool NoPauseHeld()
{
    return MonitoringPauseCount() == 0 && MonitoringStatusNow().PauseRequest == MONSTATE_IDLE;
}

// The time of day of the first log line holding text from that offset on.
QTime LineTime(const QString& log, const QString& text)
{
    const qsizetype at = log.indexOf(text);
    if (at < 0)
        return {};
    const qsizetype start = log.lastIndexOf(QLatin1Char('\n'), at) + 1;
    const QRegularExpressionMatch m
        = QRegularExpression(QStringLiteral("(\\d\\d:\\d\\d:\\d\\d)")).match(log.mid(start, at - start));
    return m.hasMatch() ? QTime::fromString(m.captured(1), QStringLiteral("HH:mm:ss")) : QTime();
}

} // namespace

// A start with a file, plain or in expert mode: supervision waits; Comm, then
// Close, searches the links the start left alone and polls both recorders
// from the configuration pass, at once, as the log says.
TEST_F(SupervisionPauses, AStartWithAFileEndsItsPauseAtTheCommunicationWindowsClose)
{
    const QString file = dir.filePath(QStringLiteral("cold.pnd"));
    ASSERT_TRUE(QFile::copy(TESSALY_SOURCE_DIR "/tests/data/data_files/english.pnd", file));
    serial_recorders recorders;
    recorders.add(twoChannels(123));
    recorders.add(twoChannels(456));
    for (const QString& switches : {QString(), QStringLiteral("-log ")}) {
        SCOPED_TRACE(switches.toStdString());
        resetLists();
        SetExpertMode(false);
        recorders.configure();
        recorders.clearRequests();
        Frm_Principal w;
        ASSERT_TRUE(w.Load(switches + file));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.busy(); }, 30000));
        EXPECT_EQ(MonitoringPauseCount(), 1);
        EXPECT_FALSE(w.supervision().started());
        // The pause is said, with what ends it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return notice(w) == ResText(3030); }, 10000)) << notice(w).toStdString();
        // No link was tried: nothing says the recorders are not found.
        EXPECT_NE(w.StatusPanel1->text(), ResText(101));

        ASSERT_TRUE(w.commands().run(command_id::comm));
        QPointer<Frm_Choix_Comm> comm = w.findChild<Frm_Choix_Comm*>();
        ASSERT_TRUE(comm);
        EXPECT_EQ(MonitoringPauseCount(), 2);
        const qsizetype from = logSize();
        comm->Cmd_Ok->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.busy() && NoPauseHeld(); }, 60000)) << MonitoringPauseCount();
        EXPECT_TRUE(w.supervision().started());
        EXPECT_TRUE(QTest::qWaitFor([&] { return notice(w).isEmpty(); }, 10000)) << notice(w).toStdString();
        EXPECT_EQ(gd().LoggerList(1).Etat, kEtatPresent);
        EXPECT_EQ(gd().LoggerList(2).Etat, kEtatPresent);
        // Searched: in expert mode the count is said.
        if (!switches.isEmpty())
            EXPECT_EQ(w.StatusPanel1->text(), QStringLiteral("2") + ResText(1554));
        const QString closed = log(from);
        EXPECT_TRUE(closed.contains(" , Start_Monitoring\r\n")) << closed.toStdString();
        EXPECT_TRUE(closed.contains(" , Reprise de la supervision dans 0 secondes\r\n")) << closed.toStdString();
        EXPECT_FALSE(closed.contains("dans 25 secondes")) << closed.toStdString();

        // Both recorders polled within one visit of the slots.
        w.supervision().stop();
        gd().LoggerList(1).Voies(1).ValeurCourante = 0;
        gd().LoggerList(2).Voies(1).ValeurCourante = 0;
        EXPECT_TRUE(withinOneVisit(w, [] {
            return gd().LoggerList(1).Voies(1).ValeurCourante == 12.3f
                && gd().LoggerList(2).Voies(1).ValeurCourante == 45.6f;
        })) << "the recorders were not polled";
        for (auto& sim : recorders.sims)
            EXPECT_FALSE(sim->requests().empty());
        w.supervision().stop();
    }
}

// The network analysis standing open pauses nothing. Its Update pauses
// supervision for its own exchange, during which the status line names it;
// an alarm that began meanwhile has its pop-up within one polling visit
// after that exchange.
TEST_F(SupervisionPauses, TheNetworkAnalysisPausesOnlyForItsOwnExchange)
{
    peers::PelionSetup s = twoChannels(123);
    s.firmware = 0x0600;
    s.wireless = true;
    s.gateway[0]
        = {.channel = 15, .panId = 0x1A2B, .extPanId = {0, 1, 2, 3, 4, 5, 6, 7}, .version = 0x020A, .status = 1};
    s.moduleCount = 1;
    s.module[0] = {.battery = 3300, .model = 1, .address = 7, .version = 0x0104, .signal = 71, .gateway = 1};
    request_gate gate;
    serial_recorders recorders;
    recorders.add(s, [&](peers::RegisterMap m) { return gate.wrap(std::move(m)); });
    recorders.configure();
    Frm_Principal w;
    ASSERT_TRUE(w.Load(QStringLiteral("-log")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.busy(); }, 30000));
    w.Tmr_Launch_Monitor.stop();
    ASSERT_EQ(gd().LoggerList(1).Etat, kEtatPresent);
    // A whole visit: the alarm states seen.
    ASSERT_GE(stepUntil(w, [] { return GetMonitoringState() == MONSTATE_READEVENTS; }), 0);
    ASSERT_GE(stepUntil(w, [] { return GetMonitoringState() != MONSTATE_READEVENTS; }), 0);

    ASSERT_TRUE(w.commands().run(command_id::network_analysis));
    QPointer<Frm_Sniffer> sniffer = w.findChild<Frm_Sniffer*>();
    ASSERT_TRUE(sniffer);
    EXPECT_EQ(MonitoringPauseCount(), 0);
    QTest::qWait(100);
    EXPECT_EQ(notice(w), QString());

    // Update, held inside its first request.
    gate.arm();
    sniffer->Btn_Refresh->click();
    ASSERT_TRUE(gate.waitHeld());
    EXPECT_EQ(MonitoringPauseCount(), 1);
    const QString named = ResText(3220).arg(sniffer->windowTitle());
    EXPECT_TRUE(QTest::qWaitFor([&] { return notice(w) == named; }, 10000)) << notice(w).toStdString();
    recorders.memory[0]->setBlock(16 + 2, {0, 1}); // channel 2 goes into alarm
    gate.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sniffer->model().busy(); }, 60000));
    EXPECT_TRUE(NoPauseHeld());
    EXPECT_TRUE(QTest::qWaitFor([&] { return notice(w).isEmpty(); }, 10000)) << notice(w).toStdString();
    EXPECT_TRUE(sniffer->isVisible());

    EXPECT_TRUE(withinOneVisit(w, [] { return OpenAlarmPopupCount() == 1; })) << "no pop-up";
    sniffer->close();
    EXPECT_TRUE(NoPauseHeld());
    w.supervision().stop();
}

// The communication window's Close restarts supervision at once (its
// configuration pass, as the log says); the firmware window's close resumes
// it 25 s later, from the daily log's times as from the recorder's requests.
TEST_F(SupervisionPauses, TheRestartAfterEachWindowComesWhenTheLogSays)
{
    serial_recorders recorders;
    peers::PelionSetup s = twoChannels(123);
    s.firmware = 0x0600;
    recorders.add(s);
    recorders.configure();
    Frm_Principal w;
    ASSERT_TRUE(w.Load(QString()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.busy(); }, 30000));
    w.Tmr_Launch_Monitor.stop();
    ASSERT_GE(stepUntil(w, [] { return GetMonitoringState() == MONSTATE_WAIT; }), 0);

    ASSERT_TRUE(w.commands().run(command_id::comm));
    QPointer<Frm_Choix_Comm> comm = w.findChild<Frm_Choix_Comm*>();
    ASSERT_TRUE(comm);
    qsizetype from = logSize();
    comm->Cmd_Ok->click();
    QString text = log(from);
    EXPECT_TRUE(text.contains(" , Reprise de la supervision dans 0 secondes\r\n")) << text.toStdString();
    EXPECT_EQ(text.count("Start_Monitoring"), 1) << text.toStdString();
    EXPECT_FALSE(text.contains("dans 25 secondes"));
    EXPECT_EQ(GetMonitoringState(), MONSTATE_READCONFIGLOGGER);
    recorders.clearRequests();
    ASSERT_TRUE(w.supervision().step());
    EXPECT_TRUE(recorders.sims[0]->waitForRequests(1, 30000)) << "no configuration pass";
    ASSERT_GE(stepUntil(w, [] { return GetMonitoringState() == MONSTATE_WAIT; }), 0);

    ASSERT_TRUE(w.commands().run(command_id::firmware, 1));
    QPointer<Frm_Update_PN> firmware = w.findChild<Frm_Update_PN*>();
    ASSERT_TRUE(firmware);
    from = logSize();
    firmware->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return NoPauseHeld(); }, 10000));
    text = log(from);
    EXPECT_EQ(text.count(" , Reprise de la supervision dans 25 secondes\r\n"), 1) << text.toStdString();
    EXPECT_FALSE(text.contains("Start_Monitoring")) << text.toStdString();
    // 20 s on nothing reached the recorder; past 25 s the configuration pass.
    recorders.clearRequests();
    const QDateTime closed = clock.now();
    ASSERT_GE(stepUntil(w, [&] { return clock.now() >= closed.addSecs(20); }), 0);
    EXPECT_TRUE(recorders.sims[0]->requests().empty());
    ASSERT_GE(stepUntil(w, [] { return GetMonitoringState() == MONSTATE_READCONFIGLOGGER; }), 0);
    text = log(from);
    const QTime resumed = LineTime(text, QStringLiteral("Reprise de la supervision dans 25 secondes"));
    const QTime started = LineTime(text, QStringLiteral("Start_Monitoring"));
    ASSERT_TRUE(resumed.isValid() && started.isValid()) << text.toStdString();
    EXPECT_GE(resumed.secsTo(started), 25);
    EXPECT_LE(resumed.secsTo(started), 27);
    ASSERT_TRUE(w.supervision().step());
    EXPECT_TRUE(recorders.sims[0]->waitForRequests(1, 30000)) << "no configuration pass";
    w.supervision().stop();
}

namespace {

// The scripted answers, noting whether the progress window was on screen
// when each message or question came.
class watching_prompt final : public platform::scripted_prompt {
public:
    std::function<bool()> progressShown;
    QList<std::pair<QString, bool>> seen;
    platform::prompt_answer message(const QString& text, const QString& caption, platform::prompt_icon icon,
        platform::prompt_buttons buttons) override
    {
        seen.append({text, progressShown && progressShown()});
        return scripted_prompt::message(text, caption, icon, buttons);
    }
};

} // namespace

// The progress window goes when its work ends: before the save question of
// an alarm-log download, and after a backup run inside the open program.
TEST_F(SupervisionPauses, AProgressWindowGoesWhenItsWorkEnds)
{
    peers::PelionSetup s = twoChannels(123);
    serial_recorders recorders;
    recorders.add(s);
    recorders.memory[0]->addEvent(peers::PelionEventRecord(2024, 3, 4, 10, 0, 2, 1));
    recorders.memory[0]->addUsageLine(peers::PelionUsageRecord(2024, 3, 4, 11, 0, "Start"));
    for (int i = 0; i < 30; ++i)
        recorders.memory[0]->addMeasure(peers::PelionMeasureRecord(
            2024, 3, 4, i % 24, 0, 0, std::vector<std::int16_t>(16, std::int16_t(10 * i)), 16));
    recorders.configure();
    Frm_Principal w;
    watching_prompt watch;
    watch.progressShown = [&] { return w.progress_window()->isVisible(); };
    platform::set_prompt(&watch);
    ASSERT_TRUE(w.Load(QString()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.busy(); }, 30000));
    w.Tmr_Launch_Monitor.stop();

    watch.push_answer(platform::prompt_answer::No);
    w.download_items(1).alarmsAll->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.busy(); }, 60000));
    ASSERT_FALSE(watch.seen.isEmpty());
    for (const auto& [text, shown] : watch.seen)
        EXPECT_FALSE(shown) << "the progress window stood behind: " << text.toStdString();
    EXPECT_TRUE(
        std::any_of(watch.seen.begin(), watch.seen.end(), [](const auto& e) { return e.first == ResText(1552); }));
    EXPECT_FALSE(w.progress_window()->isVisible());

    BackupSettings backup;
    InitBackupSettings(backup);
    backup.Period = 1;
    const qsizetype from = logSize();
    w.start_backup(backup);
    ASSERT_TRUE(QTest::qWaitFor([&] { return log(from).contains("Backup : Fin Backup") && !w.busy(); }, 60000));
    ASSERT_TRUE(QDir(backup.Folder).entryList(QDir::Files).size() >= 1) << log(from).toStdString();
    // Every report the backup's thread sent has been shown by now.
    QTest::qWait(200);
    EXPECT_FALSE(w.progress_window()->isVisible()) << w.progress_window()->windowTitle().toStdString();
    platform::set_prompt(&answers);
    w.supervision().stop();
}

// Configure from a configuration window open beside a download waits for
// the download's end: the download's progress window keeps its own title,
// the programming starts after the download has ended, and supervision comes
// back 25 s after the download, not at once.
TEST_F(SupervisionPauses, AConfigureAskedDuringADownloadWaitsForItsEnd)
{
    peers::PelionSetup s = twoChannels(123);
    request_gate gate;
    serial_recorders recorders;
    recorders.add(s, [&](peers::RegisterMap m) { return gate.wrap(std::move(m)); });
    for (int i = 0; i < 30; ++i)
        recorders.memory[0]->addMeasure(peers::PelionMeasureRecord(
            2024, 3, 4, i % 24, 0, 0, std::vector<std::int16_t>(16, std::int16_t(10 * i)), 16));
    recorders.configure();
    Frm_Principal w;
    ASSERT_TRUE(w.Load(QString()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.busy(); }, 30000));
    w.Tmr_Launch_Monitor.stop();
    ASSERT_TRUE(w.commands().run(command_id::configuration, 1));
    QPointer<Frm_UpLoad> editor = w.findChild<Frm_UpLoad*>();
    ASSERT_TRUE(editor);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->model().busy(); }, 60000));
    const QString title = editor->windowTitle();

    // The download, held inside its reads.
    gate.arm();
    answers.push_answer(platform::prompt_answer::No); // not saved
    w.download_items(1).all->trigger();
    ASSERT_TRUE(gate.waitHeld());
    const qsizetype from = logSize();
    editor->Mnu_Programmer->trigger();
    EXPECT_TRUE(editor->model().waiting());
    EXPECT_EQ(editor->windowTitle(), title + QStringLiteral(" - ") + ResText(3221));
    QTest::qWait(300);
    EXPECT_NE(w.progress_window()->windowTitle(), ResText(180));
    EXPECT_FALSE(log(from).contains(QStringLiteral("Programmation de l'enregistreur : Début")));

    gate.release();
    answers.push_answer(platform::prompt_answer::No); // the erase of the recorder's data, where asked
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.isNull() && !w.busy(); }, 60000)) << log(from).toStdString();
    const QString text = log(from);
    const qsizetype downloaded = text.indexOf(QStringLiteral("Téléchargement de toutes les données - Fin"));
    const qsizetype programmed = text.indexOf(QStringLiteral("Programmation de l'enregistreur : Début"));
    ASSERT_GE(downloaded, 0) << text.toStdString();
    EXPECT_GT(programmed, downloaded) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("Reprise de la supervision dans ")), 1) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(" , Reprise de la supervision dans 25 secondes\r\n"))) << text.toStdString();
    EXPECT_TRUE(NoPauseHeld());
    w.supervision().stop();
}
