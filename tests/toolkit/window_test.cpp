// Window stack: shadows and their fit rule, exact restoring, frames, titles, limits, and the
// wipe patterns.
#include <gtest/gtest.h>

#include "platform/terminal/headless_console.h"
#include "toolkit/ui.h"

using namespace kelpo;
using platform::ScreenCell;

namespace {

// Opens windows on an in-memory screen and compares the resulting cells with a snapshot taken
// before the first window opened. The fixture fills the screen with a pattern and keeps a copy in
// before; the tests then drive ui.windows and read cells back through at(). Style is set on the
// stack before open_window uses it, so the loops that depend on a style set it again for each
// case. Rows and columns count from 1, and an attribute is the background times 16 plus the
// foreground. Closing a window must bring the pattern back, whereas after a wipe the test has to
// put it back itself.
class WindowTest : public ::testing::Test {
protected:
    WindowTest() : con(&clock), ui(con, clock) {
        // A screen where every cell differs, so a wrong restore cannot go unseen.
        auto& cells = con.video().cells();
        // The characters repeat after 90 cells and the attributes after 127, so a pair would
        // repeat only after 11430 cells, far beyond the 2000 here. The characters run from '!' to
        // 'z', never a blank, and bit 0x80 is set in each attribute, so a blanked or shadowed cell
        // always differs from what it covered.
        for (size_t i = 0; i < cells.size(); ++i)
            cells[i] = {static_cast<uint8_t>('!' + i % 90), static_cast<uint8_t>(0x80 | (i * 7 % 127))};
        before = cells;
    }
    ScreenCell at(int row, int col) const { return con.video().at(row, col); }
    bool screen_unchanged() const { return con.video().cells() == before; }

