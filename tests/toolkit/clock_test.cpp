/*
 * Checks the software clock, from its text form and drawing to calendar carries, catching up with
 * missed ticks and the idle count that asks for the blanker. Time comes from a TestClock, so no
 * test really waits: it advances that clock and then calls run_due_ticks() or lets a key wait do
 * the work. Where a single second matters, a test fills the ClockDisplay fields itself and calls
 * clock_tick() directly. Results are read from those fields, from ui.idle and from the video text.
 */
#include <gtest/gtest.h>

#include "platform/terminal/headless_console.h"
#include "toolkit/clock_display.h"
#include "toolkit/ui.h"

using namespace kelpo;
using namespace kelpo::toolkit;

namespace {

struct ClockFixture : ::testing::Test {
    platform::TestClock clock;
    platform::HeadlessConsole con{&clock};
    Ui ui{con, clock};
    ClockDisplay& c = ui.clock;
    std::string text(int row, int col, int len) const { return con.video().text_at(row, col, len); }
    // Changes only the software clock's own fields; the TestClock behind it keeps its time, so
    // ticks can be checked from any date.
    void set_soft(int y, int mo, int d, int wd, int h, int mi, int s) {
        c.year = y, c.month = mo, c.day = d, c.weekday = wd, c.hour = h, c.minute = mi, c.second = s;
    }
};

}  // namespace

TEST(ClockTimeText, TwelveHourForm) {
    // Hours 0 and 12 both show as 12, and an hour of one digit gets a leading blank, so the text
    // is always 11 characters in these cases.
    struct Case {
        int h, m, s;
        const char* expected;
    } cases[] = {
        {0, 30, 0, "12:30:00 am"},  {12, 0, 0, "12:00:00 pm"}, {13, 5, 0, " 1:05:00 pm"},
        {21, 5, 7, " 9:05:07 pm"},  {11, 59, 59, "11:59:59 am"}, {1, 0, 9, " 1:00:09 am"},
        {23, 59, 59, "11:59:59 pm"},
    };
    for (const Case& k : cases) EXPECT_EQ(clock_time_text(k.h, k.m, k.s), k.expected) << k.h;
}

TEST_F(ClockFixture, DrawsTimeAndDateAtTheirPositionsInTheClockColours) {
    clock.set(1992, 12, 21, 21, 5, 7);
    c.start();
    c.clock_visible = true;
    c.draw_clock_time();
    c.draw_clock_date();
    EXPECT_EQ(text(1, 34, 11), " 9:05:07 pm");
    EXPECT_EQ(text(3, 29, 10), "Monday    ");
    EXPECT_EQ(text(3, 39, 11), "Dec 21,1992");
    EXPECT_EQ(con.video().at(1, 34).attr, make_attribute(15, 1));  // slots 13/14 defaults

    // With a one-digit day the blank moves behind the comma, "Dec 5, 1992" against "Dec 21,1992",
    // so the new text covers the old one completely.
    clock.set(1992, 12, 5, 0, 0, 0);
    c.refresh_clock();
    EXPECT_EQ(text(3, 29, 10), "Saturday  ");
    EXPECT_EQ(text(3, 39, 11), "Dec 5, 1992");
    EXPECT_EQ(text(1, 34, 11), "12:00:00 am");
}

TEST_F(ClockFixture, HiddenClockDrawsNothing) {
    c.start();
    c.clock_visible = false;
    // Comparing generation() also catches drawing that would leave the same text behind. Three
    // ticks fall due in between, so there is something to draw.
    uint64_t before = con.video().generation();
    clock.advance_ms(3000);
    c.run_due_ticks();
    c.refresh_clock();
    EXPECT_EQ(con.video().generation(), before);
    EXPECT_EQ(text(1, 34, 11), std::string(11, ' '));
}

TEST_F(ClockFixture, CalendarCarries) {
    // Weekdays count from 0 for Sunday. The rows cover a leap and a common February, the end of a
    // year, and months of 30 and 31 days.
    struct Case {
        int y, mo, d, wd;
        int ey, emo, ed, ewd;
        const char* shown;
    } cases[] = {
        {1992, 2, 28, 5, 1992, 2, 29, 6, "Feb 29,1992"},
        {1993, 2, 28, 0, 1993, 3, 1, 1, "Mar 1, 1993"},
        {1992, 12, 31, 4, 1993, 1, 1, 5, "Jan 1, 1993"},
        {1992, 4, 30, 4, 1992, 5, 1, 5, "May 1, 1992"},
        {1992, 1, 30, 4, 1992, 1, 31, 5, "Jan 31,1992"},
    };
    c.clock_visible = true;
    for (const Case& k : cases) {
        // One second before midnight, so a single tick has to carry through every field up to the
        // date.
        set_soft(k.y, k.mo, k.d, k.wd, 23, 59, 59);
        c.clock_tick();
        EXPECT_EQ(c.year, k.ey);
        EXPECT_EQ(c.month, k.emo);
        EXPECT_EQ(c.day, k.ed);
        EXPECT_EQ(c.weekday, k.ewd);
        // None of the three is negative, so a sum of 0 means that each is 0.
        EXPECT_EQ(c.hour * 3600 + c.minute * 60 + c.second, 0);
        EXPECT_EQ(text(3, 39, 11), k.shown);
        EXPECT_EQ(text(1, 34, 11), "12:00:00 am");
    }
    set_soft(1992, 6, 1, 1, 9, 59, 59);
    c.clock_tick();
    EXPECT_EQ(c.hour, 10);
    EXPECT_EQ(c.minute, 0);
    EXPECT_EQ(c.day, 1);
}

