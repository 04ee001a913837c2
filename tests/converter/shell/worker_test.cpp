// The progress dialog and its worker thread, and the five conversion workers against
// the direct calls of the engine.
#include "window_fixture.h"

#include "engine/dtl_to_csv.h"
#include "engine/engine_texts.h"
#include "engine/evt_to_csv.h"
#include "engine/sqlite_datalog.h"
#include "engine/sqlite_kind.h"
#include "shell/progress_workers.h"

#include <QEvent>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <stdexcept>

using namespace tabulon;
using namespace tabulon::test;

namespace {

// Each test builds workers against the thread-checking interface and a view that records the text
// it was given and notes any call made off the window's thread.
class Workers : public ::testing::Test {
protected:
    QTemporaryDir dir;
    LogFiles logs{dir.path()};
    ThreadCheckingUi ui;
    RecordingView view;

    // Reads a whole file. A failed open is flagged and returns empty bytes.
    QByteArray read(const QString& path)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    // The wiring every worker needs before DoModal: the question interface, open mode and the
    // recording view.
    void prepare(ConversionWorker& w)
    {
        w.ui = &ui;
        w.options.mode = kModeOpen;
        w.view = &view;
    }
};

// A worker whose body is given.
class BodyWorker final : public CDlgProgress {
public:
    // The title is "Loading". When cancellable is false, the dialog shows no Cancel button, as a
    // test below checks.
    explicit BodyWorker(std::function<int(BodyWorker&)> body, bool cancellable = true)
        : CDlgProgress(QStringLiteral("Loading"), cancellable), m_body(std::move(body))
    {
    }
    // The work the dialog starts. The body receives the dialog so it can report status or reach
    // the window's thread.
    int Run() override { return m_body(*this); }
    // When set, starting the worker thread fails, so the body never runs.
    bool startFails = false;

protected:
    bool StartWorkerThread() override { return startFails ? false : CDlgProgress::StartWorkerThread(); }

private:
    std::function<int(BodyWorker&)> m_body;
};

} // namespace

