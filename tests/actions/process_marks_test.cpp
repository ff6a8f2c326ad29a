// The F5 run: the order of its passes, equal paths, the keyboard interrupt, and the re-reading.
#include "actions/passes.h"
#include "actions/progress_window.h"
#include "actions/actions_fixture.h"
#include "toolkit/keys.h"
#include "toolkit/screen_layout.h"

namespace kelpo::testing {
namespace {

using ProcessMarks = ActionsFixture;

TEST_F(ProcessMarks, DeleteInPath1RunsBeforeTheCopyFromPath2SoNoFileExistsPrompt) {
    write_file(src("X.TXT"), "old in path 1");
    write_file(dst("X.TXT"), "new from path 2");
    load_both();
    mark(session.pane1, "X.TXT", 'D');
    mark(session.pane2, "X.TXT", 'C');
    run();  // a File Exists prompt would read past the script and throw
    EXPECT_EQ(read_file(src("X.TXT")), "new from path 2");
    EXPECT_FALSE(seen(" File Exists "));
    EXPECT_FALSE(seen("already exists"));
}

TEST_F(ProcessMarks, ChangeModeAppliesTheChangesAndReleasesThem) {
    write_file(src("A.TXT"), "line\n");
    load_both();
    session.attribute_changes = {"+R"};
    mark(session.pane1, "A.TXT", 'H');
    run();
    uint8_t attr = 0;
    ASSERT_EQ(dosfs.get_attributes("C:\\SRC\\A.TXT", attr), platform::DosResult::ok);
    EXPECT_TRUE(attr & platform::kAttrReadOnly);
    EXPECT_TRUE(session.attribute_changes.empty());
}

TEST_F(ProcessMarks, EqualPathsCopyNothingAndSayWhyOnlyForPath1) {
    session.pane2.path = session.pane1.path;
    write_file(src("A.TXT"), "a");
    load_both();
    mark(session.pane1, "A.TXT", 'C');
    mark(session.pane2, "A.TXT", 'M');
    run();
    EXPECT_NE(console.video().row_text(22).find("Path 1 and Path 2 cannot equal for file Xfer."), std::string::npos);
    EXPECT_EQ(read_file(src("A.TXT")), "a");
    EXPECT_FALSE(seen(" Copying / Moving "));
    // Both panes show one directory again after the run: they share its fresh entries.
    EXPECT_EQ(session.pane1.stats, session.pane2.stats);
    ASSERT_NE(session.pane1.entry_at(0), nullptr);
    EXPECT_EQ(session.pane1.entry_at(0), session.pane2.entry_at(0));
}

TEST_F(ProcessMarks, YesAtTheKeyboardInterruptStopsTheRunAndKeepsWhatWasDone) {
    for (const char* n : {"A.TXT", "B.TXT", "C.TXT"}) write_file(src(n), n);
    write_file(dst("K.TXT"), "k");
    load_both();
    for (const char* n : {"A.TXT", "B.TXT", "C.TXT"}) mark(session.pane1, n, 'D');
    mark(session.pane2, "K.TXT", 'C');
    console.push_wait(1);    // the check before A finds nothing
    console.push_key('x');   // typed while A is deleted
    answer('y');
    run();
    EXPECT_FALSE(fs::exists(src("A.TXT")));
    EXPECT_TRUE(fs::exists(src("B.TXT")));
    EXPECT_TRUE(fs::exists(src("C.TXT")));
    EXPECT_FALSE(fs::exists(src("K.TXT")));  // the copy pass did not run
    EXPECT_TRUE(seen("do you want to stop processing?  (Y) or (N)"));
}

TEST_F(ProcessMarks, NoAtTheKeyboardInterruptGoesOnAfterAnInvalidKey) {
    for (const char* n : {"A.TXT", "B.TXT"}) write_file(src(n), n);
    load_both();
    for (const char* n : {"A.TXT", "B.TXT"}) mark(session.pane1, n, 'C');
    console.push_key('x');
    answer('z');
    answer('n');
    run();
    EXPECT_TRUE(fs::exists(dst("A.TXT")));
    EXPECT_TRUE(fs::exists(dst("B.TXT")));
    EXPECT_TRUE(seen("invalid selection...  must be Y, or N...."));
}

// The question's choices take clicks as the other boxes' do: one beside them is passed over, one
// on "(N)" goes on and one on "(Y)" stops.
TEST_F(ProcessMarks, ClicksOnTheKeyboardInterruptChoicesAnswerIt) {
    constexpr int kRow = layout::kKeyboardInterruptWindow.top + 2, kTextCol = layout::kKeyboardInterruptWindow.left + 2;
    const std::string question = "do you want to stop processing?  (Y) or (N)";
    const int yes = kTextCol + static_cast<int>(question.find("(Y)")), no = kTextCol + static_cast<int>(question.find("(N)"));
    for (const char* n : {"A.TXT", "B.TXT", "C.TXT", "D.TXT"}) write_file(src(n), n);
    load_both();
    for (const char* n : {"A.TXT", "B.TXT", "C.TXT", "D.TXT"}) mark(session.pane1, n, 'D');
    console.push_wait(1);  // the check before A finds nothing
    console.push_key('x');  // typed while A is deleted
    answer_click(kRow, kTextCol + 3);  // on "you"
    answer_click(kRow, no + 1);
    console.push_wait(1);
    console.push_key('x');  // typed while a later file is deleted
    answer_click(kRow, yes + 2);
    run();
    EXPECT_FALSE(fs::exists(src("A.TXT")));
    EXPECT_FALSE(fs::exists(src("B.TXT")));  // the run went on after "(N)"
    EXPECT_TRUE(fs::exists(src("D.TXT")));   // and stopped at "(Y)"
    EXPECT_FALSE(seen("invalid selection"));
    ASSERT_FALSE(console.screens.empty());
    EXPECT_EQ(RecordingConsole::text_at(console.screens.back(), kRow, yes, 3), "(Y)");
}

TEST_F(ProcessMarks, CountersAreClearedAndThePathsKept) {
    write_file(src("A.TXT"), "a");
    load_both();
    mark(session.pane1, "A.TXT", 'C');
    session.pane2.stats->prints = 3;
    run();
    EXPECT_EQ(session.pane1.stats->copies, 0);
    EXPECT_EQ(session.pane2.stats->prints, 0);
    EXPECT_EQ(session.pane1.path, "C:\\SRC");
    EXPECT_EQ(session.pane2.path, "C:\\DST");
    EXPECT_EQ(session.active_pane, &session.pane1);
}

TEST_F(ProcessMarks, ProgressRowsScrollAndTheErrorRowFollows) {
    actions::MarkProcessor mp(session, printer);
    mp.state.progress_row = 7;
    for (int i = 0; i < 17; ++i) actions::write_progress_line(mp, "line " + std::to_string(i));
    EXPECT_EQ(mp.state.progress_row, 24);
    actions::write_progress_error(mp, "Error Writing file.   ");
    EXPECT_EQ(mp.state.error_row, 24);
    actions::write_progress_line(mp, "line 17");
    EXPECT_EQ(mp.state.progress_row, 24);
    EXPECT_EQ(mp.state.error_row, 23);
    // No window here: the lines stand on the screen itself.
    EXPECT_EQ(console.video().text_at(23, 3, 7), "line 16");
    EXPECT_EQ(console.video().text_at(23, 43, 19), "Error Writing file.");
    EXPECT_EQ(console.video().text_at(24, 3, 7), "line 17");
    EXPECT_EQ(console.video().text_at(8, 3, 6), "line 1");
}

}  // namespace
}  // namespace kelpo::testing
