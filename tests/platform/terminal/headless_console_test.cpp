/*
 * Drives a scripted console through keys, waits, breaks and repaint requests in the order they
 * were pushed, and carries a settable clock over a date change. Waiting in the console moves the
 * test clock, so elapsed time can be compared exactly.
 */
#include <gtest/gtest.h>

#include "platform/terminal/headless_console.h"

using namespace kelpo::platform;

TEST(HeadlessConsole, KeysWaitsAndBreaksComeInScriptOrder) {
    TestClock clock;
    HeadlessConsole con(&clock);
    con.push_key('a');
    con.push_wait(2500);
    con.push_break();
    con.push_key('b');
    EXPECT_TRUE(con.poll_key(10));
    EXPECT_EQ(con.read_key(), 'a');
    int64_t start = clock.monotonic_ms();
    EXPECT_FALSE(con.poll_key(1000));
    EXPECT_FALSE(con.poll_key(1000));
    EXPECT_FALSE(con.poll_key(1000));
    // The third poll is cut short where the scripted wait runs out: 1000 + 1000 + 500, not 3000.
    EXPECT_EQ(clock.monotonic_ms() - start, 2500);
    EXPECT_FALSE(con.poll_key(10));  // the break is pending first
    EXPECT_TRUE(con.take_break());
    EXPECT_FALSE(con.take_break());
    EXPECT_EQ(con.read_key(), 'b');
    EXPECT_THROW(con.read_key(), ScriptExhausted);
}

// A scripted Ctrl-L is what it is on a terminal: a repaint request, never a key.
TEST(HeadlessConsole, CtrlLIsARepaintRequestNotAKey) {
    HeadlessConsole con;
    con.push_keys({'a', 12, 12, 'b'});
    con.push_key(12);
    EXPECT_EQ(con.read_key(), 'a');
    EXPECT_EQ(con.repaints(), 0);
    EXPECT_TRUE(con.poll_key(0));
    // Looking for a key passes both 12s ahead of 'b', even with no time to wait.
    EXPECT_EQ(con.repaints(), 2);
    EXPECT_EQ(con.read_key(), 'b');
    EXPECT_FALSE(con.take_break());
    EXPECT_EQ(con.repaints(), 3);
    EXPECT_TRUE(con.script_empty());
    EXPECT_THROW(con.read_key(), ScriptExhausted);
}

TEST(TestClockCalendar, CarriesAcrossMidnightAndLeapDay) {
    TestClock clock;
    clock.set(1992, 2, 28, 23, 59, 59);
    clock.advance_ms(1000);
    LocalTime t = clock.now();
    EXPECT_EQ(t.month, 2);
    EXPECT_EQ(t.day, 29);
    EXPECT_EQ(t.hour, 0);
    EXPECT_EQ(t.weekday, 6);  // 29 February 1992 was a Saturday
}