    // Members are built in the order they are declared: con takes the address of clock, and ui
    // takes both, so neither may move above what it uses.
    platform::TestClock clock;
    platform::HeadlessConsole con;
    toolkit::Ui ui;
    // Holds 25 rows of 80 cells, row after row: row r, column c has the index (r - 1) * 80 + c -
    // 1, so row 6, column 8 is 407.
    std::array<ScreenCell, 2000> before;
};

struct ShadowCase {
    char side;
    int top, left, bottom, right;
    bool shadow;
};

TEST_F(WindowTest, ShadowOnlyWhereItFitsAndClosingRestoresExactly) {
    // A shadow needs one free row below the window and two free columns on its side. On the right,
    // 78 + 2 = 80 still fits and 79 does not; on the left, 3 - 2 = 1 fits and 2 does not. Bottom
    // row 25 leaves no room on either side.
    const ShadowCase cases[] = {
        {'r', 5, 10, 24, 78, true},  {'r', 5, 10, 24, 79, false}, {'r', 5, 10, 24, 80, false},
        {'r', 5, 10, 25, 60, false}, {'l', 5, 3, 24, 40, true},   {'l', 5, 2, 24, 40, false},
        {'l', 5, 1, 10, 40, false},  {'l', 5, 10, 25, 40, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.side << " " << c.top << "," << c.left << "-" << c.bottom << "," << c.right);
        ui.windows.set_shadow_style(0);
        toolkit::WindowStyle st = ui.windows.style();
        st.shadow_side = c.side;
        ui.windows.set_window_style(st);
        // After the title and its colour come top, left, bottom and right, then the frame's
        // foreground and background and the background inside. The result is 0 when the window
        // opened and 1 when it was refused.
        ASSERT_EQ(ui.windows.open_window("T", 14, c.top, c.left, c.bottom, c.right, 7, 1, 1), 0);
        const toolkit::ScreenWindow* w = ui.windows.top_window();
        ASSERT_NE(w, nullptr);
        // The stored rectangle takes in the shadow, because those cells must be restored too. The
        // first case, 5,10-24,78, is therefore stored as 5,10-25,80.
        int extra_left = c.shadow && c.side == 'l' ? 2 : 0, extra_right = c.shadow && c.side == 'r' ? 2 : 0;
        EXPECT_EQ(w->top, c.top);
        EXPECT_EQ(w->left, c.left - extra_left);
        EXPECT_EQ(w->right, c.right + extra_right);
        EXPECT_EQ(w->bottom, c.bottom + (c.shadow ? 1 : 0));
        // Outside the window (and its shadow) nothing was touched.
        for (int r = 1; r <= 25; ++r)
            for (int col = 1; col <= 80; ++col)
                if (r < w->top || r > w->bottom || col < w->left || col > w->right) {
                    ASSERT_EQ(at(r, col), before[static_cast<size_t>((r - 1) * 80 + col - 1)]) << r << "," << col;
                }
        if (c.shadow) {
            // Shadow cells keep their character; the attribute loses background and intensity.
            int scol = c.side == 'r' ? c.right + 1 : c.left - 2;
            // The side shadow starts one row below the top, so the row index is top and not top -
            // 1. In the first case this is row 6, column 79, index 478, where attribute 0xAC
            // becomes 0x04.
            ScreenCell orig = before[static_cast<size_t>((c.top) * 80 + scol - 1)];
            EXPECT_EQ(at(c.top + 1, scol).ch, orig.ch);
            EXPECT_EQ(at(c.top + 1, scol).attr, orig.attr & 0x07);
            // The row under the window, offset toward the shadow side.
            int bcol = c.side == 'r' ? c.left + 2 : c.left - 2;
            EXPECT_EQ(at(c.bottom + 1, bcol).attr, before[static_cast<size_t>(c.bottom * 80 + bcol - 1)].attr & 0x07);
            // The bottom shadow is shifted by two columns: it starts at left + 2 for a right
            // shadow and ends before right - 1 for a left one. This cell lies just outside it and
            // must keep both character and attribute.
            int untouched = c.side == 'r' ? c.left + 1 : c.right - 1;
            EXPECT_EQ(at(c.bottom + 1, untouched), before[static_cast<size_t>(c.bottom * 80 + untouched - 1)]);
        }
        ui.windows.close_window();
        EXPECT_TRUE(screen_unchanged());
        EXPECT_EQ(ui.windows.depth(), 0);
    }
}

TEST_F(WindowTest, ShadowColourSetsTheBackground) {
    ui.windows.set_shadow_style(4);
    ASSERT_EQ(ui.windows.open_window("", 0, 5, 10, 10, 30, 7, 1, 1), 0);
    uint8_t orig = before[static_cast<size_t>(5 * 80 + 8 - 1)].attr;
    // The shadow colour works as a mask on the attribute, 4 * 16 + 7 = 0x47, so only bits already
    // set can remain. Here 0xB7 becomes 0x07.
    EXPECT_EQ(at(6, 8).attr, orig & 0x47);
    ui.windows.close_window();
    EXPECT_TRUE(screen_unchanged());
}

TEST_F(WindowTest, ThreeNestedWindowsRestoreTheScreen) {
    ui.windows.set_startup_style();
    ASSERT_EQ(ui.windows.open_window("One", 14, 2, 5, 20, 60, 7, 1, 1), 0);
    ui.windows.set_shadow_style(2);
    toolkit::WindowStyle st = ui.windows.style();
    st.shadow_side = 'r';
    st.opening = 'f';
    ui.windows.set_window_style(st);
    // This window overlaps the first and has its shadow on the other side, so the cells it saves
    // include parts of the window below. The screen comes back only if the windows close in
    // reverse order.
    ASSERT_EQ(ui.windows.open_window("Two", 15, 6, 20, 15, 70, 4, 3, 5), 0);
    ui.windows.set_blank_style(0);
    ASSERT_EQ(ui.windows.open_window("Three", 15, 10, 3, 22, 40, 0, 7, 2), 0);
    EXPECT_EQ(ui.windows.depth(), 3);
    auto after_one = con.video().cells();
    ui.windows.close_window();
    ui.windows.close_window();
    ui.windows.close_window();
    EXPECT_TRUE(screen_unchanged());
    // Shows that the three windows did change the screen; without this, the restore check would
    // also pass if nothing had been drawn.
    EXPECT_NE(after_one, before);
}

TEST_F(WindowTest, CloseWithNoWindowOpenChangesNothing) {
    ui.windows.close_window();
    EXPECT_TRUE(screen_unchanged());
    EXPECT_EQ(ui.windows.depth(), 0);
}

TEST_F(WindowTest, FlatAndGrowingOpeningEndTheSame) {
    // The sizes include the whole screen, a single cell, two by two, and a strip 19 rows high and
    // 4 columns wide, where growing evenly from the middle is hardest to get right.
    const int rects[][4] = {{1, 1, 25, 80}, {5, 10, 6, 11}, {3, 3, 21, 79}, {7, 30, 11, 50}, {10, 40, 10, 40}, {2, 5, 20, 8}};
    for (const auto& r : rects) {
        SCOPED_TRACE(testing::Message() << r[0] << "," << r[1] << "-" << r[2] << "," << r[3]);
        toolkit::WindowStyle st;
        st.shadow = 'n';
        st.opening = 'f';
        ui.windows.set_window_style(st);
        ASSERT_EQ(ui.windows.open_window("Title", 14, r[0], r[1], r[2], r[3], 7, 1, 1), 0);
        auto flat = con.video().cells();
        ui.windows.close_window();
        st.opening = 'g';
        ui.windows.set_window_style(st);
        ASSERT_EQ(ui.windows.open_window("Title", 14, r[0], r[1], r[2], r[3], 7, 1, 1), 0);
        // The flat picture is the reference. Both windows open over the same restored pattern, so
        // a frame left behind by a growing step would show up as a difference.
        EXPECT_TRUE(con.video().cells() == flat);
        ui.windows.close_window();
        EXPECT_TRUE(screen_unchanged());
    }
}

TEST_F(WindowTest, FrameCornersLinesAndBlankInside) {
    ui.windows.set_standard_style();
    ASSERT_EQ(ui.windows.open_window("", 0, 7, 30, 11, 50, 7, 1, 3), 0);
    // Frame cells have background 1 and foreground 7, hence 0x17. The cells inside take the last
    // argument, 3, as background with foreground 0, hence 0x30.
    EXPECT_EQ(at(7, 30), (ScreenCell{201, 0x17}));
    EXPECT_EQ(at(7, 50), (ScreenCell{187, 0x17}));
    EXPECT_EQ(at(11, 30), (ScreenCell{200, 0x17}));
    EXPECT_EQ(at(11, 50), (ScreenCell{188, 0x17}));
    EXPECT_EQ(at(7, 40), (ScreenCell{205, 0x17}));
    EXPECT_EQ(at(9, 30), (ScreenCell{186, 0x17}));
    for (int r = 8; r <= 10; ++r)
        for (int c = 31; c <= 49; ++c) ASSERT_EQ(at(r, c), (ScreenCell{' ', 0x30})) << r << "," << c;
}

struct TitleCase {
    char align;
    int left, right;
    const char* title;
    int open_col, close_col;
};

TEST_F(WindowTest, TitlePlacement) {
    // With left alignment the opening mark is at left + 1 = 11 and the closing one at 11 + 3 + 1 =
    // 15. With right alignment the closing mark is at right - 1 = 39. Centred titles of three and
    // four letters both open at column 22, and only the closing mark moves, from 26 to 27. Capital
    // letters are accepted for the alignment too.
    const TitleCase cases[] = {
        {'l', 10, 40, "ABC", 11, 15},
        {'c', 10, 40, "ABC", 22, 26},
        {'C', 10, 40, "ABCD", 22, 27},
        {'r', 10, 40, "ABC", 35, 39},
        {'R', 10, 40, "ABC", 35, 39},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.align << " " << c.title);
        toolkit::WindowStyle st;
        st.shadow = 'n';
        st.title_align = c.align;
        ui.windows.set_window_style(st);
        ASSERT_EQ(ui.windows.open_window(c.title, 14, 5, c.left, 10, c.right, 7, 1, 1), 0);
        int len = static_cast<int>(std::string_view(c.title).size());
        EXPECT_EQ(at(5, c.open_col), (ScreenCell{'{', 0x17}));
        EXPECT_EQ(con.video().text_at(5, c.open_col + 1, len), c.title);
        // The title has its own foreground, 14, on the frame's background, 1, while the marks
        // around it keep the frame's attribute.
        EXPECT_EQ(at(5, c.open_col + 1).attr, 0x1E);
        EXPECT_EQ(at(5, c.close_col), (ScreenCell{'}', 0x17}));
        ui.windows.close_window();
    }
}

