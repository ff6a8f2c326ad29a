// The directory tree: building it from the disk, its rows, the keys of the view, the two toggle
// rules, the cache by path, printing, and the F9 and F8 keys of the panes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "panes/directory.h"
#include "panes/main_loop.h"
#include "support/permission_bits.h"
#include "support/session_fixture.h"
#include "toolkit/keys.h"
#include "tree/dir_tree.h"
#include "tree/tree_view.h"

namespace kelpo::testing {
namespace {

namespace fs = std::filesystem;
using tree::DirTree;
using tree::DirTreeNode;

// ROOT holds f (10 bytes), a hidden .h (5 bytes), and B, A (A1 with X below, A2), C (C1).
struct TreeFixture : ::testing::Test {
    TreeFixture() {
        f.dir.write("T/f", std::string(10, 'x'));
        f.dir.write("T/.h", std::string(5, 'x'));
        f.dir.write("T/B/b1", std::string(3, 'x'));
        f.dir.write("T/A/A1/X/x1", "1");
        f.dir.write("T/A/A1/x2", "22");
        fs::create_directories(f.dir.path() / "T/A/A2");
        fs::create_directories(f.dir.path() / "T/C/C1");
    }
    DirTreeNode* build(const std::string& path = "C:\\T") {
        EXPECT_TRUE(tree::start_dir_tree(t, path));
        tree::build_dir_tree(t, t.root, tree::local_lister(f.fs));
        return t.root;
    }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (DirTreeNode* n = t.root; n; n = tree::next_in_display_order(n)) out.push_back(n->parent ? n->name : "<ROOT>");
        return out;
    }
    DirTreeNode* node(const std::string& name) {
        for (DirTreeNode* n = t.root; n; n = tree::next_in_display_order(n))
            if (n->name == name) return n;
        ADD_FAILURE() << "no node " << name;
        return t.root;
    }
    // The view over the fixture tree with the given keys, then Esc.
    DirTreeNode* view(std::initializer_list<int> keys, bool& process, bool rebuild = false) {
        for (int k : keys) f.console.push_key(k);
        f.console.push_key(kelpo::keys::Esc);
        return tree::show_dir_tree(f.ui, t, "C:\\T", process, rebuild, tree::local_lister(f.fs), &printer);
    }
    // The screen as each key was read: its rows (1-based) as text.
    std::vector<std::vector<std::string>> screens;
    void record() {
        f.console.before_key = [this](const platform::VideoBuffer& vb) {
            std::vector<std::string> rows(26);
            for (int r = 1; r <= 25; ++r) rows[static_cast<size_t>(r)] = vb.row_text(r);
            screens.push_back(rows);
        };
    }
    // Row of the screen at key i whose name cell (at the marker background) is highlighted.
    int marked_row(size_t i) {
        for (int r = tree::kTreeTop; r <= tree::kTreeBottom; ++r)
            for (int c = 3; c <= 79; ++c)
                if (marks[i][static_cast<size_t>(r)][static_cast<size_t>(c)]) return r;
        return 0;
    }
    std::vector<std::vector<std::vector<bool>>> marks;
    // The current node's name: the high foreground on background 4.
    uint8_t marker_attr() const { return toolkit::make_attribute(f.ui.colors[config::scrn_high_for], 4); }
    void record_marks() {
        f.console.before_key = [this](const platform::VideoBuffer& vb) {
            std::vector<std::vector<bool>> m(26, std::vector<bool>(81));
            std::vector<std::string> rows(26);
            for (int r = 1; r <= 25; ++r) {
                rows[static_cast<size_t>(r)] = vb.row_text(r);
                for (int c = 1; c <= 80; ++c)
                    m[static_cast<size_t>(r)][static_cast<size_t>(c)] = vb.at(r, c).attr == marker_attr();
            }
            marks.push_back(m);
            screens.push_back(rows);
        };
    }

