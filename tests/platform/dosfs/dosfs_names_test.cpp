// DOS names of host names: the 8.3 rule, aliases, and the names of a whole directory.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>

#include "platform/dosfs/dosfs.h"
#include "support/temp_tree.h"

using namespace kelpo::platform;
using kelpo::testing::TempTree;

namespace {

bool alias_chars_only(const std::string& s) {
    for (char c : s)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              std::string_view("_-!#%@^{}~.").find(c) != std::string_view::npos))
            return false;
    return true;
}

// name -> host name of every entry that "*.*" finds with every attribute.
std::map<std::string, std::string> listing(DosFs& fs, const std::string& dir) {
    std::map<std::string, std::string> out;
    FindData d;
    std::unique_ptr<FindHandle> h;
    for (DosResult r = fs.find_first(dir + "\\*.*", 0x16, d, h); r == DosResult::ok; r = fs.find_next(*h, d))
        if (d.name != "." && d.name != "..") out[d.name] = d.host_name;
    return out;
}

}  // namespace

TEST(DosNames, ValidEightThreeNames) {
    struct Case { const char* name; bool valid; } cases[] = {
        {"README.TXT", true}, {"readme.txt", true}, {"A", true}, {"ABCDEFGH.ABC", true},
        {"$A&(B).~{}", true}, {"ABCDEFGHI", false}, {"A.ABCD", false}, {"A.B.C", false},
        {"FOO.", false}, {".FOO", false}, {"A B", false}, {"A+B", false}, {"A\\B", false},
        {"caf\xc3\xa9", false}, {"", false}, {".", false}, {"..", false}, {"a\x01", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_valid_83(c.name), c.valid) << c.name;
}

TEST(DosNames, AliasIsMadeFromTheHostNameAlone) {
    struct Case { const char* host; const char* base; const char* ext; } cases[] = {
        {"README.markdown", "READ~", ".MAR"},
        {".bashrc", "BASH~", ""},
        {"archive.tar.gz", "ARCH~", ".GZ"},
        {"\xe6\x97\xa5\xe6\x9c\xac.txt", "~", ".TXT"},
        {"bad\x01name\xff\xfe.t\xc3\xa4xt", "BADN~", ".TXT"},
        {"a b;c|d.$x", "ABCD~", ".X"},
    };
    for (const Case& c : cases) {
        std::string alias = dos_alias(c.host);
        std::string base = c.base, ext = c.ext;
        EXPECT_EQ(alias.substr(0, base.size()), base) << c.host;
        EXPECT_EQ(alias.size(), base.size() + 3 + ext.size()) << alias;
        EXPECT_EQ(alias.substr(alias.size() - ext.size()), ext) << alias;
        EXPECT_TRUE(is_valid_83(alias)) << alias;
        EXPECT_TRUE(alias_chars_only(alias)) << alias;
        EXPECT_EQ(dos_alias(c.host), alias) << "the same on every call";
    }
    EXPECT_EQ(dos_alias("notes.md"), "NOTES.MD");
    EXPECT_NE(dos_alias("README.markdown"), dos_alias("README.markdowN"));
}

TEST(DosNames, DirectoryNamesAreUniqueStableAndSettleClashes) {
    TempTree t;
    t.file("Readme.md");
    t.file("notes.txt", "lower");
    t.file("NOTES.TXT", "upper");
    t.file("README.markdown");
    // A real file that holds the first-choice alias of README.markdown keeps its name.
    std::string taken = dos_alias("README.markdown");
    t.file(taken);
    t.file("bad\x01\xff name");

    DosFs fs({{'C', t.root()}}, t.root());
    auto names = listing(fs, "C:");
    ASSERT_EQ(names.size(), 6u);
    EXPECT_EQ(names["README.MD"], "Readme.md");
    EXPECT_EQ(names[taken], taken);
    std::set<std::string> hosts;
    for (const auto& [dos, host] : names) {
        EXPECT_TRUE(is_valid_83(dos)) << dos;
        hosts.insert(host);
        if (host == "notes.txt" || host == "NOTES.TXT" || host == "README.markdown") {
            EXPECT_NE(dos, "NOTES.TXT");  // not unique ignoring case: both get aliases
            EXPECT_EQ(dos.find('~') != std::string::npos, true) << dos;
        }
    }
    EXPECT_EQ(hosts.size(), 6u);

    // A second view of the same directory, as on the next run, gives the same names, and every
    // name opens its own file.
    DosFs again({{'C', t.root()}}, t.root());
    EXPECT_EQ(listing(again, "C:"), names);
    for (const auto& [dos, host] : names) {
        EXPECT_EQ(again.host_path("C:\\" + dos), t.path(host)) << dos;
        std::string lower = dos;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(again.host_path("C:\\" + lower), t.path(host)) << "names match ignoring case";
    }
}

TEST(DosNames, TwentyThousandNamesWithOneStemAreListedQuickly) {
    TempTree t;
    const int kCount = 20000;
    for (int i = 0; i < kCount; ++i) {
        char name[40];
        std::snprintf(name, sizeof name, "photo_%06d.jpeg", i);
        std::ofstream(t.path(name));
    }
    DosFs fs({{'C', t.root()}}, t.root());
    auto start = std::chrono::steady_clock::now();
    auto names = listing(fs, "C:");
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(names.size(), static_cast<size_t>(kCount));  // all distinct
    EXPECT_LT(seconds, 10.0);
    for (const auto& [dos, host] : names) ASSERT_TRUE(is_valid_83(dos)) << dos;
    // Opening by name reads the directory once and keeps its table while it is unchanged.
    start = std::chrono::steady_clock::now();
    int opened = 0;
    for (const auto& [dos, host] : names) {
        if (opened == 2000) break;
        std::unique_ptr<FileHandle> f;
        ASSERT_EQ(fs.open_file("C:\\" + dos, OpenMode::read, f), DosResult::ok) << dos;
        ++opened;
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 10.0);
}

// Deleting a name moves no other name's DOS name while the view keeps the directory's names:
// neither the names that differ from it only in case, nor names whose aliases clashed with its.
TEST(DosNames, DeletingANameMovesNoOtherAlias) {
    TempTree t;
    for (const char* n : {"readme.txt", "README.TXT", "ReadMe.txt"}) t.file(std::string("d/") + n, n);
    char name[32];
    for (int i = 1; i <= 300; ++i) {
        std::snprintf(name, sizeof name, "d/IMG_%04d.jpeg", i);
        t.file(name, name);
    }
    DosFs fs({{'C', t.root()}}, t.root());
    auto listing = [&] {
        std::map<std::string, std::string> dos_of;  // host name -> DOS name
        FindData d;
        std::unique_ptr<FindHandle> h;
        for (DosResult r = fs.find_first("C:\\D\\*.*", 0, d, h); r == DosResult::ok; r = fs.find_next(*h, d))
            dos_of[d.host_name] = d.name;
        return dos_of;
    };
    std::map<std::string, std::string> before = listing();
    ASSERT_EQ(before.size(), 303u);
    std::set<std::string> distinct;
    for (const auto& [host, dos] : before) distinct.insert(dos);
    EXPECT_EQ(distinct.size(), 303u);
    for (const char* gone : {"README.TXT", "IMG_0001.jpeg", "IMG_0150.jpeg"}) {
        ASSERT_EQ(fs.remove_file(EntryName::in("C:\\D", gone)), DosResult::ok);
        before.erase(gone);
    }
    for (const auto& [host, dos] : before) EXPECT_EQ(fs.host_path("C:\\D\\" + dos), t.path("d/" + host)) << host;
    // Read anew, the names that differ only in case keep the aliases made from them.
    std::map<std::string, std::string> after = listing();
    EXPECT_EQ(after["readme.txt"], before["readme.txt"]);
    EXPECT_EQ(after["ReadMe.txt"], before["ReadMe.txt"]);
}

// Names made through the view get DOS names in the order they were made, and every other name
// keeps its own: one that differs only in case takes an alias, and each name leads to its file.
TEST(DosNames, NamesMadeThroughTheViewKeepTheOthersNames) {
    TempTree t;
    t.file("d/readme.txt", "first");
    DosFs fs({{'C', t.root()}}, t.root());
    std::unique_ptr<FileHandle> f;
    ASSERT_EQ(fs.open_file("C:\\D\\README.TXT", OpenMode::read, f), DosResult::ok);  // the names are kept now
    f.reset();
    std::map<std::string, std::string> dos_of;  // host name -> DOS name
    for (const char* made : {"ReadMe.TXT", "notes.txt", "README.txt", "a long name.text"}) {
        ASSERT_EQ(fs.create_file(EntryName::in("C:\\D", made), f, CreateMode::new_only), DosResult::ok) << made;
        f.reset();
    }
    ASSERT_EQ(fs.remove_file(EntryName::in("C:\\D", "notes.txt")), DosResult::ok);
    ASSERT_EQ(fs.create_file(EntryName::in("C:\\D", "later.txt"), f, CreateMode::new_only), DosResult::ok);
    f.reset();
    for (const char* host : {"readme.txt", "ReadMe.TXT", "README.txt", "a long name.text", "later.txt"}) {
        FindData d;
        ASSERT_EQ(fs.entry_info(EntryName::in("C:\\D", host), d, true), DosResult::ok) << host;
        dos_of[host] = d.name;
        EXPECT_EQ(fs.host_path("C:\\D\\" + d.name), t.path(std::string("d/") + host)) << host << " " << d.name;
    }
    EXPECT_EQ(dos_of["readme.txt"], "README.TXT");
    EXPECT_EQ(dos_of["later.txt"], "LATER.TXT");
    std::set<std::string> distinct;
    for (const auto& [host, dos] : dos_of) distinct.insert(dos);
    EXPECT_EQ(distinct.size(), dos_of.size());
}
