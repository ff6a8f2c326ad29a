// KELPO.INI reading (keys, colours, options, the menu table, damaged files) and the search for
// the support files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "config/init_file.h"

using namespace kelpo::config;
namespace fs = std::filesystem;

namespace {

// Each test writes its input as real files into a fresh temporary directory, calls
// `read_init_file` or `locate_support_file` on them, and compares the settings, menus or path that
// come out. `TempDir` owns that directory and removes it with its contents when the fixture or
// local variable ends. `InitFileTest` keeps one set of settings for a whole test, so what one read
// leaves behind is still there for the next, and tests either reset it or check that it stayed.
// `LocateTest` passes in the current directory and the search lists as arguments. The last two
// tests read the files shipped under share.
class TempDir {
public:
    TempDir() {
        // mkdtemp: a name no other test process can hold at the same time.
        std::string tmpl = (fs::temp_directory_path() / "kelpo_ini_XXXXXX").string();
        // `mkdtemp` replaces the six X in `tmpl` in place, so `path_` can only be taken
        // afterwards. If it fails, the exception leaves the constructor, the destructor does not
        // run, and nothing is deleted.
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        // The overload with an error code reports a failed removal in `ec` instead of throwing,
        // which in a destructor would end the program.
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }
    // `name` may contain directories, such as "init/KELPO.DOC"; they are created first. The
    // unnamed stream is destroyed at the end of its statement, so the bytes are on file and the
    // file is closed before the path is returned. Binary mode keeps "\r\n" and NUL bytes exactly
    // as the test gave them.
    fs::path write(const std::string& name, const std::string& bytes) const {
        fs::path p = path_ / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }

private:
    fs::path path_;
};

class InitFileTest : public ::testing::Test {
protected:
    ColorScheme colors;
    bool snow = true;
    int blank_time = 0;
    UserMenu menu;
    TempDir dir;

    // Hands out pointers to the fixture's own members, so a read changes them directly and they
    // must outlive the call.
    InitSettings settings() { return {&colors, &snow, &blank_time, &menu}; }
    // Each call overwrites the same KELPO.INI, so only the newest text is read, while colours and
    // options from an earlier call remain unless the test resets them.
    int read(const std::string& bytes) { return read_init_file(dir.write("KELPO.INI", bytes).string(), settings()); }
    const MenuItem& item(int m, int i) { return menu.menus[static_cast<size_t>(m)].items[static_cast<size_t>(i)]; }
    int count(int m) { return menu.menus[static_cast<size_t>(m)].item_count(); }
};

// The form in which a title is stored: exactly 49 characters, cut or filled with blanks. "File
// tools" has 10 characters and gets 39 blanks.
std::string padded(const std::string& title) {
    std::string t = title.substr(0, 49);
    t.resize(49, ' ');
    return t;
}

}  // namespace

// Blanks are dropped and a '#' cuts off the rest before the value is looked up: "=#red" leaves no
// colour and the default stays, "=red#blue" leaves "red", which is 4. A line that is not
// understood is no error, so the read still returns 0.
TEST_F(InitFileTest, ColourLinesAreReadWithBlanksAndCommentsButExactCase) {
    struct Case {
        const char* line;
        int expected;  // slot 13, default 15
    } cases[] = {
        {"  013 scrn_oldinfo_for  =  light red   # my colour", 12},
        {"013scrn_oldinfo_for=red", 4},
        {"scrn_oldinfo_for=red", 4},  // the key without its code
        {"013SCRN_OLDINFO_FOR=red", 15},
        {"013scrn_oldinfo_for=Red", 15},
        {"013scrn_oldinfo_for=purple", 15},
        {"013scrn_oldinfo_for red", 15},
        {"013scrn_oldinfo_for=#red", 15},
        {"013scrn_oldinfo_for=red#blue", 4},
        {"#013scrn_oldinfo_for=red", 15},
        {"014scrn_oldinfo_for=red", 15},  // a code that belongs to another key
        {"013scrn_oldinfo_fo=red", 15},
    };
    for (const Case& c : cases) {
        // Without the reset, the 4 set by one case would still be there in the next, and a line
        // that must be ignored would seem to have been obeyed.
        colors.reset();
        ASSERT_EQ(read(std::string(c.line) + "\n"), 0);
        EXPECT_EQ(colors[scrn_oldinfo_for], c.expected) << c.line;
    }
}