    SessionFixture f;
    DirTree t;
    platform::TestPrinter printer;
};

TEST_F(TreeFixture, BuildsNameOrderedChildrenWithCountsAndTotals) {
    build();
    EXPECT_EQ(names(), (std::vector<std::string>{"<ROOT>", "A", "A1", "X", "A2", "B", "C", "C1"}));
    EXPECT_EQ(t.totals.directories, 8u);
    EXPECT_EQ(t.totals.files, 5u);  // the hidden file counts
    EXPECT_EQ(t.totals.bytes, 10u + 5 + 3 + 1 + 2);
    EXPECT_EQ(t.root->files, 2u);
    EXPECT_EQ(t.root->bytes, 15u);
    EXPECT_EQ(node("A1")->files, 1u);
    EXPECT_EQ(node("A1")->bytes, 2u);
    EXPECT_EQ(tree::node_path(t.base_path, node("X")), "C:\\T\\A\\A1\\X");
    EXPECT_EQ(tree::node_path(t.base_path, t.root), "C:\\T");
    EXPECT_EQ(tree::node_path("C:\\", node("B")), "C:\\B");
    // The scan chain is breadth-first: every node once, the root first.
    std::vector<std::string> chain;
    for (DirTreeNode* n = t.root->scan_link; n; n = n->scan_link) chain.push_back(n->name);
    EXPECT_EQ(chain, (std::vector<std::string>{"A", "B", "C", "A1", "A2", "C1", "X"}));
}

TEST_F(TreeFixture, InsertsInFrontOfTheFirstNameThatIsNotSmaller) {
    tree::start_dir_tree(t, "C:\\");
    for (const char* n : {"M", "B", "Z", "A", "N"}) {
        DirTreeNode* node = nullptr;
        ASSERT_EQ(tree::create_dir_tree_node(n, t.root, node), 0);
        tree::insert_child_sorted(t.root, node);
        tree::append_to_chain(t, node);
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"<ROOT>", "A", "B", "M", "N", "Z"}));
    EXPECT_EQ(node("M")->prev_sibling, node("B"));
    EXPECT_EQ(node("M")->next_sibling, node("N"));
    EXPECT_EQ(t.root->first_child, node("A"));
}

TEST_F(TreeFixture, LinksToDirectoriesAreNeverWalked) {
    fs::create_directory_symlink(f.dir.path() / "T", f.dir.path() / "T/A/LOOP");
    fs::create_directory_symlink("/", f.dir.path() / "T/B/TOP");
    build();
    EXPECT_EQ(names(), (std::vector<std::string>{"<ROOT>", "A", "A1", "X", "A2", "B", "C", "C1"}));
    // The link out of the drive is listed as a file of size 0; the one inside is not walked.
    EXPECT_EQ(t.totals.files, 6u);
    EXPECT_EQ(t.totals.bytes, 21u);
}

TEST_F(TreeFixture, FiveThousandDirectoriesAreAllNodesInOrder) {
    for (int g = 0; g < 50; ++g)
        for (int d = 0; d < 100; ++d)
            fs::create_directories(f.dir.path() / ("BIG/G" + std::to_string(100 + g) + "/S" + std::to_string(200 - d)));
    build("C:\\BIG");
    EXPECT_EQ(t.totals.directories, 1u + 50 + 5000);
    std::vector<std::string> all = names();
    ASSERT_EQ(all.size(), 5051u);
    EXPECT_EQ(all[1], "G100");
    EXPECT_EQ(all[2], "S101");  // children in name order
    EXPECT_EQ(all[101], "S200");
    EXPECT_EQ(all.back(), "S200");
    bool process = false;
    f.console.push_keys({kelpo::keys::Down, kelpo::keys::Right});
    for (int i = 0; i < 99; ++i) f.console.push_key(kelpo::keys::Down);
    f.console.push_key(kelpo::keys::Enter);
    DirTreeNode* chosen = tree::show_dir_tree(f.ui, t, "C:\\BIG", process, false, tree::local_lister(f.fs));
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(tree::node_path(t.base_path, chosen), "C:\\BIG\\G100\\S200");
}

TEST_F(TreeFixture, AnUnreadableDirectoryCountsAsEmptyAndIsMarkedUnread) {
    PermissionBitsHold bits;
    if (!bits.holding()) GTEST_SKIP() << bits.why_not();
    // No read right, and names without the right to look them up: neither is a listing.
    for (auto perms : {fs::perms::owner_write | fs::perms::owner_exec, fs::perms::owner_read | fs::perms::owner_write}) {
        fs::permissions(f.dir.path() / "T/A/A1", perms);
        build();
        fs::permissions(f.dir.path() / "T/A/A1", fs::perms::owner_all);
        EXPECT_EQ(names(), (std::vector<std::string>{"<ROOT>", "A", "A1", "A2", "B", "C", "C1"}));
        EXPECT_EQ(node("A1")->files, 0u);
        EXPECT_TRUE(node("A1")->unread);
        EXPECT_FALSE(node("A2")->unread);
    }
}

