// submit() and the step engine: jobs hand their values back to the thread
// that made the session, and sequences of phases go on from completions
// without any nested event loop.
#include "recorder_access/step_engine.h"

#include "platform/prompt.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <mutex>

using namespace tessaly;

namespace {

// Runs one event loop (level 1) until done holds; false after 30 s (a hang).
bool runUntil(const std::function<bool()>& done)
{
    // Runs exactly one QEventLoop, so code called from it sees loop level 1. The 1 ms timer polls
    // done and quits with 0; the 30 s single-shot exits with 1, so exec()'s result tells success
    // from a hang.
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(1);
    QTimer hang;
    hang.setSingleShot(true);
    QObject::connect(&hang, &QTimer::timeout, &loop, [&] { loop.exit(1); });
    hang.start(30000);
    // A condition that already holds returns without entering the loop at all.
    if (done())
        return true;
    return loop.exec() == 0;
}

// Counts how many are held now; released on destruction.
struct holder {
    // Counts up on construction and down on destruction, so a test can see when the last
    // shared_ptr copy captured by a phase is released.
    explicit holder(int& count) : m_count(count) { ++m_count; }
    ~holder() { --m_count; }
    int& m_count;
};

} // namespace

TEST(Submit, ValuesComeBackInOrderOnTheThreadThatMadeTheSession)
{
    recorder_session s;
    s.start();
    QObject context;
    QList<int> values;
    QList<bool> onSessionThread;
    QList<bool> doneOnCaller;
    std::mutex m;
    // Each job returns i*10 and records whether it ran off the caller's thread; each completion
    // records whether it ran on context's thread.
    for (int i = 1; i <= 3; ++i)
        s.submit(
            QStringLiteral("job %1").arg(i),
            [i, &m, &onSessionThread, caller = QThread::currentThread()] {
                std::lock_guard lock(m);
                onSessionThread << (QThread::currentThread() != caller);
                return i * 10;
            },
            &context, [&](int v) {
                values << v;
                doneOnCaller << (QThread::currentThread() == context.thread());
            });
    // Completions are queued to context's thread, so none is delivered until an event loop runs.
    EXPECT_TRUE(values.isEmpty()); // never delivered from inside submit
    ASSERT_TRUE(runUntil([&] { return values.size() == 3; }));
    EXPECT_EQ(values, (QList<int>{10, 20, 30}));
    EXPECT_EQ(onSessionThread, (QList<bool>{true, true, true}));
    EXPECT_EQ(doneOnCaller, (QList<bool>{true, true, true}));
    s.stop();
}

TEST(Submit, ADestroyedContextGetsNoCompletionAndAVoidJobCompletes)
{
    recorder_session s;
    s.start();
    // The context is destroyed while the held job still spins. The void job is queued after it, so
    // when voidDone is set the held job has ended, and lost staying false shows its completion was
    // dropped.
    auto context = std::make_unique<QObject>();
    bool lost = false;
    bool voidDone = false;
    std::atomic<bool> release{false};
    s.submit("held", [&] {
        while (!release.load())
            QThread::msleep(1);
        return 1;
    }, context.get(), [&](int) { lost = true; });
    // A void job with a null context still gets its completion.
    s.submit("void", [] {}, nullptr, [&] { voidDone = true; });
    context.reset();
    release = true;
    ASSERT_TRUE(runUntil([&] { return voidDone; }));
    EXPECT_FALSE(lost);
    s.stop();
}