TEST_F(InitFileTest, EveryColourKeySetsItsOwnSlot) {
    std::string text;
    // The key strings carry their own '=', so key and colour name are simply joined. Slot 0 gets
    // colour 5, slot 11 gets 16 % 16 = 0. Neighbouring slots get different colours, so a key that
    // sets the slot next to its own shows up.
    for (int i = 0; i < kColorSlotCount; ++i)
        text += std::string(kColorSlots[static_cast<size_t>(i)].key) + std::string(kColorNames[static_cast<size_t>((i + 5) % 16)]) + "\n";
    ASSERT_EQ(read(text), 0);
    for (int i = 0; i < kColorSlotCount; ++i) EXPECT_EQ(colors[i], (i + 5) % 16) << kColorSlots[static_cast<size_t>(i)].key;
}

TEST_F(InitFileTest, SnowTakesYesOrNoInAnyCase) {
    struct Case {
        const char* text;
        bool start, expected;
    } cases[] = {
        {"070snow=NO\n", true, false},   {"070snow = n o\n", true, false}, {"070snow=Yes\n", false, true},
        {"070snow=maybe\n", false, false}, {"070snow=\n", true, true},       {"070snow=no\r\n", true, false},
        {"070SNOW=no\n", true, true},
    };
    for (const Case& c : cases) {
        // Where the line must take effect, the start value is the opposite of the expected one.
        // The empty value and the key in capitals start at true and must leave it so.
        snow = c.start;
        ASSERT_EQ(read(c.text), 0);
        EXPECT_EQ(snow, c.expected) << c.text;
    }
}

TEST_F(InitFileTest, BlankTimeIsASignedNumber) {
    struct Case {
        const char* text;
        int expected;
    } cases[] = {
        {"071blank_time=10", 10},  // last line without a line end keeps its last digit
        {"071blank_time=10\n", 10},
        {"071blank_time= - 5\n", -5},
        {"071blank_time=abc\n", 0},
        {"071blank_time=3 minutes\n", 3},  // blanks go first: "3minutes"
        {"071blank_time=99999999999\n", 32767},
        {"071blank_time=7\r\n", 7},
    };
    for (const Case& c : cases) {
        // No case expects -99, so a line that was skipped cannot pass for one that was read. This
        // matters for "abc", which must store 0 and not leave the old value.
        blank_time = -99;
        ASSERT_EQ(read(c.text), 0);
        EXPECT_EQ(blank_time, c.expected) << c.text;
    }
}

// A successful read rebuilds the menus from nothing, so a failed one must return before it clears
// them. `last_item` is an index: 0 means one item, which is why the count is 1 afterwards.
TEST_F(InitFileTest, UnopenableFileChangesNothing) {
    menu.menus[0].items[0].title = padded("Kept");
    menu.menus[0].last_item = 0;
    EXPECT_EQ(read_init_file((dir.path() / "missing.ini").string(), settings()), -1);
    EXPECT_EQ(read_init_file("", settings()), -1);
    EXPECT_EQ(read_init_file(dir.path().string(), settings()), -1);  // a directory
    EXPECT_EQ(count(0), 1);
    EXPECT_EQ(item(0, 0).title, padded("Kept"));
}