TEST_F(ClockFixture, TicksFollowTheMonotonicClock) {
    c.start();
    // The sums below hold only if the clock starts at second 56 or earlier, since second wraps at
    // 60.
    int s0 = c.second;
    clock.advance_ms(3500);
    c.run_due_ticks();
    EXPECT_EQ(c.second, s0 + 3);
    EXPECT_EQ(c.ms_until_tick(), 500);
    // The 3500 ms gave three ticks and left half a second over, so a second call without new time
    // must not tick again.
    c.run_due_ticks();
    EXPECT_EQ(c.second, s0 + 3);
    EXPECT_FALSE(c.ten_second_flag);
    clock.advance_ms(7000);
    c.run_due_ticks();
    EXPECT_TRUE(c.ten_second_flag);
}

TEST_F(ClockFixture, LongStallResyncsInsteadOfReplaying) {
    ui.options.blank_time = 1;
    c.start();
    // Replaying this would take 18000 ticks and count 300 idle minutes; instead the time is read
    // afresh, and the next tick is a full second away.
    clock.advance_ms(5 * 3600 * 1000);  // five hours without a tick
    c.run_due_ticks();
    platform::LocalTime now = clock.now();
    EXPECT_EQ(c.hour, now.hour);
    EXPECT_EQ(c.minute, now.minute);
    EXPECT_EQ(c.second, now.second);
    EXPECT_EQ(c.ms_until_tick(), 1000);
    EXPECT_LE(ui.idle.minutes, 1);  // at most the capped catch-up was counted
}

TEST_F(ClockFixture, TenSecondRefreshPutsDriftRight) {
    c.start();
    c.clock_visible = true;
    c.hour = 3;  // the software clock has drifted
    // Ten and a half seconds are enough to raise ten_second_flag; wait_for_key() then rereads the
    // time and clears the flag.
    con.push_wait(10500);
    con.push_key('a');
    ui.editor.wait_for_key();
    EXPECT_FALSE(c.ten_second_flag);
    EXPECT_EQ(c.hour, clock.now().hour);
    EXPECT_EQ(c.second, clock.now().second);
    EXPECT_EQ(con.read_key(), 'a');  // waiting does not read the key
}

TEST_F(ClockFixture, IdleCountingReachesBlankTime) {
    c.start();
    ui.options.blank_time = 1;
    // The 59th tick leaves the count at 59 seconds; the 60th turns it into one minute, which
    // equals blank_time and raises the request.
    for (int i = 0; i < 59; ++i) c.clock_tick();
    EXPECT_FALSE(ui.idle.blank_request);
    EXPECT_EQ(ui.idle.seconds, 59);
    c.clock_tick();
    EXPECT_TRUE(ui.idle.blank_request);
    EXPECT_EQ(ui.idle.seconds, 0);
    EXPECT_EQ(ui.idle.minutes, 1);

    // Clears the request and the counts, so that the next part starts from zero.
    ui.idle = IdleState{};
    ui.options.blank_time = 0;
    for (int i = 0; i < 600; ++i) c.clock_tick();
    EXPECT_FALSE(ui.idle.blank_request);
    EXPECT_EQ(ui.idle.minutes, 0);

    ui.options.blank_time = 1;
    // While the blanker runs, ticks ask for the next move of the group instead of counting idle
    // time.
    ui.idle.blanker_running = true;
    for (int i = 0; i < 120; ++i) c.clock_tick();
    EXPECT_EQ(ui.idle.minutes, 0);  // no idle counting while the blanker runs
    EXPECT_TRUE(ui.idle.move_request);
}

TEST_F(ClockFixture, TimeAndDateStrings) {
    clock.set(1992, 3, 5, 9, 7, 3);
    EXPECT_EQ(time_string(ui), "09:07:03");
    EXPECT_EQ(date_string(ui), "03/05/92");
    // The year is written as years since 1900, so 1992 gives 92 and 2000 gives three digits.
    clock.set(2000, 1, 1, 23, 0, 0);
    EXPECT_EQ(date_string(ui), "01/01/100");
    EXPECT_EQ(time_string(ui), "23:00:00");
}
