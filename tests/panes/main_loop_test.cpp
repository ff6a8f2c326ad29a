// The main loop: command-line mode and pane mode, the field keys, F3, F6, F7 and F2.
#include "panes/main_loop.h"

#include "panes/pane_display.h"
#include "panes_fixture.h"
#include "platform/terminal/headless_console.h"
#include "toolkit/keys.h"

namespace kelpo::panes::testing {

namespace k = keys;

class MainLoopTest : public PanesTest {
protected:
    void SetUp() override {
        fill(s.pane1, {{"..", 0, true}, {"SUB", 0, true}, {"A.TXT", 10}, {"B.TXT", 20}, {"C.TXT", 30}});
        s.pane2 = s.pane1;
        s.pane2.stats = &s.stats2;
        s.pane2.list_left = 35;
        s.pane2.list_right = 65;
        s.pane2.marker_right = 66;
        s.pane2.marker_left = 34;
        s.pane2.mark_col = 36;
        s.pane2.name_col = 38;
        s.pane2.size_col = 51;
        s.pane2.dirs_count_col = 38;
        s.pane2.files_count_col = 53;
        draw_list(s);
    }
    // Runs main-loop passes until the key script is used up.
    void run() {
        try {
            for (;;) main_loop_step(s);
        } catch (const platform::ScriptExhausted&) {
        }
    }
};

TEST_F(MainLoopTest, TheSessionOpensInPaneModeAndF7SwitchesBothWays) {
    con.push_keys({k::F7});  // ends pane mode on field 1
    con.push_keys({k::F7});  // the command line: F7 back into pane mode
    con.push_keys({k::Tab}); // field 2 in pane mode
    run();
    EXPECT_FALSE(s.enter_pane_mode_first);
    EXPECT_EQ(s.pane1.field, 2);
    EXPECT_FALSE(s.pane1.cmd_mode);  // still in pane mode when the script ran out
}

TEST_F(MainLoopTest, FieldKeysWrapAndEnterGoesToTheNextEntry) {
    s.enter_pane_mode_first = true;
    s.pane1.field = 9;
    s.pane1.cursor_index = 2;
    s.pane1.cursor_row = 10;
    std::vector<int> fields;
    s.field_count = 9;
    s.last_key = k::Tab;
    dispatch_pane_key(s, s.pane1.entry_at(2));
    EXPECT_EQ(s.pane1.field, 1);
    s.last_key = k::ShiftTab;
    dispatch_pane_key(s, s.pane1.entry_at(2));
    EXPECT_EQ(s.pane1.field, 9);
    s.last_key = k::Enter;
    dispatch_pane_key(s, s.pane1.entry_at(2));
    EXPECT_EQ(s.pane1.field, 1);
    EXPECT_EQ(s.pane1.cursor_index, 3);
    s.field_count = 2;  // the Dual display
    s.pane1.field = 1;
    s.last_key = k::ShiftTab;
    dispatch_pane_key(s, s.pane1.entry_at(3));
    EXPECT_EQ(s.pane1.field, 2);
}

TEST_F(MainLoopTest, F3TwiceReturnsToTheLongDisplayWithTheSameCursor) {
    s.enter_pane_mode_first = false;
    s.pane1.cursor_index = 3;
    s.pane1.cursor_row = 11;
    con.push_keys({k::F3});
    main_loop_step(s);
    EXPECT_TRUE(s.display_dual);
    EXPECT_NE(s.fkey_lines[0].find("F3=Long"), std::string::npos);
    EXPECT_NE(row(23).find("F3=Long"), std::string::npos);
    con.push_keys({k::F3});
    main_loop_step(s);
    EXPECT_FALSE(s.display_dual);
    EXPECT_NE(row(23).find("F3=Dual"), std::string::npos);
    EXPECT_EQ(s.pane1.cursor_index, 3);
    EXPECT_EQ(s.pane1.cursor_row, 11);
}

TEST_F(MainLoopTest, F6FollowsTheModeTheOtherPaneWasLeftIn) {
    // Command line in pane 1; pane 2 was last left in pane mode: F6 enters pane mode there.
    s.enter_pane_mode_first = false;
    s.pane2.cmd_mode = false;
    con.push_keys({k::F6, k::F7});
    main_loop_step(s);
    EXPECT_EQ(s.active_pane, &s.pane2);
    EXPECT_TRUE(s.pane2.cmd_mode);  // F7 ended pane mode
    EXPECT_TRUE(con.script_empty());
    // Pane mode in pane 2; pane 1 was left on the command line: F6 ends pane mode.
    s.pane1.cmd_mode = true;
    con.push_keys({k::F7, k::F6});
    main_loop_step(s);
    EXPECT_EQ(s.active_pane, &s.pane1);
    EXPECT_TRUE(con.script_empty());
}

TEST_F(MainLoopTest, AnEmptyPaneStaysOnTheCommandLine) {
    s.pane1.dir_list.clear();
    s.pane1.file_list.clear();
    s.pane1.last_dir = s.pane1.last_file = -1;
    s.enter_pane_mode_first = true;
    main_loop_step(s);
    EXPECT_NE(row(22).find("No files to process"), std::string::npos);
    EXPECT_FALSE(s.pane1.cmd_mode);
}

TEST_F(MainLoopTest, ScanModeTypedAndSwitchedOffLeavesTheCommandLineBlank) {
    s.enter_pane_mode_first = false;
    con.push_keys({k::F2});
    main_loop_step(s);
    EXPECT_TRUE(s.scan_mode);
    con.push_keys({'R', 'E', k::F2});
    main_loop_step(s);
    main_loop_step(s);
    main_loop_step(s);
    EXPECT_FALSE(s.scan_mode);
    EXPECT_EQ(s.command_text, "");
    EXPECT_EQ(text(20, 3, 10), std::string(10, ' '));
}

TEST_F(MainLoopTest, CommandLinesAreRecordedAndRecalled) {
    s.command_line_hook = [](const std::string&) {};  // the line itself is not run here
    s.enter_pane_mode_first = false;
    con.push_text("echo one");
    con.push_key(k::Enter);
    con.push_key(k::CtrlPgUp);
    run();
    EXPECT_EQ(s.history.count(), 1);
    EXPECT_EQ(s.command_text, "echo one");  // typed case is kept for the shell
    EXPECT_EQ(text(20, 3, 8), "echo one");
}

TEST_F(MainLoopTest, ATypedLineGoesToTheCommandLineUnlessItChangesTheDrive) {
    std::vector<std::string> run_lines;
    s.command_line_hook = [&](const std::string& line) { run_lines.push_back(line); };
    s.enter_pane_mode_first = false;
    con.push_text("  echo one  ");
    con.push_key(k::Enter);
    con.push_text("d:");
    con.push_key(k::Enter);
    run();
    EXPECT_EQ(run_lines, std::vector<std::string>{"echo one"});  // trimmed
    EXPECT_EQ(s.pane1.path, "D:\\");
    EXPECT_EQ(s.history.count(), 2);  // both lines are recorded
}

// F8 shows the file under the cursor by the host name it was listed with; a file that cannot be
// opened is named on row 22; a directory waits for the tree.
TEST_F(MainLoopTest, F8ViewsTheFileUnderTheCursor) {
    std::ofstream(c_root / "notes.markdown") << "first line\r\n";
    fill(s.pane1, {{"SUB", 0, true}, {"NOTE~X1Y.MAR", 12}, {"GONE.TXT", 5}});
    s.pane1.file_list[0]->host_name = "notes.markdown";
    draw_list(s);
    std::vector<std::string> titles, row4;
    con.before_key = [&](const platform::VideoBuffer& v) {
        titles.push_back(v.row_text(1));
        row4.push_back(v.text_at(4, 3, 10));
    };
    s.enter_pane_mode_first = false;
    s.pane1.cmd_mode = true;
    s.pane1.cursor_index = 1;
    con.push_keys({k::F8, k::Esc});
    main_loop_step(s);
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_NE(titles[1].find(" Viewing - C:\\NOTE~X1Y.MAR "), std::string::npos) << titles[1];
    EXPECT_EQ(row4[1], "first line");
    EXPECT_EQ(row(1), titles[0]);  // the screen is back

    s.pane1.cursor_index = 2;
    con.push_keys({k::F8});
    main_loop_step(s);
    EXPECT_TRUE(row_has(22, "C:\\GONE.TXT cannot be opened.")) << row(22);

    // On a directory F8 shows its tree; Esc there leaves the pane as it was.
    s.ui.screen.clear_message_row(22);
    std::string before = row(1);
    std::string path = s.pane1.path;
    s.pane1.cursor_index = 0;
    titles.clear();
    std::vector<std::string> row4_titles;
    con.before_key = [&](const platform::VideoBuffer& v) { row4_titles.push_back(v.row_text(4)); };
    con.push_keys({k::F8, k::Esc});
    main_loop_step(s);
    ASSERT_EQ(row4_titles.size(), 2u);
    EXPECT_NE(row4_titles[1].find(" Directory tree for - C:\\SUB "), std::string::npos) << row4_titles[1];
    EXPECT_EQ(row(1), before);
    EXPECT_EQ(s.pane1.path, path);
    EXPECT_FALSE(row_has(22, "cannot"));
}

}  // namespace kelpo::panes::testing
