#pragma once
// A test clock for the recorder tools: a pause (a wait with nothing to wait
// for) passes at once on the program's clock; a wait for a peer's answer
// gives the peer up to graceMs of real time (longer while peerBusy says it
// is still receiving or answering) before the clock jumps to its deadline,
// as manual_clock does.
#include "platform/clock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <atomic>

namespace tessaly::testing {

class tool_clock final : public platform::clock_source {
public:
    QDateTime now() const override { return m_start.addMSecs(m_mono.load() - kOrigin); }
    qint64 monotonic_ms() const override { return m_mono.load(); }
    bool wait_until(const std::function<bool()>& done, qint64 deadlineMs) override
    {
        if (done && done())
            return true;
        if (deadlineMs <= m_mono)
            return done && done();
        if (!done) {
            QCoreApplication::processEvents();
        } else {
            QDeadlineTimer real(graceMs.load(), Qt::PreciseTimer);
            const QDeadlineTimer hang(30000);
            QEventLoop loop;
            QTimer timer;
            timer.setSingleShot(true);
            QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
            for (;;) {
                if (peerBusy && peerBusy() && !hang.hasExpired())
                    real = QDeadlineTimer(graceMs.load(), Qt::PreciseTimer);
                else if (real.hasExpired())
                    break;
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
        }
        m_mono = deadlineMs;
        return done && done();
    }

    std::atomic<int> graceMs{20000};
    // Set before the session starts.
    std::function<bool()> peerBusy;

private:
    static constexpr qint64 kOrigin = 1'000'000;
    QDateTime m_start{QDate(2024, 3, 5), QTime(8, 0, 0)};
    std::atomic<qint64> m_mono{kOrigin};
};

} // namespace tessaly::testing
