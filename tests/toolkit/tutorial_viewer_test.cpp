// The tutorial over KELPO.DOC: the page rules with the step back, the arrows, the keys, and the
// bounded line store.
#include "toolkit/tutorial_viewer.h"

#include <gtest/gtest.h>

#include "platform/terminal/headless_console.h"
#include "support/temp_dir.h"
#include "toolkit/keys.h"
#include "toolkit/ui.h"

using namespace kelpo;
namespace k = kelpo::keys;

namespace {

std::string numbered(int n, const char* end = "\r\n") {
    std::string s;
    for (int i = 1; i <= n; ++i) s += "Line " + std::to_string(i) + end;
    return s;
}

class TutorialTest : public ::testing::Test {
protected:
    TutorialTest() : con(&clock), ui(con, clock) {
        ui.windows.set_standard_style();
        con.before_key = [this](const platform::VideoBuffer& v) { shots.push_back(v); };
    }
    void show(std::initializer_list<int> keys, toolkit::TutorialLayout layout = {}) {
        con.push_keys(keys);
        con.push_key(k::Esc);
        toolkit::show_tutorial(ui, (dir.path() / "KELPO.DOC").string(), " KELPO tutorial ", layout);
        EXPECT_TRUE(con.script_empty());
    }
    // The text of the inside rows 2-23 (the line after the leading blank), trailing blanks cut.
    static std::vector<std::string> page(const platform::VideoBuffer& v) {
        std::vector<std::string> out;
        for (int r = 2; r <= 23; ++r) {
            std::string t = v.text_at(r, 4, 74);
            t = t.substr(0, t.find_last_not_of(' ') + 1);
            if (!t.empty()) out.push_back(t);
        }
        return out;
    }
    static std::vector<std::string> lines(int from, int to) {
        std::vector<std::string> out;
        for (int i = from; i <= to; ++i) out.push_back("Line " + std::to_string(i));
        return out;
    }
    static bool up_arrow(const platform::VideoBuffer& v) { return v.at(2, 2).ch == 0x18; }
    static bool down_arrow(const platform::VideoBuffer& v) { return v.at(23, 2).ch == 0x19; }

    kelpo::testing::TempDir dir;
    platform::TestClock clock;
    platform::HeadlessConsole con;
    toolkit::Ui ui;
    std::vector<platform::VideoBuffer> shots;
};

TEST_F(TutorialTest, ThirtyLinesOpenOnAnEmptyPageAndPageBack) {
    dir.write("KELPO.DOC", numbered(30));
    platform::VideoBuffer before = con.video();
    show({k::PgUp, k::PgUp, k::CtrlEnd, k::PgDn, k::CtrlHome, 'x'});
    ASSERT_EQ(shots.size(), 7u);
    // Page 4 steps back once to page 3, which starts past the text: only the up arrow.
    EXPECT_TRUE(page(shots[0]).empty());
    EXPECT_TRUE(up_arrow(shots[0]));
    EXPECT_FALSE(down_arrow(shots[0]));
    EXPECT_EQ(page(shots[1]), lines(23, 30));
    EXPECT_EQ(page(shots[2]), lines(1, 22));
    EXPECT_FALSE(up_arrow(shots[2]));
    EXPECT_TRUE(down_arrow(shots[2]));
    EXPECT_EQ(page(shots[3]), lines(23, 30));  // Ctrl-End
    EXPECT_EQ(page(shots[4]), lines(23, 30));  // PgDn stops at the last page
    EXPECT_EQ(page(shots[5]), lines(1, 22));   // Ctrl-Home
    EXPECT_EQ(shots[6].cells(), shots[5].cells());  // any other key
    // The window: rows 1-24, columns 2-80, the title centred on the top row.
    EXPECT_NE(shots[0].row_text(1).find(" KELPO tutorial "), std::string::npos);
    EXPECT_EQ(shots[2].at(2, 3).attr, toolkit::make_attribute(ui.colors[config::help_item], ui.colors[config::help_background]));
    EXPECT_EQ(shots[0].at(25, 40), before.at(25, 40));
    EXPECT_EQ(con.video().cells(), before.cells());  // closed at the end
}

TEST_F(TutorialTest, AShortFileIsOnePageOfItsOwnHeight) {
    dir.write("KELPO.DOC", "first\r\nlast without a line end");
    show({}, {.first_page = 1});
    EXPECT_EQ(page(shots[0]), (std::vector<std::string>{"first", "last without a line end"}));
    uint8_t frame = toolkit::make_attribute(ui.colors[config::help_border_for], ui.colors[config::help_border_bck]);
    EXPECT_EQ(shots[0].at(4, 10).attr, frame);  // the window's bottom frame row
    EXPECT_EQ(shots[0].at(5, 10).attr, 0x07);   // below it the screen as it was
}

TEST_F(TutorialTest, LeftOpenTheWindowMarksThePagesFirstLine) {
    dir.write("KELPO.DOC", numbered(40));
    show({k::PgUp}, {.close_at_end = false});
    platform::VideoBuffer& v = con.video();
    EXPECT_EQ(v.text_at(2, 3, 9), ">Line 23<");  // page 4 steps back to 3, PgUp to page 2
    EXPECT_EQ(v.at(2, 3).attr, toolkit::make_attribute(ui.colors[config::help_item], ui.colors[config::help_select_bar]));
    EXPECT_EQ(ui.windows.depth(), 1);
}

TEST_F(TutorialTest, NoFileShowsNothing) {
    platform::VideoBuffer before = con.video();
    toolkit::show_tutorial(ui, (dir.path() / "MISSING.DOC").string(), " KELPO tutorial ");
    EXPECT_EQ(con.video().cells(), before.cells());
    EXPECT_EQ(ui.windows.depth(), 0);
    EXPECT_EQ(ui.windows.style().shadow, 'n');  // the standard style again: no shadow, frame characters back
    EXPECT_EQ(ui.windows.style().top_left, 201);
}

// The store keeps at most its count of lines of 74 characters, whatever the file holds.
TEST(TutorialLines, TheStoreIsBounded) {
    kelpo::testing::TempDir dir;
    std::string wide(500, 'w');
    struct Case {
        const char* name;
        std::string bytes;
        size_t count;
        std::string first;
    } cases[] = {
        {"5000 lines", numbered(5000), 800, "Line 1"},
        {"lines of 500 characters", wide + "\r\n" + wide + "\n", 2, std::string(74, 'w')},
        {"a line of 120 characters", std::string(120, 'a') + "\r\n", 1, std::string(74, 'a')},
        {"no line end at all", std::string(1 << 20, 'n'), 1, std::string(74, 'n')},
        {"line feeds alone", "a\nb\n", 2, "a"},
        {"a tab and zero bytes stay", std::string("a\tb\0c\r\n", 7), 1, std::string("a\tb\0c", 5)},
        {"empty file", "", 0, ""},
    };
    for (const Case& c : cases) {
        dir.write("DOC", c.bytes);
        std::vector<std::string> lines;
        ASSERT_TRUE(toolkit::read_tutorial_lines((dir.path() / "DOC").string(), 800, lines)) << c.name;
        EXPECT_EQ(lines.size(), c.count) << c.name;
        if (!lines.empty()) {
            EXPECT_EQ(lines[0], c.first) << c.name;
        }
        for (const std::string& l : lines) EXPECT_LE(l.size(), toolkit::kTutorialLineChars) << c.name;
    }
    std::vector<std::string> lines;
    EXPECT_FALSE(toolkit::read_tutorial_lines((dir.path() / "NONE").string(), 800, lines));
}

}  // namespace