TEST_F(Workers, EachWorkerGivesTheTextOfTheDirectCall)
{
    const QString dtl = logs.dtl("a.dtl", 300);
    const QString evtA = logs.evt("a.evt", evtfixture::kLayoutA, 40);
    const QString evtB = logs.evt("b.evt", evtfixture::kLayoutB, 40);
    const QString events = logs.eventDb("events.db");
    const QString data = logs.dataDb("data.db");
    const QString ops = logs.opLogDb("ops.db");

    struct Case {
        const char* name;
        std::function<TextChunks()> direct;
        std::function<std::unique_ptr<ConversionWorker>()> worker;
    };
    // The direct call and the worker each read their own copy of the same bytes.
    QByteArray dtlBytes = read(dtl), dtlCopy = read(dtl), aBytes = read(evtA), bBytes = read(evtB);
    // Separate converters for the worker and the direct call, so the rows each keeps can be
    // compared at the end.
    EventDbConverter eventConverter, eventDirect;
    OpLogDbConverter opConverter, opDirect;
    DbKindResult opKind;
    {
        // The operation log's kind is detected once, in its own scope, and shared by the direct
        // call and the worker.
        auto ctx = MakeContext(ui, kModeOpen);
        ASSERT_TRUE(DetectDbKind(ops, ctx, opKind));
    }
    // Builds a case for one ".evt" buffer; the layout out-value is not compared.
    auto evtCase = [&](QByteArray& bytes) {
        return Case{"evt",
                    [&] {
                        TextChunks chunks;
                        std::uint8_t layout = 0;
                        auto ctx = MakeContext(ui, kModeOpen);
                        EXPECT_TRUE(EvtDispatch(ctx, reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                                bytes.size(), chunks, layout));
                        return chunks;
                    },
                    [&] {
                        auto w = std::make_unique<CProgressThreadEVT>();
                        w->source = SourceOf(bytes);
                        return std::unique_ptr<ConversionWorker>(std::move(w));
                    }};
    };
    const Case cases[] = {
        {"dtl",
         [&] {
             TextChunks chunks;
             ChannelSettings channels;
             auto ctx = MakeContext(ui, kModeOpen);
             EXPECT_TRUE(DtlRowsToCsv(ctx, SourceOf(dtlCopy), chunks, channels));
             return chunks;
         },
         [&] {
             auto w = std::make_unique<CProgressThreadDTL>();
             w->source = SourceOf(dtlBytes);
             return std::unique_ptr<ConversionWorker>(std::move(w));
         }},
        evtCase(aBytes),
        evtCase(bBytes),
        {"event db",
         [&] {
             CsvChunkOutput out;
             LogDateRange range;
             EventLanguageChoice language;
             auto ctx = MakeContext(ui, kModeOpen);
             EXPECT_TRUE(eventDirect.EventDbToCsv(events, ctx, ctx.Options().eventColumns, language, range, out));
             return out.Take();
         },
         [&] {
             auto w = std::make_unique<CProgressThreadEvtDB>();
             w->converter = &eventConverter;
             w->path = events;
             return std::unique_ptr<ConversionWorker>(std::move(w));
         }},
        {"data db",
         [&] {
             TextChunks chunks;
             ChannelSettings channels;
             LogDateRange range;
             auto ctx = MakeContext(ui, kModeOpen);
             EXPECT_TRUE(DtlDbRowsToCsv(chunks, data, channels, ctx, range, nullptr, nullptr));
             return chunks;
         },
         [&] {
             auto w = std::make_unique<CProgressThreadDtlDB>();
             w->path = data;
             return std::unique_ptr<ConversionWorker>(std::move(w));
         }},
        {"operation log",
         [&] {
             CsvChunkOutput out;
             LogDateRange range;
             auto ctx = MakeContext(ui, kModeOpen);
             EXPECT_TRUE(opDirect.OpLogDbOpen(ops, ctx, opKind, range));
             EXPECT_TRUE(opDirect.OpLogRowsToCsv(opKind, ctx, out));
             return out.Take();
         },
         [&] {
             auto w = std::make_unique<CProgressThreadOpLogDB>();
             w->converter = &opConverter;
             w->path = ops;
             w->kind = opKind;
             return std::unique_ptr<ConversionWorker>(std::move(w));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The direct text comes first. A non-empty check keeps the comparison from passing on two
        // empty texts.
        const QString expected = Joined(c.direct());
        ASSERT_FALSE(expected.isEmpty());
        std::unique_ptr<ConversionWorker> w = c.worker();
        prepare(*w);
        // Cleared so each check sees only this worker's text.
        view.shown.clear();
        w->DoModal();
        // 1 is a finished conversion.
        EXPECT_EQ(w->result, 1);
        EXPECT_EQ(Joined(w->chunks), expected);
        // The worker also filled the view, through the user-interface thread.
        EXPECT_EQ(view.shown, expected);
        // Showing the text disables Cancel.
        EXPECT_FALSE(w->CancelEnabled());
    }
    EXPECT_EQ(ui.offGuiCalls.load(), 0);
    EXPECT_EQ(view.offGuiCalls, 0);
    // The dialogs the readers asked for (data series of both data logs, the date
    // ranges of the SQLite logs) were shown on the user-interface thread.
    EXPECT_GE(ui.dataSeriesShown, 4);
    EXPECT_GE(ui.dateDialogsShown, 6);
    EXPECT_EQ(eventConverter.Rows().size(), eventDirect.Rows().size());
    // The operation log holds one inserted row.
    EXPECT_EQ(opConverter.Rows().size(), 1u);
}

TEST_F(Workers, CancelAtHalfWayStopsTheConversionAndShowsNothing)
{
    QByteArray bytes = read(logs.dtl("big.dtl", 4000));
    CProgressThreadDTL w;
    prepare(w);
    w.source = SourceOf(bytes);
    int lastPercent = -1;
    QString statusAtCancel;
    // At the first stage-0 report of 50% or more, the observer saves the status line and clicks
    // Cancel. The empty-string guard makes it click once.
    w.SetStatusObserver([&](int percent, int stage) {
        lastPercent = percent;
        if (stage == 0 && percent >= 50 && statusAtCancel.isEmpty()) {
            statusAtCancel = w.StatusText();
            EXPECT_TRUE(w.CancelEnabled());
            w.findChild<QPushButton*>(QStringLiteral("cancel"))->click();
            // Cancel does not close the dialog: the worker does.
            EXPECT_TRUE(w.isVisible());
        }
    });
    w.DoModal();
    EXPECT_EQ(statusAtCancel, QStringLiteral("50% - Reading data"));
    // No progress report came after the cancelled step.
    EXPECT_EQ(lastPercent, 50);  // no step after the cancelled one
    // A cancelled worker gives result 0 and shows nothing.
    EXPECT_EQ(w.result, 0);
    EXPECT_TRUE(view.shown.isEmpty());
    EXPECT_TRUE(w.IsCancelled());
}

TEST_F(Workers, StatusLineAndProgressOfTheDialog)
{
    // PostProgressPos moves the bar to 43 without an observer call. seen holds only two entries,
    // so the stage-9 call did not reach the observer either.
    BodyWorker w([](BodyWorker& self) {
        self.SetStatusText(42, 1);
        self.PostProgressPos(43);
        self.SetStatusText(7, 9);  // another stage leaves the text
        return 0;
    });
    QStringList seen;
    w.SetStatusObserver([&](int, int) { seen << w.StatusText(); });
    // The dialog ends accepted even though the body returned 0.
    EXPECT_EQ(w.DoModal(), QDialog::Accepted);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("0% - Reading data"), QStringLiteral("42% - Setting up")}));
    EXPECT_EQ(w.ProgressPosition(), 43);
    EXPECT_TRUE(w.CancelVisible());

    // A dialog that cannot be cancelled: rejecting it neither shows Cancel nor marks it cancelled.
    BodyWorker fixed([](BodyWorker& self) {
        self.reject();  // Escape / Cancel of a dialog that cannot be cancelled
        return 0;
    }, false);
    fixed.DoModal();
    EXPECT_FALSE(fixed.CancelVisible());
    EXPECT_FALSE(fixed.IsCancelled());
}

