// The file viewer on the headless console: the page, the markers, the ruler, every key, moving
// across the buffer's edge, bad files, and the screen and clock given back on Esc.
#include "toolkit/file_viewer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>

#include "platform/terminal/headless_console.h"
#include "support/temp_dir.h"
#include "toolkit/keys.h"
#include "toolkit/ui.h"

using namespace kelpo;
namespace k = kelpo::keys;

namespace {

class ViewerTest : public ::testing::Test {
protected:
    ViewerTest() : con(&clock), ui(con, clock), fs({{'C', dir.str()}}, dir.str()) {
        clock.set(1993, 6, 15, 10, 0, 0);
        auto& cells = con.video().cells();
        for (size_t i = 0; i < cells.size(); ++i) cells[i] = {static_cast<uint8_t>('a' + i % 26), 0x17};
        ui.windows.set_standard_style();
        ui.clock.clock_visible = true;
        con.before_key = [this](const platform::VideoBuffer& v) {
            shots.push_back(v);
            if (on_key) on_key(static_cast<int>(shots.size()) - 1);
        };
    }
    // Views C:\name with the keys (Esc appended); shots[i] is the screen before key i.
    int view(const std::string& name, std::initializer_list<int> keys) {
        con.push_keys(keys);
        con.push_key(k::Esc);
        int r = toolkit::view_file(ui, fs, platform::EntryName::in("C:\\", name), "C:\\" + name);
        EXPECT_TRUE(con.script_empty());
        return r;
    }
    static std::string text(const platform::VideoBuffer& v, int row, int col = 3, int len = 75) {
        std::string t = v.text_at(row, col, len);
        return t.substr(0, t.find_last_not_of(' ') + 1);
    }
    // The numbered lines "L00001" ... shown on rows 4-24.
    static std::vector<int> numbers_shown(const platform::VideoBuffer& v) {
        std::vector<int> n;
        for (int r = 4; r <= 24; ++r) {
            int x = 0;
            if (std::sscanf(text(v, r).c_str(), "L%d", &x) == 1) n.push_back(x);
        }
        return n;
    }
    static bool start_marker(const platform::VideoBuffer& v) { return v.text_at(25, 3, 12) == " File Start "; }
    static bool end_marker(const platform::VideoBuffer& v) { return v.text_at(25, 16, 10) == " File End "; }
    static std::string lines(int n, const char* end = "\r\n", int from = 1) {
        std::string s;
        char buf[32];
        for (int i = from; i < from + n; ++i) {
            std::snprintf(buf, sizeof buf, "L%05d", i);
            s += buf;
            s += end;
        }
        return s;
    }