TEST_F(TreeFixture, RowsShowGuidesConnectorsAndCounts) {
    build();
    std::string dot_blanks = ".     ";
    auto guide = [&](size_t from) {
        std::string g;
        while (g.size() < 73) g += dot_blanks;
        return g.substr(0, 73).substr(from);
    };
    // Depth 1: the connector at 0-4, the name at 5.
    EXPECT_EQ(tree::tree_line(node("A")), "\xC3\xC4\xC4\xC4\xC4" "A  " + guide(8));
    EXPECT_EQ(tree::tree_line(node("C")), "\xC0\xC4\xC4\xC4\xC4" "C  " + guide(8));
    // Depth 3 below A and A1, both of which have a next sibling.
    std::string x = tree::tree_line(node("X"));
    EXPECT_EQ(x.substr(0, 18), "\xB3    \xB3    \xC0\xC4\xC4\xC4\xC4" "X  ");
    EXPECT_EQ(x.substr(18), guide(18));
    EXPECT_EQ(tree::tree_line(node("C1")).substr(0, 13), "     \xC0\xC4\xC4\xC4\xC4" "C1 ");

    bool process = false;
    record();
    view({}, process);
    const auto& rows = screens.at(0);
    EXPECT_NE(rows[4].find(" Directory tree for - C:\\T "), std::string::npos);
    EXPECT_EQ(rows[4].substr(55, 8), "*Files *");
    EXPECT_EQ(rows[4].substr(64, 14), "*Total Bytes *");
    EXPECT_EQ(rows[5].substr(2, 6), "<ROOT>");
    // Totals at offsets 0, 11 and 25, words at 6, 19 and 39, the root's own at 47 and 54.
    EXPECT_EQ(rows[5].substr(9, 70),
              "    8 dirs       5 files            21 bytes         2             15 ");
    EXPECT_EQ(rows[6].substr(2, 8), "\xC3\xC4\xC4\xC4\xC4" "A  ");
    EXPECT_EQ(rows[8].substr(2, 16), "\xB3    \xB3    \xC0\xC4\xC4\xC4\xC4" "X");
    EXPECT_EQ(rows[7].substr(56, 22), "      1              2");  // A1: files at 57, bytes at 64
    EXPECT_EQ(rows[12].substr(2, 12), "     \xC0\xC4\xC4\xC4\xC4" "C1");
    EXPECT_NE(rows[23].find("F1=Help F2=Print F3=Goto Directory"), std::string::npos);
}

TEST_F(TreeFixture, ArrowsMoveAcrossOpenSubtreesAndEnterChoosesTheNode) {
    build();
    bool process = false;
    record_marks();
    namespace k = kelpo::keys;
    // Down from the root to A; Down to B skips A's rows; Up back to A; Right to A1, Right to X,
    // Left to A1, Down to A2, Up to A1, Up to A (a first child goes to its parent); Down on the
    // last child C does nothing.
    for (int key : {k::Down, k::Down, k::Up, k::Right, k::Right, k::Left, k::Down, k::Up, k::Up, k::Up,
                    k::Left, k::Down, k::Down, k::Down, k::Down, k::Right})
        f.console.push_key(key);
    f.console.push_key(k::Enter);
    DirTreeNode* chosen = tree::show_dir_tree(f.ui, t, "C:\\T", process, false, tree::local_lister(f.fs));
    std::vector<int> rows;
    for (size_t i = 0; i < marks.size(); ++i) rows.push_back(marked_row(i));
    // ROOT 5, A 6, A1 7, X 8, A2 9, B 10, C 11, C1 12.
    EXPECT_EQ(rows, (std::vector<int>{5, 6, 10, 6, 7, 8, 7, 9, 7, 6, 5, 5, 6, 10, 11, 11, 12}));
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(tree::node_path(t.base_path, chosen), "C:\\T\\C\\C1");
    EXPECT_FALSE(process);
}

