// The Talvo ASCII protocol: epochs, time stamps and command frames, then the
// commands and the download against the simulated recorder on a
// pseudo-terminal, with answers that pause or stop half-way.
#include "core/Global_Connected_Devices.h"
#include "core/Global_Texts.h"
#include "core/IDevices_Models.h"
#include "core/model_type.h"
#include "platform/clock.h"
#include "recorder_access/A_ETAGE_COMM.h"
#include "platform/progress.h"
#include "platform/prompt.h"
#include "recorder_access/IDevices.h"
#include "recorder_access/REQ_TALVO.h"
#include "recorder_access/recorder_session.h"
#include "talvo_sim.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

using namespace tessaly;
using namespace tessaly::REQ_TALVO;

namespace {

double date(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return platform::toOleDate(QDateTime(QDate(y, mo, d), QTime(h, mi, s)));
}

// A clock for the serial peer: a wait with a condition lets real bytes in for
// a short real time, longer while the peer is busy answering (a bound of tens
// of seconds only catches a hang), then jumps to its deadline. Plain pauses
// jump at once. Its time is readable from the peer's thread, so that a
// paused answer goes on once the program has waited long enough.
class TalvoClock final : public platform::clock_source {
public:
    QDateTime now() const override { return m_start.addMSecs(m_mono.load() - kOrigin); }
    qint64 monotonic_ms() const override { return m_mono.load(); }
    bool wait_until(const std::function<bool()>& done, qint64 deadlineMs) override
    {
        if (done && done())
            return true;
        if (deadlineMs <= m_mono)
            return false;
        if (done) {
            QDeadlineTimer real(graceMs, Qt::PreciseTimer);
            const QDeadlineTimer hang(30000);
            QElapsedTimer waited;
            waited.start();
            // What the peer wrote during this wait gets kSettleMs to arrive.
            const auto arriving = [&] {
                if (!peerQuietMs || hang.hasExpired())
                    return false;
                const long long quiet = peerQuietMs();
                return quiet < waited.elapsed() && quiet < kSettleMs;
            };
            bool wasBusy = false;
            QEventLoop loop;
            QTimer timer;
            timer.setSingleShot(true);
            QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
            for (;;) {
                if (peerBusy && peerBusy() && !hang.hasExpired()) {
                    wasBusy = true;
                } else if (wasBusy) {
                    // The peer has just written its last bytes: let them arrive.
                    wasBusy = false;
                    real = QDeadlineTimer(kSettleMs, Qt::PreciseTimer);
                } else if (real.hasExpired() && !arriving()) {
                    break;
                }
                timer.start(5);
                loop.processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
                timer.stop();
                if (done())
                    return true;
            }
            // Held up past the deadline with the answer already there: take it.
            loop.processEvents(QEventLoop::AllEvents);
            if (done())
                return true;
        } else {
            QCoreApplication::processEvents();
        }
        m_mono = deadlineMs;
        return done && done();
    }
    void set_now(const QDateTime& t) { m_start = t.addMSecs(-(m_mono.load() - kOrigin)); }

    // What the peer wrote last gets this long (real time) to arrive, however busy the machine.
    static constexpr qint64 kSettleMs = 1000;
    int graceMs = 50;
    std::function<bool()> peerBusy;
    std::function<long long()> peerQuietMs;

private:
    static constexpr qint64 kOrigin = 1'000'000;
    QDateTime m_start{QDate(2026, 6, 15), QTime(12, 0)};
    std::atomic<qint64> m_mono{kOrigin};
};

class TalvoRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetTextLanguage(text_language::English);
        platform::set_app_clock(&clock);
    }
    void TearDown() override { platform::set_app_clock(nullptr); }
    platform::manual_clock clock{QDateTime(QDate(2026, 6, 15), QTime(12, 0))};
    // The protocol state belongs to a session.
    recorder_session owner;
    session_scope scope{owner};
};

} // namespace