TEST_F(Workers, ExceptionInTheWorkerEndsTheDialogWithAMessage)
{
    bool after = false;
    BodyWorker w([&](BodyWorker&) -> int {
        throw std::runtime_error("disk vanished");
        // Never reached. after staying false shows the body ended at the throw.
        after = true;
    });
    w.SetFailureReporter(&ui);
    // The exception ends the dialog normally, with a single box whose text begins with the
    // worker-failed message and contains the exception's message.
    EXPECT_EQ(w.DoModal(), QDialog::Accepted);
    EXPECT_TRUE(w.WorkerFailed());
    EXPECT_FALSE(after);
    ASSERT_EQ(ui.boxDetails.size(), 1u);
    EXPECT_TRUE(ui.boxDetails[0].startsWith(LoadText(text::kWorkerFailed)));
    EXPECT_TRUE(ui.boxDetails[0].contains(QStringLiteral("disk vanished")));

    // The same for a real worker: its result stays 0.
    QByteArray bytes = read(logs.dtl("c.dtl", 10));
    CProgressThreadDTL dtl;
    prepare(dtl);
    dtl.source = SourceOf(bytes);
    dtl.SetFailureReporter(&ui);
    // The observer throws at the first status report, so the conversion fails before showing
    // anything.
    dtl.SetStatusObserver([](int, int) { throw std::runtime_error("window gone"); });
    dtl.DoModal();
    EXPECT_EQ(dtl.result, 0);
    EXPECT_TRUE(dtl.WorkerFailed());
    EXPECT_TRUE(view.shown.isEmpty());
}

TEST_F(Workers, WorkerThatCannotStartClosesTheDialogWithAMessage)
{
    bool ran = false;
    BodyWorker w([&](BodyWorker&) {
        ran = true;
        return 0;
    });
    w.startFails = true;
    w.SetFailureReporter(&ui);
    // The dialog still ends accepted, with only the not-started message.
    EXPECT_EQ(w.DoModal(), QDialog::Accepted);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(w.WorkerFailed());
    ASSERT_EQ(ui.boxDetails.size(), 1u);
    EXPECT_EQ(ui.boxDetails[0], LoadText(text::kWorkerNotStarted));
}

