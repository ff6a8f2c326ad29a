// Sorting by the four keys in both orders.
#include <vector>

#include "panes/directory.h"
#include "panes_fixture.h"

namespace kelpo::panes::testing {

class SortTest : public PanesTest {
protected:
    // Gives the names in list order, so one comparison checks the whole sequence and a failure
    // prints both.
    std::vector<std::string> names(const EntryList& list) {
        std::vector<std::string> out;
        for (auto& e : list) out.push_back(e->name);
        return out;
    }
};

TEST_F(SortTest, EveryKeyInBothOrders) {
    struct Case {
        int key;
        char order;
        std::vector<std::string> dirs, files;
    };
    const Case cases[] = {
        {0, 'A', {"..", "BIN", "ZOO"}, {"A.EXE", "B.BAT", "C", "D.C"}},
        {0, 'D', {"ZOO", "BIN", ".."}, {"D.C", "C", "B.BAT", "A.EXE"}},
        // Extension: none first ("..", "C"), then BAT before C before EXE.
        {1, 'A', {"..", "BIN", "ZOO"}, {"C", "B.BAT", "D.C", "A.EXE"}},
        {1, 'D', {"ZOO", "BIN", ".."}, {"A.EXE", "D.C", "B.BAT", "C"}},
        // Size: directories keep the order in which they were read.
        {2, 'A', {"ZOO", "..", "BIN"}, {"D.C", "C", "B.BAT", "A.EXE"}},
        {2, 'D', {"ZOO", "..", "BIN"}, {"A.EXE", "B.BAT", "C", "D.C"}},
        // Date, then time.
        {3, 'A', {"..", "ZOO", "BIN"}, {"A.EXE", "C", "D.C", "B.BAT"}},
        {3, 'D', {"BIN", "ZOO", ".."}, {"B.BAT", "D.C", "C", "A.EXE"}},
    };
    for (const Case& c : cases) {
        // The lists are refilled for each case because sorting changes them in place, and the size
        // cases depend on the reading order ZOO, "..", BIN. A.EXE has 12,000,000,000 bytes, more
        // than 32 bits hold, so a narrowed size could sort wrongly. ZOO and BIN share a date and
        // differ only in time, 0 against 5, as do C and D.C with 6 against 7.
        fill(s.pane1, {{"ZOO", 0, true, 0x1A22, 0}, {"..", 0, true, 0, 0}, {"BIN", 0, true, 0x1A22, 5},
                       {"B.BAT", 300, false, 0x1C00, 0}, {"A.EXE", 4000000000ull * 3, false, 0x1A00, 0},
                       {"D.C", 10, false, 0x1A21, 7}, {"C", 20, false, 0x1A21, 6}});
        s.sort_key = c.key;
        s.sort_order = c.order;
        sort_entries(s, s.pane1);
        SCOPED_TRACE(::testing::Message() << "key " << c.key << " order " << c.order);
        EXPECT_EQ(names(s.pane1.dir_list), c.dirs);
        EXPECT_EQ(names(s.pane1.file_list), c.files);
    }
}

// The names differ on purpose: they must not decide a tie under the date key. Descending order has
// to answer 0 as well, since a plain swap of "less" and "not less" would put each entry before the
// other.
TEST_F(SortTest, EqualDatesAndTimesCompareEqual) {
    FileEntry a, b;
    a.name = "A";
    b.name = "B";
    a.date = b.date = 0x1A21;
    a.time = b.time = 100;
    s.sort_key = 3;
    EXPECT_EQ(compare_entries(s, a, b), 0);
    s.sort_order = 'D';
    EXPECT_EQ(compare_entries(s, a, b), 0);
}

// The new directory must end up in its sorted place, not behind ZED, and last_dir must grow from 1
// to 2 with the list. Index 1 is then MID, as entry_at counts directories from the top, and it
// starts with a blank mark.
TEST_F(SortTest, AddEntryAppendsASortedDirectory) {
    fill(s.pane1, {{"..", 0, true}, {"ZED", 0, true}, {"F.TXT", 5}});
    platform::FindData d;
    d.name = "MID";
    d.attr = platform::kAttrDirectory;
    ASSERT_EQ(add_entry(s, s.pane1, d), 0);
    EXPECT_EQ(s.pane1.last_dir, 2);
    EXPECT_EQ(names(s.pane1.dir_list), (std::vector<std::string>{"..", "MID", "ZED"}));
    EXPECT_EQ(s.pane1.entry_at(1)->mark, ' ');
}

}  // namespace kelpo::panes::testing
