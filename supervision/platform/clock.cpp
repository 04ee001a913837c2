#include "platform/clock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <cmath>

namespace tessaly::platform {

namespace {
system_clock_source g_system;
clock_source* g_clock = nullptr;

// Runs the event loop until done() or the real-time deadline; sleeps between events.
bool waitRealUntil(const std::function<bool()>& done, QDeadlineTimer deadline)
{
    if (done && done())
        return true;
    // The window's thread and a thread running its own event loop (the
    // recorder session's) wait in their event loop.
    if (QCoreApplication::instance() == nullptr || QThread::currentThread()->eventDispatcher() == nullptr) {
        // No event loop here: plain sleeps in small steps.
        while (!deadline.hasExpired()) {
            if (done && done())
                return true;
            QThread::msleep(static_cast<unsigned long>(std::min<qint64>(10, std::max<qint64>(1, deadline.remainingTime()))));
        }
        return done && done();
    }
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    for (;;) {
        if (done && done())
            return true;
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return done && done();
        timer.start(static_cast<int>(std::min<qint64>(left, 1 << 30)));
        // Sleeps until any event (socket data, a timer, a posted call) arrives.
        loop.processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
        timer.stop();
    }
}
} // namespace

QDateTime system_clock_source::now() const
{
    return QDateTime::currentDateTime();
}

qint64 system_clock_source::monotonic_ms() const
{
    static QElapsedTimer t = [] {
        QElapsedTimer e;
        e.start();
        return e;
    }();
    return t.elapsed();
}

bool system_clock_source::wait_until(const std::function<bool()>& done, qint64 deadlineMs)
{
    const qint64 left = deadlineMs - monotonic_ms();
    return waitRealUntil(done, QDeadlineTimer(left < 0 ? 0 : left, Qt::PreciseTimer));
}

manual_clock::manual_clock(const QDateTime& start)
    : m_now(start)
{
}

QDateTime manual_clock::now() const
{
    std::lock_guard lock(m_nowLock);
    return m_now;
}

qint64 manual_clock::monotonic_ms() const
{
    return m_mono;
}

bool manual_clock::wait_until(const std::function<bool()>& done, qint64 deadlineMs)
{
    const qint64 mono = m_mono;
    if (deadlineMs <= mono)
        return done && done();
    const qint64 span = deadlineMs - mono;
    if (waitRealUntil(done, QDeadlineTimer(std::min<qint64>(span, m_graceMs), Qt::PreciseTimer)))
        return true;
    advance_ms(span);
    return done && done();
}

void manual_clock::set_now(const QDateTime& t)
{
    std::lock_guard lock(m_nowLock);
    m_now = t;
}

void manual_clock::advance_ms(qint64 ms)
{
    if (ms <= 0)
        return;
    std::lock_guard lock(m_nowLock);
    m_mono += ms;
    m_now = m_now.addMSecs(ms);
}

clock_source& app_clock()
{
    return g_clock ? *g_clock : static_cast<clock_source&>(g_system);
}

void set_app_clock(clock_source* c)
{
    g_clock = c;
}

double toOleDate(const QDateTime& t)
{
    return toOleDate(t.date(), t.time());
}

double toOleDate(const QDate& date, const QTime& time)
{
    static const QDate epoch(1899, 12, 30);
    const qint64 days = epoch.daysTo(date);
    const double frac = time.msecsSinceStartOfDay() / 86400000.0;
    // Dates before the epoch keep the time as a positive fraction away from zero.
    return days >= 0 ? days + frac : days - frac;
}

QDateTime fromOleDate(double d)
{
    static const QDate epoch(1899, 12, 30);
    // A day count from a damaged file or record: no date rather than an
    // undefined conversion (the calendar of such counts ends in the year 9999).
    if (!std::isfinite(d) || std::fabs(d) > 2958466.0)
        return QDateTime();
    const double whole = std::trunc(d);
    double frac = std::fabs(d - whole);
    qint64 ms = std::llround(frac * 86400000.0);
    qint64 days = static_cast<qint64>(whole);
    if (ms >= 86400000) {
        ms -= 86400000;
        days += d >= 0 ? 1 : -1;
    }
    return calendar_date_time(epoch.addDays(days), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

QDateTime calendar_date_time(const QDate& date, const QTime& time)
{
    return QDateTime(date, time, Qt::UTC);
}

} // namespace tessaly::platform
