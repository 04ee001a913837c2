// The recorder session's job queue: jobs run one at a time, never inside one
// another; on its own thread, the caller's thread keeps handling its events
// while a job waits for a recorder.
#include "critical_messages.h"
#include "held_reply.h"
#include "link_fixture.h"
#include "pelion_map.h"
#include "platform/prompt.h"
#include "recorder_access/REQ_PELION.h"
#include "recorder_access/link_access.h"
#include "sim_link.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// Runs this thread's events until done holds; false after 30 s (a hang).
bool pumpUntil(const std::function<bool()>& done)
{
    QDeadlineTimer hang(30000);
    while (!done()) {
        if (hang.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::yieldCurrentThread();
    }
    return true;
}

} // namespace

TEST(JobQueue, JobPostedDuringAJobRunsAfterItNeverInsideIt)
{
    recorder_session s;
    session_scope scope(s);
    QStringList done;
    s.post("first", [&] {
        done << "first start";
        s.post("second", [&] { done << "second"; });
        // As inside an exchange's wait: events run, the second job does not.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        done << "first end";
    });
    EXPECT_TRUE(done.isEmpty()); // never run inside the code that posted it
    EXPECT_EQ(s.pending(), 1);
    ASSERT_TRUE(pumpUntil([&] { return s.pending() == 0; }));
    EXPECT_EQ(done, (QStringList{"first start", "first end", "second"}));
}

TEST(JobQueue, JobsRunInOrderOnTheSessionThreadWithTheSessionCurrent)
{
    recorder_session s;
    s.start();
    std::mutex m;
    QStringList done;
    QThread* jobThread = nullptr;
    for (const char* name : {"a", "b", "c"})
        s.post(name, [&, name] {
            std::lock_guard lock(m);
            done << name;
            jobThread = QThread::currentThread();
            EXPECT_EQ(recorder_session::current(), &s);
        });
    ASSERT_TRUE(pumpUntil([&] { return s.pending() == 0; }));
    EXPECT_EQ(done, (QStringList{"a", "b", "c"}));
    EXPECT_NE(jobThread, QThread::currentThread());
    EXPECT_EQ(recorder_session::current(), nullptr);
    s.stop();
    EXPECT_FALSE(s.threaded());
}

TEST(JobQueue, QuestionsAndProgressOfAJobAreAnsweredOnTheWindowThread)
{
    platform::scripted_prompt answers;
    answers.push_answer(platform::prompt_answer::No);
    answers.push_choice(QStringLiteral("/data/x.pnd"));
    platform::set_prompt(&answers);
    QObject window;
    recorder_session s;
    QList<float> percents;
    QThread* progressThread = nullptr;
    s.set_progress({[](const QString&) {}, [&](float p) {
                        percents << p;
                        progressThread = QThread::currentThread();
                    }},
                   &window);
    s.set_prompt_context(&window);
    s.start();
    platform::prompt_answer answer = platform::prompt_answer::Ok;
    std::optional<QString> chosen;
    s.post("ask", [&] {
        answer = session().prompt().message("Erase?", "Tessaly", platform::prompt_icon::Question, platform::prompt_buttons::YesNo);
        chosen = session().prompt().choose_open_file("Open", "/data", "*.pnd");
        session().report_percent(50.0f);
    });
    ASSERT_TRUE(pumpUntil([&] { return s.pending() == 0 && !percents.isEmpty(); }));
    EXPECT_EQ(answer, platform::prompt_answer::No);
    EXPECT_EQ(chosen, std::optional<QString>("/data/x.pnd"));
    ASSERT_EQ(answers.asked().size(), 2u);
    EXPECT_EQ(answers.asked()[0].text, "Erase?");
    EXPECT_EQ(percents, QList<float>{50.0f});
    EXPECT_EQ(progressThread, QThread::currentThread());
    s.stop();
    platform::set_prompt(nullptr);
}

TEST(JobQueue, BackgroundJobsReportNoProgress)
{
    QObject window;
    recorder_session s;
    QStringList captions;
    QList<float> percents;
    s.set_progress({[&](const QString& c) { captions << c; }, [&](float p) { percents << p; }}, &window);
    s.start();
    s.post("background", [] {
        quiet_reports quiet(session());
        session().report_caption("Loading Channel nr 8");
        session().report_percent(10.0f);
    });
    // The scope ends with its job: the next job reports as usual.
    s.post("download", [] {
        session().report_caption("Records download");
        session().report_percent(20.0f);
    });
    ASSERT_TRUE(pumpUntil([&] { return s.pending() == 0 && !percents.isEmpty(); }));
    EXPECT_EQ(captions, QStringList{"Records download"});
    EXPECT_EQ(percents, QList<float>{20.0f});
    s.stop();
}

TEST(JobQueue, StopAbortsTheLinkAndLetsQueuedJobsEndAt68)
{
    recorder_session s;
    DeviceRecord& d = s.links()(1);
    d.IdSlave = 1;
    d.IfType = kIfModbusTcp;
    d.IpAddress = QStringLiteral("127.0.0.1");
    s.start();
    std::atomic<int> status{-1};
    s.post("read", [&] { status = ReadHoldingRegisters(1, 0, 1, 1000).status; });
    s.stop();
    EXPECT_EQ(status.load(), kMbLinkUnusable);
}