TEST_F(WindowTest, LongTitleStaysInsideTheWindow) {
    for (char align : {'l', 'c', 'r'}) {
        SCOPED_TRACE(align);
        toolkit::WindowStyle st;
        st.shadow = 'n';
        st.title_align = align;
        ui.windows.set_window_style(st);
        ASSERT_EQ(ui.windows.open_window("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 14, 5, 30, 10, 40, 7, 1, 1), 0);
        for (int c = 1; c <= 80; ++c)
            if (c < 30 || c > 40) {
                ASSERT_EQ(at(5, c), before[static_cast<size_t>(4 * 80 + c - 1)]) << c;
            }
        ui.windows.close_window();
        EXPECT_TRUE(screen_unchanged());
    }
    // Left aligned: the closing character lands at right - 1 over the title, whose tail runs on to
    // the corner and no further.
    toolkit::WindowStyle st;
    st.shadow = 'n';
    ui.windows.set_window_style(st);
    ASSERT_EQ(ui.windows.open_window("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 14, 5, 30, 10, 40, 7, 1, 1), 0);
    EXPECT_EQ(con.video().text_at(5, 31, 10), "{ABCDEFG}I");
}

TEST_F(WindowTest, HundredWindowsAtMostAndOffScreenRectangles) {
    ui.windows.set_standard_style();
    // The remainders keep the rectangles on the screen: the bottom row is at most 5 + 19 = 24 and
    // the right column at most 20 + 59 = 79. No window here is clipped or refused for its
    // position.
    for (int i = 0; i < toolkit::WindowStack::kMaxWindows; ++i)
        ASSERT_EQ(ui.windows.open_window("", 0, 1 + i % 20, 1 + i % 60, 5 + i % 20, 20 + i % 60, 7, 1, 1), 0);
    auto full = con.video().cells();
    // One window too many is refused before anything is drawn or counted, so the closing loop
    // below still matches the windows that are open.
    EXPECT_EQ(ui.windows.open_window("x", 0, 2, 2, 10, 10, 7, 1, 1), 1);
    EXPECT_EQ(ui.windows.depth(), toolkit::WindowStack::kMaxWindows);
    EXPECT_TRUE(con.video().cells() == full);
    for (int i = 0; i < toolkit::WindowStack::kMaxWindows; ++i) ui.windows.close_window();
    EXPECT_TRUE(screen_unchanged());

    // Wholly off the screen, or inside out: refused, nothing drawn.
    EXPECT_EQ(ui.windows.open_window("", 0, 26, 1, 30, 10, 7, 1, 1), 1);
    EXPECT_EQ(ui.windows.open_window("", 0, 5, 90, 10, 100, 7, 1, 1), 1);
    EXPECT_EQ(ui.windows.open_window("", 0, 10, 10, 5, 20, 7, 1, 1), 1);
    EXPECT_EQ(ui.windows.depth(), 0);
    EXPECT_TRUE(screen_unchanged());

    // Partly off: clipped to the screen, restored exactly.
    ui.windows.set_startup_style();
    // Rows -3 to 30 become 1 to 25 and the right column 120 becomes 80. The frame follows the
    // clipped rectangle, so its top left corner is at row 1. Row 25 leaves no space for the shadow
    // that this style asks for.
    ASSERT_EQ(ui.windows.open_window("Clipped", 14, -3, 70, 30, 120, 7, 1, 1), 0);
    const toolkit::ScreenWindow* w = ui.windows.top_window();
    EXPECT_EQ(w->top, 1);
    EXPECT_EQ(w->bottom, 25);
    EXPECT_EQ(w->right, 80);
    EXPECT_EQ(at(1, 70).ch, 201);
    ui.windows.close_window();
    EXPECT_TRUE(screen_unchanged());
}

TEST_F(WindowTest, StylesSetTheirValues) {
    // Must come before set_standard_style, which takes the shadow colour from this entry.
    ui.colors[config::scrn_background] = 5;
    ui.windows.set_standard_style();
    EXPECT_EQ(ui.windows.style().shadow, 'n');
    EXPECT_EQ(ui.windows.style().shadow_color, 5);
    EXPECT_EQ(ui.windows.style().top_left, 201);
    ui.windows.set_blank_style(3);
    const toolkit::WindowStyle& b = ui.windows.style();
    for (uint8_t ch : {b.top_left, b.top_right, b.bottom_left, b.bottom_right, b.horizontal, b.vertical, b.title_open,
                       b.title_close})
        EXPECT_EQ(ch, ' ');
    EXPECT_EQ(b.title_align, 'c');
    EXPECT_EQ(b.opening, 'g');
    EXPECT_EQ(b.shadow, 'y');
    EXPECT_EQ(b.shadow_side, 'l');
    EXPECT_EQ(b.shadow_color, 3);
    ui.windows.set_startup_style();
    EXPECT_EQ(ui.windows.style().shadow, 'y');
    // The 3 given to the blank style must not carry over into the startup style.
    EXPECT_EQ(ui.windows.style().shadow_color, 0);
}

TEST_F(WindowTest, EveryWipePatternBlanksExactlyTheRectangle) {
    const int rects[][4] = {{1, 1, 25, 80}, {3, 3, 21, 79}, {8, 31, 24, 77}, {5, 5, 5, 5}, {5, 5, 6, 40}, {2, 10, 20, 11}};
    // The patterns are listed by number and cast to Wipe, so a pattern added to the enumeration is
    // tested only once its number is added here.
    for (int pattern : {1, 2, 4, 5, 6, 7, 8, 9}) {
        for (const auto& r : rects) {
            SCOPED_TRACE(testing::Message() << "pattern " << pattern << " " << r[0] << "," << r[1] << "-" << r[2] << "," << r[3]);
            // Starts again from the full pattern, so that blanks left by the previous wipe cannot
            // hide a cell this one misses.
            con.video().cells() = before;
            ui.windows.wipe_region(static_cast<toolkit::Wipe>(pattern), 1, {r[0], r[1], r[2], r[3]});
            for (int row = 1; row <= 25; ++row)
                for (int col = 1; col <= 80; ++col) {
                    bool inside = row >= r[0] && row <= r[2] && col >= r[1] && col <= r[3];
                    // Wiped cells are blanks with the given background and foreground 7: colour 1
                    // gives 0x17, and colour 0 below gives 0x07.
                    ScreenCell want = inside ? ScreenCell{' ', 0x17} : before[static_cast<size_t>((row - 1) * 80 + col - 1)];
                    ASSERT_EQ(at(row, col), want) << row << "," << col;
                }
        }
    }
    con.video().cells() = before;
    ui.windows.wipe_region(toolkit::Wipe::kNothing, 1, layout::kFullScreen);
    EXPECT_TRUE(screen_unchanged());
    ui.windows.wipe_region(toolkit::Wipe::kGrowFromCentre, 0, {-5, -5, 40, 100});  // clipped to the screen
    EXPECT_EQ(at(1, 1), (ScreenCell{' ', 0x07}));
    EXPECT_EQ(at(25, 80), (ScreenCell{' ', 0x07}));
}

}  // namespace