// The mouse: a click selects the node on its row, the wheel steps as Up and Down, a double
// click chooses; a click above the window leaves as Esc.
TEST_F(TreeFixture, ClicksSelectTheWheelStepsAndADoubleClickChooses) {
    build();
    bool process = false;
    using Kind = kelpo::platform::MouseEvent::Kind;
    auto mouse = [&](int row, int col, Kind kind = Kind::kClick) { f.console.push_mouse({kind, row, col, 0, false}); };
    // ROOT 5, A 6, A1 7, X 8, A2 9, B 10, C 11, C1 12.
    mouse(9, 20);                    // A2
    mouse(20, 20);                   // no node there: nothing
    mouse(9, 20, Kind::kWheelDown);  // A2's next sibling: none
    mouse(7, 20, Kind::kWheelUp);    // from A2 to A1
    mouse(11, 30);                   // C
    mouse(11, 30, Kind::kDoubleClick);
    DirTreeNode* chosen = tree::show_dir_tree(f.ui, t, "C:\\T", process, false, tree::local_lister(f.fs));
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(tree::node_path(t.base_path, chosen), "C:\\T\\C");
    mouse(10, 20);
    mouse(2, 20);
    EXPECT_EQ(tree::show_dir_tree(f.ui, t, "C:\\T", process, false, tree::local_lister(f.fs)), nullptr);
    EXPECT_TRUE(f.console.script_empty());
}

TEST_F(TreeFixture, LettersActAsTheKeysOfTheSameScanCode) {
    build();
    bool process = false;
    record_marks();
    f.console.push_keys({'P', 'M', 'H', 'K', 'P', '?'});
    DirTreeNode* chosen = tree::show_dir_tree(f.ui, t, "C:\\T", process, false, tree::local_lister(f.fs));
    std::vector<int> rows;
    for (size_t i = 0; i < marks.size(); ++i) rows.push_back(marked_row(i));
    EXPECT_EQ(rows, (std::vector<int>{5, 6, 7, 6, 5, 6}));
    EXPECT_EQ(chosen, nullptr);
    EXPECT_TRUE(process);  // '?' left as F5 does
}

TEST_F(TreeFixture, MovingPastTheLastRowScrollsAndTheRootScrollsOut) {
    for (int i = 0; i < 25; ++i) fs::create_directories(f.dir.path() / ("W/D" + std::to_string(100 + i)));
    tree::start_dir_tree(t, "C:\\W");
    tree::build_dir_tree(t, t.root, tree::local_lister(f.fs));
    bool process = false;
    record_marks();
    namespace k = kelpo::keys;
    for (int i = 0; i < 20; ++i) f.console.push_key(k::Down);
    for (int i = 0; i < 20; ++i) f.console.push_key(k::Up);
    f.console.push_key(k::Esc);
    tree::show_dir_tree(f.ui, t, "C:\\W", process, false, tree::local_lister(f.fs));
    // screens[i]: after i moves. After 17 moves down (D116) the cursor is on row 22; one more
    // scrolls the root out of view.
    EXPECT_EQ(marked_row(17), 22);
    EXPECT_EQ(screens[17][5].substr(2, 6), "<ROOT>");
    EXPECT_EQ(marked_row(18), 22);
    EXPECT_EQ(screens[18][5].substr(7, 4), "D100");
    EXPECT_EQ(screens[18][22].substr(7, 4), "D117");
    EXPECT_EQ(marked_row(20), 22);
    EXPECT_EQ(screens[20][5].substr(7, 4), "D102");
    EXPECT_EQ(screens[20][22].substr(7, 4), "D119");
    // Back up: the cursor stays on the top row as the list scrolls down to the root again.
    EXPECT_EQ(marked_row(38), 5);
    EXPECT_EQ(screens[38][5].substr(7, 4), "D101");
    EXPECT_EQ(marked_row(40), 5);
    EXPECT_EQ(screens[40][5].substr(2, 6), "<ROOT>");
    EXPECT_EQ(screens[40][22].substr(7, 4), "D116");
}

