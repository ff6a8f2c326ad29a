// Paths made absolute, going up and down, drive changes and the output directory.
#include "panes/directory.h"
#include "panes/drives.h"
#include "panes/pane_display.h"
#include "panes_fixture.h"
#include "toolkit/keys.h"

namespace kelpo::panes::testing {

// Checks how typed paths, drive letters and directory moves change a pane, using temporary host
// directories behind C: and D:. Path tests compare strings only; the others create files under
// c_root or d_root, run a move and then look at the pane's path, drive number and freshly read
// entries. Keys for prompts must be queued before the call that reads them. Refused moves must
// leave the pane as it was, and most of them are also checked for their message on row 21 or 22.
class PanePathsTest : public PanesTest {};

TEST_F(PanePathsTest, MakeAbsolute) {
    // Relative texts start from this path. Surplus .. parts stop at the root, letters become upper
    // case, and C:.. counts from here too because the pane is on C.
    s.pane1.path = "C:\\A\\B";
    struct Case {
        const char* typed;
        const char* absolute;
    } const cases[] = {
        {"..\\X", "C:\\A\\X"}, {"\\TOOLS", "C:\\TOOLS"}, {"SUB", "C:\\A\\B\\SUB"}, {"..\\..\\..\\..", "C:\\"},
        {"c:\\one\\.\\two", "C:\\ONE\\TWO"}, {"X\\..\\Y", "C:\\A\\B\\Y"}, {"C:..", "C:\\A"}, {"D:\\NEW", "D:\\NEW"},
    };
    for (const Case& c : cases) EXPECT_EQ(make_absolute(s, c.typed), c.absolute) << c.typed;
}

TEST_F(PanePathsTest, ADriveOfItsOwnIsRelativeToItsCurrentDirectory) {
    s.batch_mode = true;
    EXPECT_EQ(make_absolute(s, "D:SUB"), dosfs.drive_path(4) + (dosfs.drive_path(4).back() == '\\' ? "" : "\\") + "SUB");
    s.batch_mode = false;
    EXPECT_EQ(make_absolute(s, "D:SUB"), "D:\\SUB");
}

TEST(CutLastComponent, KeepsTheRootAndTheDrive) {
    struct Case {
        // The backslash after the colon belongs to the root and is kept, while C:FILE has none and
        // is cut back to the bare drive.
        const char* path;
        const char* cut;
    } const cases[] = {
        {"C:\\DIR", "C:\\"}, {"C:\\DIR\\SUB", "C:\\DIR"}, {"C:FILE", "C:"}, {"C:\\", "C:\\"}, {"C:\\A\\B\\C", "C:\\A\\B"},
    };
    for (const Case& c : cases) EXPECT_EQ(cut_last_component(c.path), c.cut) << c.path;
}

class MoveTest : public PanesTest {};

TEST_F(MoveTest, DotDotLeadsUpAndNeverAboveTheRoot) {
    fs::create_directories(c_root / "A" / "B");
    s.pane1.path = "C:\\A\\B";
    s.pane2.path = "D:\\";
    go_up(s);
    EXPECT_EQ(s.pane1.path, "C:\\A");
    go_up(s);
    EXPECT_EQ(s.pane1.path, "C:\\");
    // Already at the root, so this third step must change nothing.
    go_up(s);
    EXPECT_EQ(s.pane1.path, "C:\\");
    // At the root there is no "..": only A was read.
    ASSERT_EQ(s.pane1.entry_count(), 1);
    EXPECT_EQ(s.pane1.entry_at(0)->name, "A");
}

TEST_F(MoveTest, EnteringTheParentPutsTheCursorOnTheFirstEntry) {
    fs::create_directories(c_root / "DIR");
    write_file(c_root / "F1.TXT");
    write_file(c_root / "F2.TXT");
    s.pane1.path = "C:\\DIR";
    s.pane2.path = "D:\\";
    // Only the name .. matters here: entering it goes up one level and reads the root from the
    // disk, which replaces this made-up list.
    fill(s.pane1, {{"..", 0, true}});
    enter_directory(s, *s.pane1.entry_at(0));
    EXPECT_EQ(s.pane1.path, "C:\\");
    EXPECT_EQ(s.pane1.cursor_index, 0);
    ASSERT_GE(s.pane1.entry_count(), 1);
    EXPECT_EQ(s.pane1.entry_at(0)->name, "DIR");
    EXPECT_EQ(text(8, 5, 3), "DIR");
}

TEST_F(MoveTest, APathLongerThan63CharactersIsNotEntered) {
    s.pane1.path = "C:\\" + std::string(50, 'A').insert(8, "\\").insert(17, "\\").insert(26, "\\");
    s.pane1.path.resize(58);
    std::string before = s.pane1.path;
    fill(s.pane1, {{"..", 0, true}, {"LONGNAME.DIR", 0, true}});
    // The path of 58 characters, a separator and the 12 of the name come to 71, over the limit of
    // 63. The refusal must leave both the path and the two entries in place.
    EXPECT_FALSE(go_down(s, "LONGNAME.DIR"));
    EXPECT_EQ(s.pane1.path, before);
    EXPECT_EQ(s.pane1.entry_count(), 2);
    EXPECT_TRUE(row_has(22, "at most 63 characters"));
}

TEST_F(MoveTest, TypedDriveChanges) {
    s.pane1.path = "C:\\";
    // A colon at the end is not enough: only a lone letter with a colon is taken as a drive
    // change, so this text is left for the command line.
    EXPECT_FALSE(typed_drive_change(s, "ECHO FOO:"));
    EXPECT_FALSE(typed_drive_change(s, "DIR"));
    EXPECT_FALSE(typed_drive_change(s, "Q:"));
    EXPECT_TRUE(row_has(21, "Invalid Input Drive spec"));
    EXPECT_EQ(s.pane1.path, "C:\\");
    // The wording of the error depends on the active pane: Input for pane 1, Destination for pane
    // 2.
    switch_pane(s, false);
    EXPECT_FALSE(typed_drive_change(s, "Q:"));
    EXPECT_TRUE(row_has(21, "Invalid Destination Drive spec"));

    write_file(d_root / "ON_D.TXT");
    EXPECT_TRUE(typed_drive_change(s, "d:"));
    EXPECT_EQ(s.pane2.path, "D:\\");
    EXPECT_EQ(s.pane2.drive, 4);
    ASSERT_EQ(s.pane2.entry_count(), 1);
    EXPECT_EQ(s.pane2.entry_at(0)->name, "ON_D.TXT");
}

TEST_F(MoveTest, F10AsksAgainAfterAnInvalidDriveAndEscLeavesThePane) {
    s.pane1.path = "C:\\";
    // No drive Q is mapped, so the prompt stays open and reads the second key, which gives up
    // without touching the pane.
    con.push_keys({'q', keys::Esc});
    change_drive(s);
    EXPECT_EQ(s.pane1.path, "C:\\");
    EXPECT_EQ(s.pane1.drive, 3);
}

TEST_F(MoveTest, F10ToAnotherDriveReadsItsCurrentDirectory) {
    s.pane1.path = "C:\\";
    write_file(d_root / "X.TXT");
    // One letter is a complete answer; no Enter is queued.
    con.push_keys({'d'});
    change_drive(s);
    EXPECT_EQ(s.pane1.path, "D:\\");
    EXPECT_EQ(s.pane1.drive, 4);
    ASSERT_GE(s.pane1.entry_count(), 1);
    EXPECT_EQ(s.pane1.entry_at(0)->name, "X.TXT");
}

TEST_F(MoveTest, QueryDiskKeepsTheFiguresOfAUsableDrive) {
    EXPECT_EQ(query_disk(s, 3), 0);
    EXPECT_GT(s.disk_figures.total_bytes(), 0u);
    platform::VolumeInfo v;
    EXPECT_EQ(query_disk(s, 17, v), -1);  // Q is not mapped
    // A drive that cannot be queried counts as having no free space, so callers get 0 and not the
    // figures of the drive asked before.
    EXPECT_EQ(free_bytes(s, 17), 0u);
}

class OutputDirectoryTest : public PanesTest {};

TEST_F(OutputDirectoryTest, AnsweringNoCreatesNothing) {
    con.push_key('n');
    // With true the user is asked before anything is created. A refusal returns -1 and must not
    // leave even the first level, NEW, behind.
    EXPECT_EQ(ensure_output_directory(s, "D:\\NEW\\DEEP", true), -1);
    EXPECT_TRUE(row_has(22, "Directory not created."));
    EXPECT_FALSE(fs::exists(d_root / "NEW"));
}

TEST_F(OutputDirectoryTest, AnsweringYesCreatesEveryLevel) {
    con.push_key('Y');
    std::string resolved;
    EXPECT_EQ(ensure_output_directory(s, "D:\\NEW\\DEEP", true, &resolved), 0);
    EXPECT_EQ(resolved, "D:\\NEW\\DEEP");
    EXPECT_TRUE(fs::is_directory(d_root / "NEW" / "DEEP"));
}

TEST_F(OutputDirectoryTest, AnExistingDirectoryNeedsNoQuestionAndAFileIsNoDirectory) {
    fs::create_directories(c_root / "OUT");
    // No key is queued in this test, so a question would find the script empty and fail it. The
    // root counts as an existing directory as well.
    EXPECT_EQ(ensure_output_directory(s, "C:\\OUT", true), 0);
    EXPECT_EQ(ensure_output_directory(s, "C:\\", true), 0);
    write_file(c_root / "FILE");
    // A file already has the name, so creation fails even without a question, and the file must
    // survive.
    EXPECT_EQ(ensure_output_directory(s, "C:\\FILE", false), -1);
    EXPECT_TRUE(fs::is_regular_file(c_root / "FILE"));
}

TEST_F(OutputDirectoryTest, ARelativeDirectoryShowsInThePaneThatShowsItsParent) {
    fill(s.pane1, {{"OLD", 0, true}});
    // The copy makes both panes show the same directory, so the new entry has to appear in both.
    copy_pane1_to_pane2(s);
    EXPECT_EQ(ensure_output_directory(s, "MADE", false), 0);
    EXPECT_TRUE(fs::is_directory(c_root / "MADE"));
    // last_dir is the index of the last directory, so 1 means two of them. MADE sorts before OLD
    // and takes place 0.
    ASSERT_EQ(s.pane1.last_dir, 1);
    EXPECT_EQ(s.pane1.dir_list[0]->name, "MADE");
    // The pointers are compared, not the names: both panes must refer to the same entry object.
    EXPECT_EQ(s.pane2.entry_at(0), s.pane1.entry_at(0));
}

}  // namespace kelpo::panes::testing