TEST_F(TalvoRules, EpochsStepEveryThreeYearsFrom2006)
{
    struct Case {
        int year, epoch, previous;
    } cases[] = {{2024, 2024, 2021}, {2026, 2024, 2021}, {2027, 2027, 2024}, {2006, 2006, 2003}, {2008, 2006, 2003}};
    for (const Case& c : cases) {
        clock.set_now(QDateTime(QDate(c.year, 7, 1), QTime(9, 0)));
        TalvoSetEpochs();
        EXPECT_EQ(Talvo().TalvoEpoch, date(c.epoch, 1, 1)) << c.year;
        EXPECT_EQ(Talvo().TalvoPrevEpoch, date(c.previous, 1, 1)) << c.year;
        EXPECT_EQ(TalvoEpochOf(c.year), date(c.epoch, 1, 1));
    }
}

TEST_F(TalvoRules, HexadecimalTimeStamps)
{
    TalvoSetEpochs(); // 15 June 2026: epoch 1 January 2024
    struct Case {
        const char* high;
        const char* low;
        double expected;
    } cases[] = {
        {"0", "0000\r", date(2024, 1, 1)},
        {"1", "5180\r", date(2024, 1, 1) + 0x15180 / 86400.0}, // one day
        {"1", "518\r", date(2024, 1, 1) + 0x10518 / 86400.0},  // a short low part gets a 0 in front
        {"12", "3456 ", date(2024, 1, 1) + 0x123456 / 86400.0},
        // After the present moment from this epoch: counted from the one before.
        {"4B0", "0000\r", date(2021, 1, 1) + 0x4B00000 / 86400.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(TalvoTimeToDate(QString::fromLatin1(c.high), QString::fromLatin1(c.low)), c.expected, 1e-9)
            << c.high << " " << c.low;

    EXPECT_EQ(TalvoDateToTime(date(2024, 1, 2)), QStringLiteral("86400"));
    EXPECT_EQ(TalvoDateToTime(date(2024, 1, 1, 0, 0, 59)), QStringLiteral("59"));
}

TEST_F(TalvoRules, CommandFrames)
{
    TalvoSetEpochs();
    EXPECT_EQ(WakeUpCommand(), QStringLiteral("Q\r"));
    EXPECT_EQ(WriteAlarmsCommand(-60, 200), QStringLiteral("A 1940 -490\r"));
    // Tenths as the dialog shows the thresholds: -5.25 shows -5.3, and 30.05
    // (a Single just below the half) 30.1, rounded from its decimal text.
    EXPECT_EQ(WriteAlarmsCommand(-5.25f, 30.05f), QStringLiteral("A 301 -53\r"));
    EXPECT_EQ(WriteAlarmsCommand(0.25f, 8.25f), QStringLiteral("A 83 3\r"));
    EXPECT_EQ(WriteIdCommand(QStringLiteral("ABCDEFGHIJKL"), true), QStringLiteral("J ABCDEFGH 0\r"));
    EXPECT_EQ(WriteIdCommand(QStringLiteral("AB"), false), QStringLiteral("J AB 1\r"));
    EXPECT_EQ(WriteTimeCommand(date(2020, 5, 1)), QStringLiteral("C 0\r"));
    EXPECT_EQ(WriteTimeCommand(date(2024, 1, 1, 1)), QStringLiteral("C 3600\r"));
    // Period 0 becomes 900; a past start is sent as 20; 16000 is capacity code 5.
    EXPECT_EQ(StartProgramCommand(0, ResText(107), date(2026, 1, 1), 16000), QStringLiteral("S 900 C 20 5\r"));
    EXPECT_EQ(StartProgramCommand(60, ResText(2117), date(2026, 6, 16), 4000),
              QStringLiteral("S 60 f %1 2\r").arg(TalvoDateToTime(date(2026, 6, 16))));
    EXPECT_EQ(StartProgramCommand(7201, ResText(108), date(2026, 6, 16), 1000).left(9), QStringLiteral("S 900 F 7"));
    EXPECT_EQ(StartProgramCommand(60, QStringLiteral("?"), date(2020, 1, 1), 12000), QStringLiteral("S 60 C 20 4\r"));

    QString text = QStringLiteral("m 2\rr 1\rrest");
    EXPECT_EQ(TalvoNextLine(text), QStringLiteral("m 2\r"));
    EXPECT_EQ(TalvoNextLine(text), QStringLiteral("r 1\r"));
    EXPECT_EQ(TalvoNextLine(text), QStringLiteral("rest"));
    EXPECT_TRUE(text.isEmpty());
}

namespace {

// The simulated Talvo on a pseudo-terminal as COM1, link slot 1 (IdSlave 1).
class TalvoLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("TESSALY_ROOT", root.path().toLocal8Bit());
        SetTextLanguage(text_language::English);
        platform::set_app_clock(&clock);
        inSession.emplace(session);
        SetStatusLine([this](int panel, const QString& text) {
            if (panel == 2)
                statusTexts << text;
        });
    }
    void TearDown() override
    {
        clock.peerBusy = {};
        clock.peerQuietMs = {};
        CloseAllComPorts();
        SetStatusLine({});
        if (sim)
            sim->stop();
        sim.reset();
        ClearAllDevices(session_links());
        inSession.reset();
        platform::set_app_clock(nullptr);
        qunsetenv("TESSALY_SERIAL_PORTS");
        qunsetenv("TESSALY_ROOT");
    }

    void start(peers::TalvoSetup setup)
    {
        statusTexts.clear();
        sim = std::make_unique<peers::TalvoSimulator>(std::move(setup));
        qputenv("TESSALY_SERIAL_PORTS", QByteArray::fromStdString(sim->start()));
        DeviceRecord& d = session_links()(1);
        d = DeviceRecord{};
        d.IdSlave = 1;
        d.IfType = kIfSerial;
        d.ComPort = 1;
        InitComm();
        // Busy until it has every command sent (one per "Comm") and has answered it.
        clock.peerBusy = [this] {
            return sim->busy() || sim->commands().size() < static_cast<std::size_t>(statusTexts.count(QStringLiteral("Comm")));
        };
        clock.peerQuietMs = [this] { return sim->quietMs(); };
        // A paused answer goes on once the program has waited a second of its time.
        sim->setResume([this, from = std::make_shared<std::atomic<qint64>>(-1)] {
            qint64 expected = -1;
            from->compare_exchange_strong(expected, clock.monotonic_ms());
            if (clock.monotonic_ms() - from->load() < 1000)
                return false;
            from->store(-1);
            return true;
        });
        record.IdSlave = 1;
        ASSERT_EQ(TalvoWakeUp(1), kMbOk);
    }

    static peers::TalvoSetup records(int n, bool humidity)
    {
        peers::TalvoSetup s;
        s.version = humidity ? "8829B" : "8828A";
        s.period = 600;
        s.startHigh = "2";
        s.startLow = "A300"; // 0x2A300 s = 2 days
        for (int i = 0; i < n; ++i)
            s.records.push_back({-200 + i, 300 + i % 700});
        return s;
    }

    QTemporaryDir root;
    TalvoClock clock;
    recorder_session session;
    std::optional<session_scope> inSession;
    std::unique_ptr<peers::TalvoSimulator> sim;
    QStringList statusTexts;
    LoggerRecord record;
};

} // namespace

