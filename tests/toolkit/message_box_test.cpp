// Message box: the wrapping rule, the geometry and colours of the box, and its keys.
#include <gtest/gtest.h>

#include <optional>

#include "platform/terminal/headless_console.h"
#include "toolkit/keys.h"
#include "toolkit/ui.h"

using namespace kelpo;
using platform::ScreenCell;

namespace {

struct WrapCase {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
};

// Lines hold at most 39 characters, which fits the text area of the box. A cut at a blank inside
// the line drops that blank, but when the first 39 characters end exactly at a word, the blank
// after them opens the next line. "several cuts" shows both: "...the lazy" is 39 long, so the
// second line starts with " dog", and its own 39 characters end in " lo", so it is cut back after
// "day" and "long" follows without a blank.
TEST(MessageBoxWrap, Table) {
    const std::string a39(39, 'a');
    const WrapCase cases[] = {
        {"full line then a blank", a39 + " more words", {a39, " more words"}},
        {"cut back to the last blank", std::string(30, 'x') + " " + std::string(14, 'y'),
         {std::string(30, 'x'), std::string(14, 'y')}},
        {"empty line between returns", "Client Not Logged on.\r\rInvalid Password, Session terminated!",
         {"Client Not Logged on.", "", "Invalid Password, Session terminated!"}},
        {"return after a full line is dropped", a39 + "\rnext", {a39, "next"}},
        {"trailing return adds no line", "abc\r", {"abc"}},
        {"word longer than a line breaks hard", std::string(50, 'w'), {std::string(39, 'w'), std::string(11, 'w')}},
        {"short text", "Path Create", {"Path Create"}},
        {"several cuts", "The quick brown fox jumps over the lazy dog and then the dog sleeps all day long",
         {"The quick brown fox jumps over the lazy", " dog and then the dog sleeps all day", "long"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toolkit::wrap_message_text(c.text), c.lines);
    }
}

class MessageBoxTest : public ::testing::Test {
protected:
    // The cells get a pattern in which neighbours differ, so a restore that is shifted or
    // incomplete fails the comparison with `before`. The snapshot must follow the fill and come
    // before any box is drawn. The cursor is put at 20, 5 so that the tests can check its return.
    MessageBoxTest() : con(&clock), ui(con, clock) {
        auto& cells = con.video().cells();
        for (size_t i = 0; i < cells.size(); ++i) cells[i] = {static_cast<uint8_t>('a' + i % 26), static_cast<uint8_t>(i % 256)};
        before = cells;
        ui.windows.set_standard_style();
        ui.screen.set_cursor_pos(20, 5);
        // A break request before the first key lets the test see the box while it waits.
        ui.break_handler = [this] {
            // Only the first break is kept. A test that runs a second box has to reset `shot`
            // first, or it would check the old picture.
            if (!shot) shot = con.video();
        };
    }
    int run(int type, std::initializer_list<int> keys, std::string_view title = "Client Logon",
            std::string_view text = "Do you wish to end this NetBios Session?") {
        // The break has to be queued ahead of the keys: behind them, the box could close before
        // the picture is taken.
        con.push_break();
        con.push_keys(keys);
        return toolkit::message_box(ui, title, text, type);
    }

    // Declaration order matters here: the console is built from the clock, and the toolkit from
    // both.
    platform::TestClock clock;
    platform::HeadlessConsole con;
    toolkit::Ui ui;
    // All 25 rows of 80 cells. Screen positions count from 1, so row r, column c is at (r - 1) *
    // 80 + c - 1.
    std::array<ScreenCell, 2000> before;
    std::optional<platform::VideoBuffer> shot;
};

TEST_F(MessageBoxTest, OneLineBoxLayout) {
    EXPECT_EQ(run(4, {keys::Enter}, "Session", "Do you wish to end this NetBios Session?"), 6);
    ASSERT_TRUE(shot);
    const platform::VideoBuffer& v = *shot;
    // 40 characters wrap into two lines: rows 9 to 16.
    EXPECT_EQ(v.at(9, 20).ch, 201);
    // A box of n text lines is n + 6 rows high, here 8, and stays between columns 20 and 64
    // whatever the text.
    EXPECT_EQ(v.at(16, 64).ch, 188);
    // This frees the next run to store its picture. It also ends the life of what `v` refers to,
    // so `v` must not be used below.
    shot.reset();

    EXPECT_EQ(run(0, {keys::Enter}, "Path Create", "Could not create the path."), 1);
    ASSERT_TRUE(shot);
    const platform::VideoBuffer& b = *shot;
    EXPECT_EQ(b.at(9, 20), (ScreenCell{201, 0x17}));
    EXPECT_EQ(b.at(9, 64), (ScreenCell{187, 0x17}));
    EXPECT_EQ(b.at(15, 20), (ScreenCell{200, 0x17}));
    EXPECT_EQ(b.at(15, 64), (ScreenCell{188, 0x17}));
    // The rows directly above and below the seven-row box still show the old screen.
    EXPECT_EQ(b.at(8, 20), before[7 * 80 + 19]);
    EXPECT_EQ(b.at(16, 20), before[15 * 80 + 19]);
    // Title bar: 43 cells from column 21, white on light gray, title at offset (44 - 11) / 2.
    EXPECT_EQ(b.text_at(10, 21, 43), std::string(16, ' ') + "Path Create" + std::string(16, ' '));
    for (int c = 21; c <= 63; ++c) EXPECT_EQ(b.at(10, c).attr, 0x7F);
    EXPECT_EQ(b.text_at(12, 22, 26), "Could not create the path.");
    EXPECT_EQ(b.at(12, 22).attr, 0x1F);
    // Buttons on row top + n + 4 = 14: the selected one white, its hot letter yellow.
    EXPECT_EQ(b.text_at(14, 22, 6), "< Ok >");
    EXPECT_EQ(b.at(14, 22).attr, 0x1F);
    EXPECT_EQ(b.at(14, 24), (ScreenCell{'O', 0x1E}));
    EXPECT_EQ(b.at(14, 25).attr, 0x1F);
    EXPECT_FALSE(b.cursor_visible());
    // Closed again: the screen and the cursor are as they were.
    EXPECT_TRUE(con.video().cells() == before);
    EXPECT_EQ(con.video().cursor_row, 20);
    EXPECT_EQ(con.video().cursor_col, 5);
    EXPECT_EQ(ui.windows.depth(), 0);
}

TEST_F(MessageBoxTest, ButtonsOfAYesNoCancelBox) {
    // Esc answers 2 even though Tab has moved the selection to No by then.
    EXPECT_EQ(run(5, {keys::Tab, keys::Esc}, "", "Sure?"), 2);
    ASSERT_TRUE(shot);
    // Drawn before the first key: Yes selected.
    EXPECT_EQ(shot->text_at(14, 22, 27), "< Yes >  < No >  < Cancel >");
    EXPECT_EQ(shot->at(14, 23).attr, 0x1F);
    // An unselected button is light gray but keeps its yellow hot letter, so the N two columns on
    // is 0x1E. Two blanks part the buttons, which puts "< No >" at 31 and "< Cancel >" at 39.
    EXPECT_EQ(shot->at(14, 31).attr, 0x17);
    EXPECT_EQ(shot->at(14, 33), (ScreenCell{'N', 0x1E}));
    EXPECT_EQ(shot->at(14, 41), (ScreenCell{'C', 0x1E}));
    EXPECT_EQ(shot->text_at(10, 21, 43), std::string(43, ' '));
}

struct KeyCase {
    int type;
    // Must not be empty, as the trace message reads the first key.
    std::vector<int> keys;
    int code;
};

// A hot letter answers at once in either case, but only if the box has that button: 'c' does
// nothing in type 0. Arrows and Tab wrap round, so three Rights over two buttons end on No, and
// Left from the first button reaches the last. Esc gives 2 even where no button does, as in types
// 0 and 4.
TEST_F(MessageBoxTest, Keys) {
    const KeyCase cases[] = {
        {4, {'n'}, 7},
        {4, {'N'}, 7},
        {4, {'y'}, 6},
        {4, {keys::Esc}, 2},
        {4, {keys::Tab, keys::Tab, keys::Enter}, 6},
        {4, {keys::Tab, keys::Enter}, 7},
        {4, {keys::Right, keys::Right, keys::Right, keys::Enter}, 7},
        {4, {keys::Left, keys::Enter}, 7},
        {4, {keys::ShiftTab, keys::ShiftTab, keys::Enter}, 6},
        {4, {'x', '5', keys::F1, keys::Up, ' ', keys::Enter}, 6},
        {0, {keys::Esc}, 2},
        {0, {'c', keys::Enter}, 1},
        {1, {'C'}, 2},
        {2, {keys::Tab, keys::Enter}, 2},
        {3, {'i'}, 5},
        {3, {'r'}, 4},
        {3, {keys::Left, keys::Enter}, 5},
        {5, {keys::Left, keys::Enter}, 2},
        {6, {keys::Enter}, 2},
        {7, {'e'}, 9},
        {8, {keys::Right, keys::Enter}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << ", key " << c.keys[0]);
        for (int k : c.keys) con.push_key(k);
        EXPECT_EQ(toolkit::message_box(ui, "Question", "Go on?", c.type), c.code);
        // One fixture serves all the cases, so a key left unread would answer the next box.
        EXPECT_TRUE(con.script_empty());
        EXPECT_TRUE(con.video().cells() == before);
    }
}

TEST_F(MessageBoxTest, TabTwiceShowsYesSelectedAgain) {
    // run() would put the break first. Here it follows both Tabs, so the picture shows the
    // selection after it has gone to No and back.
    con.push_keys({keys::Tab, keys::Tab});
    con.push_break();
    con.push_key('y');
    EXPECT_EQ(toolkit::message_box(ui, "Q", "Go on?", 4), 6);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->at(14, 23).attr, 0x1F);  // "< Yes >" white
    EXPECT_EQ(shot->at(14, 31).attr, 0x17);  // "< No >" light gray
}

TEST_F(MessageBoxTest, EmptyTextOrUnknownTypeDrawsNothing) {
    // No keys are queued: these calls must return -1 without waiting for one. Types 0 to 8 are the
    // valid ones.
    EXPECT_EQ(toolkit::message_box(ui, "T", "", 0), -1);
    EXPECT_EQ(toolkit::message_box(ui, "T", "text", 9), -1);
    EXPECT_EQ(toolkit::message_box(ui, "T", "text", -1), -1);
    EXPECT_TRUE(con.video().cells() == before);
    EXPECT_EQ(con.video().cursor_row, 20);
}

TEST_F(MessageBoxTest, ThreeLineTextAndShadowRestore) {
    ui.windows.set_startup_style();  // black shadow on the left
    EXPECT_EQ(run(0, {keys::Enter}, "Password Error", "Client Not Logged on.\r\rInvalid Password, Session terminated!"),
              1);
    ASSERT_TRUE(shot);
    // n = 3: rows 8 to 16.
    EXPECT_EQ(shot->at(8, 20).ch, 201);
    EXPECT_EQ(shot->at(16, 64).ch, 188);
    EXPECT_EQ(shot->text_at(11, 22, 21), "Client Not Logged on.");
    EXPECT_EQ(shot->text_at(12, 22, 39), std::string(39, ' '));
    EXPECT_EQ(shot->text_at(13, 22, 37), "Invalid Password, Session terminated!");
    EXPECT_EQ(shot->text_at(15, 22, 6), "< Ok >");
    // The shadow keeps the character's colour without its bright bit and makes the background
    // black. This cell had 0x91, so it becomes 0x01.
    EXPECT_EQ(shot->at(9, 18).attr, before[8 * 80 + 17].attr & 0x07);
    EXPECT_TRUE(con.video().cells() == before);
}

TEST_F(MessageBoxTest, OverlongTextKeepsTheBoxOnScreen) {
    std::string text;
    // Thirty lines would need 36 rows. Text starts three rows below the top, so the 18 lines kept
    // fill rows 4 to 21 and leave room for the buttons.
    for (int i = 0; i < 30; ++i) text += "line " + std::to_string(i) + "\r";
    ui.windows.set_startup_style();
    EXPECT_EQ(run(0, {keys::Enter}, "Many", text), 1);
    ASSERT_TRUE(shot);
    // Eighteen lines: rows 1 to 24, the last line shown is line 17.
    EXPECT_EQ(shot->at(1, 20).ch, 201);
    EXPECT_EQ(shot->at(24, 64).ch, 188);
    EXPECT_EQ(shot->text_at(21, 22, 7), "line 17");
    EXPECT_EQ(shot->text_at(23, 22, 6), "< Ok >");
    EXPECT_TRUE(con.video().cells() == before);
}

TEST_F(MessageBoxTest, LongTitleIsCutToTheTitleBar) {
    EXPECT_EQ(run(0, {keys::Enter}, std::string(60, 'T'), "x"), 1);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->text_at(10, 21, 43), std::string(43, 'T'));
    // The right frame next to the bar survives a title of 60 characters.
    EXPECT_EQ(shot->at(10, 64).ch, 186);
}

}  // namespace
