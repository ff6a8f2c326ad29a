// The mouse in the toolkit: key-bar labels as keys, list windows, message boxes and the choices
// of a question shown as text.
#include <gtest/gtest.h>

#include "platform/terminal/headless_console.h"
#include "toolkit/function_key_bar.h"
#include "toolkit/keys.h"
#include "toolkit/ui.h"
#include "toolkit/window.h"

using namespace kelpo;
using Kind = platform::MouseEvent::Kind;

namespace {

platform::MouseEvent click(int row, int col, Kind kind = Kind::kClick, int button = 0) {
    return {kind, row, col, button, false};
}

class MouseTest : public ::testing::Test {
protected:
    MouseTest() : con(&clock), ui(con, clock) {
        ui.windows.set_standard_style();
        ui.lists.list_reset_all();
    }
    // Rows 23 and 24 as the main screen has them.
    void draw_bar() {
        toolkit::draw_function_key_bar(
            ui,
            {"23,c:F1=Help;F2=Scan;F3=Dual;F4=Menu;F5=Do Marks;F6=Swch Path;F7=CMD/WINDO;F8=View",
             "24,c:F9=Tree;F10=Drive;\x18" "F5=NetBios;\x18" "F6=Sort;\x18" "F7=UnMark;\x18" "F8=Del;\x18"
             "F9=Copy;\x18" "F10=Move"},
            0, 1);
    }
    // A list of 30 items in rows 3-13 (ten rows of items, 4-13), columns 10-40.
    void make_list(int mode) {
        ASSERT_EQ(ui.lists.list_create(0, 3, 10, 11, 30, mode, true), 0);
        for (int i = 0; i < 30; ++i) ui.lists.list_add(0, "Item " + std::to_string(i));
        ASSERT_EQ(ui.lists.list_show(0, "List"), 0);
    }
    int current() { return ui.lists.find(0)->current_item; }

    platform::TestClock clock;
    platform::HeadlessConsole con;
    toolkit::Ui ui;
};

// A click on a label is its key, in any read; a Shift label is the shifted key. The gap between
// labels, a label drawn over since and other buttons are no key, and a read that takes no
// mouse passes over what is none.
TEST_F(MouseTest, KeyBarLabelsAreTheirKeys) {
    draw_bar();
    std::string row23 = con.video().row_text(23), row24 = con.video().row_text(24);
    int f5 = static_cast<int>(row23.find("F5=Do Marks")) + 1;
    int sf6 = static_cast<int>(row24.find("\x18" "F6=Sort")) + 1;
    ASSERT_GT(f5, 0);
    ASSERT_GT(sf6, 0);
    con.push_mouse(click(23, f5 + 6));
    EXPECT_EQ(ui.read_key(), keys::F5);
    con.push_mouse(click(24, sf6));
    EXPECT_EQ(ui.read_key(), keys::ShiftF6);
    con.push_mouse(click(23, f5 - 1));  // the gap before F5
    con.push_mouse(click(23, f5, Kind::kClick, 2));
    con.push_mouse(click(10, 10));
    con.push_key('x');
    EXPECT_EQ(ui.read_key(), 'x');

    ui.screen.put_text("covered", 23, f5, 7, 0);
    con.push_mouse(click(23, f5 + 1));
    EXPECT_EQ(ui.read_key(true), keys::Mouse) << "a label drawn over still acted";
}

TEST_F(MouseTest, ListWindowClicksWheelAndOutside) {
    make_list(0);
    // A click selects; a double click confirms as Enter.
    con.push_mouse(click(7, 15));
    con.push_mouse(click(7, 15, Kind::kDoubleClick));
    EXPECT_EQ(ui.lists.list_run(0), keys::Enter);
    EXPECT_EQ(current(), 3);
    // The wheel moves the selection, scrolling past the page; a click on the frame does nothing.
    for (int i = 0; i < 12; ++i) con.push_mouse(click(5, 15, Kind::kWheelDown));
    con.push_mouse(click(5, 15, Kind::kWheelUp));
    con.push_mouse(click(3, 20));
    con.push_key(keys::Tab);
    EXPECT_EQ(ui.lists.list_run(0), keys::Tab);
    EXPECT_EQ(current(), 14);
    // The scroll bar's arrows step it; a click outside the window leaves as Esc.
    con.push_mouse(click(4, 39));
    con.push_mouse(click(4, 39));
    con.push_mouse(click(20, 5));
    EXPECT_EQ(ui.lists.list_run(0), keys::Esc);
    EXPECT_EQ(current(), 12);
}

TEST_F(MouseTest, ListWindowDoubleClickChecksInASingleChoiceList) {
    make_list(1);
    con.push_mouse(click(5, 12));
    con.push_mouse(click(5, 12, Kind::kDoubleClick));
    EXPECT_EQ(ui.lists.list_run(0), keys::Esc);  // as Enter on it: checked, and the run ends
    std::string text;
    EXPECT_EQ(ui.lists.list_next_checked(0, 0, text), 1);
    EXPECT_EQ(text, "Item 1");
}

// The box of one line has its buttons on row 14: "< Yes >" in columns 22-28, "< No >" 31-36.
TEST_F(MouseTest, MessageBoxButtonsAnswer) {
    struct {
        std::vector<platform::MouseEvent> clicks;
        int answer;
    } const cases[] = {
        {{click(14, 33)}, toolkit::kBoxNo},
        {{click(14, 22)}, toolkit::kBoxYes},
        {{click(14, 29), click(13, 33), click(14, 33, Kind::kWheelDown), click(14, 40)}, 0},  // none of them
    };
    for (const auto& c : cases) {
        for (const auto& e : c.clicks) con.push_mouse(e);
        if (c.answer == 0) con.push_key('y');
        EXPECT_EQ(toolkit::message_box(ui, "", "Delete it?", 4), c.answer ? c.answer : toolkit::kBoxYes);
        EXPECT_TRUE(con.script_empty());
    }
}

TEST(ShownChoice, LettersAndEsc) {
    const std::string q = "Quit Kelpo session? (<ESC> (Y)es)  (N)o  (C)hange to active path..";
    auto col_of = [&](const char* s, int plus = 0) { return static_cast<int>(q.find(s)) + 1 + plus; };
    struct {
        int col;
        int key;
    } const cases[] = {
        {col_of("(Y)es"), 'Y'},       {col_of("(Y)es", 4), 'Y'}, {col_of("(N)o", 1), 'N'},
        {col_of("(C)hange", 6), 'C'}, {col_of("<ESC>", 2), keys::Esc}, {col_of("(<ESC>"), 0},
        {col_of("session"), 0},       {col_of("  (N)o"), 0},     {col_of("path"), 0},
        {0, 0},                       {200, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(toolkit::shown_choice(q, c.col), c.key) << "column " << c.col;
}

}  // namespace