TEST_F(TalvoLink, IdentityStatusAndWrites)
{
    peers::TalvoSetup s;
    s.identity = "BAY-12";
    s.version = "8829C1";
    s.announced = 20000;
    s.unit = 'c';
    s.startHigh = "2";
    s.startLow = "A300";
    start(s);

    ASSERT_EQ(TalvoReadIdentity(record), kMbOk);
    EXPECT_EQ(record.Identite, QStringLiteral("BAY-12"));
    EXPECT_EQ(record.VersionText, QStringLiteral("8829"));
    EXPECT_EQ(record.Type, ModelType::TalvoTH);
    EXPECT_EQ(record.Entete1, ModelName(record.Type));
    EXPECT_EQ(record.Entete2, QStringLiteral("BAY-12"));

    ASSERT_EQ(TalvoReadStatus(record), kMbOk);
    EXPECT_EQ(record.NbMesures, 16000.0f);
    EXPECT_EQ(record.PeriodeTalvo, 600);
    EXPECT_EQ(record.UniteTexte, ResText(2116));
    EXPECT_NEAR(record.DateDepart, date(2024, 1, 3), 1e-9);

    ASSERT_EQ(TalvoWriteId(record, QStringLiteral("WAREHOUSE-NORTH"), false), kMbOk);
    double when = date(2023, 5, 1);
    ASSERT_EQ(TalvoWriteTime(record, when), kMbOk);
    EXPECT_EQ(when, Talvo().TalvoEpoch);
    ASSERT_EQ(TalvoWriteAlarms(record, -60, 200), kMbOk);
    EXPECT_EQ(record.SeuilBasTalvo, -49.0f);
    EXPECT_EQ(record.SeuilHautTalvo, 194.0f);
    ASSERT_EQ(TalvoStartProgram(record, 0, ResText(108), date(2026, 1, 1), 16000), kMbOk);
    EXPECT_EQ(record.PeriodeTalvo, 900);

    EXPECT_EQ(sim->commands(), (std::vector<std::string>{"Q", "I", "M", "J WAREHOUS 1", "C 0", "A 1940 -490", "S 900 F 20 5"}));
    EXPECT_EQ(sim->wrongSpeed(), 0);
}

