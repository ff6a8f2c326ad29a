// The action-mark field, applying marks, touch and execute, marking many entries, and scan mode.
#include <vector>

#include "panes/pane_display.h"
#include "panes_fixture.h"
#include "toolkit/keys.h"

namespace kelpo::panes::testing {

// Tests how action letters get onto entries and how scan mode finds an entry by its first letters.
// mark_field reads a key and passes letters to apply_mark and other keys to the dispatcher;
// apply_mark returns 0 or, for a refused letter, -1. Marks, pane counters and cursor change
// together, so the tests check them side by side. Executed commands go to a hook that only records
// them. Keys must be queued before a field or scan call. In scan mode scan_key takes the keys
// first, and the key that ends the mode is still acted on.
class MarksTest : public PanesTest {
protected:
    void SetUp() override {
        // By index: 0 is the parent, 1 a directory, 2 to 4 are files of 10, 1000 and 20 bytes. The
        // byte totals in the tests come from these sizes.
        fill(s.pane1, {{"..", 0, true}, {"DIR", 0, true}, {"A.BAK", 10}, {"B.TXT", 1000}, {"C.TXT", 20}});
        s.field_count = 9;
        s.execute_file_hook = [this](const std::string& cmd) { executed.push_back(cmd); };
        draw_list(s);
    }
    // Sets index and row together, as the drawing code expects. The sum holds because the five
    // entries fit on the screen and the list never scrolls: index 4 is on row 12.
    void put_cursor(int index) {
        s.pane1.cursor_index = index;
        s.pane1.cursor_row = 8 + index;
    }
    // The reference is into the pane's current list, so fetch it again after a fill or a change of
    // directory.
    FileEntry& at(int i) { return *s.pane1.entry_at(i); }
    std::vector<std::string> executed;
};

TEST_F(MarksTest, TypingALetterMarksTheEntryCountsItAndMovesDown) {
    put_cursor(3);
    con.push_key('d');
    mark_field(s, &at(3));
    EXPECT_EQ(at(3).mark, 'D');
    EXPECT_EQ(s.pane1.cursor_index, 4);
    EXPECT_EQ(s.pane1.stats->deletes, 1);
    EXPECT_EQ(s.pane1.stats->delete_bytes, 1000u);
    // Marking moved the cursor down to entry 4, so it is put back before the same entry is
    // cleared.
    put_cursor(3);
    con.push_key(' ');
    mark_field(s, &at(3));
    EXPECT_EQ(at(3).mark, ' ');
    // Clearing a mark takes the entry out of the counters again, both the number and its 1000
    // bytes.
    EXPECT_EQ(s.pane1.stats->deletes, 0);
    EXPECT_EQ(s.pane1.stats->delete_bytes, 0u);
}

TEST_F(MarksTest, AnInvalidLetterChangesNothing) {
    put_cursor(3);
    EXPECT_EQ(apply_mark(s, at(3), 'Q'), -1);
    EXPECT_TRUE(row_has(22, "Invalid action type - 'C,D,E,M,N,P,S,T,U,X or <SPACE>'"));
    EXPECT_EQ(at(3).mark, ' ');
    EXPECT_EQ(s.pane1.cursor_index, 3);
    // The same letter can be valid for a command and still be refused when typed on an entry.
    EXPECT_EQ(apply_mark(s, at(3), 'H'), -1);  // H is set by commands only
}

TEST_F(MarksTest, XRunsTheFileAtOnceAndKeepsTheMark) {
    put_cursor(4);
    // X is carried out at once and is not stored, so an action marked earlier has to survive it.
    at(4).mark = 'C';
    s.pane1.path = "C:\\BIN";
    EXPECT_EQ(apply_mark(s, at(4), 'X'), 0);
    ASSERT_EQ(executed.size(), 1u);
    EXPECT_EQ(executed[0], "C:\\BIN\\C.TXT");
    EXPECT_EQ(at(4).mark, 'C');
    EXPECT_EQ(s.pane1.cursor_index, 4);
    EXPECT_TRUE(s.command_text.empty());
}

TEST_F(MarksTest, TouchSetsNowAndShowsItInTheLongDisplay) {
    // The file must exist on disk, since touching changes its real stamp before the entry can show
    // it.
    write_file(c_root / "C.TXT", 20);
    clock.set(2004, 3, 9, 12, 30, 41);
    put_cursor(4);
    EXPECT_EQ(apply_mark(s, at(4), 'T'), 0);
    EXPECT_EQ(at(4).mark, 'T');
    // The 41 seconds are dropped: the low five bits stay 0, and only 12:30 is packed.
    EXPECT_EQ(at(4).time, (12 << 11) | (30 << 5));
    EXPECT_EQ(at(4).date, ((2004 - 1980) << 9) | (3 << 5) | 9);
    // Entry 4 is drawn on row 8 + 4 = 12.
    EXPECT_EQ(text(12, 30, 8), "03/09/04");
    EXPECT_EQ(text(12, 39, 7), "12:30am");
    uint16_t d = 0, t = 0;
    ASSERT_EQ(dosfs.get_stamp("C:\\C.TXT", d, t), platform::DosResult::ok);
    EXPECT_EQ(d, at(4).date);
    EXPECT_EQ(t, at(4).time);
}

TEST_F(MarksTest, TouchingAMissingFileLeavesTheEntryAsItWas) {
    uint16_t before = at(3).date;
    put_cursor(3);
    // B.TXT is only in the list, not on the disk. The entry must keep its old date, or the pane
    // would show a stamp that no file has.
    EXPECT_EQ(touch_entry(s, at(3), true), -1);
    EXPECT_EQ(at(3).date, before);
    EXPECT_TRUE(row_has(22, "could not be changed"));
}

TEST_F(MarksTest, EnterOnADirectoryEntersItAndOtherKeysGoToTheDispatcher) {
    // Enter reads the directory from the disk, so the listed name needs a real one behind it.
    fs::create_directories(c_root / "DIR");
    put_cursor(1);
    con.push_key(keys::Enter);
    mark_field(s, &at(1));
    EXPECT_EQ(s.pane1.path, "C:\\DIR");
    EXPECT_EQ(s.pane1.cursor_index, 0);
    EXPECT_EQ(s.pane1.field, 1);

    fill(s.pane1, {{"F.TXT", 1}});
    con.push_key(keys::Tab);  // the dispatcher moves to the next field
    mark_field(s, &at(0));
    EXPECT_EQ(s.pane1.field, 2);
}

TEST_F(MarksTest, F1ShowsTheHelpAndWaitsForAKey) {
    put_cursor(3);
    con.push_keys({keys::F1, 'x'});
    mark_field(s, &at(3));
    // Both keys are used up by one call: F1 opens the help and x ends the wait.
    EXPECT_TRUE(con.script_empty());
    EXPECT_EQ(s.pane1.field, 1);
    EXPECT_EQ(s.pane1.cursor_index, 3);
    EXPECT_EQ(at(3).mark, ' ');
}

TEST_F(MarksTest, MarkAllFilesLeavesExcludedFilesAndDirectoriesAlone) {
    s.exclude_masks = {"*.BAK"};
    // A.BAK matches the mask but is excluded, so the two other files count: 1000 + 20 = 1020
    // bytes.
    mark_all_files(s, 'D', "*.*");
    EXPECT_EQ(at(2).mark, ' ');
    EXPECT_EQ(at(3).mark, 'D');
    EXPECT_EQ(at(4).mark, 'D');
    EXPECT_EQ(at(1).mark, ' ');
    EXPECT_EQ(s.pane1.stats->deletes, 2);
    EXPECT_EQ(s.pane1.stats->delete_bytes, 1020u);
    // Marking B.TXT again moves it from the delete counters to the copy counters, leaving one
    // delete and 1000 bytes to copy.
    mark_all_files(s, 'C', "B.*");
    EXPECT_EQ(s.pane1.stats->deletes, 1);
    EXPECT_EQ(s.pane1.stats->copy_bytes, 1000u);
    mark_all_files(s, ' ', "*.*");
    EXPECT_EQ(s.pane1.stats->deletes + s.pane1.stats->copies, 0);
    EXPECT_EQ(at(4).mark, ' ');
}

TEST_F(MarksTest, MarkDirsNeverMarksTheParent) {
    mark_dirs(s, 'D', "*.*");
    EXPECT_EQ(at(0).mark, ' ');
    EXPECT_EQ(at(1).mark, 'D');
    // The counter stays at 0 although DIR now carries a D: marked directories are not counted
    // among the deletes.
    EXPECT_EQ(s.pane1.stats->deletes, 0);
}

// ".." stands for the parent: a D there would delete the directory shown, a C or M copy it into
// itself. Every letter but the blank is refused there, as an invalid letter is.
TEST_F(MarksTest, TheParentTakesNoMarkButTheBlank) {
    put_cursor(0);
    for (char letter : std::string("CDEMNPSTUX")) {
        SCOPED_TRACE(std::string(1, letter));
        // The row is emptied on each pass, so a message left by the letter before cannot satisfy
        // the check.
        s.ui.screen.clear_message_row(22);
        EXPECT_EQ(apply_mark(s, at(0), letter), -1);
        EXPECT_EQ(at(0).mark, ' ');
        EXPECT_TRUE(row_has(22, "The parent directory (..) cannot be marked")) << row(22);
        EXPECT_EQ(s.pane1.cursor_index, 0);
        EXPECT_EQ(at(0).date, 0x1A21) << "touched";
    }
    EXPECT_TRUE(executed.empty());
    EXPECT_EQ(s.pane1.stats->deletes + s.pane1.stats->copies + s.pane1.stats->moves, 0);
    // The blank only removes a mark, so it is accepted here and returns 0.
    EXPECT_EQ(apply_mark(s, at(0), ' '), 0);
    // Typed in the mark field, as a user does.
    put_cursor(0);
    con.push_key('d');
    mark_field(s, &at(0));
    EXPECT_EQ(at(0).mark, ' ');
}

TEST_F(MarksTest, ANetBiosClientSessionRefusesTheLettersItCannotCarryOut) {
    s.netbios_session = true;
    // One Enter for each of the two refusals below, D in pane 1 and M in pane 2. The empty script
    // at the end shows that the accepted letters opened no box.
    con.push_keys({keys::Enter, keys::Enter});  // each refusal is a message box
    put_cursor(3);
    EXPECT_EQ(apply_mark(s, at(3), 'D'), -1);  // pane 1 is the server pane: only C
    EXPECT_EQ(at(3).mark, ' ');
    EXPECT_EQ(apply_mark(s, at(3), 'C'), 0);
    // The rules depend on the active pane, so it is switched before the letters are tried: P is
    // accepted here, while pane 1 takes C alone.
    s.active_pane = &s.pane2;
    fill(s.pane2, {{"F.TXT", 1}});
    EXPECT_EQ(apply_mark(s, *s.pane2.entry_at(0), 'M'), -1);
    EXPECT_EQ(apply_mark(s, *s.pane2.entry_at(0), 'P'), 0);
    EXPECT_TRUE(con.script_empty());
}

class ScanTest : public PanesTest {
protected:
    void SetUp() override {
        fill(s.pane1, {{"BIN", 1}, {"README", 1}, {"RECEIPT", 1}});
        s.scan_mode = true;
        draw_list(s);
    }
};

TEST_F(ScanTest, TypingMovesToTheFirstNameThatStartsWithTheText) {
    // Case does not matter. R and RE both stop at README, the first match; REC no longer fits it
    // and moves on to RECEIPT.
    con.push_keys({'r', 'E', 'C'});
    scan_key(s);
    EXPECT_EQ(s.pane1.cursor_index, 1);
    // Zero means the key was used up by the scan and nothing is left for the caller.
    EXPECT_EQ(s.last_key, 0);
    scan_key(s);
    EXPECT_EQ(s.pane1.cursor_index, 1);
    scan_key(s);
    EXPECT_EQ(s.pane1.cursor_index, 2);
    EXPECT_EQ(text(20, 3, 3), "REC");
    EXPECT_TRUE(s.scan_mode);
}

TEST_F(ScanTest, ATextBeforeTheFirstNameStaysOnTheFirst) {
    con.push_key('A');
    scan_key(s);
    EXPECT_EQ(s.pane1.cursor_index, 0);
}

TEST_F(ScanTest, AnotherKeyEndsScanModeAndIsPassedOn) {
    con.push_keys({'R', keys::Enter});
    scan_key(s);
    scan_key(s);
    EXPECT_FALSE(s.scan_mode);
    EXPECT_EQ(s.last_key, keys::Enter);
    // Leaving the mode also clears the typed text, both in the session and on row 20, so it cannot
    // be taken for a command.
    EXPECT_TRUE(s.command_text.empty());
    EXPECT_EQ(text(20, 3, 1), " ");
}

TEST_F(ScanTest, F2StaysForTheLoopAndOtherExtendedKeysEndTheMode) {
    con.push_keys({keys::F2});
    scan_key(s);
    // F2 is the switch for this mode, so scan_key only hands it on and leaves the flag for the
    // main loop to change.
    EXPECT_TRUE(s.scan_mode);
    EXPECT_EQ(s.last_key, keys::F2);
    con.push_keys({keys::Down});
    scan_key(s);
    EXPECT_FALSE(s.scan_mode);
    EXPECT_EQ(s.last_key, keys::Down);
}

TEST_F(ScanTest, TheMarkFieldEndsScanAndActsOnTheKeyThatEndedIt) {
    s.field_count = 9;
    con.push_keys({'R'});
    // A letter that the scan uses moves the cursor and goes no further: the field stays at 1.
    mark_field(s, s.pane1.entry_at(0));
    EXPECT_EQ(s.pane1.cursor_index, 1);
    EXPECT_EQ(s.pane1.field, 1);
    con.push_keys({keys::Tab});
    // The cursor is now on entry 1, so that entry is passed. Tab ends the scan and is dispatched
    // within the same call, with no second key read.
    mark_field(s, s.pane1.entry_at(1));
    EXPECT_FALSE(s.scan_mode);
    EXPECT_EQ(s.pane1.field, 2);  // Tab reached the dispatcher
}

}  // namespace kelpo::panes::testing