TEST_F(InitFileTest, LongLinesAreCutAt254AndTheirRestIsNotALine) {
    std::string key = "013scrn_oldinfo_for=";
    // The key with its '=' is 20 characters long, so 231 blanks and "red" fill the line to 254.
    // The limit counts the blanks, although they are dropped later.
    std::string fits = key + std::string(254 - key.size() - 3, ' ') + "red";  // exactly 254
    // One blank more puts the 'd' at 255, where it is cut off; "re" is no colour, so the default
    // 15 must stay.
    std::string cut = key + std::string(254 - key.size() - 2, ' ') + "red";   // "re" at 253-254
    std::string tail = std::string(254, 'x') + "071blank_time=9";  // the rest would be a valid line
    // The setting at the front is within the limit and must count, giving 2 for green. The
    // remainder is far longer than one more piece of 254, so it has to be skipped right up to the
    // line end, not just once.
    std::string huge = "014scrn_oldinfo_bck=green" + std::string(10000, ' ') + "071blank_time=8";

    ASSERT_EQ(read(fits + "\n"), 0);
    EXPECT_EQ(colors[scrn_oldinfo_for], 4);
    // The first read left 4 here, which would hide whether the cut line was ignored.
    colors.reset();
    ASSERT_EQ(read(cut + "\n"), 0);
    EXPECT_EQ(colors[scrn_oldinfo_for], 15);

    ASSERT_EQ(read(tail + "\n" + huge + "\n070snow=no\n"), 0);
    EXPECT_EQ(blank_time, 0);
    EXPECT_EQ(colors[scrn_oldinfo_bck], 2);
    EXPECT_FALSE(snow);  // the line after the long ones is still read
}

TEST_F(InitFileTest, BinaryJunkIsReadWithoutHarm) {
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 rng(1234);
    std::string junk;
    for (int i = 0; i < 200000; ++i) junk += static_cast<char>(rng() & 0xFF);
    // The explicit length keeps the NULs in the string. The line end closes the last junk line, so
    // the menu line that follows starts a line of its own.
    junk += std::string("\0\0\n", 3);
    junk += "060menu=d,0,0,Junk survivor\n060menu=e\n071blank_time=3";
    ASSERT_EQ(read(junk), 0);
    EXPECT_EQ(blank_time, 3);
    // At least one, not exactly one, because the test does not rule out that the junk itself holds
    // a menu line.
    EXPECT_GE(count(0), 1);
    // A NUL ends the line it is in, as for any C string.
    ASSERT_EQ(read(std::string("071blank_time=4\0" "5\n", 18)), 0);
    // The result is 4 and not 45, as the 5 stands behind the NUL. The literal above is in two
    // parts because "\05" would be a single octal escape; the length 18 covers 15 characters, the
    // NUL, the 5 and the line end.
    EXPECT_EQ(blank_time, 4);
}

TEST_F(InitFileTest, MenuExampleBuildsTwoMenus) {
    ASSERT_EQ(read("060menu=d,0,1,File tools\n"
                   "060menu=h,Tools that work on the current file\n"
                   "060menu=d,1,0,Show the file\n"
                   "060menu=c,TYPE $(FILE)\n"
                   "060menu=e\n"),
              0);
    EXPECT_EQ(count(0), 1);
    // In "d,0,1,File tools" the first number is the menu the item belongs to and the second the
    // sub-menu it opens; 0 there means none. The 'h' and 'c' lines that follow belong to this item
    // until the next 'd' or the end line.
    EXPECT_EQ(item(0, 0).submenu, 1);
    EXPECT_EQ(item(0, 0).title, padded("File tools"));
    EXPECT_EQ(item(0, 0).help, std::vector<std::string>{"Tools that work on the current file"});
    EXPECT_TRUE(item(0, 0).commands.empty());
    EXPECT_EQ(count(1), 1);
    EXPECT_EQ(item(1, 0).submenu, 0);
    EXPECT_EQ(item(1, 0).commands, std::vector<std::string>{"TYPE $(FILE)"});
    EXPECT_EQ(menu.last_defined_menu, 1);
    EXPECT_EQ(count(2), 0);
}

