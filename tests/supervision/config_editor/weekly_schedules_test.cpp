// The weekly schedules without their window: times refused and accepted,
// the cells and captions, the name's key rule.
#include "config_editor/weekly_schedules.h"
#include "core/Global_Texts.h"

#include <gtest/gtest.h>

using namespace tessaly;

// Every case writes into row 1, day 3 over a cell preset to 06:15, so a refused text must leave
// 06:15 showing. Accepted times come back as zero-padded hh:mm: an hour alone gets ":00", and
// seconds are dropped, so "12:30:45" shows "12:30".
TEST(WeeklySchedules, TimesRefusedAndAccepted)
{
    struct Case {
        const char* text;
        const char* shown; // nullptr: refused
    } cases[] = {
        {"7:30", "07:30"}, {"07:30", "07:30"}, {"0:00", "00:00"}, {"23:59", "23:59"}, {"7", "07:00"},
        {"7:5", "07:05"},  {"12:30:45", "12:30"}, {"25:00", nullptr}, {"24:00", nullptr}, {"12:60", nullptr},
        {"", nullptr},     {":", nullptr},       {"1230", nullptr},  {"7:30:", nullptr}, {"7:30:61", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WeeklySchedule s;
        // start takes the day first, while the cell functions take the row first; row 1 is
        // schedule 1's start, so this seeds the very cell each case writes.
        s.start(3, 1) = QTime(6, 15);
        const bool stored = StoreScheduleCell(s, 1, 3, c.text);
        EXPECT_EQ(stored, c.shown != nullptr);
        EXPECT_EQ(ScheduleCellText(s, 1, 3), c.shown ? c.shown : "06:15");
    }
}

// A new schedule reads 00:00 in all four rows of all seven days before anything is stored.
TEST(WeeklySchedules, CellsRowsAndNames)
{
    SetTextLanguage(text_language::English);
    WeeklySchedule s;
    for (int row = 1; row <= 4; ++row)
        for (int day = 1; day <= 7; ++day)
            EXPECT_EQ(ScheduleCellText(s, row, day), "00:00");
    // Rows: start 1, end 1, start 2, end 2.
    ASSERT_TRUE(StoreScheduleCell(s, 2, 7, "18:00"));
    ASSERT_TRUE(StoreScheduleCell(s, 3, 1, "13:30"));
    EXPECT_EQ(s.end(7, 1), QTime(18, 0));
    EXPECT_EQ(s.start(1, 2), QTime(13, 30));
    // Days is indexed from zero by day; these checks pin schedule 2's start to column 1 and
    // schedule 1's end to column 2.
    EXPECT_EQ(s.Days[0][1], QTime(13, 30));
    EXPECT_EQ(s.Days[6][2], QTime(18, 0));
    // Row 5 and day 8 lie outside the 4 by 7 grid and are refused.
    EXPECT_FALSE(StoreScheduleCell(s, 5, 1, "10:00"));
    EXPECT_FALSE(StoreScheduleCell(s, 1, 8, "10:00"));
    // Row captions pad the schedule number to two digits; the tab caption does not.
    EXPECT_EQ(ScheduleRowCaption(1), "Schedule 01 Start");
    EXPECT_EQ(ScheduleRowCaption(4), "Schedule 02 End");
    EXPECT_EQ(ScheduleTabCaption(3), "Schedule 3");

    EXPECT_EQ(EditScheduleName(s, "Night-shift +1"), "Night-shift +1");
    // Letters, digits, '-', '+' and spaces are kept, but the accented letter is dropped.
    EXPECT_EQ(EditScheduleName(s, "Night-shift +1é"), "Night-shift +1");
    SetTextLanguage(text_language::French);
    EXPECT_EQ(ScheduleRowCaption(2), "Planning 01 Fin");
    ResetTextLanguage();

    // Freshly started: four empty names and every time at midnight.
    for (const WeeklySchedule& w : WeeklySchedules()) {
        EXPECT_TRUE(w.Name.isEmpty());
        EXPECT_EQ(ScheduleCellText(w, 4, 7), "00:00");
    }
}
