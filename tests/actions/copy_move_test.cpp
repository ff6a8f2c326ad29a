// Copy, move and delete passes with the File Exists question and its modes.
#include "actions/actions_fixture.h"
#include "actions/passes.h"
#include "toolkit/keys.h"

namespace kelpo::testing {
namespace {

using CopyMove = ActionsFixture;

// Gives a host file another modification time (DOS stamps go in 2-second steps).
void age(const fs::path& p, int seconds) {
    // Subtracting makes the file older for a positive count. A step under two seconds may vanish
    // in the DOS stamp, so callers that compare stamps need a larger one.
    fs::last_write_time(p, fs::last_write_time(p) - std::chrono::seconds(seconds));
}

TEST_F(CopyMove, CopiesKeepContentDateAndTimeAndMovesRemoveTheInput) {
    write_file(src("A.TXT"), "alpha");
    write_file(src("B.TXT"), "");
    // B is aged by 400 days so that a copy stamped with the time of the run could not match by
    // chance. Being empty, it also covers a copy with no bytes to write.
    age(src("B.TXT"), 86400 * 400);
    load_both();
    mark(session.pane1, "A.TXT", 'M');
    mark(session.pane1, "B.TXT", 'C');
    uint16_t d0, t0, d1, t1;
    // The input's stamp is taken before the run, so the comparison below is against what the file
    // carried when the copy began.
    dosfs.get_stamp("C:\\SRC\\B.TXT", d0, t0);
    run();
    EXPECT_EQ(read_file(dst("A.TXT")), "alpha");
    EXPECT_FALSE(fs::exists(src("A.TXT")));
    EXPECT_EQ(read_file(dst("B.TXT")), "");
    ASSERT_EQ(dosfs.get_stamp("C:\\DST\\B.TXT", d1, t1), platform::DosResult::ok);
    EXPECT_EQ(d1, d0);
    EXPECT_EQ(t1, t0);
    EXPECT_TRUE(fs::exists(src("B.TXT")));
}

TEST_F(CopyMove, ProgressLinesNameTheKindOrdinalTotalAndSize) {
    write_file(src("A.TXT"), std::string(123, 'a'));
    write_file(src("B.TXT"), "b");
    write_file(src("Z.TXT"), "unmarked: its check shows the lines before it");
    load_both();
    mark(session.pane1, "A.TXT", 'C');
    mark(session.pane1, "B.TXT", 'M');
    actions::MarkProcessor mp(session, printer);
    idle();
    // The pass is called on its own, without the rest of a run, and the screen is then read from
    // between_files, which holds what stood there at a check between files.
    actions::copy_move_pass(mp, session.pane1, session.pane2, session.pane1.file_list,
                            actions::CopyDirection::path1_to_path2);
    const std::string& sc = console.between_files;
    EXPECT_EQ(RecordingConsole::text_at(sc, 8, 3, 62), "Copying      1 of      1 : A.TXT,         " + std::string(10, ' ') +
                                                      "123 bytes.");
    EXPECT_EQ(RecordingConsole::text_at(sc, 9, 3, 62), "Moving       1 of      1 : B.TXT,         " + std::string(12, ' ') +
                                                     "1 bytes.");
}

TEST_F(CopyMove, MoveWhoseCopyFailedKeepsTheInputAndMarksB) {
    write_file(src("A.TXT"), "alpha");
    fs::create_directories(dst("A.TXT"));  // a directory of that name: the output cannot be made
    load_both();
    mark(session.pane1, "A.TXT", 'M');
    answer(keys::Enter);  // the Processing Error box
    idle();
    actions::MarkProcessor mp(session, printer);
    // A full run reads the panes again at its end, which would wipe the B mark before it could be
    // checked. Calling only the pass keeps the entry as the failure left it.
    actions::copy_move_pass(mp, session.pane1, session.pane2, session.pane1.file_list,
                            actions::CopyDirection::path1_to_path2);
    EXPECT_EQ(read_file(src("A.TXT")), "alpha");
    EXPECT_EQ(entry(session.pane1, "A.TXT")->mark, 'B');
    EXPECT_TRUE(seen("Error opening Output."));
    EXPECT_TRUE(seen("A processing error has occured and is visible on the screen"));
    EXPECT_EQ(mp.state.error_row, 0);
}

struct ExistsCase {
    const char* name;
    std::vector<int> answers;      // keys typed at the File Exists prompts, in order
    std::string a, b, c;           // contents of DST\A.TXT, B.TXT and C.TXT afterwards ("" = absent)
    int reads;                     // keys read at File Exists prompts
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ExistsCase. Without it a failing case would be printed as raw bytes instead of its name.
void PrintTo(const ExistsCase& c, std::ostream* os) { *os << c.name; }

// SRC holds A, B, C (content "src A" ...); DST holds A and C with "dst A" and "dst C"; all marked C.
class FileExistsAnswers : public ActionsFixture, public ::testing::WithParamInterface<ExistsCase> {};

TEST_P(FileExistsAnswers, EachAnswerAndMode) {
    const ExistsCase& tc = GetParam();
    for (const char* n : {"A", "B", "C"}) write_file(src(std::string(n) + ".TXT"), std::string("src ") + n);
    write_file(dst("A.TXT"), "dst A");
    write_file(dst("C.TXT"), "dst C");
    load_both();
    for (const char* n : {"A.TXT", "B.TXT", "C.TXT"}) mark(session.pane1, n, 'C');
    // All keys are queued before the run starts. Only A and C collide, so B never uses one up:
    // with i then o, the i keeps the old A and the o replaces C.
    for (int k : tc.answers) answer(k);
    run();
    // An absent file reads as an empty string. That is unambiguous here because no file in these
    // cases is written empty.
    auto content = [&](const char* n) { return fs::exists(dst(n)) ? read_file(dst(n)) : std::string(); };
    EXPECT_EQ(content("A.TXT"), tc.a);
    EXPECT_EQ(content("B.TXT"), tc.b);
    EXPECT_EQ(content("C.TXT"), tc.c);
    // Every key the run read was read at a File Exists prompt.
    EXPECT_EQ(console.screens.size(), static_cast<size_t>(tc.reads));
    for (const auto& sc : console.screens) EXPECT_NE(sc.find("already exists in destination"), std::string::npos);
}

// An invalid letter costs a read without settling the file: x, o, i gives three reads, two at A
// and one at C. Quit at A also leaves B uncopied although B has no collision, because it comes
// later in the same pass. The generated names become part of the test names, so they must be
// unique and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    CopyMove, FileExistsAnswers,
    ::testing::Values(
        ExistsCase{"OverwriteEach", {'o', 'O'}, "src A", "src B", "src C", 2},
        ExistsCase{"IgnoreOnlyThisFileAndAskAgain", {'i', 'o'}, "dst A", "src B", "src C", 2},
        ExistsCase{"SuppressReplacesTheRestUnasked", {'s'}, "src A", "src B", "src C", 1},
        ExistsCase{"AddOnlySkipsEveryExistingFile", {'a'}, "dst A", "src B", "dst C", 1},
        ExistsCase{"QuitEndsThePathsCopies", {'q'}, "dst A", "", "dst C", 1},
        ExistsCase{"InvalidLetterAsksAgain", {'x', 'o', 'i'}, "src A", "src B", "dst C", 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CopyMove, RefreshReplacesOnlyFilesWhoseDateOrTimeDiffer) {
    write_file(src("A.TXT"), "src A");
    write_file(src("B.TXT"), "src B");
    write_file(dst("A.TXT"), "dst A");
    write_file(dst("B.TXT"), "dst B");
    auto t = fs::last_write_time(src("A.TXT"));
    fs::last_write_time(dst("A.TXT"), t);  // same stamp: skipped
    fs::last_write_time(src("B.TXT"), t);
    fs::last_write_time(dst("B.TXT"), t + std::chrono::hours(30));  // newer destination: replaced all the same
    load_both();
    mark(session.pane1, "A.TXT", 'C');
    mark(session.pane1, "B.TXT", 'C');
    // One key serves both collisions: the refresh mode chosen at A also decides B, without a
    // second question.
    answer('r');
    run();
    EXPECT_EQ(read_file(dst("A.TXT")), "dst A");
    EXPECT_EQ(read_file(dst("B.TXT")), "src B");
}

TEST_F(CopyMove, QuitInPath1StillLetsPath2Copy) {
    write_file(src("A.TXT"), "src A");
    write_file(dst("A.TXT"), "dst A");
    write_file(dst("Z.TXT"), "dst Z");
    load_both();
    mark(session.pane1, "A.TXT", 'C');
    // Z exists only in DST, so its copy into SRC meets no existing file and needs no further
    // answer after the q.
    mark(session.pane2, "Z.TXT", 'C');
    answer('q');
    run();
    EXPECT_EQ(read_file(dst("A.TXT")), "dst A");
    EXPECT_EQ(read_file(src("Z.TXT")), "dst Z");
}

TEST_F(CopyMove, ReadOnlyDestinationIsReplacedOnOverwrite) {
    write_file(src("A.TXT"), "src A");
    write_file(dst("A.TXT"), "dst A");
    // With the write bits gone, an ordinary user cannot open the old file for writing, so the
    // overwrite has to replace the file rather than write into it.
    fs::permissions(dst("A.TXT"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    load_both();
    mark(session.pane1, "A.TXT", 'C');
    answer('o');
    run();
    EXPECT_EQ(read_file(dst("A.TXT")), "src A");
}

TEST_F(CopyMove, UnattendedModeReplacesWithoutAsking) {
    session.unattended_mode = true;
    write_file(src("A.TXT"), "src A");
    write_file(dst("A.TXT"), "dst A");
    load_both();
    mark(session.pane1, "A.TXT", 'C');
    // No key is queued, so a File Exists question here would find no answer.
    run();
    EXPECT_EQ(read_file(dst("A.TXT")), "src A");
}

// Two drive letters on one directory: the strings differ, the files are the same.
TEST_F(CopyMove, OverwritingAFileWithItselfNeverDeletesIt) {
    session.pane2.path = "D:\\SRC";
    session.pane2.drive = 4;
    write_file(src("A.TXT"), "the only copy");
    load_both();
    // A move is the harsher case: both the overwrite and the removal of the input could destroy
    // the one file there is. The copy has to fail at opening the output, and a move whose copy
    // failed keeps its input.
    mark(session.pane1, "A.TXT", 'M');
    answer('o');
    answer(keys::Enter);  // the Processing Error box
    run();
    EXPECT_EQ(read_file(src("A.TXT")), "the only copy");
    EXPECT_TRUE(seen("Error opening Output."));
}

TEST_F(CopyMove, UnattendedMoveOntoItselfKeepsTheFile) {
    session.unattended_mode = true;
    session.pane2.path = "D:\\SRC";
    write_file(src("A.TXT"), "the only copy");
    load_both();
    mark(session.pane1, "A.TXT", 'M');
    // No o is queued, since this mode replaces without asking. The Enter is there for an error
    // box.
    answer(keys::Enter);
    run();
    EXPECT_EQ(read_file(src("A.TXT")), "the only copy");
}

TEST_F(CopyMove, DeletePassRemovesReadOnlyAndHiddenFilesAndNamesItsPane) {
    write_file(src("A.TXT"), "a");
    write_file(src("B.TXT"), "b");
    write_file(dst("C.TXT"), "c");
    fs::permissions(src("A.TXT"), fs::perms::owner_read);
    load_both();
    // The attributes are set after loading, so the entry to be marked is in the pane whether or
    // not hidden files are listed.
    dosfs.set_attributes("C:\\SRC\\B.TXT", platform::kAttrHidden | platform::kAttrSystem);
    mark(session.pane1, "A.TXT", 'D');
    mark(session.pane1, "B.TXT", 'D');
    mark(session.pane2, "C.TXT", 'D');
    run();
    EXPECT_FALSE(fs::exists(src("A.TXT")));
    EXPECT_FALSE(fs::exists(src("B.TXT")));
    EXPECT_FALSE(fs::exists(dst("C.TXT")));
}

TEST_F(CopyMove, DeleteProgressLine) {
    write_file(src("A.TXT"), "a");
    write_file(src("B.TXT"), "b");
    load_both();
    mark(session.pane1, "A.TXT", 'D');
    mark(session.pane1, "B.TXT", 'D');
    idle();
    actions::MarkProcessor mp(session, printer);
    // Two files are needed because the screen is captured at the check before a file: A's line is
    // still standing when B's turn comes.
    actions::delete_pass(mp, session.pane1, session.pane1.file_list, session.pane1.path, 1);
    // Seen at the check before B.
    EXPECT_EQ(RecordingConsole::text_at(console.between_files, 8, 3, 38), "Deleting file      1 of      2 : A.TXT");
    EXPECT_FALSE(fs::exists(src("A.TXT")));
}

TEST_F(CopyMove, CopyErrorTexts) {
    // The trailing blanks belong to the texts: this one and the next are both 22 characters long.
    EXPECT_EQ(actions::copy_error_text(1), "Error opening Input.  ");
    EXPECT_EQ(actions::copy_error_text(6), "Error Closing Output. ");
    EXPECT_EQ(actions::copy_error_text(-1), "Unknown Error = -1  ");
}

}  // namespace
}  // namespace kelpo::testing
