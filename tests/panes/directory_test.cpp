// Reading directories from real temporary drives: the ".." rule, the mask, the file limit, and
// directories that cannot be read; and the sort dialog.
#include "panes/directory.h"
#include "panes/pane_display.h"
#include "panes_fixture.h"
#include "toolkit/keys.h"

namespace kelpo::panes::testing {

class ReadDirectoryTest : public PanesTest {};

TEST_F(ReadDirectoryTest, ARootHasNoDotDotAndASubdirectoryShowsItFirst) {
    write_file(c_root / "ZETA.TXT", 12);
    write_file(c_root / "ALPHA.TXT", 30);
    fs::create_directories(c_root / "SUB");
    write_file(c_root / "SUB" / "IN.DAT", 5);

    ASSERT_EQ(read_directory(s, "C:\\"), 0);
    // last_dir and last_file are the index of the last entry, not a count: 0 means one directory,
    // and the 1 below means two files.
    ASSERT_EQ(s.pane1.last_dir, 0);
    EXPECT_EQ(s.pane1.dir_list[0]->name, "SUB");
    ASSERT_EQ(s.pane1.last_file, 1);
    EXPECT_EQ(s.pane1.file_list[0]->name, "ALPHA.TXT");
    EXPECT_EQ(s.pane1.file_list[0]->size, 30u);
    // 12 + 30 bytes: only the files listed here count, not the 5 bytes inside SUB.
    EXPECT_EQ(s.pane1.dir_space, 42u);

    s.pane1.path = "C:\\SUB";
    ASSERT_EQ(read_directory(s, s.pane1.path), 0);
    ASSERT_EQ(s.pane1.last_dir, 0);
    EXPECT_EQ(s.pane1.dir_list[0]->name, "..");
    EXPECT_EQ(s.pane1.last_file, 0);

    s.sort_order = 'D';
    fs::create_directories(c_root / "SUB" / "INNER");
    ASSERT_EQ(read_directory(s, s.pane1.path), 0);
    ASSERT_EQ(s.pane1.last_dir, 1);
    // In descending order ".." is sorted like any other name and falls behind INNER, so code must
    // not expect it at index 0.
    EXPECT_EQ(s.pane1.dir_list[1]->name, "..");
}

TEST_F(ReadDirectoryTest, AMaskWithoutMatchesLeavesOnlyDotDot) {
    fs::create_directories(c_root / "SRC");
    write_file(c_root / "SRC" / "A.DOC");
    // The mask is applied to files only, so the way back to the parent stays in the list when
    // nothing matches.
    s.dir_mask = "*.TXT";
    s.pane1.path = "C:\\SRC";
    ASSERT_EQ(read_directory(s, s.pane1.path), 0);
    EXPECT_TRUE(row_has(22, "No matching files found."));
    ASSERT_EQ(s.pane1.entry_count(), 1);
    EXPECT_EQ(s.pane1.entry_at(0)->name, "..");
}

TEST_F(ReadDirectoryTest, ABigDirectoryIsReadUpTo3502FilesUnlessWhole) {
    fs::create_directories(c_root / "BIG");
    for (int i = 0; i < 3600; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%05d.DAT", i);
        write_file(c_root / "BIG" / name);
    }
    s.pane1.path = "C:\\BIG";
    ASSERT_EQ(read_directory(s, s.pane1.path), 0);
    // The limit holds for the index and for the list itself, so no entries beyond the last index
    // are kept.
    EXPECT_EQ(s.pane1.last_file + 1, 3502);
    EXPECT_EQ(s.pane1.file_list.size(), 3502u);
    // A pass that must see every file reads past the limit.
    ASSERT_EQ(read_directory(s, s.pane1.path, /*whole=*/true), 0);
    EXPECT_EQ(s.pane1.last_file + 1, 3600);
    EXPECT_EQ(s.pane1.file_list.size(), 3600u);
}

TEST_F(ReadDirectoryTest, AVanishedDirectoryLeavesAUsablePane) {
    fs::create_directories(c_root / "GONE");
    // The pane still holds an older listing when its directory goes. The failed read must replace
    // these entries, not leave them on show.
    fill(s.pane1, {{"GONE", 0, true}});
    fs::remove_all(c_root / "GONE");
    s.pane1.path = "C:\\GONE";
    EXPECT_EQ(read_directory(s, s.pane1.path), kDirectoryUnreadable);  // told apart from an empty one
    EXPECT_TRUE(row_has(22, "No matching files found."));
    EXPECT_EQ(s.pane1.entry_count(), 1);  // ".." leads back
    EXPECT_EQ(s.pane1.stats->copies, 0);
}

TEST_F(ReadDirectoryTest, ReadingAgainClearsTheFiguresOfAPaneThatDoesNotShare) {
    write_file(c_root / "A.TXT", 100);
    s.pane2.path = "D:\\";
    // Figures of its own for the second pane, which is on another drive; so clearing those of the
    // first takes nothing from a pane that shares them.
    s.pane2.stats = &s.stats2;
    ASSERT_EQ(read_directory(s, "C:\\"), 0);
    // Stands in for a finished copy of A.TXT, so that the second read has something to clear.
    s.pane1.stats->copies = 1;
    s.pane1.stats->copy_bytes = 100;
    ASSERT_EQ(read_directory(s, "C:\\"), 0);
    EXPECT_EQ(s.pane1.stats->copies, 0);
    EXPECT_EQ(s.pane1.stats->copy_bytes, 0u);
}

class SortDialogTest : public PanesTest {};

TEST_F(SortDialogTest, EscKeepsThePreviousOrderEvenAfterAWrongValue) {
    s.sort_key = 2;
    s.sort_order = 'D';
    // 7 is no valid type. It must not reach sort_key before Esc leaves the dialog, or the old
    // value 2 would be lost.
    con.push_keys({'7', keys::Esc});
    sort_dialog(s);
    EXPECT_EQ(s.sort_key, 2);
    EXPECT_EQ(s.sort_order, 'D');
}

TEST_F(SortDialogTest, ABlankTypeIsNameAndABlankDirectionIsRefused) {
    fill(s.pane1, {{"A.TXT", 1}, {"B.TXT", 2}});
    s.sort_key = 2;
    // The first Enter leaves the type blank, which gives 0. The second leaves the direction blank
    // and is asked again, and the small d is stored as a capital.
    con.push_keys({keys::Enter, keys::Enter, 'd'});
    sort_dialog(s);
    EXPECT_EQ(s.sort_key, 0);
    EXPECT_EQ(s.sort_order, 'D');
    // The dialog also sorts the pane at once: descending by name puts B.TXT ahead of A.TXT.
    EXPECT_EQ(s.pane1.file_list[0]->name, "B.TXT");
}

TEST_F(SortDialogTest, AnOutOfRangeTypeIsAskedAgain) {
    // The 9 is refused without moving on, so the 1 still answers the type and the A the direction.
    con.push_keys({'9', '1', 'A'});
    sort_dialog(s);
    EXPECT_EQ(s.sort_key, 1);
    EXPECT_EQ(s.sort_order, 'A');
}

}  // namespace kelpo::panes::testing
