#pragma once
// The modal progress dialog that hosts one conversion on a worker thread: a progress
// bar, a status line and a Cancel button. Opening it starts the thread, which runs
// Run(); when Run() returns the dialog closes. Cancel only raises the cancel flag that
// the converter reads at its next progress step; the dialog stays until the worker ends.
#include "engine/conversion_ui.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <atomic>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QThread;

namespace tabulon {

class CDlgProgress : public QDialog, public ProgressDialog {
    Q_OBJECT
public:
    CDlgProgress(const QString& title, bool cancellable, QWidget* parent = nullptr);
    ~CDlgProgress() override;

    // Runs the dialog and the worker; returns when the worker has ended (QDialog::Accepted).
    int DoModal();

    // The conversion, on the worker thread. Results go into members of the subclass.
    virtual int Run() = 0;

    // ProgressDialog, called from the worker thread.
    void PostProgressPos(int position) override;
    void SetStatusText(int percent, int stage) override;
    void DisableCancel() override;
    bool IsCancelled() const override { return m_cancelled.load() != 0; }
    // Holds the worker, at most until the dialog has been up kShownAtLeastMs.
    void HoldFor(int milliseconds) override;
    static constexpr int kShownAtLeastMs = 700;
    // The worker starts at the window's first paint, or after this at the latest.
    static constexpr int kLongestWaitForPaintMs = 250;

    // True when Run() ended by an exception or the worker could not start (already
    // reported to the user); the subclass's result is then left at failure.
    bool WorkerFailed() const { return m_workerFailed; }

    // Called on the user-interface thread each time the status line is set, while the
    // worker waits for it (a Cancel pressed there is seen at the same progress step).
    void SetStatusObserver(std::function<void(int percent, int stage)> observer) { m_observer = std::move(observer); }

    // Where the dialog reports a worker that failed to start or ended by an exception
    // (the window's message boxes by default).
    void SetFailureReporter(ConversionUi* ui) { m_reporter = ui; }

    int ProgressPosition() const;
    QString StatusText() const;
    bool CancelEnabled() const;
    bool CancelVisible() const;

public slots:
    // Cancel button and Escape: raise the flag when cancellable; the dialog stays.
    void reject() override;

protected:
    // Starts the worker thread; false when it cannot be started.
    virtual bool StartWorkerThread();
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void ProgressThreadProc();
    void startWorker();
    void Finish();
    void ReportFailure(int textId, const QString& detail);

    QLabel* m_status;
    QPushButton* m_cancel;
    QProgressBar* m_progress;
    QString m_title;
    bool m_cancellable;
    std::atomic<int> m_cancelled{0};
    QThread* m_thread = nullptr;
    bool m_startPending = false;
    QElapsedTimer m_started;  // set before the worker starts
    bool m_workerFailed = false;
    QString m_failure;  // written by the worker before it hands the end over
    std::function<void(int, int)> m_observer;
    ConversionUi* m_reporter = nullptr;
};

} // namespace tabulon
