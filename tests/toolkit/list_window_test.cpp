// List windows: slots, drawing, and the key loop (moving, paging, type-ahead, checks).
#include <gtest/gtest.h>

#include <optional>

#include "platform/terminal/headless_console.h"
#include "toolkit/keys.h"
#include "toolkit/ui.h"

using namespace kelpo;
using platform::ScreenCell;

namespace {

// Runs lists on a headless console with scripted keys and checks the key that ended the run, the
// list's state and the cells. A list is addressed by an id and goes through create, add, show, run
// and destroy in that order; checks stay in the list after a run, so they are read before destroy.
// The fixture fills the screen with a pattern and keeps a copy, which shows whether destroying a
// list with a window gives the screen back. Drawing during a run is caught through the break
// handler.
class ListTest : public ::testing::Test {
protected:
    ListTest() : con(&clock), ui(con, clock) {
        auto& cells = con.video().cells();
        // The letters repeat after 26 cells and the attributes after 256, so a pair comes again
        // only after 3328. All 2000 cells differ, and one restored to the wrong place is noticed.
        for (size_t i = 0; i < cells.size(); ++i) cells[i] = {static_cast<uint8_t>('a' + i % 26), static_cast<uint8_t>(i % 256)};
        before = cells;
        ui.windows.set_standard_style();
        ui.lists.list_reset_all();
        ui.screen.set_cursor_pos(20, 7);
        // Called while a run is waiting for keys, which makes the highlight and the hidden cursor
        // visible to a test. The first picture is kept.
        ui.break_handler = [this] {
            if (!shot) shot = con.video();
        };
    }
    // The NetBIOS mode choice: rows 7-11, columns 30-50, single choice.
    void make_mode_list() {
        // Height and width are distances between the frame's edges: 7 + 4 = row 11 and 30 + 20 =
        // column 50. The selection mode follows: 0 for none, 1 for a single choice, 2 for several.
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_EQ(ui.lists.list_create(0, 7, 30, 4, 20, 1, true), 0);
        ui.lists.list_add(0, "Server Mode");
        ui.lists.list_add(0, "Client Mode");
        ASSERT_EQ(ui.lists.list_show(0, "NetBios Mode"), 0);
    }
    // The help list: rows 3-21, columns 3-79, no selection, area of 17 rows.
    void make_help_list(const std::vector<std::string>& items) {
        ASSERT_EQ(ui.lists.list_create(1, 3, 3, 18, 76, 0, true), 0);
        for (const auto& s : items) ui.lists.list_add(1, s);
        ASSERT_EQ(ui.lists.list_show(1, "Command Line Help"), 0);
    }
    int run(int id, std::initializer_list<int> keys) {
        con.push_keys(keys);
        int k = ui.lists.list_run(id);
        // Keys left over mean that the run ended sooner than the test intended.
        EXPECT_TRUE(con.script_empty());
        return k;
    }
    // Dereferences what find() gives, so the id must belong to a created list.
    const toolkit::ListWindow& list(int id) { return *ui.lists.find(id); }
    ScreenCell at(int row, int col) const { return con.video().at(row, col); }

