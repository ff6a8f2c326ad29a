// An F5 run works on the host names its entries were read with: names that share an alias stem
// or differ only in case are each done exactly once, and deleting one name of a file never
// changes what the file's other names show.
#include <unistd.h>

#include "actions/actions_fixture.h"
#include "actions/passes.h"
#include "support/temp_tree.h"
#include "toolkit/keys.h"

namespace kelpo::testing {
namespace {

using HostNames = ActionsFixture;

// 300 names with one stem give clashing aliases in two directories that settle them differently;
// a move by host name meets none of them in the destination and loses nothing.
TEST_F(HostNames, MovingManyNamesWithOneStemAsksNothingAndLosesNothing) {
    char name[32];
    for (int i = 1; i <= 300; ++i) {
        std::snprintf(name, sizeof name, "IMG_%04d.jpeg", i);
        write_file(src(name), name);
    }
    load_both();
    ASSERT_EQ(session.pane1.file_list.size(), 300u);
    for (auto& e : session.pane1.file_list) mark(session.pane1, e->name, 'M');
    run();
    EXPECT_FALSE(seen("File Exists"));
    EXPECT_FALSE(seen("Processing Error"));
    for (int i = 1; i <= 300; ++i) {
        std::snprintf(name, sizeof name, "IMG_%04d.jpeg", i);
        ASSERT_EQ(read_file(dst(name)), name) << name;
        ASSERT_FALSE(fs::exists(src(name))) << name;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dst()), fs::directory_iterator()), 300);
}

TEST_F(HostNames, NamesThatDifferOnlyInCaseAreAllDeleted) {
    for (const char* n : {"readme.txt", "README.TXT", "ReadMe.txt"}) write_file(src(n), n);
    write_file(src("KEEP.TXT"), "keep");
    load_both();
    for (auto& e : session.pane1.file_list)
        if (e->name != "KEEP.TXT") mark(session.pane1, e->name, 'D');
    run();
    EXPECT_FALSE(seen("Processing Error"));
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(src())) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"KEEP.TXT"});
}

// A hard link and a symbolic link: deleting the name D is on leaves the mode and the stored
// attributes of the file that the other name still shows.
TEST_F(HostNames, DeletingANameLeavesTheFileItsOtherNamesShow) {
    write_file(src("A.TXT"), "shared");
    fs::create_hard_link(src("A.TXT"), src("B.TXT"));
    write_file(src("T.TXT"), "target");
    fs::create_symlink(src("T.TXT"), src("LINK.TXT"));
    constexpr uint8_t kBits = platform::kAttrReadOnly | platform::kAttrSystem | platform::kAttrArchive;
    ASSERT_EQ(dosfs.set_attributes("C:\\SRC\\B.TXT", kBits), platform::DosResult::ok);
    ASSERT_EQ(dosfs.set_attributes("C:\\SRC\\T.TXT", kBits), platform::DosResult::ok);
    auto mode_of = [](const fs::path& p) { return fs::status(p).permissions(); };
    fs::perms mode_b = mode_of(src("B.TXT")), mode_t_ = mode_of(src("T.TXT"));
    std::string stored_b = get_dosattrib(src("B.TXT")), stored_t = get_dosattrib(src("T.TXT"));
    load_both();
    mark(session.pane1, "A.TXT", 'D');
    mark(session.pane1, "LINK.TXT", 'D');
    run();
    EXPECT_FALSE(fs::exists(src("A.TXT")));
    EXPECT_FALSE(fs::is_symlink(src("LINK.TXT")));
    EXPECT_EQ(read_file(src("B.TXT")), "shared");
    EXPECT_EQ(read_file(src("T.TXT")), "target");
    EXPECT_EQ(mode_of(src("B.TXT")), mode_b);
    EXPECT_EQ(mode_of(src("T.TXT")), mode_t_);
    EXPECT_EQ(get_dosattrib(src("B.TXT")), stored_b);
    EXPECT_EQ(get_dosattrib(src("T.TXT")), stored_t);
}

// O at File Exists replaces the file of the entry's host name, never one that only shows a
// similar DOS name, and leaves no work file behind.
TEST_F(HostNames, AnOverwriteReplacesTheOldFileOnlyWhenTheCopyIsComplete) {
    write_file(src("notes.markdown"), "new text");
    write_file(dst("notes.markdown"), "old text");
    write_file(dst("NOTE~ABC.MAR"), "a file that only looks like it");
    load_both();
    mark(session.pane1, session.pane1.file_list[0]->name, 'C');
    answer('O');
    run();
    EXPECT_EQ(read_file(dst("notes.markdown")), "new text");
    EXPECT_EQ(read_file(dst("NOTE~ABC.MAR")), "a file that only looks like it");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dst())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"NOTE~ABC.MAR", "notes.markdown"}));  // no work file left
}

}  // namespace
}  // namespace kelpo::testing