// A question asked at once by the worker (the date range of a SQLite log, the
// event-log language) finds the "Loading" window drawn behind it, and the window
// goes on painting while the question waits.
TEST_F(Workers, TheProgressWindowIsDrawnBeforeAndWhileAQuestionWaits)
{
    // Counts paint events delivered to the dialog it filters.
    struct PaintCounter : QObject {
        std::atomic<int> paints{0};
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                ++paints;
            return QObject::eventFilter(watched, event);
        }
    } counter;
    int paintsAtQuestion = -1;
    int paintsWhileWaiting = -1;
    // The body, running on the worker, blocks until the lambda has run on the window's thread.
    // Paints counted on entry show the window was drawn first. A nested loop then asks for a
    // repaint at 50 ms and quits 50 ms later, so the count must grow while the question waits.
    BodyWorker w([&](BodyWorker& self) {
        RunOnGuiThread([&] {
            paintsAtQuestion = counter.paints;
            // The question's own loop: the window behind it is asked to repaint.
            QEventLoop loop;
            QTimer::singleShot(50, &loop, [&] {
                self.update();
                QTimer::singleShot(50, &loop, &QEventLoop::quit);
            });
            loop.exec();
            paintsWhileWaiting = counter.paints;
        });
        return 0;
    });
    // Installed before DoModal, so the first paint is counted.
    w.installEventFilter(&counter);
    w.DoModal();
    EXPECT_GT(paintsAtQuestion, 0);
    EXPECT_GT(paintsWhileWaiting, paintsAtQuestion);
}

// A long text reaches the view in pieces of whole lines, one hand-over each, so the
// window's thread serves its other events between them.
TEST_F(Workers, ALongTextReachesTheViewInPiecesOfWholeLines)
{
    // SetWholeText starts a new list and each append adds one piece, so the list shows how the
    // text was handed over.
    struct PieceView : EditView {
        void SetWholeText(const QString& text) override { pieces = {text}; }
        void AppendAtCaret(const QString& text) override { pieces << text; }
        QStringList pieces;
    } inner;
    QString text;
    // 40000 lines, long enough to be split into pieces.
    for (int i = 0; i < 40000; ++i)
        text += QStringLiteral("\"2024/01/01\",\"%1\",\"18.070000\"\r\n").arg(i);
    BodyWorker w([&](BodyWorker&) {
        // The wrapper is built on the worker and passes each call to inner on the window's thread.
        GuiThreadEditView view(inner);
        view.SetWholeText(QStringLiteral("\"Date\"\r\n"));
        view.AppendAtCaret(text);
        return 0;
    });
    w.DoModal();
    // More than three pieces: the header plus an append split at least three ways.
    ASSERT_GT(inner.pieces.size(), 3);
    // Without the header piece, the pieces join back to the exact text: nothing lost, doubled or
    // reordered.
    EXPECT_EQ(inner.pieces.mid(1).join(QString()), text);
    // Every piece, header included, ends on a whole line.
    for (const QString& piece : inner.pieces)
        EXPECT_TRUE(piece.endsWith(QLatin1Char('\n')));
}

// A log cut inside a record, opened in the window: its whole records are shown and a
// box, asked for from the worker thread and shown by the window's thread, says so.
TEST_F(Workers, LogCutInsideARecordIsShownWholeAndSaidInABox)
{
    // Extra bytes are appended after the last whole record of each log.
    QByteArray dtl = read(logs.dtl("cut.dtl", 45)) + QByteArray("\x10\x27\x00", 3);
    QByteArray evt = read(logs.evt("cut.evt", evtfixture::kLayoutB, 5)) + QByteArray("\x10\x27\x00\x66", 4);
    CProgressThreadDTL data;
    prepare(data);
    data.source = SourceOf(dtl);
    data.DoModal();
    EXPECT_EQ(data.result, 1);
    CProgressThreadEVT events;
    prepare(events);
    events.source = SourceOf(evt);
    events.DoModal();
    EXPECT_EQ(events.result, 1);
    EXPECT_EQ(ui.offGuiCalls.load(), 0);
    const QString said = QStringLiteral("The log ends inside a record (the file is cut short): the %1 whole records "
                                        "before it were converted.");
    // The counts are the whole records written: 45 and 5.
    EXPECT_EQ(ui.boxDetails, (std::vector<QString>{said.arg(45), said.arg(5)}));
    // 46 line ends: the header plus 45 records; below, the header plus 5 events.
    EXPECT_EQ(Joined(data.chunks).count(QStringLiteral("\r\n")), 46);
    EXPECT_EQ(Joined(events.chunks).count(QStringLiteral("\r\n")), 6);
}