TEST_F(TreeFixture, TogglingFollowsTheRuleOfTheAction) {
    struct Case {
        char action;
        const char* toggled;
        std::vector<std::string> off;
    };
    const Case cases[] = {
        {'C', "A1", {"A1", "X"}},            // copy type: the node and its subtree
        {' ', "A", {"A", "A1", "X", "A2"}},  // browsing toggles as copy type
        {'D', "A1", {"<ROOT>", "A", "A1"}},  // delete type: the node and its ancestors
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        build();
        for (DirTreeNode* n = t.root; n; n = tree::next_in_display_order(n)) n->action = c.action;
        tree::toggle_node(node(c.toggled));
        std::vector<std::string> off;
        for (DirTreeNode* n = t.root; n; n = tree::next_in_display_order(n))
            if (!n->active()) off.push_back(n->parent ? n->name : "<ROOT>");
        EXPECT_EQ(off, c.off);
        tree::toggle_node(node(c.toggled));
        for (DirTreeNode* n = t.root; n; n = tree::next_in_display_order(n)) EXPECT_TRUE(n->active()) << n->name;
    }
    // A D node switched on again switches its chain on; its children keep their state.
    build();
    for (DirTreeNode* n = t.root; n; n = tree::next_in_display_order(n)) n->action = 'D';
    tree::toggle_node(node("X"));
    tree::toggle_node(node("A"));  // A was switched off by X: now on, with the root
    EXPECT_TRUE(node("A")->active());
    EXPECT_TRUE(t.root->active());
    EXPECT_FALSE(node("A1")->active());
    EXPECT_FALSE(node("X")->active());
}

TEST_F(TreeFixture, F4InTheViewRedrawsSwitchedOffNodesInOtherColours) {
    build();
    bool process = true;
    record_marks();
    std::vector<uint8_t> a_attr;
    f.console.before_key = [&](const platform::VideoBuffer& vb) { a_attr.push_back(vb.at(6, 3).attr); };
    view({kelpo::keys::Down, kelpo::keys::F4}, process);
    ASSERT_EQ(a_attr.size(), 3u);
    const auto& c = f.ui.colors;
    EXPECT_EQ(a_attr[1], toolkit::make_attribute(c[config::scrn_high_for], c[config::windo_background]));
    EXPECT_EQ(a_attr[2], toolkit::make_attribute(c[config::windo_oldinfo_for], c[config::windo_oldinfo_bck]));
    EXPECT_FALSE(node("A")->active());
    EXPECT_FALSE(node("X")->active());
    EXPECT_FALSE(process);  // left with Esc
}

TEST_F(TreeFixture, TheSamePathShowsTheKeptTreeUntilAnotherPathOrARebuild) {
    build();
    bool process = false;
    view({}, process);
    fs::create_directories(f.dir.path() / "T/NEW");
    view({}, process);
    EXPECT_EQ(t.totals.directories, 8u);  // the kept tree, without NEW
    view({}, process, true);
    EXPECT_EQ(t.totals.directories, 9u);
}

TEST_F(TreeFixture, F2PrintsEveryNodeWithoutToggleStatesEndingWithAFormFeed) {
    build();
    tree::toggle_node(node("B"));
    bool process = false;
    view({kelpo::keys::F2}, process);
    ASSERT_EQ(printer.jobs.size(), 1u);
    const std::string& job = printer.jobs[0];
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = job.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(job.substr(at, end - at));
    ASSERT_EQ(lines.size(), 2u + 8u + 1u);
    EXPECT_EQ(lines[0], "Directory tree print for - C:\\T");
    EXPECT_EQ(lines[1], std::string(56, ' ') + "*Files * *Total Bytes *");
    EXPECT_EQ(lines[2].substr(0, 10), "<ROOT>    ");
    EXPECT_EQ(lines[2].size(), 80u);
    EXPECT_EQ(lines[7].substr(0, 8), "\xC3\xC4\xC4\xC4\xC4" "B  ");
    EXPECT_EQ(lines[7].substr(57), "      1              3 ");
    EXPECT_EQ(lines[10], "");
    EXPECT_EQ(job.substr(job.size() - 3), "\r\n\f");
}

TEST_F(TreeFixture, F1ShowsTheHelpUntilAKey) {
    build();
    bool process = false;
    record();
    view({kelpo::keys::F1, 'x'}, process);
    ASSERT_GE(screens.size(), 2u);
    EXPECT_NE(screens[1][2].find("Directory Tree Help"), std::string::npos);
    EXPECT_EQ(screens[1][4].substr(16, 46), "Use the cursor keys (up, down, left and right)");
    EXPECT_EQ(screens[1][8].substr(16, 46), std::string(46, ' '));
    EXPECT_EQ(screens[1][22].substr(16, 24), "start directory process.");
    EXPECT_EQ(screens[2][2], screens[0][2]);  // the window is gone
}

