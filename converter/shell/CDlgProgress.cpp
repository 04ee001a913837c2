#include "shell/CDlgProgress.h"

#include "engine/engine_texts.h"
#include "shell/gui_thread.h"
#include "shell/top_level.h"
#include "shell/window_texts.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace tabulon {

Q_LOGGING_CATEGORY(lcProgress, "tabulon.progress")

namespace {

// The worker thread: runs the dialog's worker body.
class WorkerThread final : public QThread {
public:
    explicit WorkerThread(std::function<void()> body) : m_body(std::move(body)) {}

protected:
    void run() override { m_body(); }

private:
    std::function<void()> m_body;
};

} // namespace

CDlgProgress::CDlgProgress(const QString& title, bool cancellable, QWidget* parent)
    : QDialog(parent), m_title(title), m_cancellable(cancellable)
{
    setObjectName(QStringLiteral("CDlgProgress"));
    setWindowTitle(WindowText(title));
    // No close box: the dialog ends only through its worker.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    m_cancel = new QPushButton(WindowText("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    connect(m_cancel, &QPushButton::clicked, this, &CDlgProgress::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_progress);
    layout->addWidget(m_status);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(m_cancel);
    layout->addLayout(row);
    if (!m_cancellable)
        m_cancel->hide();
    resize(360, sizeHint().height());
    PrepareTopLevel(this);
    setModal(true);
}

CDlgProgress::~CDlgProgress()
{
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

int CDlgProgress::DoModal()
{
    m_progress->setValue(0);
    // The worker starts once the modal loop runs, so that everything it hands over
    // is served by that loop, and once the window has been drawn: a question the
    // worker asks at once then has a drawn window behind it (which goes on painting
    // in the question's own loop). A window that is not drawn in time (its frame
    // hidden) does not hold the worker back.
    m_startPending = true;
    QTimer::singleShot(kLongestWaitForPaintMs, this, &CDlgProgress::startWorker);
    return exec();
}

bool CDlgProgress::event(QEvent* event)
{
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::Paint && m_startPending)
        QTimer::singleShot(0, this, &CDlgProgress::startWorker);
    return handled;
}

void CDlgProgress::startWorker()
{
    if (!m_startPending)
        return;
    m_startPending = false;
    if (!StartWorkerThread()) {
        m_workerFailed = true;
        ReportFailure(text::kWorkerNotStarted, QString());
        accept();
    }
}

bool CDlgProgress::StartWorkerThread()
{
    m_started.start();
    m_thread = new WorkerThread([this] { ProgressThreadProc(); });
    m_thread->setObjectName(QStringLiteral("tabulon-worker"));
    m_thread->start();
    return m_thread->isRunning() || m_thread->isFinished();
}

void CDlgProgress::ProgressThreadProc()
{
    QString failure;
    try {
        SetStatusText(0, 0);
        Run();
    } catch (const std::exception& e) {
        failure = QString::fromLocal8Bit(e.what());
        if (failure.isEmpty())
            failure = QStringLiteral("?");
    } catch (...) {
        failure = QStringLiteral("?");
    }
    m_failure = failure;
    // The end is handed over through the same queue as every other call, after the
    // results are complete.
    PostToGuiThread([this] { Finish(); });
}

void CDlgProgress::Finish()
{
    if (m_thread)
        m_thread->wait();
    if (!m_failure.isEmpty()) {
        m_workerFailed = true;
        qCInfo(lcProgress) << "conversion ended by an exception:" << m_failure;
        ReportFailure(text::kWorkerFailed, m_failure);
    }
    accept();
}

void CDlgProgress::ReportFailure(int textId, const QString& detail)
{
    const QString message = detail.isEmpty() ? LoadText(textId) : LoadText(textId) + QLatin1Char('\n') + detail;
    if (m_reporter) {
        m_reporter->DetailText(message, false);
        return;
    }
    QMessageBox::warning(parentWidget(), LoadText(text::kAppTitle), message);
}

void CDlgProgress::PostProgressPos(int position)
{
    PostToGuiThread([this, position] {
        m_progress->setValue(std::clamp(position, 0, 100));
    });
}

void CDlgProgress::SetStatusText(int percent, int stage)
{
    static constexpr int kStageTexts[] = {text::kReadingData, text::kSettingUp, text::kRefreshingScreen};
    if (stage < 0 || stage > 2)
        return;
    const QString line = QString::number(percent) + QStringLiteral("% - ") + LoadText(kStageTexts[stage]);
    RunOnGuiThread([this, line, percent, stage] {
        m_status->setText(line);
        if (m_observer)
            m_observer(percent, stage);
    });
}

void CDlgProgress::DisableCancel()
{
    RunOnGuiThread([this] {
        m_cancel->setEnabled(false);
        repaint();
    });
}

void CDlgProgress::HoldFor(int milliseconds)
{
    // Counted from the start of the worker: a load whose text is shown in a second
    // stage is held once, not once a stage.
    const qint64 left = m_started.isValid() ? kShownAtLeastMs - m_started.elapsed() : milliseconds;
    const qint64 hold = std::min<qint64>(milliseconds, left);
    if (hold > 0)
        QThread::msleep(static_cast<unsigned long>(hold));
}

void CDlgProgress::reject()
{
    if (m_cancellable)
        m_cancelled.store(1);
}

void CDlgProgress::closeEvent(QCloseEvent* event)
{
    event->ignore();
    reject();
}

int CDlgProgress::ProgressPosition() const { return m_progress->value(); }
QString CDlgProgress::StatusText() const { return m_status->text(); }
bool CDlgProgress::CancelEnabled() const { return m_cancel->isEnabled(); }
bool CDlgProgress::CancelVisible() const { return !m_cancel->isHidden(); }

} // namespace tabulon
