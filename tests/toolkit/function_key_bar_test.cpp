// The function-key legend: placement, the highlighted entry and the gaps between entries.
#include <gtest/gtest.h>

#include "platform/terminal/headless_console.h"
#include "toolkit/function_key_bar.h"
#include "toolkit/ui.h"

using namespace kelpo;
using toolkit::make_attribute;

namespace {

// Draws the legend on a headless console and reads the cells back. A bar is a list of lines
// "row,column:entries", with 'c' as the column for a centred line and ';' between entries. The
// fixture turns the drawn attributes of a row into letters and builds the same letters from the
// entry text, so a test compares two strings instead of eighty cells. The key number picks the
// entry that stands out, and the last argument is the gap colour.
const std::string kRow23 = "F1=Help;F2=Scan;F3=Dual;F4=Menu;F5=Do Marks;F6=Swch Path;F7=CMD/WINDO;F8=View";
// The literals are split after \x18 because F and the digits are hex digits too: "\x18F5" would be
// read as one long escape. Character 24 is the up arrow that marks the shifted keys.
const std::string kRow24 =
    "F9=Tree;F10=Drive;\x18" "F5=NetBios;\x18" "F6=Sort;\x18" "F7=UnMark;\x18" "F8=Del;\x18" "F9=Copy;\x18" "F10=Move";

class KeyBarTest : public ::testing::Test {
protected:
    // The order of these three members matters: the console takes the clock's address and the Ui
    // refers to both, so each must be built before its user.
    platform::TestClock clock;
    platform::HeadlessConsole console{&clock};
    toolkit::Ui ui{console, clock};
    // The three attributes must differ from each other, or classes() would give the letter of the
    // first one that matches.
    const uint8_t plain = make_attribute(0, 7);     // slots 36/37
    const uint8_t selected = make_attribute(0, 4);  // slots 38/39
    const uint8_t gap = make_attribute(1, 1);       // the screen background as gap colour

    std::vector<std::string> main_bar() { return {"23,c:" + kRow23, "24,c:" + kRow24}; }
    // 60 characters give (80 - 60) / 2 + 1 = 11, and 61 give 19 / 2 + 1 = 10, as the division
    // drops the half. It holds for texts of up to 80 characters; a longer one would give a column
    // left of the screen.
    static int start_of(const std::string& entries) { return (80 - static_cast<int>(entries.size())) / 2 + 1; }
    platform::ScreenCell cell(int row, int col) { return console.video().at(row, col); }

    // The attributes of a drawn row, one letter a cell: p plain, s selected, g gap.
    std::string classes(int row, const std::string& entries) {
        std::string out;
        int col = start_of(entries);
        for (size_t i = 0; i < entries.size(); ++i) {
            uint8_t a = cell(row, col + static_cast<int>(i)).attr;
            // An attribute of none of the three kinds becomes '?', which expected() never
            // produces, so the comparison fails.
            out += a == plain ? 'p' : a == selected ? 's' : a == gap ? 'g' : '?';
        }
        return out;
    }
    // The same picture built from the entries: the entry at highlight_start stands out up to its ';'.
    static std::string expected(const std::string& entries, size_t highlight_start = std::string::npos) {
        // For "F1=Help;F2=Scan" with the highlight at 0 the result is "sssssssgppppppp". The
        // default npos equals no index, so nothing stands out.
        std::string out;
        bool on = false;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (i == highlight_start) on = true;
            if (entries[i] == ';') {
                out += 'g';
                on = false;
            } else {
                out += on ? 's' : 'p';
            }
        }
        return out;
    }
};

}  // namespace

TEST_F(KeyBarTest, CentredBarsStartAtHalfTheFreeColumnsPlusOne) {
    struct Case {
        std::string line;
        int first_col;
    } cases[] = {
        {"23,c:" + std::string(80, 'a'), 1},
        {"23,C:" + std::string(60, 'b'), 11},
        {"23,c:" + std::string(61, 'd'), 10},
        {"23,12:F1=Help", 12},
        {"23,c:" + std::string(90, 'e'), 1},  // too wide: from the left edge
    };
    for (const Case& c : cases) {
        // A new console for each case, since all of them draw on row 23 and the column left of the
        // bar must still be untouched.
        platform::HeadlessConsole fresh(&clock);
        toolkit::Ui fresh_ui(fresh, clock);
        toolkit::draw_function_key_bar(fresh_ui, {c.line}, 0, 1);
        std::string entries = c.line.substr(c.line.find(':') + 1);
        // Compares no further than column 80: of the 90 characters in the last case, 81 - 1 = 80
        // are read.
        EXPECT_EQ(fresh.video().text_at(23, c.first_col, static_cast<int>(std::min<size_t>(entries.size(), 81 - c.first_col))),
                  entries.substr(0, std::min<size_t>(entries.size(), 81 - c.first_col)))
            << c.line;
        if (c.first_col > 1) {
            EXPECT_EQ(fresh.video().at(23, c.first_col - 1), platform::ScreenCell{}) << c.line;
        }
    }
}