TEST_F(TalvoLink, DownloadGivesChannelsAndDates)
{
    for (const bool humidity : {false, true}) {
        SCOPED_TRACE(humidity ? "temperature and humidity" : "temperature");
        start(records(300, humidity));
        record.Type = humidity ? ModelType::TalvoTH : ModelType::TalvoT;
        data_set set;
        talvo_download report;
        ASSERT_EQ(TalvoDownload(record, set, &report), kMbOk);
        EXPECT_EQ(report.announced, 300);
        EXPECT_EQ(report.received, 300);
        EXPECT_EQ(record.NbMesures, 300.0f);
        EXPECT_EQ(record.UniteTexte, QStringLiteral("C"));
        const double start = date(2024, 1, 3);
        for (int k : {1, 2, 150, 300}) {
            const MeasureRecord& m = set.MeasureData(k);
            // One second short of k periods after the start.
            EXPECT_NEAR(m.DateVoie(1), start + (600.0 * k - 1) / 86400.0, 1e-9) << k;
            EXPECT_FLOAT_EQ(m.Valeurs(1).Valeur, (-200 + k - 1) / 10.0f) << k;
            if (humidity) {
                EXPECT_EQ(m.DateVoie(2), m.DateVoie(1));
                EXPECT_FLOAT_EQ(m.Valeurs(2).Valeur, (300 + (k - 1) % 700) / 10.0f);
            } else {
                EXPECT_EQ(m.DateVoie(2), 0.0);
            }
        }
        EXPECT_EQ(set.MeasureData(301).DateVoie(1), 0.0);
        sim->stop();
        CloseAllComPorts();
    }
}

TEST_F(TalvoLink, PausedDownloadAnswerIsReadWhole)
{
    start(records(250, false));
    sim->plan({'D', peers::TalvoCut::Pause, 700});
    data_set set;
    talvo_download report;
    ASSERT_EQ(TalvoDownload(record, set, &report), kMbOk);
    EXPECT_EQ(report.received, 250);
    EXPECT_EQ(record.NbMesures, 250.0f);
    EXPECT_FLOAT_EQ(set.MeasureData(250).Valeurs(1).Valeur, 4.9f);
    EXPECT_EQ(sim->commands(), (std::vector<std::string>{"Q", "D"})) << "no second download";
}

TEST_F(TalvoLink, CutShortDownloadFailsWithTheRecordsThatCame)
{
    peers::TalvoSetup s = records(200, false);
    start(s);
    // Status line "m 200 600 C 2 A300\r" (19 bytes), then "r -200\r" and so on (7 bytes): cut inside record 41.
    sim->plan({'D', peers::TalvoCut::Stop, 19 + 40 * 7 + 3});
    data_set set;
    talvo_download report;
    EXPECT_EQ(TalvoDownload(record, set, &report), kMbNoAnswer);
    EXPECT_EQ(report.announced, 200);
    EXPECT_EQ(report.received, 40);
    EXPECT_EQ(record.NbMesures, 40.0f);
    EXPECT_FLOAT_EQ(set.MeasureData(40).Valeurs(1).Valeur, -16.1f);
    EXPECT_EQ(set.MeasureData(41).DateVoie(1), 0.0) << "the part of a line is no record";
    EXPECT_EQ(sim->commands(), (std::vector<std::string>{"Q", "D"}));
}