TEST(Submit, AJobQueuedWhenTheSessionStopsEndsAt68AndOnesAskedMeanwhileAreRefused)
{
    recorder_session s;
    s.start();
    QObject context;
    std::atomic<bool> aborted{false};
    QList<QString> done;
    // This job spins until stop() aborts the session, then submits "inner" during the stop;
    // "inner" is refused and its completion never comes.
    s.submit("running", [&] {
        while (!session().aborted())
            QThread::msleep(1);
        // Asked while the session stops: refused, its completion never comes.
        session().submit("inner", [] { return 0; }, &context, [&](int) { done << "inner"; });
        return 0;
    }, &context, [&](int) { done << "running"; });
    // Queued behind the running job, this one still runs after the abort and returns 68, and its
    // completion is delivered.
    s.submit("queued", [&] {
        aborted = session().aborted();
        return 68;
    }, &context, [&](int v) { done << QStringLiteral("queued %1").arg(v); });
    // stop() returns only after the queued job ran, which is why aborted is already true on the
    // next line.
    s.stop();
    EXPECT_TRUE(aborted.load());
    // The completions posted to context's thread are delivered only here; done shows "running",
    // then "queued 68", and no "inner".
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(done, (QList<QString>{"running", "queued 68"}));
}

TEST(Submit, AQuestionOfAJobDuringStopGetsTheAnswerThatChangesNothingWithoutTheWindow)
{
    QObject window;
    recorder_session s;
    s.set_prompt_context(&window);
    s.start();
    std::atomic<bool> inJob{false};
    std::atomic<int> answer{-1};
    s.post("ask", [&] {
        inJob = true;
        while (!session().aborted())
            QThread::msleep(1);
        answer = static_cast<int>(session().prompt().message("?", "t", platform::prompt_icon::Question,
                                                             platform::prompt_buttons::YesNo));
    });
    // This busy wait pumps no events, and stop() serves none either, so the job's question cannot
    // reach the window and gets No.
    while (!inJob.load())
        QThread::msleep(1);
    // The window's thread does not serve events inside stop(): the question
    // cannot reach it and gets a dismissed box's answer (the program is
    // closing: a Yes could erase a recorder).
    s.stop();
    EXPECT_EQ(answer.load(), static_cast<int>(platform::prompt_answer::No));
}

TEST(StepEngine, PhasesRunInOrderAndJobValuesAreAppliedOnTheWindowThread)
{
    recorder_session s;
    s.start();
    step_engine engine(s);
    QStringList trace;
    QList<int> levels;
    QThread* window = QThread::currentThread();
    std::vector<step_phase> phases{
        {"first", [&](step_run&) { trace << "first"; }},
        {"job", [&](step_run& run) {
             trace << "job asked";
             run.job("double", [] { return 21 * 2; }, [&](step_run&, int v) {
                 trace << QStringLiteral("applied %1").arg(v);
                 levels << QThread::currentThread()->loopLevel();
                 EXPECT_EQ(QThread::currentThread(), window);
             });
         }},
        {"last", [&](step_run&) { trace << "last"; }},
    };
    QStringList ended;
    QObject::connect(&engine, &step_engine::finished, [&](const QString& n) { ended << n; });
    // start() runs phases synchronously until one asks for a job: "first" and "job asked" are
    // already traced when it returns, while the job's value is applied later from the event loop
    // before "last".
    ASSERT_TRUE(engine.start("sequence", std::move(phases)));
    EXPECT_EQ(trace, (QStringList{"first", "job asked"}));
    EXPECT_TRUE(engine.running());
    // Refused while a sequence is running; the running one is unaffected.
    EXPECT_FALSE(engine.start("second", {})); // one sequence at a time
    ASSERT_TRUE(runUntil([&] { return !engine.running(); }));
    EXPECT_EQ(trace, (QStringList{"first", "job asked", "applied 42", "last"}));
    // Level 1 is runUntil's own loop.
    EXPECT_EQ(levels, QList<int>{1}); // applied from the one event loop, never a nested one
    EXPECT_EQ(ended, QStringList{"sequence"});
    s.stop();
}

