/*
 * Checks the screen blanker by scripting a session ahead of time: waits, breaks, keys and mouse
 * events are queued on the headless console and played back while one edit_field() call waits for
 * its key. A queued break runs the fixture's break_handler, which stores the idle state, the clock
 * positions and the video text of that moment in seen. The tests look at these records after the
 * edit has returned, when the blanker has already put the screen back. Script order matters, since
 * a break sees only what was queued before it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/headless_console.h"
#include "toolkit/keys.h"
#include "toolkit/ui.h"

using namespace kelpo;
using namespace kelpo::toolkit;

namespace {

constexpr const char* kMessage = "Hit any key to continue";

// What a snapshot taken inside the wait saw.
struct Seen {
    bool blanker;
    int time_row, time_col, weekday_row, weekday_col, date_row, date_col;
    std::string time_text, weekday_text, date_text, message;
    bool cursor_visible;
    uint8_t time_attr;
};

// The member order counts: con takes the address of clock, and ui takes references to both, so
// they are built in this order and destroyed in reverse.
struct BlankerFixture : ::testing::Test {
    platform::TestClock clock;
    platform::HeadlessConsole con{&clock};
    Ui ui{con, clock};
    std::vector<Seen> seen;  // one record at each push_break()

    BlankerFixture() {
        // Set before ui.clock.start(), so that the software clock begins at 21:05:00; two minutes
        // later it shows " 9:07:00 pm".
        clock.set(1992, 12, 21, 21, 5, 0);
        ui.clock.start();
        ui.clock.clock_visible = true;
        // A marker on the normal screen, by which the tests tell that the old contents came back.
        ui.screen.put_text("PANES", 5, 10, 7, 1);
        ui.screen.set_cursor_pos(20, 12);
        ui.break_handler = [this] {
            const ClockDisplay& c = ui.clock;
            const platform::VideoBuffer& v = con.video();
            // The message belongs to the moving group, one row below the date and five columns
            // left of the time. With the date on row 12 and the time in column 35 it starts at row
            // 13, column 30. The range check below leaves the message empty when that place is off
            // the 25-row screen.
            int msg_row = c.date_row + 1, msg_col = c.time_col - 5;
            seen.push_back({ui.idle.blanker_running, c.time_row, c.time_col, c.weekday_row, c.weekday_col,
                            c.date_row, c.date_col, v.text_at(c.time_row, c.time_col, 11),
                            v.text_at(c.weekday_row, c.weekday_col, 10), v.text_at(c.date_row, c.date_col, 11),
                            msg_row >= 1 && msg_row <= 25 && msg_col >= 1 ? v.text_at(msg_row, msg_col, 23) : "",
                            v.cursor_visible(), v.at(c.time_row, c.time_col).attr});
        };
    }
    // Idle time, then a snapshot.
    void idle_for(int ms) {
        con.push_wait(ms);
        con.push_break();
    }
    // A field of one column ends with the first character it takes, so the result tells which key
    // got past the blanker. The field is on row 26, below the 25 rows on which the clock group
    // moves.
    int edit_one_key() {
        std::string text;
        return ui.editor.edit_field('A', 1, text, 0, 26, 1, 7, 0);
    }
};

}  // namespace

TEST_F(BlankerFixture, TwoIdleMinutesBlankTheScreenAndTheFirstKeyOnlyRestoresIt) {
    ui.options.blank_time = 2;
    // 119 seconds are one short of blank_time. The next wait brings the total to 120.5, which also
    // covers the half second the blanker needs to start after the request.
    idle_for(119000);  // not yet
    idle_for(1500);    // two minutes have passed
    con.push_key('q');  // swallowed by the blanker
    con.push_key('x');  // reaches the editor
    EXPECT_EQ(edit_one_key(), 'x');

    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[0].blanker);
    EXPECT_TRUE(seen[1].blanker);
    EXPECT_EQ(seen[1].time_row, 10);
    EXPECT_EQ(seen[1].time_col, 35);
    EXPECT_EQ(seen[1].weekday_row, 11);
    EXPECT_EQ(seen[1].weekday_col, 36);
    EXPECT_EQ(seen[1].date_row, 12);
    EXPECT_EQ(seen[1].date_col, 35);
    EXPECT_EQ(seen[1].time_text, " 9:07:00 pm");
    EXPECT_EQ(seen[1].weekday_text, "Monday    ");
    EXPECT_EQ(seen[1].date_text, "Dec 21,1992");
    EXPECT_EQ(seen[1].message, kMessage);
    EXPECT_FALSE(seen[1].cursor_visible);
    EXPECT_EQ(seen[1].time_attr, 0x07);  // the clock in light gray on black

    // Everything is as it was.
    EXPECT_EQ(con.video().cursor_row, 26);  // where the one-key field had put it
    EXPECT_EQ(con.video().text_at(5, 10, 5), "PANES");
    // This is where the message stood at the blanker's first position, row 13 and column 30.
    EXPECT_EQ(con.video().text_at(13, 30, 23), std::string(23, ' '));
    EXPECT_EQ(ui.clock.time_row, 1);
    EXPECT_EQ(ui.clock.time_col, 34);
    EXPECT_EQ(ui.clock.date_row, 3);
    EXPECT_EQ(ui.clock.date_col, 39);
    EXPECT_EQ(ui.clock.weekday_col, 29);
    // The blanked clock was drawn with 0x07, so the two colour slots must hold 15 on 1 again, and
    // the cell at row 1, column 34 shows that the clock was redrawn with them.
    EXPECT_EQ(ui.colors[config::scrn_oldinfo_for], 15);
    EXPECT_EQ(ui.colors[config::scrn_oldinfo_bck], 1);
    EXPECT_EQ(con.video().at(1, 34).attr, make_attribute(15, 1));
    EXPECT_EQ(con.video().text_at(3, 39, 11), "Dec 21,1992");
    EXPECT_FALSE(ui.idle.blank_request);
    EXPECT_FALSE(ui.idle.blanker_running);
    EXPECT_EQ(ui.idle.minutes, 0);
    EXPECT_EQ(ui.windows.style().shadow, 'n');  // the standard style
}

// A mouse event wakes the screen as a key does, and acts no further.
TEST_F(BlankerFixture, TheMouseRestoresTheScreenToo) {
    ui.options.blank_time = 2;
    idle_for(121000);
    con.push_mouse({platform::MouseEvent::Kind::kWheelDown, 12, 40, 0, false});
    con.push_key('x');
    // Getting 'x' shows that the wheel event was used up by the wake-up and that, unlike after a
    // waking key, the next key is not swallowed.
    EXPECT_EQ(edit_one_key(), 'x');
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(seen.back().blanker);
    EXPECT_EQ(con.video().text_at(5, 10, 5), "PANES");
    EXPECT_FALSE(ui.idle.blanker_running);
}

TEST_F(BlankerFixture, BlankTimeZeroNeverBlanks) {
    ui.options.blank_time = 0;
    idle_for(30 * 60 * 1000);
    con.push_key('x');
    EXPECT_EQ(edit_one_key(), 'x');
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(seen[0].blanker);
    EXPECT_FALSE(ui.idle.blank_request);
}

// The waits add up to 150 seconds, well over the one minute allowed, but each key starts the count
// again and no single stretch goes beyond 50 seconds.
TEST_F(BlankerFixture, KeysKeepTheIdleTimeShort) {
    ui.options.blank_time = 1;
    for (int i = 0; i < 3; ++i) {
        con.push_wait(50000);
        con.push_key('a');
    }
    con.push_break();
    con.push_key(keys::Enter);
    std::string text;
    // Eight columns leave room for the three letters, so only Enter ends the edit, and the break
    // before it is reached with the field still open.
    ui.editor.edit_field('A', 8, text, 0, 5, 1, 7, 0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(seen[0].blanker);
    EXPECT_EQ(text, "aaa     ");
}

TEST_F(BlankerFixture, GroupTravelsUpLeftDownRightAndTheDirectionCarriesOver) {
    ui.options.blank_time = 1;
    // moves counts the one-cell steps since the blanker started, one every ten seconds, from row
    // 10 and column 35. Nine steps up reach row 1, 29 to the left reach column 6, where the
    // message is in column 1, and 21 down reach row 22, where the message is on row 25.
    struct Stop {
        int moves, time_row, time_col;
    } stops[] = {
        {1, 9, 35},     // up
        {9, 1, 35},     // the time reached row 1
        {10, 1, 34},    // then left
        {38, 1, 6},     // the message reached column 1
        {39, 2, 6},     // then down
        {59, 22, 6},    // the message reached row 25
        {60, 22, 7},    // then right
        {114, 22, 61},  // the message reached column 56
        {115, 21, 61},  // up again
    };
    con.push_wait(60000 + 500);  // the blanker starts about half a second after the request
    int done = 0;
    for (const Stop& s : stops) {
        // Only the steps since the previous stop are waited for: from move 1 to move 9 that is 8
        // times 10000 ms.
        idle_for((s.moves - done) * 10000);
        done = s.moves;
    }
    con.push_key('q');
    con.push_key('x');
    EXPECT_EQ(edit_one_key(), 'x');
    ASSERT_EQ(seen.size(), std::size(stops));
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(stops[i].moves);
        EXPECT_EQ(seen[i].time_row, stops[i].time_row);
        EXPECT_EQ(seen[i].time_col, stops[i].time_col);
        EXPECT_EQ(seen[i].date_row, stops[i].time_row + 2);
        EXPECT_EQ(seen[i].weekday_col, stops[i].time_col + 1);
        EXPECT_EQ(seen[i].message, kMessage);
        // The digits differ from stop to stop, so only the tail is compared; the whole trip takes
        // about 20 minutes and stays within the evening.
        EXPECT_EQ(seen[i].time_text.substr(8), " pm");
    }
    // The group was on its way up when the key came. That direction is kept, while the clock
    // itself returns to row 1.
    EXPECT_EQ(ui.idle.direction, 0);
    EXPECT_EQ(ui.clock.time_row, 1);
}

TEST_F(BlankerFixture, HiddenClockStaysHiddenWhileBlanked) {
    ui.options.blank_time = 1;
    ui.clock.clock_visible = false;
    idle_for(61000);
    con.push_key('q');
    con.push_key('x');
    EXPECT_EQ(edit_one_key(), 'x');
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].blanker);
    // The time's place stays blank while the message is still found relative to it, so the hidden
    // clock's position is moved along with the group.
    EXPECT_EQ(seen[0].time_text, std::string(11, ' '));
    EXPECT_EQ(seen[0].message, kMessage);
    EXPECT_FALSE(ui.clock.clock_visible);
    EXPECT_EQ(con.video().text_at(1, 34, 11), std::string(11, ' '));
}
