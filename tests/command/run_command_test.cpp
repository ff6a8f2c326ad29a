// Child programs: a typed line through the interpreter, X with its parameters, the menu items
// with their macros and directives, the start failures, and the screen and panes rebuilt after
// every run.
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "command/command_fixture.h"
#include "command/run_command.h"
#include "command/shell_words.h"
#include "panes/pane_display.h"

namespace kelpo::testing {
namespace {

using command::RunMode;

// Follows a command from its source (typed line, menu item or marked file) to the child it starts.
// Most tests use the recording starter and compare program, arguments and directory, then look at
// the panes and screen that are rebuilt after the run. The macro tests need no session: they
// expand a line with given values, and one of them passes the result to a real shell to see what
// arrives. Keys must be queued before a run, because pauses, prompts and menus read them while it
// is going on.
class RunCommand : public CommandFixture {
protected:
    RunCommand() {
        write(c("A.TXT"), "aaa");
        write(c("B.TXT"), "bb");
        write(c("pay$day.txt"), "p");  // listed under an alias
        fs::create_directories(c("DOCS"));
        read_panes();
    }
    // Returns the result of run_command, which the tests expect to be true after $(CLOSE) or
    // $(RELOAD) and false after ordinary lines. Unlike step(), it fails the test when the run
    // wants more keys than were queued, so an unplanned pause does not pass unseen.
    bool run_menu(const std::vector<std::string>& lines) {
        try {
            return command::run_command(session, children, RunMode::menu, {}, lines);
        } catch (const platform::ScriptExhausted&) {
            ADD_FAILURE() << "the run asked for more keys";
            return false;
        }
    }
    std::vector<std::string> run_lines() const {
        std::vector<std::string> out;
        // A line run through the interpreter has two arguments, -c and the text; any other number
        // is shown as <interactive>.
        for (const auto& st : children.starts) out.push_back(st.args.size() == 2 ? st.args[1] : "<interactive>");
        return out;
    }
    // Resolves symbolic links, since the temporary directory may be reached through one and the
    // tests compare paths as text.
    std::string host_c() const { return fs::canonical(c()).string(); }
    static std::string command_quote(const std::string& v);
};

// Expected lines built with this share the quoting of the code they check, so they prove where
// values go and not how quoting is done.
std::string RunCommand::command_quote(const std::string& v) { return command::quote_for_shell(v); }

TEST_F(RunCommand, ATypedLineRunsWholeInTheInterpreterInTheCurrentDirectory) {
    // The printf part has 14 characters, and 14 + 49 gives 63.
    std::string line = "printf '%s\\n' " + std::string(49, 'x');  // 63 characters
    ASSERT_EQ(line.size(), 63u);
    // The file is made at the moment the child starts, so the panes can show it only if they are
    // read after the run.
    children.on_start = [&](const platform::TestStarter::Start&) { write(c("MADE.TXT")); };
    type(line);
    ASSERT_EQ(children.starts.size(), 1u);
    EXPECT_EQ(children.starts[0].program, "/bin/sh");
    EXPECT_EQ(children.starts[0].args, (std::vector<std::string>{"-c", line}));
    EXPECT_EQ(fs::canonical(children.starts[0].dir), fs::canonical(c()));
    EXPECT_EQ(console.suspends(), 1);
    EXPECT_EQ(children.pauses, std::vector<std::string>{"Hit a key to continue"});
    // The screen and both panes again, with what the child made.
    EXPECT_TRUE(row_has(2, "KELPO File Management"));
    EXPECT_NE(entry(session.pane1, "MADE.TXT"), nullptr);
    EXPECT_NE(entry(session.pane2, "MADE.TXT"), nullptr);
    EXPECT_EQ(session.history.count(), 1);
}

TEST_F(RunCommand, TheSelectionAndTheActivePaneComeBackAndMarksAreGone) {
    // With pane 2 on D: the panes do not share a list, so each must be restored by itself.
    session.pane2.path = "D:\\";
    write(d("X.TXT"));
    read_panes();
    session.pane1.cursor_index = 2;
    session.pane1.cursor_row = 9;
    // Set after read_panes(), which makes pane 1 active.
    session.active_pane = &session.pane2;
    // The mark and its counter are set by hand, so that both can be seen to go when the panes are
    // read again.
    entry(session.pane1, "A.TXT")->mark = 'C';
    session.pane1.stats->copies = 1;
    command::run_command(session, children, RunMode::command_line, "true");
    EXPECT_EQ(session.active_pane, &session.pane2);
    EXPECT_EQ(session.pane1.cursor_index, 2);
    EXPECT_EQ(session.pane1.cursor_row, 9);
    EXPECT_EQ(entry(session.pane1, "A.TXT")->mark, ' ');
    EXPECT_EQ(session.pane1.stats->copies, 0);
    EXPECT_NE(entry(session.pane2, "X.TXT"), nullptr);
}

TEST_F(RunCommand, TheLineDosStartsTheInterpreterForInteractiveUse) {
    type("dos");
    ASSERT_EQ(children.starts.size(), 1u);
    // Without arguments there is no -c, so the interpreter reads its commands from the user.
    EXPECT_TRUE(children.starts[0].args.empty());
    EXPECT_EQ(children.said, std::vector<std::string>{"Type 'EXIT' to return..."});
    EXPECT_EQ(children.pauses.size(), 1u);
    // So does a menu line DOS; the command line's own text plays no part there.
    session.command_text = "ls";
    run_menu({"$(NOPAUSE)", "DOS"});
    ASSERT_EQ(children.starts.size(), 2u);
    EXPECT_TRUE(children.starts[1].args.empty());
}

TEST_F(RunCommand, StartFailuresAreNamedOnRow24) {
    // Errors with no wording of their own fall back to the number, as E2BIG (7) does here. ENOEXEC
    // and EACCES share one text.
    struct Case {
        int error;
        const char* text;
    } cases[] = {
        {ENOMEM, "not enough memory to run child process"},
        {ENOENT, "/c foo not found"},
        {ENOEXEC, "/c foo not an executable file"},
        {EACCES, "/c foo not an executable file"},
        {E2BIG, "error 7, trying to run /c foo"},
    };
    for (const Case& c : cases) EXPECT_EQ(command::start_failure_text(c.error, "/c foo"), c.text);
    // Zero means that the start succeeded, so there is nothing to say.
    EXPECT_EQ(command::start_failure_text(0, "/c foo"), "");

    children.fail_with = ENOENT;
    std::string row24;
    // The message is copied while the program waits for a key, because the screen is drawn again
    // once the key has come.
    console.before_key = [&](const platform::VideoBuffer& v) { row24 = v.row_text(24); };
    type("nosuchprogram", {' '});
    EXPECT_NE(row24.find("/c nosuchprogram not found"), std::string::npos) << row24;
    EXPECT_TRUE(children.pauses.empty());  // the end pause is on the program's own screen
    // The queued blank was taken, which shows that the program did wait after the failure.
    EXPECT_TRUE(console.script_empty());
    EXPECT_TRUE(row_has(2, "KELPO File Management"));
}

TEST_F(RunCommand, AChildWithoutAnInterpreterFailsAsNotFound) {
    session.comspec.clear();
    // Answers the wait that follows the failure. With comspec empty the starter is not called at
    // all, yet the failure is still reported.
    console.push_key(' ');
    command::run_command(session, children, RunMode::command_line, "ls");
    EXPECT_TRUE(children.starts.empty());
    EXPECT_TRUE(console.script_empty());
}

TEST_F(RunCommand, ExecuteStartsTheMarkedFileWithItsParametersSplitIntoWords) {
    write(c("TOOL.SH"), "#!/bin/sh\n");
    read_panes();
    // Files follow the directories in the index, so last_dir + 1 is the first file. The loop below
    // has no end check and relies on TOOL.SH being listed.
    session.pane1.cursor_index = static_cast<int>(session.pane1.last_dir + 1);
    while (session.pane1.entry_at(session.pane1.cursor_index)->name != "TOOL.SH") ++session.pane1.cursor_index;
    session.pane1.cursor_row = 8;
    // Refers into the pane's list, which is read again after the run, so it is not used once
    // apply_mark() has returned.
    panes::FileEntry& e = *entry(session.pane1, "TOOL.SH");
    std::vector<std::string> field;
    console.before_key = [&](const platform::VideoBuffer& v) { field.push_back(v.row_text(22)); };
    console.push_text("One \"two three\" 'a$b'");
    console.push_key(keys::Esc);  // Esc does not cancel
    panes::apply_mark(session, e, 'X');
    ASSERT_EQ(children.starts.size(), 1u);
    EXPECT_EQ(fs::canonical(children.starts[0].program), fs::canonical(c("TOOL.SH")));
    EXPECT_EQ(children.starts[0].args, (std::vector<std::string>{"One", "two three", "a$b"}));
    ASSERT_FALSE(field.empty());
    // field[0] was taken before the first key was read, so it shows the prompt with nothing typed
    // yet.
    EXPECT_NE(field[0].find("ENTER parms to EXECute...."), std::string::npos);
    EXPECT_EQ(session.command_text, "");

    children.fail_with = ENOEXEC;
    std::string row24;
    console.before_key = [&](const platform::VideoBuffer& v) { row24 = v.row_text(24); };
    // Enter accepts an empty parameter field; the blank then answers the wait after the failed
    // start.
    console.push_keys({keys::Enter, ' '});
    command::run_command(session, children, RunMode::execute_file, "C:\\TOOL.SH");
    EXPECT_NE(row24.find("C:\\TOOL.SH not an executable file"), std::string::npos) << row24;
}

TEST(Macros, EveryMacroIsReplacedAndQuotedWhenItMustBe) {
    // As the cases show, the second value fills $(PATH2), the fourth $(FILE) and the fifth
    // $(FSPEC).
    command::MacroValues v{"/p1", "/mnt/a", "/p1", "README.TXT", "/p1/README.TXT"};
    // An unknown name in capitals is quoted so that the shell does not run it as a command, while
    // $(File) is left for the shell to interpret. In $$(FILE) an empty pair of quotes goes between
    // the '$' and the value; otherwise the shell would read $README as a variable.
    struct Case {
        const char* line;
        const char* expanded;
        // The offset in the expanded line where the first prompt begins, or -1 without one. "cd
        // /p1 && make " has 15 characters, hence 15. $(PROMPT) itself turns into nine blanks, as
        // many as the macro has characters.
        int prompt_at;
    } cases[] = {
        {"cp $(FSPEC) $(PATH2)", "cp /p1/README.TXT /mnt/a", -1},
        {"echo $(FILE) $(FILE)", "echo README.TXT README.TXT", -1},
        {"echo $(NOSUCH) $(File) $(1)", "echo '$(NOSUCH)' $(File) $(1)", -1},  // only capitals read as a macro
        {"ls $(PATH1)/SUB", "ls /p1/SUB", -1},
        {"cd $(ACTPATH) && make $(PROMPT)", "cd /p1 && make          ", 15},
        {"$(PROMPT)$(FILE)", "         README.TXT", 0},
        {"a $(PROMPT) b $(PROMPT)", "a           b          ", 2},
        {"echo $$(FILE) \"$$(FILE)\"", "echo $''README.TXT \"$\"\"README.TXT\"", -1},  // no name to expand
        {"plain", "plain", -1},
    };
    for (const Case& c : cases) {
        command::ExpandedLine e = command::expand_macros(c.line, v);
        EXPECT_EQ(e.text, c.expanded) << c.line;
        EXPECT_EQ(e.prompt_at, c.prompt_at) << c.line;
    }
    // A name with characters the shell treats specially stays one literal word, and a name that
    // reads like a macro is never expanded itself.
    command::MacroValues odd{"/my dir", "/b", "/my dir", "pay$(FILE);rm x", "/my dir/pay$(FILE);rm x"};
    // The closing quote is followed directly by .out, which the shell joins to it as one file
    // name.
    EXPECT_EQ(command::expand_macros("cat $(FSPEC) > $(FILE).out", odd).text,
              "cat '/my dir/pay$(FILE);rm x' > 'pay$(FILE);rm x'.out");
    // Inside quotes a value is written as that quoted text needs it.
    EXPECT_EQ(command::expand_macros("echo \"$(FILE)\" '$(FILE)'", odd).text,
              "echo \"pay\\$(FILE);rm x\" 'pay$(FILE);rm x'");
}

// What the shell makes of a line's values, at every kind of place in the line, for names made
// to break out: each must come out as it is, and nothing may run.
TEST(Macros, EveryValueReachesTheShellAsLiteralText) {
    // Values containing touch RAN would leave a file of that name if the shell ran them, and the
    // loop checks for it.
    const char* values[] = {
        "plain.txt", "my file.txt", "it's", "$(touch RAN)", "`touch RAN`", "a\"b\\c'd", "x;touch RAN",
        "*", "$HOME", "\\", "'", "\"",
    };
    // printf uses its format again for each argument, so every word ends in its own '|'. If my
    // file.txt were split, it would print my|file.txt| and not my file.txt|.
    struct Case {
        const char* line;
        const char* out;     // V: the value
        bool split = false;  // what comes out is split into words by the shell, as it should be
    } cases[] = {
        {"printf '%s|' $(FILE)", "V|"},
        {"printf '%s|' $(FILE) $(FILE)", "V|V|"},
        {"printf '%s|' \"$(FILE)\"", "V|"},
        {"printf '%s|' 'x$(FILE)'", "xV|"},
        {"printf '%s|' \"it's $(FILE)\"$(FILE)", "it's VV|"},
        {"printf '%s|' \"$(printf '%s' $(FILE))\"", "V|"},
        {"printf '%s|' \"$(printf '%s' \"$(FILE)\")\"", "V|"},
        {"printf '%s|' \"`printf '%s' $(FILE)`\"", "V|"},
        {"printf '%s|' `printf '%s' \"$(FILE)\"`", "V|", true},
        {"printf '%s|' \\$(FILE)", "V|"},
        {"printf '%s|' $(FILE) $(NOSUCH) \"$(NOSUCH)\" '$(NOSUCH)'", "V|$(NOSUCH)|$(NOSUCH)|$(NOSUCH)|"},
    };
    auto root = fs::temp_directory_path() / ("kelpo-macros-" + std::to_string(::getpid()));
    fs::create_directories(root);
    for (const char* value : values) {
        command::MacroValues v{"/p1", "/p2", "/p1", value, std::string("/p1/") + value};
        for (const Case& c : cases) {
            std::string line = command::expand_macros(c.line, v).text;
            SCOPED_TRACE(std::string(value) + " in " + c.line + " as " + line);
            // Output of an unquoted command substitution is split at blanks and '*' is matched
            // against file names, so for these values the result would rightly differ.
            if (c.split && std::string(value).find_first_of(" *") != std::string::npos) continue;
            std::string expected;
            // Puts the value in place of each V: for it's, the pattern xV| becomes xit's|.
            for (const char* p = c.out; *p; ++p) expected += *p == 'V' ? std::string(value) : std::string(1, *p);
            // The line runs in a directory of its own, where RAN would appear. With 2>&1 an error
            // message from the command lands in the compared output and fails the test.
            std::string command = "cd " + command::quote_for_shell(root.string()) + " && " + line + " 2>&1";
            FILE* pipe = ::popen(command.c_str(), "r");
            ASSERT_NE(pipe, nullptr);
            std::string got;
            char buffer[256];
            for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) got.append(buffer, n);
            ::pclose(pipe);
            EXPECT_EQ(got, expected);
            EXPECT_FALSE(fs::exists(root / "RAN"));
        }
    }
    fs::remove_all(root);
}

TEST_F(RunCommand, MenuLinesRunWithTheValuesOfTheEntryUnderTheCursor) {
    session.pane2.path = "D:\\";
    read_panes();
    session.pane1.cursor_index = 1;  // after DOCS: the files in name order
    const panes::FileEntry* under = session.pane1.entry_at(1);
    ASSERT_NE(under, nullptr);
    // Copied before the run, because the panes are read again afterwards and the entry may then be
    // gone.
    std::string host = under->host();
    EXPECT_TRUE(run_menu({"$(NOPAUSE)", "cp $(FSPEC) $(PATH2)", "echo $(FILE)"}) == false);
    std::string c_host = host_c(), d_host = fs::canonical(d()).string();
    EXPECT_EQ(run_lines(), (std::vector<std::string>{"cp " + command_quote(c_host + "/" + host) + " " + d_host,
                                                     "echo " + command_quote(host)}));
    EXPECT_TRUE(children.pauses.empty());
}

TEST_F(RunCommand, ANameWithADollarIsQuotedForTheShell) {
    panes::Pane& p = session.pane1;
    for (p.cursor_index = 0; p.entry_at(p.cursor_index)->host() != "pay$day.txt"; ++p.cursor_index) {
    }
    run_menu({"$(NOPAUSE)", "wc -c $(FILE) \"$(FILE)\" $(FILE)"});
    // Outside quotes the value gets single quotes of its own. Inside double quotes those would be
    // ordinary characters, so there the '$' is escaped with a backslash.
    EXPECT_EQ(run_lines(), std::vector<std::string>{"wc -c 'pay$day.txt' \"pay\\$day.txt\" 'pay$day.txt'"});
}

TEST_F(RunCommand, CloseStopsTheLaterLinesAndForgetsTheMenuPath) {
    // An item is chosen through the menu first, so that there is an open path to forget; otherwise
    // the last check on it would hold without $(CLOSE) doing anything.
    session.menu.menus[0].items[0].commands = {"x"};
    session.menu.menus[0].last_item = 0;
    console.push_key(keys::Enter);
    std::vector<std::string> lines;
    session.menu_runner.run_user_menu(lines);
    ASSERT_FALSE(session.menu_runner.open_path().empty());
    EXPECT_TRUE(run_menu({"echo one", "$(CLOSE)", "echo three"}));
    EXPECT_EQ(run_lines(), std::vector<std::string>{"echo one"});
    EXPECT_TRUE(session.menu_runner.open_path().empty());
    EXPECT_EQ(children.pauses.size(), 1u);  // the end pause
}

TEST_F(RunCommand, PauseWaitsAtItsPlaceAndTurnsTheEndPauseBackOn) {
    // First line: the program's own screen, before anything runs.
    std::string row25;
    console.before_key = [&](const platform::VideoBuffer& v) { row25 = v.row_text(25); };
    console.push_key(' ');
    // The first $(PAUSE) takes the queued blank. $(NOPAUSE) switches the end pause off, and the
    // second $(PAUSE) waits after echo a and switches it on again, which makes two pauses for the
    // children; had the end pause stayed off there would be one.
    run_menu({"$(PAUSE)", "$(NOPAUSE)", "echo a", "$(PAUSE)", "echo b"});
    EXPECT_NE(row25.find("Hit a key to continue"), std::string::npos);
    EXPECT_TRUE(console.script_empty());
    EXPECT_EQ(run_lines(), (std::vector<std::string>{"echo a", "echo b"}));
    // After echo a the children have the terminal: the pause and the end pause are theirs.
    EXPECT_EQ(children.pauses.size(), 2u);
}

TEST_F(RunCommand, ReloadReadsTheInitFileAgainClosesTheMenuAndDoesNotPause) {
    fs::path ini = c("KELPO.INI");
    write(ini, "060menu=d,0,0,New item\n060menu=c,echo new\n060menu=e\n");
    session.ini_path = ini.string();
    // Like $(CLOSE), $(RELOAD) ends the item: the line after it is dropped and the result is true.
    EXPECT_TRUE(run_menu({"$(RELOAD)", "echo never"}));
    EXPECT_TRUE(children.starts.empty());
    EXPECT_TRUE(children.pauses.empty());
    EXPECT_EQ(session.menu.menus[0].item_count(), 1);
    EXPECT_EQ(session.menu.menus[0].items[0].commands, std::vector<std::string>{"echo new"});
}

TEST_F(RunCommand, PromptLetsTheLineBeEditedAndEscGivesUpTheItem) {
    console.push_text("all");
    console.push_key(keys::Enter);
    run_menu({"$(NOPAUSE)", "make $(PROMPT) -j4"});
    // Typing overwrites the blanks of the prompt and does not push them along: of nine, "all"
    // takes three, and the remaining six plus the blank before -j4 make seven.
    EXPECT_EQ(run_lines(), std::vector<std::string>{"make all       -j4"});

    children.starts.clear();
    console.push_key(keys::Esc);
    console.push_key(' ');  // the end pause still comes, on the program's screen
    run_menu({"echo before $(PROMPT)", "echo after"});
    // Esc gives up the whole item, so the second line, which has no prompt, does not run either.
    EXPECT_TRUE(children.starts.empty());
    EXPECT_TRUE(console.script_empty());
    EXPECT_TRUE(row_has(2, "KELPO File Management"));
}

TEST_F(RunCommand, ALongLineIsRunWholeAndAPromptTooLongToEditIsNotRun) {
    // With "echo " in front, the line comes to 85 characters. That is no obstacle when it is
    // simply run, but with a prompt it would have to be edited, and then it is refused.
    std::string long_name(80, 'n');
    write(c(long_name));
    read_panes();
    panes::Pane& p = session.pane1;
    for (p.cursor_index = 0; p.entry_at(p.cursor_index)->host() != long_name; ++p.cursor_index) {
    }
    run_menu({"$(NOPAUSE)", "echo $(FILE)"});
    EXPECT_EQ(run_lines(), std::vector<std::string>{"echo " + long_name});
    children.starts.clear();
    // Answers the wait that follows the message. The later line is not run either.
    console.push_key(' ');
    std::string row24;
    console.before_key = [&](const platform::VideoBuffer& v) { row24 = v.row_text(24); };
    run_menu({"echo $(FILE) $(PROMPT)", "echo later"});
    EXPECT_TRUE(children.starts.empty());
    EXPECT_NE(row24.find("too long"), std::string::npos) << row24;
}

TEST_F(RunCommand, AfterAMenuItemTheCurrentDirectoryIsTheStartDirectoryAgain) {
    fs::create_directories(c("DOCS"));
    // Changes the session's current directory while the child is running, so that something has to
    // be put back afterwards.
    children.on_start = [&](const platform::TestStarter::Start&) { dosfs.change_directory("C:\\DOCS"); };
    run_menu({"$(NOPAUSE)", "cd docs"});
    EXPECT_EQ(dosfs.drive_path(dosfs.current_drive()), "C:\\");
}

TEST_F(RunCommand, WithoutMenuEntriesF4SaysSo) {
    console.push_key(keys::F4);
    step();
    EXPECT_TRUE(row_has(22, "No MENU commands to process ..."));
}

TEST_F(RunCommand, F4RunsTheChosenItemAndTheMenuComesBackAtTheSamePlace) {
    auto& m = session.menu;
    // The leading 1 makes Tools open menus[1]; items with 0 there run their own commands.
    m.menus[0].items[0] = {1, "Tools", {}, {}};
    m.menus[0].items[1] = {0, "Other", {}, {"echo other"}};
    m.menus[0].last_item = 1;
    m.menus[1].items[0] = {0, "First", {}, {"$(NOPAUSE)", "echo first"}};
    m.menus[1].items[1] = {0, "Second", {}, {"$(NOPAUSE)", "echo second"}};
    m.menus[1].last_item = 1;
    m.last_defined_menu = 1;
    std::vector<std::string> seen;
    // Called before each key is read, so seen[i] holds the screen that key number i meets.
    console.before_key = [&](const platform::VideoBuffer& v) { seen.push_back(v.row_text(6) + v.row_text(7) + v.row_text(8)); };
    // F4 opens the first menu, 'a' opens Tools and 'b' runs Second. The menu then returns, and two
    // Esc keys leave Tools and the first menu.
    console.push_keys({keys::F4, 'a', 'b', keys::Esc, keys::Esc});
    step();
    EXPECT_EQ(run_lines(), std::vector<std::string>{"echo second"});
    // The key after the run (the first Esc) was read with the Tools menu open again, Second current.
    ASSERT_GE(seen.size(), 4u);
    EXPECT_NE(seen[3].find("Tools Menu"), std::string::npos) << seen[3];
    EXPECT_NE(seen[3].find("[B] Second"), std::string::npos) << seen[3];
}

}  // namespace
}  // namespace kelpo::testing