TEST_F(InitFileTest, MenuLinesKeepTheirTextAsWritten) {
    ASSERT_EQ(read("060menu = d , 0 , 0 ,  Copy, then move  \n"
                   "060menu=c, echo  a,b # comment\n"
                   "060menu=c\n"  // no text: not a line
                   "060menu=x,unknown keyword\n"
                   "060menu=dummy,2,0,the first letter counts\n"
                   "060menu = $( END )\n"),
              0);
    // Blanks around the keyword and the numbers do not count, but the title is everything after
    // the third comma, with its own commas and its blanks on both sides.
    EXPECT_EQ(item(0, 0).title, padded("  Copy, then move  "));
    // The '#' ends the text but the blank before it stays. The bare "c" and the unknown keyword
    // add nothing, so there is one command.
    EXPECT_EQ(item(0, 0).commands, std::vector<std::string>{" echo  a,b "});
    // An item is stored only when the next 'd' line or the end line arrives, so this count also
    // shows that "$( END )" works as an end line.
    EXPECT_EQ(count(2), 1);
    EXPECT_EQ(item(2, 0).title, padded("the first letter counts"));
}

// A 'd' line that is refused, for its menu number 40 or a missing second field, leaves the item
// before it pending, so the help and command after "Out of range" go to First. An accepted 'd'
// line stores the pending item and starts a new one. Help with no item pending, before the first
// 'd' or after the end, is dropped.
TEST_F(InitFileTest, PendingItemRules) {
    ASSERT_EQ(read("060menu=h,help for nobody\n"
                   "060menu=d,0,0,First\n"
                   "060menu=d,40,0,Out of range\n"
                   "060menu=h,goes to First\n"
                   "060menu=c,cmd of First\n"
                   "060menu=d,0,3,Second\n"
                   "060menu=d,0,7\n"  // no third field: the sub-menu and title of the item before
                   "060menu=d,0\n"    // no second field: ignored
                   "060menu=e\n"
                   "060menu=h,after the end\n"
                   "060menu=d,5,0,Never ended\n"),
              0);
    ASSERT_EQ(count(0), 3);
    EXPECT_EQ(item(0, 0).title, padded("First"));
    EXPECT_EQ(item(0, 0).help, std::vector<std::string>{"goes to First"});
    EXPECT_EQ(item(0, 0).commands, std::vector<std::string>{"cmd of First"});
    EXPECT_EQ(item(0, 1).submenu, 3);
    // "d,0,7" has no title field, so its 7 is not used either: the item takes over sub-menu 3 and
    // the title Second, but starts with empty help.
    EXPECT_EQ(item(0, 2).submenu, 3);
    EXPECT_EQ(item(0, 2).title, padded("Second"));
    EXPECT_TRUE(item(0, 2).help.empty());
    EXPECT_EQ(count(5), 0);  // its 'd' line was the last menu line
    // The menu number is noted when the 'd' line is read, not when its item is stored, so it is 5
    // although menu 5 has no items.
    EXPECT_EQ(menu.last_defined_menu, 5);
}

// Whatever goes over a limit is dropped from the end: 20 commands, 20 help lines and 20 items per
// menu, 49 characters of title, 75 of a command. The 100-character command line is well below 254,
// so it is the command's own limit that cuts it.
TEST_F(InitFileTest, LimitsOfLinesItemsAndTitles) {
    std::string text = "060menu=d,0,0," + std::string(60, 'T') + "\n";
    for (int i = 1; i <= 21; ++i) text += "060menu=c,command " + std::to_string(i) + "\n";
    for (int i = 1; i <= 21; ++i) text += "060menu=h,help " + std::to_string(i) + "\n";
    text += "060menu=c,this one is late\n";
    text += "060menu=d,1,0,Long\n060menu=c," + std::string(100, 'x') + "\n";
    for (int i = 1; i <= 21; ++i) text += "060menu=d,2,0,Item " + std::to_string(i) + "\n";
    text += "060menu=e\n";
    ASSERT_EQ(read(text), 0);
    ASSERT_EQ(item(0, 0).commands.size(), 20u);
    EXPECT_EQ(item(0, 0).commands[19], "command 20");
    ASSERT_EQ(item(0, 0).help.size(), 20u);
    EXPECT_EQ(item(0, 0).help[19], "help 20");
    EXPECT_EQ(item(0, 0).title, std::string(49, 'T'));
    EXPECT_EQ(item(1, 0).commands, std::vector<std::string>{std::string(75, 'x')});
    EXPECT_EQ(count(2), 20);
    EXPECT_EQ(item(2, 19).title, padded("Item 20"));
}