    platform::TestClock clock;
    platform::HeadlessConsole con;
    toolkit::Ui ui;
    std::array<ScreenCell, 2000> before;
    std::optional<platform::VideoBuffer> shot;
};

TEST_F(ListTest, ModeListEnterOnClientModeEndsWith27) {
    make_mode_list();
    // Enter on an unchecked item of a single-choice list checks it and ends the run with 27, the
    // code of Esc. A caller tells the two apart by asking for the checked item.
    EXPECT_EQ(run(0, {keys::Down, keys::Enter}), 27);
    std::string text;
    EXPECT_EQ(ui.lists.list_next_checked(0, 0, text), 1);
    EXPECT_EQ(text, "Client Mode");
    EXPECT_EQ(list(0).checked_count, 1);
    // The search begins at the given index; 2 is past the last item, so it finds none and empties
    // the text.
    EXPECT_EQ(ui.lists.list_next_checked(0, 2, text), -1);
    EXPECT_EQ(text, "");
    EXPECT_EQ(con.video().cursor_row, 20);
    EXPECT_EQ(ui.lists.list_destroy(0), 0);
    EXPECT_TRUE(con.video().cells() == before);
    EXPECT_EQ(ui.windows.depth(), 0);
}

TEST_F(ListTest, ModeListEscChecksNothing) {
    make_mode_list();
    EXPECT_EQ(run(0, {keys::Esc}), 27);
    std::string text = "stale";
    EXPECT_EQ(ui.lists.list_next_checked(0, 0, text), -1);
    EXPECT_EQ(text, "");
}

TEST_F(ListTest, SingleChoiceUncheckGoesOnAndMovesDown) {
    make_mode_list();
    ui.lists.list_check(0, 0);
    // Enter on the checked first item unchecks it and moves down; Enter there checks and ends.
    EXPECT_EQ(run(0, {keys::Enter, keys::Enter}), 27);
    std::string text;
    EXPECT_EQ(ui.lists.list_next_checked(0, 0, text), 1);
    // The count went from 1 to 0 and back to 1, so unchecking and checking keep it in step.
    EXPECT_EQ(list(0).checked_count, 1);
}

TEST_F(ListTest, ModeListDrawing) {
    make_mode_list();
    // The break comes before Esc, so the picture is taken with the first row still highlighted.
    con.push_break();
    EXPECT_EQ(run(0, {keys::Esc}), 27);
    ASSERT_TRUE(shot);
    const platform::VideoBuffer& v = *shot;
    EXPECT_EQ(v.at(7, 30), (ScreenCell{201, 0x17}));
    EXPECT_EQ(v.at(11, 50), (ScreenCell{188, 0x17}));
    EXPECT_EQ(v.text_at(7, 31, 14), "{NetBios Mode}");
    EXPECT_EQ(v.at(7, 32).attr, 0x1E);  // slot 19 on the border background
    // Scroll bar in column 49: arrows on the first and last rows, the block on the second.
    EXPECT_EQ(v.at(8, 49), (ScreenCell{24, 0x70}));
    EXPECT_EQ(v.at(9, 49), (ScreenCell{219, 0x00}));
    EXPECT_EQ(v.at(10, 49), (ScreenCell{25, 0x70}));
    // The current row highlighted black on light gray up to the scroll bar.
    EXPECT_EQ(v.text_at(8, 31, 18), " Server Mode      ");
    for (int c = 31; c <= 48; ++c) EXPECT_EQ(v.at(8, c).attr, 0x70);
    EXPECT_EQ(v.text_at(9, 31, 12), " Client Mode");
    EXPECT_EQ(v.at(9, 31).attr, 0x1F);
    EXPECT_FALSE(v.cursor_visible());
    // After the run the row is drawn without the highlight.
    EXPECT_EQ(at(8, 31).attr, 0x1F);
}

TEST_F(ListTest, HelpListChecksNothingAndEnterEnds) {
    make_help_list({"CD - change directory", "COPY - copy files", "DEL - delete files"});
    // Without a selection mode Enter ends with its own code 13, not 27.
    EXPECT_EQ(run(1, {' ', keys::Down, ' ', keys::Enter}), 13);
    std::string text;
    EXPECT_EQ(ui.lists.list_next_checked(1, 0, text), -1);
    EXPECT_EQ(list(1).checked_count, 0);
    // Without a selection mode no bar is visible.
    EXPECT_EQ(at(4, 4).attr, 0x1F);
    EXPECT_EQ(at(5, 4).attr, 0x1F);
    ui.lists.list_destroy(1);
    EXPECT_TRUE(con.video().cells() == before);
}

// The last two numbers are zero-based item indexes: the selected item and the one on the top row
// of the area.
struct MoveCase {
    const char* name;
    std::vector<std::string> items;
    std::vector<int> keys;  // an Esc is added
    int current, first_visible;
};

TEST_F(ListTest, MovingAndPaging) {
    std::vector<std::string> five = {"One", "Two", "Three", "Four", "Five"};
    std::vector<std::string> forty;
    for (int i = 0; i < 40; ++i) forty.push_back("Item " + std::to_string(i));
    std::vector<int> down17(17, keys::Down);
    std::vector<int> down17_up17 = down17;
    down17_up17.insert(down17_up17.end(), 17, keys::Up);
    // The area has 17 rows. Seventeen Downs reach item 17, one below the first page, so the top
    // becomes 1. PgDn goes from 0 to 17, and the next stops at 40 - 17 = 23 to keep the page full;
    // PgUp from there gives 23 - 17 = 6. A list shorter than the area has no next page, so PgDn
    // just selects the top item.
    const MoveCase cases[] = {
        {"Up on the first item", five, {keys::Up}, 0, 0},
        {"Down past the last item", five, {keys::Down, keys::Down, keys::Down, keys::Down, keys::Down, keys::Down}, 4, 0},
        {"PgDn on a short list stays on the page", five, {keys::Down, keys::Down, keys::PgDn}, 0, 0},
        {"PgUp on the first page does nothing", five, {keys::Down, keys::PgUp}, 1, 0},
        {"Home and End do nothing", five, {keys::Down, keys::Home, keys::End}, 1, 0},
        {"separators are jumped over", {"One", "", "Three"}, {keys::Down}, 2, 0},
        {"and back", {"One", "", "Three"}, {keys::Down, keys::Up}, 0, 0},
        {"a trailing separator is never reached", {"One", ""}, {keys::Down}, 0, 0},
        {"Down past the page scrolls", forty, down17, 17, 1},
        {"and Up scrolls back", forty, down17_up17, 0, 0},
        {"PgDn", forty, {keys::PgDn}, 17, 17},
        {"PgDn stops with a full last page", forty, {keys::PgDn, keys::PgDn, keys::PgDn}, 23, 23},
        {"PgUp", forty, {keys::PgDn, keys::PgDn, keys::PgUp}, 6, 6},
        {"PgUp to the top", forty, {keys::PgDn, keys::PgUp, keys::PgUp}, 0, 0},
        {"other characters do nothing", five, {'1', '#', keys::Backspace}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        make_help_list(c.items);
        for (int k : c.keys) con.push_key(k);
        con.push_key(keys::Esc);
        EXPECT_EQ(ui.lists.list_run(1), 27);
        EXPECT_EQ(list(1).current_item, c.current);
        EXPECT_EQ(list(1).first_visible, c.first_visible);
        // The selected row is counted from the top of the area and must move with both indexes.
        EXPECT_EQ(list(1).current_row, c.current - c.first_visible);
        // The area shows the page from the first visible item.
        for (int row = 0; row < 17; ++row) {
            size_t item = static_cast<size_t>(c.first_visible + row);
            std::string want = item < c.items.size() ? " " + c.items[item] : "";
            // Padded to the 74 columns left of the scroll bar, so remains of an earlier page, also
            // on rows below the last item, would fail the comparison.
            want.resize(74, ' ');
            ASSERT_EQ(con.video().text_at(4 + row, 4, 74), want) << "row " << row;
        }
        ui.lists.list_destroy(1);
        // ASSERT because the next case draws on the same screen and would fail for the wrong
        // reason.
        ASSERT_TRUE(con.video().cells() == before);
    }
}

TEST_F(ListTest, ScrollingLeavesTheScrollBarAlone) {
    std::vector<std::string> items;
    for (int i = 0; i < 40; ++i) items.push_back("Item " + std::to_string(i));
    make_help_list(items);
    // Taken after the list is shown and before it runs. The scroll bar is in column 3 + 76 - 1 =
    // 78; its block is compared too, so it does not follow the selection.
    std::vector<ScreenCell> bar;
    for (int r = 4; r <= 20; ++r) bar.push_back(at(r, 78));
    con.push_keys({keys::PgDn, keys::Up, keys::Up, keys::Down});
    // The keys before this scroll the page up by lines from item 17; twenty Downs then push it
    // past the lower edge, so both directions are covered.
    for (int i = 0; i < 20; ++i) con.push_key(keys::Down);
    con.push_key(keys::Esc);
    ui.lists.list_run(1);
    for (int r = 4; r <= 20; ++r) EXPECT_EQ(at(r, 78), bar[static_cast<size_t>(r - 4)]) << r;
    EXPECT_EQ(at(4, 78).ch, 24);
    EXPECT_EQ(at(20, 78).ch, 25);
}

TEST_F(ListTest, TypeAheadSearch) {
    struct Case {
        const char* name;
        std::vector<std::string> items;
        std::string typed;
        int current;
    };
    // The search relies on sorted items. "c" among Alpha, Bravo and Delta ends on Bravo, the last
    // item before its place. With Delta first, the selection already lies after "c", so it stays
    // at 0 though Charlie is further down.
    const Case cases[] = {
        {"first letter", {"Alpha", "Bravo", "Charlie", "Delta", "Echo"}, "d", 3},
        {"ignoring case", {"Alpha", "Bravo", "Charlie", "Delta", "Echo"}, "CH", 2},
        {"past the end stops at the last", {"Alpha", "Bravo", "Charlie"}, "z", 2},
        {"between two items", {"Alpha", "Bravo", "Delta"}, "c", 1},
        {"over the search text's length", {"COPY", "COPYSUB", "CD"}, "copys", 1},
        {"unsorted: moves only as the order allows", {"Delta", "Alpha", "Charlie"}, "c", 0},
        {"unsorted: no endless swing", {"Alpha", "Delta", "Charlie"}, "c", 0},
        {"separators are passed", {"Alpha", "", "Charlie"}, "c", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(ui.lists.list_create(3, 3, 3, 10, 40, 2, false), 0);
        for (const auto& s : c.items) ui.lists.list_add(3, s);
        ui.lists.list_show(3, "Find");
        con.push_text(c.typed);
        con.push_key(keys::Esc);
        EXPECT_EQ(ui.lists.list_run(3), 27);
        EXPECT_EQ(list(3).current_item, c.current);
        ui.lists.list_destroy(3);
    }
}

TEST_F(ListTest, ExtendedKeysAndSpaceClearTheSearchText) {
    make_help_list({"Alpha", "Bravo", "Charlie", "Delta", "Echo"});
    // "d" goes to Delta; Up clears it, so "b" alone then finds Bravo (not "db").
    EXPECT_EQ(run(1, {'d', keys::Up, 'b', keys::Esc}), 27);
    EXPECT_EQ(list(1).current_item, 1);
    ui.lists.list_destroy(1);
    make_help_list({"Alpha", "Bravo", "Charlie", "Delta", "Echo"});
    // Space has nothing to check in this list but still starts a new search text.
    EXPECT_EQ(run(1, {'d', ' ', 'b', keys::Esc}), 27);
    EXPECT_EQ(list(1).current_item, 1);
}

TEST_F(ListTest, MultipleChoiceChecks) {
    ASSERT_EQ(ui.lists.list_create(4, 5, 10, 6, 30, 2, true), 0);
    for (const char* s : {"A.TXT", "B.TXT", "C.TXT"}) ui.lists.list_add(4, s);
    ui.lists.list_show(4, "Files");
    // Space checks and moves down; Enter ends the run in a multiple-choice list.
    EXPECT_EQ(run(4, {' ', keys::Down, ' ', keys::Enter}), 13);
    EXPECT_EQ(list(4).checked_count, 2);
    // Character 251 is the check mark, in the column left of the item text.
    EXPECT_EQ(at(6, 11).ch, 251);
    EXPECT_EQ(at(7, 11).ch, ' ');
    std::string text;
    EXPECT_EQ(ui.lists.list_next_checked(4, 0, text), 0);
    EXPECT_EQ(text, "A.TXT");
    // Starting one past the last hit gives the next checked item, which is how a caller walks
    // through all of them.
    EXPECT_EQ(ui.lists.list_next_checked(4, 1, text), 2);
    EXPECT_EQ(text, "C.TXT");
    // Unchecking the last item leaves the selection there.
    EXPECT_EQ(run(4, {keys::Down, keys::Down, ' ', keys::Tab}), 9);
    EXPECT_EQ(list(4).checked_count, 1);
    EXPECT_EQ(list(4).current_item, 2);
    EXPECT_EQ(run(4, {keys::F1}), keys::F1);
    EXPECT_EQ(run(4, {keys::ShiftF5}), keys::ShiftF5);
}

TEST_F(ListTest, SlotsAndBadIds) {
    std::string text = "x";
    EXPECT_EQ(ui.lists.list_add(7, "a"), -1);
    EXPECT_EQ(ui.lists.list_check(7, 0), -1);
    EXPECT_EQ(ui.lists.list_uncheck(7, 0), -1);
    EXPECT_EQ(ui.lists.list_show(7, "t"), -1);
    EXPECT_EQ(ui.lists.list_run(7), -1);
    EXPECT_EQ(ui.lists.list_next_checked(7, 0, text), -1);
    EXPECT_EQ(text, "");
    EXPECT_EQ(ui.lists.list_destroy(7), -1);

    // Fills all slots. The id is a label and not a slot number, so 10 is refused only while
    // nothing is free and is accepted once list 5 is gone.
    for (int id = 0; id < toolkit::ListWindows::kSlots; ++id) ASSERT_EQ(ui.lists.list_create(id, 2, 2, 5, 20, 0, false), 0);
    EXPECT_EQ(ui.lists.list_create(10, 2, 2, 5, 20, 0, false), -1);
    // The same id again takes its own slot over, items gone.
    ui.lists.list_add(3, "old");
    EXPECT_EQ(ui.lists.list_create(3, 2, 2, 5, 20, 0, false), 0);
    EXPECT_EQ(list(3).last_item, -1);
    EXPECT_EQ(ui.lists.list_destroy(5), 0);
    EXPECT_EQ(ui.lists.list_create(10, 2, 2, 5, 20, 0, false), 0);

    EXPECT_EQ(ui.lists.list_add(10, "first"), 0);
    // The result is the new item's index; its text is cut to 80 characters.
    EXPECT_EQ(ui.lists.list_add(10, std::string(100, 'L')), 1);
    EXPECT_EQ(list(10).items[1].text.size(), 80u);
    EXPECT_EQ(ui.lists.list_check(10, 2), -1);
    EXPECT_EQ(ui.lists.list_check(10, -1), -1);
    EXPECT_EQ(ui.lists.list_check(10, 1), 0);
    // A second check succeeds but must not count again, or checked_count would no longer match the
    // items. Unchecking twice follows the same rule.
    EXPECT_EQ(ui.lists.list_check(10, 1), 0);
    EXPECT_EQ(list(10).checked_count, 1);
    EXPECT_EQ(ui.lists.list_uncheck(10, 1), 0);
    EXPECT_EQ(ui.lists.list_uncheck(10, 1), 0);
    EXPECT_EQ(list(10).checked_count, 0);
}

TEST_F(ListTest, ListWithoutWindowDrawsItsFrameAndClosesNothing) {
    // This outer window saves the screen, because a list created without its own window does not.
    // Depth staying at 1 shows that the list neither opens a window nor closes this one.
    ASSERT_EQ(ui.windows.open_window("", 0, 1, 1, 25, 80, 7, 1, 1), 0);
    ASSERT_EQ(ui.lists.list_create(2, 5, 10, 5, 20, 1, false), 0);
    ui.lists.list_add(2, "A long item that does not fit the width");
    ui.lists.list_show(2, "Plain");
    EXPECT_EQ(ui.windows.depth(), 1);
    EXPECT_EQ(at(5, 10), (ScreenCell{201, 0x1F}));
    EXPECT_EQ(at(10, 30), (ScreenCell{188, 0x1F}));
    EXPECT_EQ(con.video().text_at(5, 11, 7), "{Plain}");
    EXPECT_EQ(at(5, 11).attr, 0x1E);
    // Item cut to width - 2 = 18 characters, so the scroll bar in column 29 stays.
    EXPECT_EQ(con.video().text_at(6, 11, 18), " A long item that ");
    EXPECT_EQ(at(6, 29).ch, 24);
    ui.lists.list_destroy(2);
    EXPECT_EQ(ui.windows.depth(), 1);
    ui.windows.close_window();
    EXPECT_TRUE(con.video().cells() == before);
}

TEST_F(ListTest, EmptyListRunsSafely) {
    ASSERT_EQ(ui.lists.list_create(6, 5, 10, 5, 20, 1, true), 0);
    ui.lists.list_show(6, "Empty");
    // Enter finds no item to check and does not end the run: the 'a' and Esc after it must be read
    // too, or run() reports keys left over.
    EXPECT_EQ(run(6, {keys::Down, keys::Up, keys::PgDn, keys::PgUp, ' ', keys::Enter, 'a', keys::Esc}), 27);
    ui.lists.list_destroy(6);
    EXPECT_TRUE(con.video().cells() == before);
}

}  // namespace
