// Sharing of entries and statistics between the panes, and the statistics after mark changes.
#include "panes/directory.h"
#include "panes/pane_display.h"
#include "panes_fixture.h"

namespace kelpo::panes::testing {

class SharingTest : public PanesTest {
protected:
    // Only SUB exists on disk; the three files live in the pane's list alone. A test can thus tell
    // entries taken over from the other pane from entries read anew.
    void SetUp() override {
        fs::create_directories(c_root / "SUB");
        fill(s.pane1, {{"..", 0, true}, {"SUB", 0, true}, {"A.TXT", 1000}, {"B.TXT", 500}, {"C.TXT", 70}});
        copy_pane1_to_pane2(s);
    }
    // Puts pane 1's cursor on an index and applies a letter there.
    void mark(int index, char letter) {
        // Row 8 shows index 0 when the list is not scrolled, so index 2 is on row 10. Both values
        // are set together because applying a mark also moves the cursor down.
        s.active_pane->cursor_index = index;
        s.active_pane->cursor_row = 8 + index;
        apply_mark(s, *s.active_pane->entry_at(index), letter);
    }
};

TEST_F(SharingTest, AMarkInOnePaneShowsInTheOtherWhileTheyShare) {
    mark(2, 'C');
    EXPECT_EQ(s.pane2.entry_at(2)->mark, 'C');
    EXPECT_EQ(s.pane1.stats, s.pane2.stats);
    EXPECT_EQ(s.pane2.stats->copies, 1);
    EXPECT_EQ(s.pane2.stats->copy_bytes, 1000u);
}

TEST_F(SharingTest, MovingOnePaneAwayKeepsTheOthersMarksAndFigures) {
    mark(2, 'D');
    mark(3, 'C');
    // The pane that leaves must get a record of its own with zero figures; clearing the shared one
    // would wipe pane 2's counts.
    move_pane_to(s, "C:\\SUB");  // pane 1 leaves
    EXPECT_NE(s.pane1.stats, s.pane2.stats);
    EXPECT_EQ(s.pane2.entry_at(2)->mark, 'D');
    EXPECT_EQ(s.pane2.stats->deletes, 1);
    EXPECT_EQ(s.pane2.stats->delete_bytes, 1000u);
    EXPECT_EQ(s.pane2.stats->copies, 1);
    EXPECT_EQ(s.pane1.stats->deletes, 0);
    EXPECT_EQ(s.pane1.stats->copies, 0);
    EXPECT_EQ(s.pane1.path, "C:\\SUB");

    // Pane 1 comes back: it takes pane 2's entries and both show the same figures again.
    move_pane_to(s, "C:\\");
    // A.TXT is not on disk, so finding it at index 2 with its 'D' shows that the entries came from
    // pane 2 and not from a new reading.
    EXPECT_EQ(s.pane1.stats, s.pane2.stats);
    EXPECT_EQ(s.pane1.entry_at(2)->mark, 'D');
    EXPECT_EQ(s.pane1.stats->deletes, 1);
}

TEST_F(SharingTest, PaneTwoLeavingWhilePaneOneOwnsTheRecordKeepsPaneOnesFigures) {
    mark(2, 'M');
    // The move acts on the active pane, so pane 2 has to be made active first.
    switch_pane(s, false);
    move_pane_to(s, "C:\\SUB");
    EXPECT_EQ(s.pane1.stats->moves, 1);
    EXPECT_EQ(s.pane1.stats->move_bytes, 1000u);
    EXPECT_EQ(s.pane2.stats->moves, 0);
    EXPECT_EQ(s.pane1.entry_at(2)->mark, 'M');
}

TEST_F(SharingTest, ANewReadingOfBothPanesDirectoryKeepsThemSharing) {
    mark(2, 'C');
    // The forced reading replaces the entries, and the mark goes with them: copies falls from 1 to
    // 0. The loop then compares the entries themselves, not their names, so two equal but separate
    // lists would fail.
    move_pane_to(s, "C:\\", /*force_read=*/true);
    EXPECT_EQ(s.pane1.stats, s.pane2.stats);
    EXPECT_EQ(s.pane1.stats->copies, 0);
    ASSERT_EQ(s.pane1.entry_count(), s.pane2.entry_count());
    for (int i = 0; i < s.pane1.entry_count(); ++i) EXPECT_EQ(s.pane1.entry_at(i), s.pane2.entry_at(i));
}

TEST_F(SharingTest, MarkChangesMoveTheBytesBetweenTheFigures) {
    mark(2, 'C');
    mark(2, 'M');
    PaneStats& st = *s.pane1.stats;
    EXPECT_EQ(st.copies, 0);
    EXPECT_EQ(st.copy_bytes, 0u);
    EXPECT_EQ(st.moves, 1);
    EXPECT_EQ(st.move_bytes, 1000u);
    mark(2, ' ');
    EXPECT_EQ(st.moves, 0);
    EXPECT_EQ(st.move_bytes, 0u);
    // 'E' and 'N' share one counter, which reaches 2. Changing index 3 to 'S' takes one off, and
    // changing index 4 to 'P' takes off the other.
    mark(4, 'E');
    mark(3, 'N');
    EXPECT_EQ(st.crypts, 2);
    mark(3, 'S');
    EXPECT_EQ(st.crypts, 1);
    EXPECT_EQ(st.squeezes, 1);
    mark(4, 'P');
    EXPECT_EQ(st.prints, 1);
    EXPECT_EQ(st.crypts, 0);
    // A directory keeps its mark but is never counted.
    mark(1, 'C');
    EXPECT_EQ(s.pane1.entry_at(1)->mark, 'C');
    EXPECT_EQ(st.copies, 0);
}

TEST_F(SharingTest, TheStatisticsColumnFollowsTheMarks) {
    s.active_pane->cursor_index = 2;
    s.active_pane->cursor_row = 10;
    // A.TXT's 1000 bytes appear with a thousands separator, right-aligned in 13 columns, and the
    // count of 1 in 6 columns.
    apply_mark(s, *s.pane1.entry_at(2), 'D');
    EXPECT_EQ(text(11, 67, 13), "        1,000");
    EXPECT_EQ(text(18, 74, 6), "     1");
    EXPECT_EQ(s.pane1.cursor_index, 3);  // the cursor went down one entry
}

// The record starts at zero, so taking off 500 bytes by plain unsigned subtraction would leave a
// huge number instead of 0.
TEST(PaneStatsCounting, UncountingNeverWrapsBelowZero) {
    PaneStats st;
    uncount_mark(st, 'D', 500);
    EXPECT_EQ(st.delete_bytes, 0u);
}

}  // namespace kelpo::panes::testing