TEST(StepEngine, AStepMachineLoopsOnTimersAndJumpsAndReleasesWhatItHoldsAtTheEnd)
{
    recorder_session s;
    s.start();
    step_engine engine(s);
    int held = 0;
    auto state = std::make_shared<holder>(held);
    auto count = std::make_shared<int>(0);
    // Trace: poll takes count to 1, "next due" waits and jumps back; poll takes it to 2; poll
    // takes it to 3 and jumps to phase 2, whose finish() keeps "never" from running.
    std::vector<step_phase> phases{
        {"poll", [state, count](step_run& run) {
             // The job gets a copy of *count taken when the phase runs, so only the completion on
             // the window thread writes count.
             run.job("step", [n = *count] { return n + 1; }, [count](step_run& r, int v) {
                 *count = v;
                 if (v == 3)
                     r.go_to(2);
             });
         }},
        {"next due", [](step_run& run) {
             // The loop back to poll is paced by a 1 ms wait rather than taken at once.
             run.wait(std::chrono::milliseconds(1));
             run.go_to(0);
         }},
        {"done", [](step_run& run) { run.finish(); }},
        {"never", [](step_run&) { ADD_FAILURE() << "ran past finish"; }},
    };
    // held stays 1 because the poll phase's lambda keeps a copy of state; held 0 after the run
    // shows the engine released its phases.
    state.reset();
    EXPECT_EQ(held, 1);
    ASSERT_TRUE(engine.start("machine", std::move(phases)));
    ASSERT_TRUE(runUntil([&] { return !engine.running(); }));
    EXPECT_EQ(*count, 3);
    EXPECT_EQ(held, 0);
    s.stop();
}

TEST(StepEngine, CancelDropsTheJobsValueAndReleasesAtOnce)
{
    recorder_session s;
    s.start();
    step_engine engine(s);
    int held = 0;
    std::atomic<bool> release{false};
    bool applied = false;
    {
        auto state = std::make_shared<holder>(held);
        ASSERT_TRUE(engine.start("cancelled",
                                 {{"job", [state, &release, &applied](step_run& run) {
                                       run.job("held", [&release] {
                                           while (!release.load())
                                               QThread::msleep(1);
                                           return 1;
                                       }, [&applied](step_run&, int) { applied = true; });
                                   }}}));
    }
    EXPECT_EQ(held, 1);
    // cancel() releases the phases at once, even though the held job is still spinning on the
    // session thread.
    engine.cancel();
    EXPECT_EQ(held, 0);
    EXPECT_FALSE(engine.running());
    // A new sequence runs; the old job's completion is dropped when it comes.
    bool second = false;
    // Its quick job is queued behind the held one, so by the time this sequence ends the old
    // completion has already arrived and been dropped.
    ASSERT_TRUE(engine.start("second", {{"job", [&](step_run& run) {
                                             run.job("quick", [] { return 2; },
                                                     [&](step_run&, int) { second = true; });
                                         }}}));
    release = true;
    ASSERT_TRUE(runUntil([&] { return !engine.running(); }));
    EXPECT_TRUE(second);
    EXPECT_FALSE(applied);
    s.stop();
}

TEST(StepEngine, APhaseMayCancelItsOwnSequenceAndAFinishedHandlerMayStartAnother)
{
    recorder_session s;
    // The session is never started; no phase here asks for a job.
    step_engine engine(s);
    QStringList trace;
    QObject::connect(&engine, &step_engine::finished, [&](const QString& n) {
        trace << "ended " + n;
        if (n == "one")
            engine.start("two", {{"b", [&](step_run&) { trace << "b"; }}});
    });
    // Everything runs inside start(): "a" cancels its own sequence so "skipped" never runs,
    // finished fires for "one", and its handler starts "two", which runs and ends before start()
    // returns.
    ASSERT_TRUE(engine.start("one", {{"a", [&](step_run&) {
                                          trace << "a";
                                          engine.cancel();
                                      }},
                                     {"skipped", [&](step_run&) { trace << "skipped"; }}}));
    EXPECT_EQ(trace, (QStringList{"a", "ended one", "b", "ended two"}));
    EXPECT_FALSE(engine.running());
}
