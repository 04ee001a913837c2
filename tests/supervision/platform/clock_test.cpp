/*
 * Tests the clock sources: the system clock's wait_until runs events until a condition holds or
 * the deadline passes, while the manual clock's moves its own time to the deadline; app_clock
 * returns the installed clock; OLE day counts convert both ways.
 */
#include "platform/clock.h"

#include <QTimer>
#include <gtest/gtest.h>
#include <cmath>

using namespace tessaly::platform;

TEST(clock_source, SystemWaitEndsWhenConditionIsMetByAnEvent)
{
    system_clock_source c;
    bool fired = false;
    // The timer fires only if wait_until processes events while it waits.
    QTimer::singleShot(20, [&] { fired = true; });
    // True only when the condition was met, whatever time the machine took.
    EXPECT_TRUE(c.wait_until([&] { return fired; }, c.deadline_in(30000)));
    EXPECT_TRUE(fired);
}

TEST(clock_source, SystemWaitNeverEndsBeforeTheDeadline)
{
    system_clock_source c;
    const qint64 start = c.monotonic_ms();
    EXPECT_FALSE(c.wait_until([] { return false; }, c.deadline_in(120)));
    EXPECT_GE(c.monotonic_ms() - start, 120);
}

TEST(clock_source, ManualClockJumpsToTheDeadline)
{
    manual_clock c(QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
    c.set_real_grace_ms(5);
    const qint64 m = c.monotonic_ms();
    EXPECT_FALSE(c.wait_until([] { return false; }, c.deadline_in(10000)));
    // The wait moves the manual clock exactly to the deadline, so now() is 10 seconds later.
    EXPECT_EQ(c.monotonic_ms() - m, 10000);
    EXPECT_EQ(c.now(), QDateTime(QDate(2026, 3, 1), QTime(10, 0, 10)));
}

TEST(clock_source, InstalledClockIsUsed)
{
    manual_clock c;
    set_app_clock(&c);
    EXPECT_EQ(&app_clock(), &c);
    set_app_clock(nullptr);
    // After clearing with nullptr, app_clock returns some other clock.
    EXPECT_NE(&app_clock(), &c);
}

TEST(clock_source, OleDates)
{
    // Day 0 is 1899-12-30 midnight; 1900-01-01 is two days on, plus 0.5 for noon, giving 2.5.
    EXPECT_DOUBLE_EQ(toOleDate(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0.0);
    EXPECT_DOUBLE_EQ(toOleDate(QDateTime(QDate(1900, 1, 1), QTime(12, 0))), 2.5);
    EXPECT_EQ(fromOleDate(2.5), calendar_date_time(QDate(1900, 1, 1), QTime(12, 0)));
    const QDateTime t = calendar_date_time(QDate(2026, 12, 14), QTime(8, 30, 15));
    EXPECT_EQ(fromOleDate(toOleDate(t)), t);
    // The wall clock a local date and time shows.
    EXPECT_EQ(toOleDate(QDateTime(QDate(2026, 12, 14), QTime(8, 30, 15))), toOleDate(t));
    // Counts no calendar holds give no date.
    for (double bad : {std::nan(""), double(INFINITY), -double(INFINITY), 1e300, -1e19, 3.0e6})
        EXPECT_FALSE(fromOleDate(bad).isValid()) << bad;
    // Noon on 9999-12-31 still converts, while 3.0e6 above gives no date.
    EXPECT_EQ(fromOleDate(2958465.5), calendar_date_time(QDate(9999, 12, 31), QTime(12, 0)));
}
