// Marked directories on F5: the tree view that confirms or trims them, the walk with its file
// passes, the output directories made, the emptied ones removed, and the runs refused.
#include "actions/actions_fixture.h"
#include "support/permission_bits.h"
#include "toolkit/keys.h"
#include "tree/dir_tree.h"

namespace kelpo::testing {
namespace {

namespace k = kelpo::keys;

struct DirectoryPass : ActionsFixture {
    void mark_dir(panes::Pane& pane, const std::string& name, char letter) {
        for (auto& e : pane.dir_list)
            if (e->name == name) {
                e->mark = letter;
                return;
            }
        ADD_FAILURE() << "no directory " << name;
    }
    // The screen (as text) at the key read whose screen showed text first; "" when none did.
    std::string screen_with(const std::string& text) const {
        for (const auto& sc : console.screens)
            if (sc.find(text) != std::string::npos) return sc;
        return "";
    }
};

TEST_F(DirectoryPass, MovingATwoLevelTreeBringsEveryFileAndRemovesTheEmptiedDirectories) {
    write_file(src("T/a.txt"), "a");
    write_file(src("T/S1/b.txt"), "bb");
    write_file(src("T/S1/S2/c.txt"), "ccc");
    write_file(src("T/S3/d.txt"), "dddd");
    load_both();
    mark_dir(session.pane1, "T", 'M');
    console.push_key(k::F5);  // the tree view: go ahead
    run();
    EXPECT_EQ(read_file(dst("T/a.txt")), "a");
    EXPECT_EQ(read_file(dst("T/S1/b.txt")), "bb");
    EXPECT_EQ(read_file(dst("T/S1/S2/c.txt")), "ccc");
    EXPECT_EQ(read_file(dst("T/S3/d.txt")), "dddd");
    EXPECT_FALSE(fs::exists(src("T")));
    EXPECT_TRUE(fs::is_directory(src()));  // the marked pane's own directory stays
    // The view showed the marked directory below the root, with F4 and F5 offered.
    std::string view = screen_with(" Directory tree for - C:\\SRC ");
    EXPECT_NE(view.find("F4=Toggle status F5=Process Active Nodes"), std::string::npos);
    EXPECT_NE(view.find("\xC0\xC4\xC4\xC4\xC4T  "), std::string::npos);
    // The run ends as every run does: both panes read again, no mark left, the tree released.
    EXPECT_EQ(session.pane1.path, "C:\\SRC");
    EXPECT_EQ(session.pane2.path, "C:\\DST");
    ASSERT_EQ(session.pane2.dir_list.size(), 2u);  // "..", T
    EXPECT_EQ(session.pane2.dir_list[1]->name, "T");
}

TEST_F(DirectoryPass, DeletingATreeTakesReadOnlyFilesAndEveryDirectory) {
    write_file(src("T/r.txt"), "r");
    write_file(src("T/S/x.txt"), "x");
    fs::permissions(src("T/r.txt"), fs::perms::owner_read);
    load_both();
    mark_dir(session.pane1, "T", 'D');
    console.push_key(k::F5);
    run();
    EXPECT_FALSE(fs::exists(src("T")));
    EXPECT_TRUE(fs::is_directory(src()));
}

TEST_F(DirectoryPass, ASwitchedOffDirectoryOfADeleteKeepsItsFilesAndItsAncestors) {
    write_file(src("T/t.txt"), "t");
    write_file(src("T/A/a.txt"), "a");
    write_file(src("T/B/b.txt"), "b");
    write_file(src("T/B/BB/bb.txt"), "bb");
    load_both();
    mark_dir(session.pane1, "T", 'D');
    // Down to T, Right to A, F4: A and everything above it off; then go ahead.
    console.push_keys({k::Down, k::Right, k::F4, k::F5});
    run();
    EXPECT_TRUE(fs::exists(src("T/A/a.txt")));
    EXPECT_TRUE(fs::exists(src("T/t.txt")));
    EXPECT_FALSE(fs::exists(src("T/B")));
}

TEST_F(DirectoryPass, TwoMarkedDirectoriesGoInNameOrderEachIntoItsOwnOutput) {
    write_file(src("Z/z.txt"), "z");
    write_file(src("A/a.txt"), "a");
    write_file(dst("A/a.txt"), "old");
    write_file(dst("Z/z.txt"), "old");
    load_both();
    std::reverse(session.pane1.dir_list.begin(), session.pane1.dir_list.end());
    mark_dir(session.pane1, "Z", 'C');
    mark_dir(session.pane1, "A", 'C');
    console.push_key(k::F5);
    answer('o');  // A's file exists
    answer('o');  // then Z's
    run();
    EXPECT_EQ(read_file(dst("A/a.txt")), "a");
    EXPECT_EQ(read_file(dst("Z/z.txt")), "z");
    ASSERT_GE(console.screens.size(), 3u);
    // The header shows the directory at work at each question.
    EXPECT_NE(console.screens[1].find("C:\\SRC\\A "), std::string::npos);
    EXPECT_NE(console.screens[2].find("C:\\SRC\\Z "), std::string::npos);
}

TEST_F(DirectoryPass, CopyingKeepsHostNamesAndFillsExistingDirectories) {
    write_file(src("T/My Notes/read me.markdown"), "notes");
    write_file(dst("T/keep.txt"), "keep");
    load_both();
    mark_dir(session.pane1, "T", 'C');
    console.push_key(k::F5);
    run();
    EXPECT_EQ(read_file(dst("T/My Notes/read me.markdown")), "notes");
    EXPECT_EQ(read_file(dst("T/keep.txt")), "keep");
    EXPECT_TRUE(fs::exists(src("T/My Notes/read me.markdown")));
}

TEST_F(DirectoryPass, LeavingTheViewWithoutF5ChangesNothing) {
    write_file(src("T/a.txt"), "a");
    load_both();
    mark_dir(session.pane1, "T", 'M');
    console.push_key(k::Esc);
    run();
    EXPECT_TRUE(fs::exists(src("T/a.txt")));
    EXPECT_FALSE(fs::exists(dst("T")));
    // As a Q answer: the run tells of an early end and of the directory not done.
    EXPECT_TRUE(session.last_run.ended_early);
    EXPECT_EQ(session.last_run.left_marked, 1);
}

TEST_F(DirectoryPass, AQAnswerInsideTheWalkEndsItAndTellsOfAnEarlyEnd) {
    write_file(src("A/a.txt"), "a");
    write_file(src("Z/z.txt"), "z");
    write_file(dst("A/a.txt"), "old");
    load_both();
    mark_dir(session.pane1, "A", 'C');
    mark_dir(session.pane1, "Z", 'C');
    console.push_key(k::F5);
    answer('q');  // A's file exists: no further file, no further directory
    run();
    EXPECT_EQ(read_file(dst("A/a.txt")), "old");
    EXPECT_FALSE(fs::exists(dst("Z/z.txt")));
    // As a Q in a pass of files: the run's report tells of the early end.
    EXPECT_TRUE(session.last_run.ended_early);
    EXPECT_FALSE(session.last_run.complete());
}

TEST_F(DirectoryPass, UnattendedRunsShowNoView) {
    write_file(src("T/S/a.txt"), "a");
    load_both();
    session.unattended_mode = true;
    mark_dir(session.pane1, "T", 'C');
    run();  // a view would read past the script
    EXPECT_EQ(read_file(dst("T/S/a.txt")), "a");
    EXPECT_FALSE(seen("Directory tree for"));
}

TEST_F(DirectoryPass, ADirectoryHoldingTheOtherPathIsRefusedAndLeftAsItWas) {
    write_file(src("T/a.txt"), "a");
    fs::create_directories(src("T/IN"));
    session.pane2.path = "C:\\SRC\\T\\IN";
    load_both();
    mark_dir(session.pane1, "T", 'C');
    console.push_key(k::Enter);  // the message box
    run();
    EXPECT_TRUE(seen("C:\\SRC\\T holds the other path."));
    EXPECT_FALSE(seen("Directory tree for"));
    EXPECT_TRUE(fs::is_empty(src("T/IN")));
    EXPECT_EQ(session.last_run.refused, 1);
    EXPECT_EQ(session.last_run.first_refusal, "C:\\SRC\\T holds the other path.");
    EXPECT_EQ(session.last_run.left_marked, 1);
}

TEST_F(DirectoryPass, TheOtherPathReachedThroughALinkIsRefusedToo) {
    write_file(src("T/a.txt"), "a");
    fs::create_directories(src("T/IN"));
    fs::create_directory_symlink(src("T"), dst("LNK"));
    session.pane2.path = "C:\\DST\\LNK\\IN";
    load_both();
    mark_dir(session.pane1, "T", 'M');
    console.push_key(k::Enter);
    run();
    EXPECT_TRUE(seen("holds the other path."));
    EXPECT_TRUE(fs::exists(src("T/a.txt")));
    EXPECT_TRUE(fs::is_empty(src("T/IN")));
}

TEST_F(DirectoryPass, BothPanesOnOneDirectoryRefuseACopyButNotADelete) {
    write_file(src("T/a.txt"), "a");
    write_file(src("U/u.txt"), "u");
    session.pane2.path = "D:\\SRC";  // another drive letter for the same directory
    load_both();
    mark_dir(session.pane1, "T", 'C');
    mark_dir(session.pane1, "U", 'D');
    console.push_key(k::Enter);  // T would go onto itself
    console.push_key(k::F5);     // the view with U alone
    run();
    EXPECT_TRUE(seen("C:\\SRC\\T would go onto itself"));
    EXPECT_TRUE(fs::exists(src("T/a.txt")));
    EXPECT_FALSE(fs::exists(src("U")));
    EXPECT_EQ(session.last_run.refused, 1);  // T alone; U was done
    EXPECT_FALSE(session.last_run.complete());
}

TEST_F(DirectoryPass, AMarkedLinkToADirectoryIsNeverWalked) {
    write_file(src("T/a.txt"), "a");
    fs::create_directory_symlink(src("T"), src("L"));
    load_both();
    mark_dir(session.pane1, "L", 'D');
    console.push_key(k::Enter);
    run();
    EXPECT_TRUE(seen("C:\\SRC\\L is a link to a directory."));
    EXPECT_TRUE(fs::exists(src("T/a.txt")));
    EXPECT_TRUE(fs::is_symlink(src("L")));
}

TEST_F(DirectoryPass, AFileInTheWayOfAnOutputDirectoryIsReportedAndKept) {
    write_file(src("T/a.txt"), "a");
    write_file(dst("T"), "a file");
    load_both();
    mark_dir(session.pane1, "T", 'C');
    console.push_key(k::F5);
    answer(k::Enter);  // Path Create
    answer(k::Enter);  // the Processing Error box of the copy that failed
    run();
    EXPECT_TRUE(seen("Could not Create the Output Path"));  // the box breaks the line there
    EXPECT_TRUE(seen(" C:\\DST\\T. "));
    EXPECT_EQ(read_file(dst("T")), "a file");
    EXPECT_TRUE(fs::exists(src("T/a.txt")));
}

// Directories past 63 characters of path: one box a run, each of them counted as refused.
TEST_F(DirectoryPass, DirectoriesTooDeepArePassedOverAndCounted) {
    std::string deep = "T";
    for (int level = 1; level <= 8; ++level) deep += "/LEVEL00" + std::to_string(level);
    write_file(src(deep + "/f.txt"), "f");
    write_file(src("T/LEVEL001/ok.txt"), "ok");
    load_both();
    session.unattended_mode = true;
    mark_dir(session.pane1, "T", 'C');
    answer(k::Enter);  // the one Path Too Long box
    run();
    EXPECT_EQ(read_file(dst("T/LEVEL001/ok.txt")), "ok");
    EXPECT_FALSE(fs::exists(dst(deep)));
    EXPECT_EQ(session.last_run.refused, 2);  // LEVEL007 and LEVEL008
    EXPECT_EQ(session.last_run.first_refusal.rfind("Path Too Long: C:\\SRC\\T\\LEVEL001", 0), 0u)
        << session.last_run.first_refusal;
    EXPECT_EQ(session.last_run.left_marked, 1);
}

TEST_F(DirectoryPass, EncryptedDirectoriesAskThePasswordOnce) {
    write_file(src("A/a.txt"), std::string(300, 'a'));
    write_file(src("B/b.txt"), std::string(300, 'b'));
    load_both();
    mark_dir(session.pane1, "A", 'E');
    mark_dir(session.pane1, "B", 'E');
    console.push_key(k::F5);
    for (int i = 0; i < 2; ++i) {
        console.push_text("pw");
        console.push_key(k::Enter);
    }
    run();
    ASSERT_TRUE(fs::exists(dst("A/a.txt")));
    ASSERT_TRUE(fs::exists(dst("B/b.txt")));
    EXPECT_NE(read_file(dst("A/a.txt")), std::string(300, 'a'));
    EXPECT_NE(read_file(dst("B/b.txt")), std::string(300, 'b'));
}

TEST_F(DirectoryPass, MarksInBothPanesEachGoToTheOtherPanesOwnDirectory) {
    write_file(src("P1/one.txt"), "1");
    write_file(dst("P2/S/two.txt"), "2");
    load_both();
    session.unattended_mode = true;
    mark_dir(session.pane1, "P1", 'C');
    mark_dir(session.pane2, "P2", 'M');
    run();
    // Path 2's directories go first; Path 1's still start from the paths the run began with.
    EXPECT_EQ(read_file(src("P2/S/two.txt")), "2");
    EXPECT_FALSE(fs::exists(dst("P2")));
    EXPECT_EQ(read_file(dst("P1/one.txt")), "1");
    EXPECT_EQ(read_file(src("P1/one.txt")), "1");
}

// More files than a pane shows: the walk carries out every one of them.
TEST_F(DirectoryPass, EveryFileOfABigDirectoryIsDone) {
    constexpr int kFiles = 4000;
    for (char action : {'C', 'M'}) {
        SCOPED_TRACE(std::string("mark ") + action);
        fs::remove_all(dst("T"));
        for (int i = 0; i < kFiles; ++i) write_file(src("T/f" + std::to_string(i) + ".dat"), std::to_string(i));
        write_file(src("T/S/last.dat"), "last");
        load_both();
        session.unattended_mode = true;
        mark_dir(session.pane1, "T", action);
        run();
        int arrived = 0, wrong = 0;
        for (int i = 0; i < kFiles; ++i) {
            std::string name = "T/f" + std::to_string(i) + ".dat";
            if (!fs::exists(dst(name))) continue;
            ++arrived;
            if (read_file(dst(name)) != std::to_string(i)) ++wrong;
        }
        EXPECT_EQ(arrived, kFiles);
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(read_file(dst("T/S/last.dat")), "last");
        if (action == 'M')
            EXPECT_FALSE(fs::exists(src("T")));  // emptied to the last file, and removed
        else
            EXPECT_EQ(std::distance(fs::directory_iterator(src("T")), fs::directory_iterator()), kFiles + 1);
        fs::remove_all(src("T"));
    }
}

// A subdirectory that cannot be read is neither copied as an empty one nor removed by a move:
// it is reported, and the marked directory's entry is left B. It may have been unreadable from
// the start, or become so while the tree view was shown.
TEST_F(DirectoryPass, AnUnreadableSubdirectoryIsReportedAndLeftInPlace) {
    PermissionBitsHold bits;
    if (!bits.holding()) GTEST_SKIP() << bits.why_not();
    const auto no_read = fs::perms::owner_write | fs::perms::owner_exec;
    struct Case {
        char action;
        bool from_the_start;
    };
    for (Case c : {Case{'C', true}, Case{'M', true}, Case{'C', false}, Case{'M', false}}) {
        SCOPED_TRACE(std::string("mark ") + c.action + (c.from_the_start ? ", from the start" : ", after the view"));
        fs::remove_all(dst("T"));
        fs::remove_all(src("T"));
        write_file(src("T/a.txt"), "a");
        write_file(src("T/OK/b.txt"), "b");
        write_file(src("T/LOCK/secret.txt"), "s");
        if (c.from_the_start) fs::permissions(src("T/LOCK"), no_read);
        console.before_key = [&](const platform::VideoBuffer& vb) {
            if (vb.row_text(4).find("Directory tree for") != std::string::npos) fs::permissions(src("T/LOCK"), no_read);
        };
        load_both();
        mark_dir(session.pane1, "T", c.action);
        panes::EntryRef marked;
        for (auto& e : session.pane1.dir_list)
            if (e->name == "T") marked = e;
        console.screens.clear();
        console.push_key(k::F5);  // the tree view
        answer(k::Enter);         // the box about LOCK
        run();
        console.before_key = nullptr;
        fs::permissions(src("T/LOCK"), fs::perms::owner_all);
        EXPECT_TRUE(seen("C:\\SRC\\T\\LOCK could not be read."));
        EXPECT_EQ(session.last_run.refused, 1);
        EXPECT_EQ(session.last_run.first_refusal, "C:\\SRC\\T\\LOCK could not be read.");
        ASSERT_TRUE(marked);
        EXPECT_EQ(marked->mark, 'B');
        EXPECT_EQ(read_file(dst("T/a.txt")), "a");
        EXPECT_EQ(read_file(dst("T/OK/b.txt")), "b");
        EXPECT_FALSE(fs::exists(dst("T/LOCK")));
        EXPECT_EQ(read_file(src("T/LOCK/secret.txt")), "s");
        EXPECT_EQ(fs::exists(src("T/OK")), c.action == 'C');
    }
}

}  // namespace
}  // namespace kelpo::testing