// The panes: F9 shows the tree of the active pane's path, F8 that of the directory under the
// cursor, and a chosen node becomes the pane's path.
TEST_F(TreeFixture, F9AndF8MoveThePaneToTheChosenDirectory) {
    panes::Session& s = f.session;
    s.pane1.path = s.pane2.path = "C:\\T";
    s.active_pane = &s.pane1;
    panes::read_directory(s, "C:\\T");
    namespace k = kelpo::keys;
    s.last_key = k::F9;
    f.console.push_keys({k::Down, k::Right, k::Enter});
    panes::dispatch_pane_key(s, nullptr);
    EXPECT_EQ(s.pane1.path, "C:\\T\\A\\A1");
    ASSERT_GE(s.pane1.last_file, 0);
    EXPECT_EQ(s.pane1.file_list[0]->name, "X2");

    // F8 on the directory X: the tree of C:\T\A\A1\X, whose root is chosen at once.
    panes::FileEntry* x = nullptr;
    for (auto& e : s.pane1.dir_list)
        if (e->name == "X") x = e.get();
    ASSERT_NE(x, nullptr);
    s.last_key = k::F8;
    f.console.push_keys({k::Enter});
    panes::dispatch_pane_key(s, x);
    EXPECT_EQ(s.pane1.path, "C:\\T\\A\\A1\\X");

    // Esc leaves the pane where it is, and the message row is cleared.
    s.last_key = k::F9;
    f.console.push_keys({k::Esc});
    panes::dispatch_pane_key(s, nullptr);
    EXPECT_EQ(s.pane1.path, "C:\\T\\A\\A1\\X");
    EXPECT_EQ(f.row(22).find("Reading directory information"), std::string::npos);
}

}  // namespace
}  // namespace kelpo::testing

namespace kelpo::testing {
namespace {

// The session's tree view prints as its flavour says: kelpo ends with a form feed, pkelpo not.
TEST(TreePrintOfEachFlavour, EndsWithAFormFeedOnlyInKelpo) {
    struct Case { const panes::Flavour* flavour; const char* end; } cases[] = {
        {&panes::dos_flavour(), "\r\n\r\n\f"},
        {&panes::os2_flavour(), "\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SessionFixture f(*c.flavour);
        f.dir.write("T/A/a", "a");
        TempDir out;
        std::string printed = out.str() + "/PRN.TXT";
        ::setenv("KELPO_PRINTER", (">" + printed).c_str(), 1);
        f.console.push_keys({kelpo::keys::F2, kelpo::keys::Esc});
        f.session.tree_view_hook("C:\\T");
        ::unsetenv("KELPO_PRINTER");
        std::ifstream in(printed, std::ios::binary);
        std::string job((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GE(job.size(), 6u);
        SCOPED_TRACE(c.flavour->program_name());
        EXPECT_EQ(job.substr(job.size() - std::strlen(c.end)), c.end);
        EXPECT_EQ(job.find('\f') == std::string::npos, c.flavour == &panes::os2_flavour());
    }
}

}  // namespace
}  // namespace kelpo::testing

namespace kelpo::testing {
namespace {

// A printer command that ran and failed: kelpo offers to print the tree again (Enter), and Esc
// gives up with the view's own message; pkelpo shows the message at once.
TEST(TreePrintOfEachFlavour, APrinterThatFailsIsADeviceErrorInKelpo) {
    struct Case { const panes::Flavour* flavour; std::vector<int> keys; int windows; } cases[] = {
        {&panes::dos_flavour(), {kelpo::keys::F2, kelpo::keys::Enter, kelpo::keys::Esc, kelpo::keys::Enter, kelpo::keys::Esc}, 2},
        {&panes::os2_flavour(), {kelpo::keys::F2, kelpo::keys::Enter, kelpo::keys::Esc}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flavour->program_name());
        SessionFixture f(*c.flavour);
        f.dir.write("T/A/a", "a");
        int windows = 0, boxes = 0;
        f.console.before_key = [&](const platform::VideoBuffer& v) {
            for (int r = 1; r <= platform::kScreenRows; ++r) {
                windows += v.row_text(r).find("Printer out of paper") != std::string::npos;
                boxes += v.row_text(r).find("Printer error.") != std::string::npos;
            }
        };
        ::setenv("KELPO_PRINTER", "false", 1);
        for (int k : c.keys) f.console.push_key(k);
        f.session.tree_view_hook("C:\\T");
        ::unsetenv("KELPO_PRINTER");
        EXPECT_EQ(windows, c.windows);
        EXPECT_EQ(boxes, 1);
        EXPECT_TRUE(f.console.script_empty());
    }
}

}  // namespace
}  // namespace kelpo::testing