TEST_F(TalvoLink, HalfAnswerIsAskedAgain)
{
    peers::TalvoSetup s;
    s.identity = "PAUSED";
    start(s);
    // A silence of 100 ms ends an answer: the half line is dropped and the command sent again.
    sim->plan({'I', peers::TalvoCut::Stop, 4});
    ASSERT_EQ(TalvoReadIdentity(record), kMbOk);
    EXPECT_EQ(record.Identite, QStringLiteral("PAUSED"));
    EXPECT_EQ(sim->commands(), (std::vector<std::string>{"Q", "I", "I"}));
    EXPECT_TRUE(statusTexts.contains(ResText(2606)));
}

TEST_F(TalvoLink, AnswerThatNeverEndsFailsAfterFiveAttempts)
{
    start({});
    sim->plan({'M', peers::TalvoCut::Stop, 5, -1});
    EXPECT_EQ(TalvoReadStatus(record), kMbNoAnswer);
    EXPECT_EQ(sim->commands(), (std::vector<std::string>{"Q", "M", "M", "M", "M", "M"}));
}

TEST_F(TalvoLink, OperationSetDownloadsAndProgramsThroughTheFamily)
{
    start(records(30, true));
    record.Type = ModelType::TalvoTH;
    data_set set;
    download_report report;
    ASSERT_EQ(IDevices::ReadMeasures(record, set, -1.0, -1.0, true, &report), 0);
    EXPECT_EQ(record.NbMesures, 30.0f);
    EXPECT_EQ(report.stored, 30);
    EXPECT_FALSE(report.cut);
    EXPECT_FLOAT_EQ(set.MeasureData(30).Valeurs(1).Valeur, -17.1f);
    // Wake-up, identity, status (the count to come), then the download.
    EXPECT_EQ(sim->commands(), (std::vector<std::string>{"Q", "Q", "I", "M", "D"}));

    // No alarm log, no clock write: nothing is sent.
    record.NbAlarmes = 4;
    EXPECT_EQ(IDevices::ReadEvents(record, set, -1.0, -1.0, false), 0);
    EXPECT_EQ(record.NbAlarmes, 4);
    EXPECT_EQ(IDevices::SetLoggerClock(record, date(2026, 1, 1)), kNoClockOperation);
    EXPECT_EQ(sim->commands().size(), 5u);

    // Programming: alarms, clock, identity, start; no erase question.
    platform::scripted_prompt prompt;
    platform::recording_progress progress;
    platform::set_prompt(&prompt);
    platform::set_progress(&progress);
    record.Identite = QStringLiteral("BAY-3");
    record.SeuilBasTalvo = 2;
    record.SeuilHautTalvo = 8;
    record.PeriodeTalvo = 300;
    const config_write_result result = IDevices::WriteLoggerConfig(record);
    platform::set_prompt(nullptr);
    platform::set_progress(nullptr);
    EXPECT_EQ(result.outcome, config_write_outcome::written);
    EXPECT_FALSE(result.erased);
    std::vector<std::string> letters;
    const std::vector<std::string> sent = sim->commands();
    for (std::size_t i = 5; i < sent.size(); ++i)
        letters.push_back(sent[i].substr(0, 1));
    EXPECT_EQ(letters, (std::vector<std::string>{"A", "C", "J", "S"}));
    EXPECT_EQ(sent[5], "A 80 20");
    EXPECT_TRUE(prompt.asked().empty());
    EXPECT_EQ(progress.captions(), (QStringList{ResText(2507), ResText(2508), ResText(2509), ResText(2510), QString()}));
}