// When the menu number differs from that of the item before, numbering starts again at the first
// item. Z therefore takes the place of A, while B and C stay and the count remains 3.
TEST_F(InitFileTest, AMenuNumberThatComesBackReplacesItsItemsFromTheTop) {
    ASSERT_EQ(read("060menu=d,1,0,A\n060menu=d,1,0,B\n060menu=d,1,0,C\n"
                   "060menu=d,2,0,X\n"
                   "060menu=d,1,0,Z\n060menu=e\n"),
              0);
    ASSERT_EQ(count(1), 3);
    EXPECT_EQ(item(1, 0).title, padded("Z"));
    EXPECT_EQ(item(1, 1).title, padded("B"));
    EXPECT_EQ(item(1, 2).title, padded("C"));
    EXPECT_EQ(count(2), 1);
}

TEST_F(InitFileTest, ReadingAgainRebuildsTheMenuButKeepsColours) {
    ASSERT_EQ(read("013scrn_oldinfo_for=red\n060menu=d,0,0,Old\n060menu=d,0,0,Old 2\n060menu=e\n"), 0);
    ASSERT_EQ(count(0), 2);
    ASSERT_EQ(read("060menu=d,3,0,New\n060menu=e\n"), 0);
    EXPECT_EQ(colors[scrn_oldinfo_for], 4);
    // The second file does not mention menu 0, yet its two items are gone, because the menus are
    // emptied at each successful read. Colours are changed only by a line that names them.
    EXPECT_EQ(count(0), 0);
    EXPECT_EQ(count(3), 1);
}

class LocateTest : public ::testing::Test {
protected:
    TempDir root;
    std::string cwd() { return (root.path() / "cwd").string(); }
    // Only builds the path and creates nothing, so a test can also name directories that do not
    // exist.
    std::string at(const char* d) { return (root.path() / d).string(); }
    void SetUp() override { fs::create_directories(root.path() / "cwd"); }
};

TEST_F(LocateTest, CurrentDirectoryThenInitThenPath) {
    root.write("init2/KELPO.INI", "a");
    root.write("path1/KELPO.INI", "b");
    std::string out = "junk";
    // Both ':' and ';' separate entries. The first two directories do not exist and must not stop
    // the search before init2.
    std::string init = at("missing") + ":" + at("init1") + ";" + at("init2");
    ASSERT_EQ(locate_support_file("KELPO.INI", out, cwd(), init, at("path1")), 0);
    EXPECT_EQ(out, (root.path() / "init2" / "KELPO.INI").string());

    // With an empty INIT list the search goes on to PATH, whose empty entries are passed over.
    ASSERT_EQ(locate_support_file("KELPO.INI", out, cwd(), "", "::" + at("path1") + ":"), 0);
    EXPECT_EQ(out, (root.path() / "path1" / "KELPO.INI").string());

    // Written last, since a file in the current directory is found first and would have hidden the
    // two results above. The other copies are still in place, so this shows the order.
    root.write("cwd/KELPO.INI", "c");
    ASSERT_EQ(locate_support_file("KELPO.INI", out, cwd(), init, at("path1")), 0);
    EXPECT_EQ(out, (root.path() / "cwd" / "KELPO.INI").string());
}

