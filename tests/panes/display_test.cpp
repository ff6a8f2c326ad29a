// Drawing the pane list in both forms, the date and time forms, the cursor moves with scrolling,
// paging and switching panes.
#include "panes/pane_display.h"
#include "panes_fixture.h"

namespace kelpo::panes::testing {

// Checks the pane texts and the screen cells that drawing and cursor moves leave behind. Most
// tests fill a pane, call draw_list and read text or single characters back by row and column, so
// the expected positions are part of the layout being tested. Entries occupy rows 8 to 18, eleven
// at a time. Two values describe the cursor, cursor_index in the list and cursor_row on the
// screen, and the moves must keep them in step. CursorTest draws its fifty entries first, so each
// move starts from a complete screen.
TEST(PaneDateTime, TheFormsOfThePaneColumns) {
    struct Case {
        int hour, minute;
        const char* text;
    };
    // Hours up to 12 stay as they are with am; from 13 on, 12 is taken off and pm added, so 13:05
    // becomes 01:05pm.
    const Case times[] = {{12, 30, "12:30am"}, {0, 15, "00:15am"}, {13, 5, "01:05pm"}, {23, 59, "11:59pm"}, {9, 0, "09:00am"}};
    for (const Case& c : times)
        EXPECT_EQ(pane_time_text(static_cast<uint16_t>(c.hour << 11 | c.minute << 5)), c.text);
    // Packed DOS date: years since 1980 from bit 9, month from bit 5, day below. 1991-12-24 gives
    // 11, 12 and 24, which is 0x1798.
    auto date = [](int y, int m, int d) { return static_cast<uint16_t>((y - 1980) << 9 | m << 5 | d); };
    EXPECT_EQ(pane_date_text(date(1991, 12, 24)), "12/24/91");
    EXPECT_EQ(pane_date_text(date(2000, 1, 1)), "01/01/00");
    EXPECT_EQ(pane_date_text(date(2005, 7, 9)), "07/09/05");
}

class DisplayTest : public PanesTest {};

TEST_F(DisplayTest, LongEntryLinesShowEveryColumn) {
    uint16_t d = static_cast<uint16_t>((1991 - 1980) << 9 | 12 << 5 | 24);
    uint16_t t = static_cast<uint16_t>(13 << 11 | 5 << 5);
    // Attribute 0xA7 has bits 80, 20, 04, 02 and 01 set, one for each of the five labels, while
    // 0x00 must leave all 19 columns blank.
    fill(s.pane1, {{"SUB", 0, true, d, t, 0x00}, {"READ.ME", 123, false, d, t, 0xA7}});
    s.pane1.entry_at(1)->mark = 'C';
    draw_list(s);
    EXPECT_EQ(text(8, 5, 12), "SUB         ");
    EXPECT_EQ(text(8, 18, 11), "<Directory>");
    EXPECT_EQ(text(9, 3, 1), "C");
    EXPECT_EQ(text(9, 5, 7), "READ.ME");
    EXPECT_EQ(text(9, 18, 11), "        123");
    EXPECT_EQ(text(9, 30, 8), "12/24/91");
    EXPECT_EQ(text(9, 39, 7), "01:05pm");
    EXPECT_EQ(text(9, 47, 19), "SHR RDO HID SYS ARC");
    EXPECT_EQ(text(8, 47, 19), std::string(19, ' '));
    EXPECT_EQ(ch(8, 1), 0x10);
    EXPECT_EQ(ch(8, 66), 0x11);
    EXPECT_EQ(text(7, 22, 5), "    1");
    EXPECT_EQ(text(7, 49, 5), "    1");
}

TEST_F(DisplayTest, DualEntryLinesUseThePanesColumns) {
    s.display_dual = true;
    s.active_pane = &s.pane2;
    fill(s.pane2, {{"DIR", 0, true}, {"X.DAT", 77}});
    draw_list(s);
    EXPECT_EQ(text(8, 38, 3), "DIR");
    EXPECT_EQ(text(8, 51, 11), "<Directory>");
    EXPECT_EQ(text(9, 51, 11), "         77");
    EXPECT_EQ(text(9, 30, 5), std::string(5, ' '));  // pane 1's side is left alone
    EXPECT_EQ(ch(8, 34), 0x10);
    EXPECT_EQ(ch(8, 66), 0x11);
    EXPECT_EQ(text(7, 53, 5), "    1");
}

TEST_F(DisplayTest, AnEmptyPaneSaysSoAndACursorPastTheEndGoesHome) {
    draw_list(s);
    EXPECT_TRUE(row_has(22, "No files to process"));
    fill(s.pane1, {{"A", 1}, {"B", 2}});
    // Index 40 lies far outside the two entries, so draw_list has to reset both the index and the
    // row before it draws.
    s.pane1.cursor_index = 40;
    s.pane1.cursor_row = 15;
    draw_list(s);
    EXPECT_EQ(s.pane1.cursor_index, 0);
    EXPECT_EQ(s.pane1.cursor_row, 8);
}

class CursorTest : public PanesTest {
protected:
    void SetUp() override {
        fill_many(s.pane1, 50);
        draw_list(s);
    }
    Pane& p() { return s.pane1; }
};

TEST_F(CursorTest, UpOnTheFirstAndDownOnTheLastDoNothing) {
    cursor_up(s);
    EXPECT_EQ(p().cursor_index, 0);
    cursor_last(s);
    EXPECT_EQ(p().cursor_index, 49);
    // The last entry sits on the bottom row, so row 8 shows the entry ten before it: 49 - 10 = 39.
    EXPECT_EQ(p().cursor_row, 18);
    EXPECT_EQ(text(18, 5, 9), "F0049.DAT");
    EXPECT_EQ(text(8, 5, 9), "F0039.DAT");
    cursor_down(s);
    EXPECT_EQ(p().cursor_index, 49);
}

TEST_F(CursorTest, MovingPastTheWindowScrollsOneLine) {
    // Ten moves take the cursor from row 8 to row 18; the eleventh has no row left and scrolls the
    // list instead.
    for (int i = 0; i < 11; ++i) cursor_down(s);
    EXPECT_EQ(p().cursor_index, 11);
    EXPECT_EQ(p().cursor_row, 18);
    EXPECT_EQ(text(8, 5, 9), "F0001.DAT");
    EXPECT_EQ(text(18, 5, 9), "F0011.DAT");
    EXPECT_EQ(ch(17, 1), 186);  // the old marker was taken away
    for (int i = 0; i < 11; ++i) cursor_up(s);
    EXPECT_EQ(p().cursor_row, 8);
    EXPECT_EQ(text(8, 5, 9), "F0000.DAT");
}

TEST_F(CursorTest, PagingMovesElevenBeyondTheEdgeAndStopsAtTheEnds) {
    // The bottom line shows entry 10, and eleven further is 21. The next pages reach 32 and 43,
    // and the fourth stops at 49 instead of 54.
    page_move(s, 1);
    EXPECT_EQ(p().cursor_index, 21);
    EXPECT_EQ(p().cursor_row, 18);
    EXPECT_EQ(text(18, 5, 9), "F0021.DAT");
    page_move(s, 1);
    EXPECT_EQ(p().cursor_index, 32);
    page_move(s, 1);
    page_move(s, 1);
    EXPECT_EQ(p().cursor_index, 49);
    // With 49 on row 18 the top line is 39, so paging back gives 39 - 11 = 28 on row 8.
    page_move(s, -1);
    EXPECT_EQ(p().cursor_row, 8);
    EXPECT_EQ(p().cursor_index, 28);
    cursor_first(s);
    EXPECT_EQ(p().cursor_index, 0);
    page_move(s, -1);
    EXPECT_EQ(p().cursor_index, 0);
}

TEST_F(CursorTest, SwitchingPanesRedrawsTheAreaInLongAndOnlyMarkersInDual) {
    fill(s.pane2, {{"OTHER.TXT", 1}});
    switch_pane(s, true);
    EXPECT_EQ(s.active_pane, &s.pane2);
    EXPECT_EQ(text(8, 5, 9), "OTHER.TXT");
    // Pane 1 had entries here; the shorter list must also blank the rows it does not use.
    EXPECT_EQ(text(9, 5, 9), std::string(9, ' '));

    s.display_dual = true;
    switch_pane(s, true);  // back to pane 1: its list is not drawn again
    EXPECT_EQ(text(8, 5, 9), "OTHER.TXT");
    EXPECT_EQ(ch(8, 1), 0x10);
    EXPECT_EQ(ch(8, 34), 186);
}

}  // namespace kelpo::panes::testing