TEST_F(KeyBarTest, KeyZeroDrawsEverythingPlainWithGapsBetweenEntries) {
    toolkit::draw_function_key_bar(ui, main_bar(), 0, 1);
    EXPECT_EQ(classes(23, kRow23), expected(kRow23));
    EXPECT_EQ(classes(24, kRow24), expected(kRow24));
    int gap_col = start_of(kRow23) + static_cast<int>(kRow23.find(';'));
    EXPECT_EQ(cell(23, gap_col).ch, ' ');
    EXPECT_EQ(console.video().text_at(23, start_of(kRow23), 7), "F1=Help");
}

TEST_F(KeyBarTest, OnlyTheFirstMatchingEntryOfTheWholeBarStandsOut) {
    // Both rows are searched as one list, so a hit on row 23 leaves row 24 plain. Keys 11 to 20
    // are the shifted keys 1 to 10: 15 looks for the arrow and F5.
    struct Case {
        int key;
        size_t row23, row24;  // where the highlighted entry starts, or npos
    } cases[] = {
        {1, 0, std::string::npos},                         // F1=Help, not F10=Drive
        {5, kRow23.find("F5="), std::string::npos},        // F5=Do Marks only
        {10, std::string::npos, kRow24.find("F10=Drive")},  // F1=Help is no F10
        {15, std::string::npos, kRow24.find("\x18" "F5")},  // Shift-F5 on row 24 only
        {20, std::string::npos, kRow24.find("\x18" "F10")},
        {9, std::string::npos, kRow24.find("F9=Tree")},     // before the Shift-F9 entry
        {11, std::string::npos, kRow24.find("\x18" "F10")},  // Shift-F1 meets Shift-F10 first
    };
    for (const Case& c : cases) {
        platform::HeadlessConsole fresh(&clock);
        toolkit::Ui fresh_ui(fresh, clock);
        toolkit::draw_function_key_bar(fresh_ui, main_bar(), c.key, 1);
        // Does the work of classes() again because that one reads the fixture's console, not the
        // fresh one.
        auto got = [&](int row, const std::string& entries) {
            std::string out;
            int col = start_of(entries);
            for (size_t i = 0; i < entries.size(); ++i) {
                uint8_t a = fresh.video().at(row, col + static_cast<int>(i)).attr;
                out += a == plain ? 'p' : a == selected ? 's' : a == gap ? 'g' : '?';
            }
            return out;
        };
        EXPECT_EQ(got(23, kRow23), expected(kRow23, c.row23)) << "key " << c.key;
        EXPECT_EQ(got(24, kRow24), expected(kRow24, c.row24)) << "key " << c.key;
    }
}

TEST_F(KeyBarTest, GapColourAndSlotsComeFromTheCaller) {
    ui.colors[config::fun_for] = 15;
    ui.colors[config::fun_select_bck] = 2;
    // The 17 characters, closing ';' included, start at column 32. The first ';' is at offset 7,
    // F2 begins at 8 and the last ';' is at 16.
    toolkit::draw_function_key_bar(ui, {"23,c:F1=Help;F2=Print;"}, 2, 0);
    int col = start_of("F1=Help;F2=Print;");
    EXPECT_EQ(cell(23, col).attr, make_attribute(15, 7));
    EXPECT_EQ(cell(23, col + 7).attr, make_attribute(0, 0));
    EXPECT_EQ(cell(23, col + 8).attr, make_attribute(0, 2));
    EXPECT_EQ(cell(23, col + 16), (platform::ScreenCell{' ', make_attribute(0, 0)}));  // the closing ';'
}

TEST_F(KeyBarTest, MalformedLinesDrawNothing) {
    // In turn: no comma and colon, row 0, a row below the screen, and an empty line. Key 1 would
    // match F1, yet no highlight appears either.
    toolkit::draw_function_key_bar(ui, {"23 c F1=Help", "0,c:F1=Help", "99,c:F1=Help", ""}, 1, 1);
    for (const auto& c : console.video().cells()) EXPECT_EQ(c, platform::ScreenCell{});
}
