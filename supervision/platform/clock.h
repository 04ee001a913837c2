#pragma once
#include <QDateTime>
#include <functional>

namespace tessaly::platform {

// The one source of time of the program. Tests install a ManualClock.
class Clock {
public:
    virtual ~Clock() = default;

    // Wall-clock local date and time.
    virtual QDateTime now() const = 0;

    // Monotonic milliseconds, for deadlines; never goes back.
    virtual qint64 monotonicMs() const = 0;

    // Blocks in the event loop until done() holds or the monotonic deadline
    // passes, without spinning: the thread sleeps until an event or the
    // deadline. Returns done() as last seen. A null done waits for the deadline.
    virtual bool waitUntil(const std::function<bool()>& done, qint64 deadlineMs) = 0;

    // A deadline that is now plus ms on the monotonic clock.
    qint64 deadlineIn(qint64 ms) const { return monotonicMs() + (ms < 0 ? 0 : ms); }

    // Waits ms milliseconds while the event loop runs.
    void sleepMs(qint64 ms) { waitUntil({}, deadlineIn(ms)); }
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override;
    qint64 monotonicMs() const override;
    bool waitUntil(const std::function<bool()>& done, qint64 deadlineMs) override;
};

// A clock that tests set and advance. A wait runs pending events (giving real
// peers on loopback a short real time to answer) and, when the condition is
// still false, jumps the clock to the deadline.
class ManualClock final : public Clock {
public:
    explicit ManualClock(const QDateTime& start = QDateTime(QDate(2026, 1, 15), QTime(12, 0, 0)));
    QDateTime now() const override;
    qint64 monotonicMs() const override;
    bool waitUntil(const std::function<bool()>& done, qint64 deadlineMs) override;

    void setNow(const QDateTime& t);
    void advanceMs(qint64 ms);
    // Real milliseconds a wait lets events arrive before it jumps (default 200).
    void setRealGraceMs(int ms) { m_graceMs = ms; }

private:
    QDateTime m_now;
    qint64 m_mono = 1'000'000;
    int m_graceMs = 200;
};

// The clock in use; SystemClock unless a test installed another one.
Clock& appClock();
// Installs a clock (nullptr restores the system clock). The caller keeps ownership.
void setAppClock(Clock* c);

// Days since 30 December 1899 with the time of day as fraction, and back.
double toOleDate(const QDateTime& t);
QDateTime fromOleDate(double d);

} // namespace tessaly::platform
