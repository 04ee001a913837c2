#pragma once
#include <QDateTime>
#include <atomic>
#include <functional>
#include <mutex>

namespace tessaly::platform {

// The one source of time of the program. Tests install a manual_clock.
class clock_source {
public:
    virtual ~clock_source() = default;

    // Wall-clock local date and time.
    virtual QDateTime now() const = 0;

    // Monotonic milliseconds, for deadlines; never goes back.
    virtual qint64 monotonic_ms() const = 0;

    // Blocks in the event loop until done() holds or the monotonic deadline
    // passes, without spinning: the thread sleeps until an event or the
    // deadline. Returns done() as last seen. A null done waits for the deadline.
    virtual bool wait_until(const std::function<bool()>& done, qint64 deadlineMs) = 0;

    // A deadline that is now plus ms on the monotonic clock.
    qint64 deadline_in(qint64 ms) const { return monotonic_ms() + (ms < 0 ? 0 : ms); }

    // Waits ms milliseconds while the event loop runs.
    void sleep_ms(qint64 ms) { wait_until({}, deadline_in(ms)); }
};

class system_clock_source final : public clock_source {
public:
    QDateTime now() const override;
    qint64 monotonic_ms() const override;
    bool wait_until(const std::function<bool()>& done, qint64 deadlineMs) override;
};

// A clock that tests set and advance. A wait runs pending events (giving real
// peers on loopback a short real time to answer) and, when the condition is
// still false, jumps the clock to the deadline.
class manual_clock final : public clock_source {
public:
    explicit manual_clock(const QDateTime& start = QDateTime(QDate(2026, 1, 15), QTime(12, 0, 0)));
    QDateTime now() const override;
    qint64 monotonic_ms() const override;
    bool wait_until(const std::function<bool()>& done, qint64 deadlineMs) override;

    void set_now(const QDateTime& t);
    void advance_ms(qint64 ms);
    // Real milliseconds a wait lets events arrive before it jumps (default 200).
    void set_real_grace_ms(int ms) { m_graceMs = ms; }

private:
    // A test moves the clock on the window's thread while the recorder session
    // reads it on its own.
    mutable std::mutex m_nowLock;
    QDateTime m_now;
    std::atomic<qint64> m_mono { 1'000'000 };
    int m_graceMs = 200;
};

// The clock in use; system_clock_source unless a test installed another one.
clock_source& app_clock();
// Installs a clock (nullptr restores the system clock). The caller keeps ownership.
void set_app_clock(clock_source* c);

// Days since 30 December 1899 with the time of day as fraction, and back.
// Such a day count is a calendar date and a clock time, never an instant: a
// recorder keeps its own clock, so the hour summer time skips or repeats on
// this machine is data like any other. toOleDate takes the date and clock
// time a value shows (the machine's now: its local wall clock, turned into a
// calendar date once, here); fromOleDate gives them back in UTC used as a
// plain calendar, which no zone rule shifts or makes invalid. Show its date()
// and time(), or format it; compare and compute with day counts, never with
// a local QDateTime.
double toOleDate(const QDateTime& t);
double toOleDate(const QDate& date, const QTime& time);
QDateTime fromOleDate(double d);
// A date and clock time as fromOleDate gives them (a date box holding a
// recorder's dates is set to Qt::UTC as well).
QDateTime calendar_date_time(const QDate& date, const QTime& time);

} // namespace tessaly::platform
