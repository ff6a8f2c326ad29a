/*
 * Draws through the toolkit's screen into a video buffer in memory and reads the cells back, so no
 * terminal is needed. Rows and columns count from 1. Expected colours come either from fixed
 * attribute bytes or from the same scheme the screen was built with.
 */
#include "toolkit/screen.h"

#include <gtest/gtest.h>

using namespace kelpo;
using toolkit::make_attribute;

// The background goes into the high four bits, so 8 and above set bit 7 by themselves. Foreground
// 16 wraps to 1, not 0, and sets bit 7 too; 30 likewise gives 15.
TEST(MakeAttribute, ColoursAndBlink) {
    struct Case { int fg, bg; uint8_t attr; } cases[] = {
        {15, 1, 0x1F}, {16, 0, 0x81}, {7, 15, 0xF7}, {30, 0, 0x8F}, {0, 4, 0x40}, {14, 8, 0x8E},
    };
    for (const auto& c : cases) EXPECT_EQ(make_attribute(c.fg, c.bg), c.attr) << c.fg << " on " << c.bg;
}

class ScreenTest : public ::testing::Test {
protected:
    // The buffer and the colours must be declared before the screen that is built from them.
    platform::VideoBuffer vb;
    config::ColorScheme colors;
    toolkit::Screen scr{vb, colors};
};

TEST_F(ScreenTest, TextWrapsPastColumn80AndDropsPastTheLastCell) {
    scr.put_text("ABCDEFGHIJ", 1, 75, 7, 0);
    EXPECT_EQ(vb.text_at(1, 75, 6), "ABCDEF");
    EXPECT_EQ(vb.text_at(2, 1, 4), "GHIJ");
    scr.put_text("0123456789", 25, 75, 7, 0);
    EXPECT_EQ(vb.text_at(25, 75, 6), "012345");
    EXPECT_EQ(vb.text_at(1, 1, 4), "    ");  // nothing wrapped round to the top
    uint64_t gen = vb.generation();
    scr.put_text("", 5, 5, 7, 0);
    // Empty text must not even count as a change of the buffer.
    EXPECT_EQ(vb.generation(), gen);
}

TEST_F(ScreenTest, CapitalsAreHighlighted) {
    EXPECT_EQ(scr.put_caps_text("Invalid Input Drive spec", 3, 1), 24);
    uint8_t caps = make_attribute(colors[config::scrn_high_for], colors[config::scrn_high_bck]);
    uint8_t rest = make_attribute(colors[config::scrn_copy_for], colors[config::scrn_copy_bck]);
    std::string text = "Invalid Input Drive spec";
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(vb.at(3, 1 + i).attr, text[static_cast<size_t>(i)] >= 'A' && text[static_cast<size_t>(i)] <= 'Z' ? caps : rest) << i;
}

// Each message first clears columns 3 to 77, so the rest of a longer one cannot stay beside a
// shorter one.
TEST_F(ScreenTest, MessageLinesReplaceEachOtherAndSpareTheFrame) {
    for (int c = 1; c <= 80; ++c) vb.at(22, c) = {'#', 0x0A};
    scr.show_error_line(22, "A much longer message than the next one");
    scr.show_prompt_line(22, "0123456789");
    EXPECT_EQ(vb.text_at(22, 35, 10), "0123456789");  // even length: one column left of centre
    EXPECT_EQ(vb.text_at(22, 3, 32), std::string(32, ' '));
    EXPECT_EQ(vb.text_at(22, 45, 33), std::string(33, ' '));
    for (int c : {1, 2, 78, 79, 80}) EXPECT_EQ(vb.at(22, c).ch, '#') << c;
    uint8_t bg = make_attribute(colors[0], colors[0]);
    EXPECT_EQ(vb.at(22, 3).attr, bg);
}

TEST_F(ScreenTest, ScrollFillsWithTheBackground) {
    scr.put_text("row8", 8, 3, 7, 1);
    scr.put_text("row9", 9, 3, 7, 1);
    // A negative direction moves the text up and empties row 18; the positive one below moves it
    // down two rows, from 8 to 10. Emptied rows take the background given last, hence 0x10 and
    // then 0x20.
    scr.scroll_region(-1, 1, 8, 3, 18, 65, 1);
    EXPECT_EQ(vb.text_at(8, 3, 4), "row9");
    EXPECT_EQ(vb.at(18, 3).attr, 0x10);
    scr.scroll_region(1, 2, 8, 3, 18, 65, 2);
    EXPECT_EQ(vb.text_at(10, 3, 4), "row9");
    EXPECT_EQ(vb.at(8, 3).attr, 0x20);
}

// Row 26 lies below the last row; a position on the screen shows the cursor again.
TEST_F(ScreenTest, CursorRow26Hides) {
    scr.set_cursor_pos(26, 1);
    EXPECT_FALSE(vb.cursor_visible());
    scr.set_cursor_pos(20, 3);
    EXPECT_TRUE(vb.cursor_visible());
}
