#pragma once
#include "core/one_based.h"

#include <QString>
#include <QTime>
#include <array>
#include <optional>

// Four weekly schedules: a name and, for each day (1 Monday to 7 Sunday),
// two periods given by a start and an end time. They live for the program's
// run on the window's thread; nothing saves, reads or sends them.
namespace tessaly {

constexpr int kScheduleCount = 4;
constexpr int kScheduleDays = 7;
constexpr int kSchedulePeriods = 2;

struct WeeklySchedule {
    QString Name;
    // Per day: start of period 1, start of period 2, end of period 1, end of period 2.
    std::array<std::array<QTime, 4>, kScheduleDays> Days{};

    WeeklySchedule();
    QTime& start(int day, int period) { return Days.at(day - 1).at(period - 1); }
    QTime& end(int day, int period) { return Days.at(day - 1).at(period + 1); }
    const QTime& start(int day, int period) const { return Days.at(day - 1).at(period - 1); }
    const QTime& end(int day, int period) const { return Days.at(day - 1).at(period + 1); }
};

using weekly_schedules = one_based<WeeklySchedule, kScheduleCount>;

// The program's schedules; every name empty and every time 00:00 at start.
weekly_schedules& WeeklySchedules();

// A time of day typed into a cell ("7:30", "07:30", "7", "7:30:15"); none
// when it is no time of day (25:00, 12:60, empty).
std::optional<QTime> ParseScheduleTime(const QString& text);
// "hh:mm".
QString ScheduleTimeText(const QTime& time);

// Grid rows 1 to 4: start and end of period 1, start and end of period 2.
int ScheduleRowPeriod(int row);
bool ScheduleRowIsStart(int row);
// The row caption: text 2700, the period on two digits, "Start" or "End".
QString ScheduleRowCaption(int row);
QString ScheduleTabCaption(int schedule);
// The text a cell (row 1..4, day 1..7) shows.
QString ScheduleCellText(const WeeklySchedule& schedule, int row, int day);
// Stores the text of a cell; false (the time kept) when it is no time of day.
bool StoreScheduleCell(WeeklySchedule& schedule, int row, int day, const QString& text);
// The name box: the kept name (the stored one again after a refused key).
QString EditScheduleName(WeeklySchedule& schedule, const QString& edited);

} // namespace tessaly