    kelpo::testing::TempDir dir;
    platform::TestClock clock;
    platform::HeadlessConsole con;
    toolkit::Ui ui;
    platform::DosFs fs;
    std::vector<platform::VideoBuffer> shots;
    std::function<void(int)> on_key;
};

TEST_F(ViewerTest, FiveLinesShowBothMarkersAndDownAndPgDnChangeNothing) {
    dir.write("five.txt", lines(5));
    EXPECT_EQ(view("five.txt", {k::Down, k::PgDn}), toolkit::kViewDone);
    ASSERT_EQ(shots.size(), 3u);
    EXPECT_EQ(numbers_shown(shots[0]), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(start_marker(shots[0]));
    EXPECT_TRUE(end_marker(shots[0]));
    EXPECT_EQ(text(shots[0], 9), "");
    EXPECT_EQ(shots[1].cells(), shots[0].cells());
    EXPECT_EQ(shots[2].cells(), shots[0].cells());
    EXPECT_EQ(text(shots[0], 1, 1, 80).find(" Viewing - C:\\five.txt "), 2u);
}

TEST_F(ViewerTest, ExactlyTwentyOneLinesShowTheEndAtOnce) {
    dir.write("t.txt", lines(21));
    view("t.txt", {k::Down, k::PgDn});
    EXPECT_EQ(numbers_shown(shots[0]).size(), 21u);
    EXPECT_EQ(numbers_shown(shots[0]).back(), 21);
    EXPECT_TRUE(start_marker(shots[0]));
    EXPECT_TRUE(end_marker(shots[0]));
    EXPECT_EQ(shots[1].cells(), shots[0].cells());
    EXPECT_EQ(shots[2].cells(), shots[0].cells());
}

TEST_F(ViewerTest, UpDownAndPagesOverAFileOfFiftyLines) {
    dir.write("f.txt", lines(50, "\n"));  // line feeds alone end lines too
    view("f.txt", {k::Down, k::Up, k::Up, k::PgDn, k::PgDn, k::PgUp, k::PgUp, k::PgUp, 'P'});
    auto first_last = [&](size_t i) {
        std::vector<int> n = numbers_shown(shots[i]);
        return std::make_pair(n.front(), n.back());
    };
    EXPECT_EQ(first_last(0), std::make_pair(1, 21));
    EXPECT_FALSE(end_marker(shots[0]));
    EXPECT_EQ(first_last(1), std::make_pair(2, 22));  // Down
    EXPECT_FALSE(start_marker(shots[1]));
    EXPECT_EQ(first_last(2), std::make_pair(1, 21));  // Up
    EXPECT_EQ(shots[3].cells(), shots[2].cells());    // Up at the start: nothing
    EXPECT_EQ(first_last(4), std::make_pair(22, 42)); // PgDn: the lines after the last shown
    EXPECT_EQ(first_last(5), std::make_pair(43, 50)); // a short last page
    EXPECT_TRUE(end_marker(shots[5]));
    EXPECT_EQ(first_last(6), std::make_pair(23, 43)); // PgUp: the old top line at the bottom
    EXPECT_EQ(first_last(7), std::make_pair(3, 23));
    EXPECT_EQ(first_last(8), std::make_pair(1, 21));  // at most back to the start
    EXPECT_EQ(first_last(9), std::make_pair(2, 22));  // 'P' is the byte of Down
}

// A step of the wheel moves three lines; a click does nothing.
TEST_F(ViewerTest, TheWheelMovesThreeLines) {
    dir.write("f.txt", lines(50));
    using Kind = platform::MouseEvent::Kind;
    for (Kind kind : {Kind::kWheelDown, Kind::kWheelDown, Kind::kWheelUp, Kind::kClick})
        con.push_mouse({kind, 10, 10, 0, false});
    con.push_key(k::Down);
    view("f.txt", {});
    ASSERT_EQ(shots.size(), 6u);  // before each event, the Down and the Esc
    std::vector<int> tops;
    for (const auto& shot : shots) tops.push_back(numbers_shown(shot).front());
    EXPECT_EQ(tops, (std::vector<int>{1, 4, 7, 4, 4, 5}));
}

TEST_F(ViewerTest, ALongLineScrollsByColumnsAndTabsAndTheRulerFollows) {
    std::string line;
    for (int i = 1; i <= 200; ++i) line.push_back(static_cast<char>('A' + i % 26));
    dir.write("long.txt", line + "\r\nx\ty\r\n");
    std::vector<int> keys(13, k::Tab);
    con.push_keys({k::Left, k::Right, k::ShiftTab});
    for (int key : keys) con.push_key(key);
    view("long.txt", {k::ShiftTab, k::ShiftTab});
    EXPECT_EQ(text(shots[0], 4), line.substr(0, 75));
    EXPECT_EQ(shots[0].at(5, 4).ch, 9);  // a tab shows as the glyph of character 9
    EXPECT_EQ(shots[1].cells(), shots[0].cells());  // Left at column 1
    EXPECT_EQ(text(shots[2], 4), line.substr(1, 75));
    EXPECT_EQ(text(shots[3], 4), line.substr(0, 75)); // Shift-Tab stops at column 1
    EXPECT_EQ(text(shots[16], 4), line.substr(130));  // 13 tabs: characters 131-200
    EXPECT_EQ(text(shots[17], 4), line.substr(120, 75));
    // Ruler: at first column 1 a diamond at 10, 20, ... with the number above, '*' at the fives.
    for (int n = 1; n <= 75; ++n) {
        uint8_t mark = shots[0].at(3, 2 + n).ch;
        EXPECT_EQ(mark, n % 10 == 0 ? 4 : n % 5 == 0 ? '*' : '.') << n;
    }
    EXPECT_EQ(shots[0].text_at(2, 12, 2), "10");
    EXPECT_EQ(shots[0].text_at(2, 72, 2), "70");
    EXPECT_EQ(shots[0].at(2, 3).attr, 0x1F);
    // First column 131: the diamond of 140 stands at screen column 3 + 9.
    EXPECT_EQ(shots[16].at(3, 12).ch, 4);
    EXPECT_EQ(shots[16].text_at(2, 12, 3), "140");
}

// Over three buffers' worth of lines, line by line and page by page in both directions: every
// line shows once, in order, and the same line always at the same place.
TEST_F(ViewerTest, CrossingTheBufferEdgeLosesAndRepeatsNoLine) {
    const int n = 20000;  // 8 bytes a line: 160000 bytes
    dir.write("big.txt", lines(n));
    std::vector<int> keys;
    for (int i = 0; i < n / 21 + 2; ++i) keys.push_back(k::PgDn);
    for (int i = 0; i < n / 20 + 2; ++i) keys.push_back(k::PgUp);
    for (int i = 0; i < 6000; ++i) keys.push_back(k::Down);
    for (int i = 0; i < 6000; ++i) keys.push_back(k::Up);
    for (int key : keys) con.push_key(key);
    view("big.txt", {});
    std::vector<int> seen;
    size_t i = 0;
    for (; i <= static_cast<size_t>(n / 21 + 2); ++i) {
        std::vector<int> shown = numbers_shown(shots[i]);
        if (!seen.empty() && shown.front() <= seen.back()) continue;  // PgDn at the end
        seen.insert(seen.end(), shown.begin(), shown.end());
    }
    std::vector<int> all(n);
    for (int j = 0; j < n; ++j) all[static_cast<size_t>(j)] = j + 1;
    EXPECT_EQ(seen, all);
    for (size_t j = 1; j < shots.size(); ++j) {
        std::vector<int> shown = numbers_shown(shots[j]);
        ASSERT_FALSE(shown.empty()) << j;
        for (size_t r = 1; r < shown.size(); ++r) ASSERT_EQ(shown[r], shown[0] + static_cast<int>(r)) << j;
        if (keys[j - 1] == k::PgUp) {
            std::vector<int> before = numbers_shown(shots[j - 1]);
            if (before.front() > 21) {
                EXPECT_EQ(shown.back(), before.front()) << j;
            } else {
                EXPECT_EQ(shown.front(), 1) << j;
            }
        }
    }
    EXPECT_EQ(numbers_shown(shots[n / 21 + 2 + n / 20 + 2]).front(), 1);
    EXPECT_EQ(numbers_shown(shots.back()).front(), 1);  // 6000 down, 6000 up
    EXPECT_EQ(numbers_shown(shots[shots.size() - 6001]).front(), 6001);
}

TEST_F(ViewerTest, EscGivesBackTheScreenTheClockAndTheCursor) {
    dir.write("a.txt", "hello\r\n");
    ui.screen.set_cursor_pos(20, 7);
    ui.clock.start();
    ui.clock.time_row = 1;
    ui.clock.time_col = 34;
    ui.clock.date_row = 3;
    ui.clock.date_col = 39;
    ui.clock.draw_clock_time();
    ui.clock.draw_clock_date();
    platform::VideoBuffer before = con.video();
    view("a.txt", {});
    EXPECT_EQ(con.video().cells(), before.cells());
    EXPECT_EQ(con.video().cursor_row, 20);
    EXPECT_EQ(con.video().cursor_col, 7);
    EXPECT_EQ(ui.clock.time_row, 1);
    EXPECT_EQ(ui.clock.time_col, 34);
    EXPECT_EQ(ui.clock.date_col, 39);
    EXPECT_TRUE(ui.clock.clock_visible);
    // While viewing, the clock stood on the bottom frame and the cursor was hidden.
    EXPECT_EQ(shots[0].text_at(25, 47, 1), ":");
    EXPECT_EQ(shots[0].cursor_row, platform::kHiddenCursorRow);
}

TEST_F(ViewerTest, FilesThatCannotBeShownDrawNothing) {
    dir.write("empty.txt", "");
    std::filesystem::create_directory(dir.path() / "sub");
    platform::VideoBuffer before = con.video();
    struct Case {
        const char* name;
        int result;
    } cases[] = {{"gone.txt", toolkit::kViewCannotOpen}, {"empty.txt", toolkit::kViewEmpty}, {"sub", toolkit::kViewCannotOpen}};
    for (const Case& c : cases) {
        EXPECT_EQ(toolkit::view_file(ui, fs, platform::EntryName::in("C:\\", c.name), c.name), c.result) << c.name;
        EXPECT_EQ(con.video().cells(), before.cells()) << c.name;
    }
    if (!platform::DosFs::privileged()) {
        dir.write("secret.txt", "x\r\n");
        std::filesystem::permissions(dir.path() / "secret.txt", std::filesystem::perms::none);
        EXPECT_EQ(toolkit::view_file(ui, fs, platform::EntryName::in("C:\\", "secret.txt"), "s"), toolkit::kViewCannotOpen);
    }
}

TEST_F(ViewerTest, BinaryFilesAndFilesWithoutLineEnds) {
    std::string binary;
    for (int i = 0; i < 512; ++i) binary.push_back(static_cast<char>(i % 256));
    dir.write("bin.dat", binary);
    dir.write("zeros.dat", std::string(100000, '\0'));  // no line end: pieces of one buffer
    view("bin.dat", {k::PgDn, k::Tab});
    EXPECT_EQ(shots[0].at(4, 3).ch, ' ');  // the zero byte
    EXPECT_EQ(shots[0].at(4, 4).ch, 1);
    EXPECT_EQ(text(shots[0], 5, 3, 2), "\x0b\x0c");  // after the line feed (10)
    shots.clear();
    view("zeros.dat", {k::Down, k::PgDn, k::PgUp});
    EXPECT_EQ(text(shots[0], 4), "");
    EXPECT_TRUE(end_marker(shots[0]));  // three pieces: a short page
    EXPECT_EQ(shots[1].cells(), shots[0].cells());
}

TEST_F(ViewerTest, AFileThatShrinksWhileViewedShowsWhatIsLeft) {
    dir.write("shrink.txt", lines(30000));
    on_key = [this](int i) {
        if (i == 3) {
            ASSERT_EQ(::truncate((dir.path() / "shrink.txt").c_str(), 8 * 100), 0);
        }
    };
    view("shrink.txt", {k::PgDn, k::PgDn, k::PgDn, k::PgDn, k::Down, k::Up, k::PgUp, k::PgUp, k::PgUp, k::PgUp, k::PgUp});
    // Pages reached before the cut still show from the buffer; once a move needs bytes past the
    // new end, the page comes back to the lines that are left.
    std::vector<int> last = numbers_shown(shots.back());
    ASSERT_FALSE(last.empty());
    EXPECT_EQ(last.front(), 1);
    for (const auto& shot : shots) {
        std::vector<int> shown = numbers_shown(shot);
        for (size_t r = 1; r < shown.size(); ++r) EXPECT_EQ(shown[r], shown[0] + static_cast<int>(r));
    }
}

TEST_F(ViewerTest, ATwoGigabyteSparseFileOpensAndMovesBothWays) {
    auto p = dir.path() / "huge.dat";
    dir.write("huge.dat", lines(30));
    if (::truncate(p.c_str(), (2ll << 30) + 123) != 0) GTEST_SKIP() << "no sparse file here";
    view("huge.dat", {k::PgDn, k::PgDn, k::Up, k::PgUp, k::PgUp, k::PgUp});
    EXPECT_EQ(numbers_shown(shots[0]).front(), 1);
    EXPECT_EQ(numbers_shown(shots.back()).front(), 1);
    EXPECT_TRUE(start_marker(shots.back()));
    EXPECT_FALSE(end_marker(shots[1]));
}

}  // namespace