TEST_F(LocateTest, EntriesThatAreNoDirectoriesAreSkipped) {
    root.write("plain", "a file, not a directory");
    root.write("init/KELPO.DOC", "doc");
    // The name matches but it is no file, so the search must go on to path. The KELPO.DOC lookup
    // below shows that init itself is still searched.
    fs::create_directories(root.path() / "init" / "KELPO.INI");  // a directory of that name
    root.write("path/KELPO.INI", "ini");
    std::string out;
    std::string init = at("plain") + ":" + at("nowhere") + ":" + at("init");
    ASSERT_EQ(locate_support_file("KELPO.INI", out, cwd(), init, at("path")), 0);
    EXPECT_EQ(out, (root.path() / "path" / "KELPO.INI").string());
    ASSERT_EQ(locate_support_file("KELPO.DOC", out, cwd(), init, at("path")), 0);
    EXPECT_EQ(out, (root.path() / "init" / "KELPO.DOC").string());
}

// The result carries the name as it is on disk, "kelpo.ini", not as it was asked for. The entry
// "sub" is resolved against the directory passed in as current.
TEST_F(LocateTest, NamesMatchWithoutRegardToCaseAndRelativeEntriesStartAtTheCurrentDirectory) {
    root.write("cwd/sub/kelpo.ini", "a");
    std::string out;
    ASSERT_EQ(locate_support_file("KELPO.INI", out, cwd(), "sub", ""), 0);
    EXPECT_EQ(out, (root.path() / "cwd" / "sub" / "kelpo.ini").string());
}

TEST_F(LocateTest, NotFoundGivesMinusOneAndAnEmptyPath) {
    std::string out = "left over";
    EXPECT_EQ(locate_support_file("KELPO.INI", out, cwd(), at("a") + ":" + at("b"), ""), -1);
    EXPECT_TRUE(out.empty());
}

