// pkelpo's prompts and notices in a mark run: the File Exists and Disk Full prompts beep twice
// first, Disk Full asks for C, I or Q; a user whose terminal has lost the focus hears of the end
// of the run and of a Processing Error by a pop-up that waits for Esc, a user at the terminal
// does not.
#include <gtest/gtest.h>

#include "actions/actions_fixture.h"
#include "actions/passes.h"
#include "toolkit/keys.h"

using namespace kelpo;
using namespace kelpo::testing;

namespace {

struct Os2Notices : ActionsFixture {
    Os2Notices() : os2(ui, dosfs, panes::os2_flavour()) {
        app::install_features(os2);
        os2.pane1.path = "C:\\SRC";
        os2.pane2.path = "C:\\DST";
        os2.pane1.drive = os2.pane2.drive = 3;
    }
    int run_os2() {
        idle();
        return actions::process_marks(os2, printer);
    }
    // How many key reads saw the text.
    int keys_showing(const std::string& text) const {
        int n = 0;
        for (const auto& sc : console.screens) n += sc.find(text) != std::string::npos;
        return n;
    }
    panes::Session os2;
};

TEST_F(Os2Notices, TheDiskFullPromptOfEachFlavour) {
    write_file(src("A.TXT"), "a");
    struct Case {
        const char* name;
        panes::Session* session;
        std::vector<int> keys;
        int result;
        const char* line;
        int beeps;
        int reads;
    } cases[] = {
        {"kelpo: any key continues", &session, {'x'}, 0, "and hit any key to continue ...", 0, 1},
        {"pkelpo: asked again until C", &os2, {'x', 'c'}, 0, "and hit 'C' to continue .......", 2, 2},
        {"pkelpo: I", &os2, {'i'}, -1, "and hit 'C' to continue .......", 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        console.screens.clear();
        int beeps = console.beeps();
        load(c.session->pane1);
        actions::MarkProcessor mp(*c.session, printer);
        for (int k : c.keys) console.push_key(k);
        EXPECT_EQ(actions::prompt_disk_full(mp, c.session->pane1, c.session->pane2, *entry(c.session->pane1, "A.TXT")),
                  c.result);
        EXPECT_EQ(keys_showing(c.line), c.reads);
        EXPECT_EQ(console.beeps() - beeps, c.beeps);
    }
}

TEST_F(Os2Notices, FileExistsBeepsTwiceEvenAtTheTerminal) {
    write_file(src("A.TXT"), "new");
    write_file(dst("A.TXT"), "old");
    load(os2.pane1);
    load(os2.pane2);
    mark(os2.pane1, "A.TXT", 'C');
    answer('o');
    run_os2();
    EXPECT_TRUE(seen("already exists in destination"));
    EXPECT_EQ(console.beeps(), 2);
    EXPECT_EQ(read_file(dst("A.TXT")), "new");
    EXPECT_FALSE(seen("KELPO Process completed"));  // the user is at the terminal
}

// (At the terminal nothing is noticed: FileExistsBeepsTwiceEvenAtTheTerminal.)
TEST_F(Os2Notices, TheEndOfARunIsNoticedWhenTheFocusIsElsewhere) {
    write_file(src("A.TXT"), "a");
    load(os2.pane1);
    mark(os2.pane1, "A.TXT", 'C');
    console.push_focus(false);
    answer('x');  // only Esc ends the notice
    answer(keys::Esc);
    run_os2();
    EXPECT_EQ(read_file(dst("A.TXT")), "a");
    EXPECT_EQ(keys_showing(" KELPO Process completed "), 2);
    EXPECT_EQ(keys_showing("All MARK functions completed.  Hit <ESC> to"), 2);
    EXPECT_EQ(keys_showing("   continue .............."), 2);
    EXPECT_EQ(console.beeps(), 2);
    EXPECT_EQ(console.snapshot().find("KELPO Process completed"), std::string::npos);  // closed again
}

TEST_F(Os2Notices, AProcessingErrorElsewhereComesAsAPopUpFirst) {
    write_file(src("GONE.TXT"), "soon gone");
    load(os2.pane1);
    mark(os2.pane1, "GONE.TXT", 'C');
    std::filesystem::remove(src("GONE.TXT"));
    console.push_focus(false);
    answer('x');         // the pop-up waits for Esc
    answer(keys::Esc);
    answer('x');         // then the ordinary box takes any key
    answer(keys::Esc);   // and the completion notice
    run_os2();
    ASSERT_GE(console.screens.size(), 4u);
    EXPECT_NE(console.screens[0].find("Hit <ESC> to continue ......."), std::string::npos);
    EXPECT_NE(console.screens[1].find("Hit <ESC> to continue ......."), std::string::npos);
    EXPECT_NE(console.screens[2].find("Hit any key to continue ......."), std::string::npos);
    EXPECT_NE(console.screens[3].find("KELPO Process completed"), std::string::npos);
    EXPECT_TRUE(seen("Error opening Input."));
    EXPECT_EQ(console.beeps(), 4);  // the pop-up's two and the notice's two
}

TEST_F(Os2Notices, KelpoNeverNotices) {
    write_file(src("A.TXT"), "a");
    load(session.pane1);
    mark(session.pane1, "A.TXT", 'C');
    console.push_focus(false);
    run();
    EXPECT_FALSE(seen("KELPO Process completed"));
    EXPECT_EQ(console.beeps(), 0);
}

}  // namespace
