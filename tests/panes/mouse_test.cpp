// The mouse in the panes: clicks on entries and their fields, on the path lines, double clicks
// and the wheel, in pane mode and from the command line.
#include "panes/main_loop.h"

#include "panes/pane_display.h"
#include "panes_fixture.h"
#include "toolkit/keys.h"

namespace kelpo::panes::testing {

namespace k = keys;
using Kind = platform::MouseEvent::Kind;

class PaneMouseTest : public PanesTest {
protected:
    void SetUp() override {
        fill(s.pane1, {{"..", 0, true}, {"SUB", 0, true}, {"A.TXT", 10}, {"B.TXT", 20}, {"C.TXT", 30}});
        Session fresh(ui, dosfs, dos_flavour());
        s.pane2 = s.pane1;
        s.pane2.stats = &s.stats2;
        for (int Pane::*f : {&Pane::list_left, &Pane::list_right, &Pane::marker_left, &Pane::marker_right, &Pane::mark_col,
                        &Pane::name_col, &Pane::size_col})
            s.pane2.*f = fresh.pane2.*f;
        s.enter_pane_mode_first = false;
        draw_list(s);
    }
    void mouse(int row, int col, Kind kind = Kind::kClick) { con.push_mouse({kind, row, col, 0, false}); }
    void run() {
        try {
            for (;;) main_loop_step(s);
        } catch (const platform::ScriptExhausted&) {
        }
    }
};

// From the command line a click on an entry goes into pane mode with the cursor on it, in the
// field clicked; further clicks move it on, a click beside the entries or on the frame does not.
TEST_F(PaneMouseTest, ClicksPutTheCursorOnTheEntryAndTheField) {
    struct {
        int row, col;
        int index, field;
    } const steps[] = {
        {10, 6, 2, 2},    // A.TXT, the name
        {11, 32, 3, 3},   // B.TXT, the date
        {12, 40, 4, 4},   // C.TXT, the time
        {9, 52, 1, 6},    // SUB, read-only
        {9, 3, 1, 1},     // the mark
        {9, 20, 1, 1},    // the size: no field, the field stays
        {14, 6, 1, 1},    // below the last entry
        {3, 6, 1, 1},     // above the list
    };
    for (const auto& st : steps) mouse(st.row, st.col);
    run();
    EXPECT_FALSE(s.pane1.cmd_mode);
    EXPECT_EQ(s.pane1.cursor_index, 1);
    EXPECT_EQ(s.pane1.cursor_row, 9);
    EXPECT_EQ(s.pane1.field, 1);

    // Each step on its own, for where it puts the cursor.
    for (const auto& st : steps) {
        mouse(st.row, st.col);
        run();
        EXPECT_EQ(s.pane1.cursor_index, st.index) << st.row << "," << st.col;
        EXPECT_EQ(s.pane1.field, st.field) << st.row << "," << st.col;
        EXPECT_EQ(ch(s.pane1.cursor_row, 1), 16) << "the marker is not on the cursor's row";
    }
}

TEST_F(PaneMouseTest, DualDisplayClicksAndPathLinesChooseThePane) {
    con.push_key(k::F3);
    mouse(11, 40);  // B.TXT's name in pane 2
    run();
    ASSERT_TRUE(s.display_dual);
    EXPECT_EQ(s.active_pane, &s.pane2);
    EXPECT_EQ(s.pane2.cursor_index, 3);
    EXPECT_EQ(s.pane2.field, 2);
    mouse(5, 12);  // the path line of pane 1
    run();
    EXPECT_EQ(s.active_pane, &s.pane1);
    mouse(6, 30);
    run();
    EXPECT_EQ(s.active_pane, &s.pane2);
}

TEST_F(PaneMouseTest, TheWheelMovesThreeEntriesAndScrolls) {
    fill_many(s.pane1, 3000);
    draw_list(s);
    for (int i = 0; i < 10; ++i) mouse(12, 10, Kind::kWheelDown);
    mouse(12, 10, Kind::kWheelUp);
    run();
    EXPECT_EQ(s.pane1.cursor_index, 27);
    EXPECT_EQ(s.pane1.cursor_row, kLastListRow - 3);
    EXPECT_NE(row(kLastListRow).find("F0030.DAT"), std::string::npos) << row(kLastListRow);
}

TEST_F(PaneMouseTest, ADoubleClickEntersADirectory) {
    fs::create_directories(c_root / "SUB" / "DEEP");
    mouse(9, 8);
    mouse(9, 8, Kind::kDoubleClick);
    run();
    EXPECT_EQ(s.pane1.path, "C:\\SUB");
    EXPECT_NE(row(9).find("DEEP"), std::string::npos) << row(9);
}

}  // namespace kelpo::panes::testing