// After the current directory, INIT and PATH come the user's configuration directory and the
// installed data directory; each case puts the file in some places and names the one found.
TEST_F(LocateTest, UserConfigurationThenDataDirectoryComeLast) {
    struct Case {
        const char* what;
        std::vector<const char*> holders;  // directories below root that hold KELPO.INI
        const char* xdg;                   // "" unset, "rel" a relative value, else below root
        const char* found;                 // directory expected, "" for none
    };
    const std::vector<Case> cases = {
        {"data directory alone", {"data"}, "", "data"},
        {"HOME's .config before data", {"home/.config/kelpo", "data"}, "", "home/.config/kelpo"},
        {"XDG_CONFIG_HOME before data", {"xdg/kelpo", "data"}, "xdg", "xdg/kelpo"},
        {"XDG_CONFIG_HOME set: HOME's .config not looked at", {"home/.config/kelpo"}, "xdg", ""},
        {"XDG_CONFIG_HOME set but empty of it: data", {"home/.config/kelpo", "data"}, "xdg", "data"},
        {"relative XDG_CONFIG_HOME: HOME's .config", {"home/.config/kelpo", "cwd/rel/kelpo"}, "rel",
         "home/.config/kelpo"},
        {"PATH before the configuration", {"path", "xdg/kelpo", "data"}, "xdg", "path"},
        {"INIT before the configuration", {"init", "home/.config/kelpo"}, "", "init"},
        {"current directory first", {"cwd", "xdg/kelpo", "data"}, "xdg", "cwd"},
        {"the directory itself, not kelpo below it", {"xdg", "home/.config"}, "xdg", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new directory for each case, because a file left by an earlier case could be found in
        // its place.
        TempDir t;
        fs::create_directories(t.path() / "cwd");
        for (const char* h : c.holders) t.write(std::string(h) + "/KELPO.INI", h);
        // "rel" is passed on unchanged. Its case also puts a file in cwd/rel/kelpo, where the
        // value would lead if it were resolved against the current directory, so a wrong search
        // finds that one.
        std::string xdg = std::string(c.xdg) == "rel" ? "rel" : *c.xdg ? (t.path() / c.xdg).string() : "";
        std::string out;
        int rc = locate_support_file("KELPO.INI", out, (t.path() / "cwd").string(), (t.path() / "init").string(),
                                     (t.path() / "path").string(), xdg, (t.path() / "home").string(),
                                     (t.path() / "data").string());
        if (*c.found) {
            ASSERT_EQ(rc, 0);
            EXPECT_EQ(out, (t.path() / c.found / "KELPO.INI").string());
        } else {
            EXPECT_EQ(rc, -1);
            EXPECT_TRUE(out.empty());
        }
    }
}

// A relative HOME or data directory means nothing and is skipped.
TEST_F(LocateTest, RelativeHomeAndDataDirectoryAreSkipped) {
    // Both files lie exactly where "home" and "data" would lead from the current directory, so -1
    // can only mean that the two values were not used.
    root.write("cwd/home/.config/kelpo/KELPO.INI", "a");
    root.write("cwd/data/KELPO.INI", "b");
    std::string out;
    EXPECT_EQ(locate_support_file("KELPO.INI", out, cwd(), "", "", "", "home", "data"), -1);
}

// The sample share/KELPO.INI reads as meant: its colours and blank time, and every menu item
// with help, the command items with their commands, every sub-menu it names defined.
TEST(SampleInitFile, ReadsIntoTheMenusItDescribes) {
    ColorScheme colors;
    bool snow = true;
    int blank_time = 0;
    UserMenu menu;
    ASSERT_EQ(read_init_file(KELPO_SOURCE_DIR "/share/KELPO.INI", {&colors, &snow, &blank_time, &menu}), 0);
    EXPECT_EQ(colors[scrn_background], 0);
    EXPECT_EQ(colors[windo_border_for], 11);
    EXPECT_EQ(colors[menu_background], 1);
    EXPECT_EQ(blank_time, 10);
    const int expected_items[] = {4, 3, 5, 3};
    for (int m = 0; m < 4; ++m) {
        const Menu& mm = menu.menus[static_cast<size_t>(m)];
        // Stops the test on a wrong count, since the loop below would otherwise check the wrong
        // set of items.
        ASSERT_EQ(mm.item_count(), expected_items[m]) << "menu " << m;
        for (int i = 0; i < mm.item_count(); ++i) {
            const MenuItem& item = mm.items[static_cast<size_t>(i)];
            EXPECT_FALSE(item.help.empty()) << item.title;
            // Sub-menu 0 marks an item that runs commands; any other number must not be above the
            // highest menu the file defines.
            if (item.submenu == 0) {
                EXPECT_FALSE(item.commands.empty()) << item.title;
            } else {
                EXPECT_LE(item.submenu, menu.last_defined_menu) << item.title;
            }
        }
    }
    EXPECT_EQ(menu.menus[0].items[1].submenu, 2);
    EXPECT_EQ(menu.menus[1].items[0].commands.back(), "less $(FSPEC)");
    EXPECT_EQ(menu.menus[4].item_count(), 0);
}

// The shipped manual fits the 74 columns of the help window, and the tutorial, which opens it
// at line 67, finds a manual there after the 66 lines of its preface.
TEST(ShippedManual, LinesFitTheWindowAndThePrefaceLeadsToTheManual) {
    std::ifstream in(KELPO_SOURCE_DIR "/share/KELPO.DOC", std::ios::binary);
    // Without this stop, a missing file would skip the loop and the checks on each line would
    // never run.
    ASSERT_TRUE(in);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        EXPECT_EQ(line.find('\r'), std::string::npos) << "line " << number;
        // `getline` has removed the line end, so 74 is the text alone. The size is in bytes, so a
        // character stored in several bytes counts more than once.
        EXPECT_LE(line.size(), 74u) << "line " << number << ": " << line;
    }
    EXPECT_GT(number, 66);
}
