// The features reach the main loop through the hooks that the spine installs: F5 runs the marks,
// F1 on the command line shows the help file; a session without them ignores those keys.
#include "actions/actions_fixture.h"
#include "app/features.h"
#include "panes/main_loop.h"
#include "toolkit/keys.h"

namespace kelpo::testing {
namespace {

class Features : public ActionsFixture {
protected:
    Features() { session.enter_pane_mode_first = false; }  // the first key goes to the command line
    // One pass of the main loop: the command line reads the pushed keys.
    void step() {
        try {
            panes::main_loop_step(session);
        } catch (const platform::ScriptExhausted&) {
        }
    }
};

TEST_F(Features, F5OnTheCommandLineRunsTheMarks) {
    write_file(src("A.TXT"), "a");
    load_both();
    mark(session.pane1, "A.TXT", 'C');
    console.push_key(keys::F5);
    idle();
    step();
    EXPECT_EQ(read_file(dst("A.TXT")), "a");
    ASSERT_EQ(session.pane2.file_list.size(), 1u);  // the panes were read again after the run
    EXPECT_EQ(session.pane2.file_list[0]->name, "A.TXT");
}

TEST_F(Features, F5InPaneModeRunsTheMarks) {
    write_file(src("A.TXT"), "a");
    load_both();
    mark(session.pane1, "A.TXT", 'D');
    session.field_count = 9;
    session.last_key = keys::F5;  // as the field editors hand it on
    idle();
    panes::dispatch_pane_key(session, session.pane1.entry_at(0));
    EXPECT_FALSE(fs::exists(src("A.TXT")));
}

TEST_F(Features, WithoutTheHooksF5AndF1DoNothing) {
    write_file(src("A.TXT"), "a");
    write_file(root.path() / "KELPO.DOC", "help text\r\n");
    load_both();
    mark(session.pane1, "A.TXT", 'C');
    session.doc_path = (root.path() / "KELPO.DOC").string();
    session.process_marks_hook = nullptr;
    session.command_line_hook = nullptr;
    session.command_help_hook = nullptr;
    console.push_keys({keys::F5});
    step();
    console.push_keys({keys::F1});
    step();
    console.push_text("dir");
    console.push_key(keys::Enter);
    step();
    EXPECT_FALSE(fs::exists(dst("A.TXT")));
    EXPECT_EQ(session.pane1.file_list.at(0)->mark, 'C');
    EXPECT_FALSE(seen("Command Line Help"));
    EXPECT_EQ(session.history.count(), 1);  // the typed line is still recorded
}

TEST_F(Features, F1OnTheCommandLineShowsTheHelpFile) {
    write_file(root.path() / "KELPO.DOC", "Typed lines run as in the shell.\r\n");
    session.doc_path = (root.path() / "KELPO.DOC").string();
    console.push_keys({keys::F1, keys::Esc});
    step();
    EXPECT_TRUE(seen("Command Line Help"));
    EXPECT_TRUE(seen("Typed lines run as in the shell."));
    EXPECT_TRUE(console.script_empty());  // the help window took the Esc
}

// The password of a NetBIOS session fills the logon message's field of 10 characters.
TEST_F(Features, ThePasswordSwitchKeepsTenCharacters) {
    ASSERT_TRUE(session.netbios_switch_hook);
    session.netbios_switch_hook("/p=ABCDEFGHIJKL");
    EXPECT_EQ(session.net_password, "ABCDEFGHIJ");
    EXPECT_FALSE(session.netbios_session);  // no adapter reset for it
}

// On the default drive map (C: the whole host) a server start ends the program at once.
TEST_F(Features, AServerOnTheDefaultDriveMapEndsWithStatusOne) {
    session.drives_mapped = false;
    int status = -1;
    try {
        session.netbios_switch_hook("/S=BAR");
    } catch (const panes::SessionEnd& end) {
        status = end.status;
    }
    EXPECT_EQ(status, 1);
    EXPECT_NE(session.exit_message.find("KELPO_DRIVES"), std::string::npos);
    EXPECT_FALSE(session.netbios_server);
}

}  // namespace
}  // namespace kelpo::testing