// Sessions sharing the links: a job of the program's session (exclusive) and
// a line's (shared) never overlap, and a line that stops while its job waits
// for the links does not wait on (whoever stops it may be what the program's
// job waits for).
TEST(LinkAccess, ExclusiveJobsRunAloneAndAStoppingSessionNeverWaits)
{
    auto access = std::make_shared<link_access>();
    recorder_session program;
    recorder_session line;
    program.set_link_access(access, true);
    line.set_link_access(access, false);
    program.start();
    line.start();
    std::mutex lock;
    std::vector<std::string> order;
    const auto note = [&](const std::string& what) {
        std::lock_guard guard(lock);
        order.push_back(what);
    };
    std::atomic<bool> inside{false}, release{false};
    program.post("long", [&] {
        note("program in");
        inside = true;
        while (!release)
            QThread::msleep(2);
        note("program out");
    });
    for (int i = 0; i < 30000 && !inside; ++i) // a bound that only catches a hang
        QThread::msleep(1);
    ASSERT_TRUE(inside.load());
    // The line's jobs wait for the program's; its stop does not, even past a
    // job that allows exchanges again (as InitComm does).
    line.post("init", [&] {
        session().clear_abort();
        note("line init");
    });
    line.post("step", [&] { note("line step"); });
    line.stop();
    release = true;
    program.post("after", [&] { note("program after"); });
    program.stop();
    // The line's jobs ran without the links, as the line stopped.
    EXPECT_EQ(order, (std::vector<std::string>{"program in", "line init", "line step", "program out", "program after"}));
}

// A download from the simulated recorder on the session's thread, held inside
// an exchange until the test lets the recorder answer: the test's thread (the
// window's) handles its events meanwhile, and a job its timer posts runs after
// the download, never inside it. Nothing here depends on time.
TEST(JobQueue, WindowThreadRunsDuringADownloadAndATimersJobWaitsForIt)
{
    QTemporaryDir root;
    qputenv("TESSALY_ROOT", root.path().toLocal8Bit());
    platform::manual_clock clock;
    clock.set_real_grace_ms(30000);
    platform::set_app_clock(&clock);

    peers::PelionSetup setup;
    auto recorder = std::make_shared<peers::PelionRecorder>(setup);
    for (int i = 0; i < 5; ++i)
        recorder->addUsageLine(peers::PelionUsageRecord(2025, 3, 1, 10, i, "Line " + std::to_string(i)));
    peers::held_reply hold;
    peers::SimulatedRecorder sim(hold.wrap(peers::PelionRecorderMap(recorder), 20));

    recorder_session s;
    peers::ConnectSlotOne(sim, peers::Link::RtuOverTcp, s).VersionNumber = setup.firmware;
    std::mutex m;
    QStringList order;
    s.set_job_observer([&](const QString& name, bool started) {
        std::lock_guard lock(m);
        order << name + (started ? " start" : " end");
    });
    s.start();

    one_based_vector<UsageLogRecord> into(10);
    std::int16_t nbLogs = 0;
    std::atomic<int> status{-1};
    s.post("download", [&] { status = ReadPelionUsageLog(1, nbLogs, true, into); });
    ASSERT_TRUE(hold.waitHeld()) << "download ended with " << status.load(); // the session is inside an exchange

    bool handled = false;
    QTimer::singleShot(0, [&] { handled = true; });
    bool timerFired = false;
    QTimer::singleShot(0, [&] {
        timerFired = true;
        s.post("timer", [] {});
    });
    ASSERT_TRUE(pumpUntil([&] { return handled && timerFired; }));
    {
        std::lock_guard lock(m);
        EXPECT_EQ(order, QStringList{"download start"});
    }

    hold.release();
    ASSERT_TRUE(pumpUntil([&] { return s.pending() == 0; }));
    EXPECT_EQ(order, (QStringList{"download start", "download end", "timer start", "timer end"}));
    EXPECT_EQ(status.load(), kMbOk);
    EXPECT_EQ(nbLogs, 5);
    EXPECT_EQ(into(5).Texte, QStringLiteral("Line 4"));
    s.stop();
    platform::set_app_clock(nullptr);
    qunsetenv("TESSALY_ROOT");
}

TEST(JobQueue, RequestOutsideAnySessionGets68AndSendsNothing)
{
    // A thread of its own, so that no session of another test is current.
    // The refusal is a critical message: expected here.
    expected_critical refusal;
    std::atomic<int> status{-1};
    QThread* t = QThread::create([&] {
        ASSERT_EQ(recorder_session::current(), nullptr);
        status = ReadHoldingRegisters(1, 0, 1, 1000).status;
    });
    t->start();
    t->wait();
    delete t;
    EXPECT_EQ(status.load(), kMbLinkUnusable);
    EXPECT_EQ(refusal.seen(), 1);
}
