// DOS paths on the host: drives and their current directories, resolution below a drive's
// root, the 63-character limit and links that lead outside.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "platform/dosfs/dosfs.h"
#include "support/temp_tree.h"

using namespace kelpo::platform;
using kelpo::testing::TempTree;
namespace stdfs = std::filesystem;

namespace {

// Two drives over one tree: C is the whole of t and D is its directory dir, so dir/file.txt is
// both C:\DIR\FILE.TXT and D:\FILE.TXT. The tree outside lies below neither root, and links into
// it must not make its files reachable.
struct PathsTest : ::testing::Test {
    TempTree t, outside;
    std::unique_ptr<DosFs> fs;
    void SetUp() override {
        t.file("dir/sub/deep.txt", "deep");
        t.file("dir/file.txt", "file");
        t.file("Long Directory Name/inner.txt");
        outside.file("secret.txt", "secret");
        stdfs::create_directory_symlink(outside.root(), t.path("out"));
        stdfs::create_symlink(outside.path("secret.txt"), t.path("leak.txt"));
        stdfs::create_directory_symlink(t.path("dir"), t.path("in"));
        // A link to its own path, so following it would go round for ever. The link after it ends
        // at once, because its target does not exist.
        stdfs::create_symlink(t.path("loop"), t.path("loop"));
        stdfs::create_symlink(t.path("nowhere"), t.path("dangling"));
        fs = std::make_unique<DosFs>(std::vector<DriveMapping>{{'C', t.root()}, {'D', t.path("dir")}}, t.root());
    }
};

}  // namespace

TEST_F(PathsTest, ChangeDirectoryTable) {
    // The name has spaces and more than eight characters, so on a DOS path it goes by its alias.
    // The last row of the table gives the host name itself and is refused; resolve_typed is the
    // call that takes host names.
    std::string long_alias = dos_alias("Long Directory Name");
    // In the rows that fail, after equals from: a refused change leaves the directory as it was.
    // Too many ".." are no failure, they stop at the root, so C:\DIR with "..\..\..\.." gives C:\.
    struct Case { const char* from; std::string path; DosResult result; std::string after; } cases[] = {
        {"C:\\", "C:\\DIR", DosResult::ok, "C:\\DIR"},
        {"C:\\DIR", "SUB", DosResult::ok, "C:\\DIR\\SUB"},
        {"C:\\DIR\\SUB", "..", DosResult::ok, "C:\\DIR"},
        {"C:\\DIR", "..\\..\\..\\..", DosResult::ok, "C:\\"},
        {"C:\\DIR\\SUB", "\\", DosResult::ok, "C:\\"},
        {"C:\\", "c:dir\\sub", DosResult::ok, "C:\\DIR\\SUB"},
        {"C:\\", "C:/dir/./sub/", DosResult::ok, "C:\\DIR\\SUB"},
        {"C:\\", "C:\\" + long_alias, DosResult::ok, "C:\\" + long_alias},
        {"C:\\", "IN", DosResult::ok, "C:\\IN"},
        {"C:\\DIR", "NOPE", DosResult::path_not_found, "C:\\DIR"},
        {"C:\\DIR", "FILE.TXT", DosResult::path_not_found, "C:\\DIR"},
        {"C:\\DIR", "NOPE\\SUB", DosResult::path_not_found, "C:\\DIR"},
        {"C:\\", "OUT", DosResult::path_not_found, "C:\\"},
        {"C:\\", "LOOP", DosResult::path_not_found, "C:\\"},
        {"C:\\", "Q:\\", DosResult::invalid_drive, "C:\\"},
        {"C:\\", "Long Directory Name", DosResult::path_not_found, "C:\\"},
    };
    // Going to c.from first makes the rows independent of each other and of their order.
    for (const Case& c : cases) {
        ASSERT_EQ(fs->change_directory(c.from), DosResult::ok) << c.from;
        EXPECT_EQ(fs->change_directory(c.path), c.result) << c.from << " + " << c.path;
        // Drives are numbered from A as 1, so 3 is C.
        EXPECT_EQ(fs->drive_path(3), c.after) << c.from << " + " << c.path;
    }
}

TEST_F(PathsTest, EachDriveKeepsItsOwnDirectoryAndTheProcessStaysPut) {
    auto before = stdfs::current_path();
    // D's root is the host directory dir, so D:\SUB is dir/sub, the same directory as C:\DIR\SUB.
    ASSERT_EQ(fs->change_directory("D:\\SUB"), DosResult::ok);
    ASSERT_EQ(fs->change_directory("C:\\DIR"), DosResult::ok);
    EXPECT_EQ(fs->current_drive(), 3);
    EXPECT_EQ(fs->drive_path(4), "D:\\SUB");
    std::string cur;
    EXPECT_EQ(fs->current_directory(3, cur), DosResult::ok);
    // The current directory comes without drive letter or leading backslash, unlike drive_path,
    // which gives "C:\DIR" for the same state.
    EXPECT_EQ(cur, "DIR");
    // A drive letter with no backslash after it starts from that drive's own directory: D is in
    // \SUB, so DEEP.TXT is dir/sub/deep.txt although C is current. The next path has no letter and
    // starts from C's \DIR, reaching the same file.
    EXPECT_EQ(fs->host_path("D:DEEP.TXT"), t.path("dir/sub/deep.txt"));
    EXPECT_EQ(fs->host_path("sub\\deep.txt"), t.path("dir/sub/deep.txt"));
    EXPECT_EQ(fs->select_drive(4), DosResult::ok);
    EXPECT_EQ(fs->host_path("DEEP.TXT"), t.path("dir/sub/deep.txt"));
    // Drive 5 has no mapping. The refusal must leave D current, which the next line checks.
    EXPECT_EQ(fs->select_drive(5), DosResult::invalid_drive);
    EXPECT_EQ(fs->current_drive(), 4);
    EXPECT_EQ(fs->drives(), (std::vector<int>{3, 4}));
    // The directories are state of the view. Changing the process's own directory would shift
    // every relative host path used elsewhere in the process.
    EXPECT_EQ(stdfs::current_path(), before);
}

TEST_F(PathsTest, ResolutionStaysBelowTheRoot) {
    EXPECT_EQ(fs->host_path("C:\\..\\..\\DIR\\FILE.TXT"), t.path("dir/file.txt"));
    // On the host, the parent of D's root exists, but ".." at the root of D stays there, so this
    // is dir/file.txt and not a file.txt one level up.
    EXPECT_EQ(fs->host_path("D:\\..\\FILE.TXT"), t.path("dir/file.txt"));
    EXPECT_EQ(fs->host_path("C:\\OUT\\SECRET.TXT"), std::nullopt);
    EXPECT_EQ(fs->host_path("C:\\LEAK.TXT"), std::nullopt);
    EXPECT_EQ(fs->host_path("C:\\DANGLING"), std::nullopt);
    // The host path keeps the name of the link, in/file.txt, and is not rewritten to the target
    // dir/file.txt.
    EXPECT_EQ(fs->host_path("C:\\IN\\FILE.TXT"), t.path("in/file.txt"));
    std::unique_ptr<FileHandle> f;
    // The error tells where the path failed: a last name that leads outside is a missing file,
    // while a directory on the way that leads outside is a missing path.
    EXPECT_EQ(fs->open_file("C:\\LEAK.TXT", OpenMode::read, f), DosResult::file_not_found);
    EXPECT_EQ(fs->open_file("C:\\OUT\\SECRET.TXT", OpenMode::read, f), DosResult::path_not_found);
    // A link that leaves drive D's root is fine on drive C, whose root holds its target.
    stdfs::create_directory_symlink(t.path("Long Directory Name"), t.path("dir/up"));
    // Whether a link may be followed depends on the drive it is reached through. The target is a
    // sibling of dir, thus above D's root but still below C's.
    EXPECT_EQ(fs->host_path("D:\\UP"), std::nullopt);
    EXPECT_EQ(fs->host_path("C:\\DIR\\UP\\INNER.TXT"), t.path("dir/up/inner.txt"));
    // The two paths share no text beyond the file name: one goes through the link in, the other
    // through D's root, and both end at dir/file.txt. The comparison must therefore be of the
    // files and not of the paths.
    EXPECT_TRUE(fs->same_file("C:\\IN\\FILE.TXT", "d:\\file.txt"));
    EXPECT_FALSE(fs->same_file("C:\\DIR\\FILE.TXT", "C:\\DIR\\SUB\\DEEP.TXT"));
}

// A typed path: each typed name by its host name (the same case, then any case), then by its
// DOS name; what names nothing is kept as typed; the base is the program's own, of DOS names.
TEST_F(PathsTest, TypedPathsFindHostNamesBeforeDosNames) {
    // Two names that differ only in case need a host file system that tells case apart. They let
    // the table show that the exact case wins: "notes.md" finds the second file, while "NOTES.MD"
    // matches neither exactly and gets Notes.md.
    t.file("case/Notes.md");
    t.file("case/notes.md");
    // Looks up the DOS name by listing the directory, because an alias settled after a clash need
    // not be the one dos_alias gives for the name alone.
    auto dos_of = [&](const std::string& dir, const std::string& host) {
        FindData d;
        std::unique_ptr<FindHandle> h;
        for (DosResult r = fs->find_first(dir + "\\*.*", 0x16, d, h); r == DosResult::ok; r = fs->find_next(*h, d))
            if (d.host_name == host) return d.name;
        // An ASSERT macro returns without a value and cannot be used in a lambda that returns a
        // string, so a miss is recorded here and the empty name is returned.
        ADD_FAILURE() << "no " << host << " in " << dir;
        return std::string();
    };
    std::string long_dir = dos_of("C:\\", "Long Directory Name");
    std::string upper_notes = dos_of("C:\\CASE", "Notes.md"), lower_notes = dos_of("C:\\CASE", "notes.md");
    // dos_path is the part that exists and rest the typed names left over. From C:\DIR, "..\long
    // Directory name\New One\two" goes up to C:\, finds the long directory ignoring case, and
    // leaves "New One" and "two". A ".." takes back a missing name, so "New One\..\sub" ends at
    // C:\DIR\SUB. A file in the middle of a path is an error and does not go into rest.
    struct Case {
        std::string base, typed;
        DosResult result;
        std::string dos_path;
        std::vector<std::string> rest;
    } cases[] = {
        {"C:\\", "Long Directory Name", DosResult::ok, "C:\\" + long_dir, {}},
        {"C:\\", "long directory name/INNER.TXT", DosResult::ok, "C:\\" + long_dir + "\\INNER.TXT", {}},
        {"C:\\DIR", "..\\long Directory name\\New One\\two", DosResult::ok, "C:\\" + long_dir, {"New One", "two"}},
        {"C:\\DIR", "New One\\..\\sub", DosResult::ok, "C:\\DIR\\SUB", {}},
        {"C:\\" + long_dir, "", DosResult::ok, "C:\\" + long_dir, {}},
        {"C:\\" + long_dir, "..\\..\\dir", DosResult::ok, "C:\\DIR", {}},
        {"C:\\CASE", "notes.md", DosResult::ok, "C:\\CASE\\" + lower_notes, {}},
        {"C:\\CASE", "NOTES.MD", DosResult::ok, "C:\\CASE\\" + upper_notes, {}},
        {"C:\\CASE", lower_notes, DosResult::ok, "C:\\CASE\\" + lower_notes, {}},
        {"C:\\", "dir\\file.txt\\x", DosResult::path_not_found, "C:\\", {}},
        {"C:\\", "out\\secret.txt", DosResult::path_not_found, "C:\\", {}},
        {"Q:\\", "x", DosResult::invalid_drive, "C:\\", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base + " + " + c.typed);
        TypedPath out;
        ASSERT_EQ(fs->resolve_typed(c.base, c.typed, out), c.result);
        // The path and rest are checked just for rows that succeed; the dos_path in the failing
        // rows is a filler.
        if (c.result != DosResult::ok) continue;
        EXPECT_EQ(out.dos_path(), c.dos_path);
        EXPECT_EQ(out.rest, c.rest);
    }

    // Two names that read as the alias of a third, in other cases: typed, the alias finds the
    // host name; from the base, it is the DOS name, the directory shown.
    t.file("odd/README.markdown/in.txt");
    std::string alias = dos_of("C:\\ODD", "README.markdown");
    std::string lower = alias;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    t.file("odd/" + alias);
    // Both files are needed. One file named like the alias would keep it as its DOS name and push
    // README.markdown to another; two that differ only in case both take aliases of their own,
    // which leaves this one to the directory. The assertion below makes sure of that before the
    // rest relies on it.
    t.file("odd/" + lower);
    ASSERT_EQ(dos_of("C:\\ODD", "README.markdown"), alias);
    TypedPath out;
    // The alias is part of the base here, so it is read as a DOS name and leads into
    // README.markdown, where in.txt is found.
    ASSERT_EQ(fs->resolve_typed("C:\\ODD\\" + alias, "in.txt", out), DosResult::ok);
    EXPECT_EQ(out.dos_path(), "C:\\ODD\\" + alias + "\\IN.TXT");
    // The same text, now typed, matches the host name of a file first. The result is that file's
    // own DOS name, which differs from the alias typed.
    ASSERT_EQ(fs->resolve_typed("C:\\ODD", alias, out), DosResult::ok);
    EXPECT_EQ(out.dos_path(), "C:\\ODD\\" + dos_of("C:\\ODD", alias));
}

// Links that lead outside the drive or nowhere are listed as empty files with the link's own
// date, so that they can be seen and deleted; a link inside shows what it leads to.
TEST_F(PathsTest, SearchListsLinksThatLeadOutsideAsEmptyFiles) {
    // Gives the target a size that would show at once if the listing took it from the file outside
    // instead of reporting 0.
    stdfs::resize_file(outside.path("secret.txt"), 12345);
    std::map<std::string, FindData> found;
    FindData d;
    std::unique_ptr<FindHandle> h;
    for (DosResult r = fs->find_first("C:\\*.*", 0x16, d, h); r == DosResult::ok; r = fs->find_next(*h, d))
        found[d.name] = d;
    std::set<std::string> names;
    for (const auto& [name, data] : found) names.insert(name);
    // The set is compared whole, so it also shows that the root of a drive lists no "." or ".."
    // entries.
    EXPECT_EQ(names, (std::set<std::string>{"DANGLING", "DIR", "IN", "LEAK.TXT", dos_alias("Long Directory Name"),
                                            "LOOP", "OUT"}));
    for (const char* name : {"DANGLING", "LEAK.TXT", "LOOP", "OUT"}) {
        EXPECT_EQ(found[name].size, 0u) << name;
        // OUT leads to a directory but is listed as a file, which is what lets remove_file delete
        // it below.
        EXPECT_FALSE(found[name].attr & kAttrDirectory) << name;
    }
    EXPECT_TRUE(found["IN"].attr & kAttrDirectory);
    // Deleting one takes the link alone.
    EXPECT_EQ(fs->remove_file("C:\\LEAK.TXT"), DosResult::ok);
    EXPECT_FALSE(stdfs::is_symlink(t.path("leak.txt")));
    EXPECT_EQ(stdfs::file_size(outside.path("secret.txt")), 12345u);
    EXPECT_EQ(fs->remove_file("C:\\OUT"), DosResult::ok);
    EXPECT_TRUE(stdfs::exists(outside.path("secret.txt")));
}

TEST(DosPaths, DirectoriesPastSixtyThreeCharactersCannotBeEnteredOrMade) {
    TempTree t;
    std::string rel;
    // Each turn adds eight characters and a separator, which is where the 7 x 9 below comes from.
    for (int i = 0; i < 7; ++i) rel += "AAAAAAA" + std::to_string(i) + "/";
    t.dir(rel);  // 3 + 7 x 9 - 1 = 65 characters
    DosFs fs({{'C', t.root()}}, t.root());
    // 3 + 6 x 9 - 1 = 56 characters. A further name adds a backslash and its own length: AAAAAAA6
    // gives 65, NEWDIR1 gives 64 and NEWDIR gives 63, the longest allowed.
    std::string six = "C:\\AAAAAAA0\\AAAAAAA1\\AAAAAAA2\\AAAAAAA3\\AAAAAAA4\\AAAAAAA5";
    ASSERT_EQ(fs.change_directory(six), DosResult::ok);
    EXPECT_EQ(fs.change_directory("AAAAAAA6"), DosResult::path_too_long);
    EXPECT_EQ(fs.drive_path(3), six);
    EXPECT_EQ(fs.make_directory("NEWDIR1"), DosResult::path_too_long);
    EXPECT_EQ(fs.make_directory("NEWDIR"), DosResult::ok);  // exactly 63
    EXPECT_EQ(fs.change_directory("NEWDIR"), DosResult::ok);
    EXPECT_EQ(fs.drive_path(3).size(), 63u);

    // A start directory deeper than a DOS path can reach: the deepest one that fits is used.
    DosFs deep({{'C', t.root()}}, t.path(rel));
    // The start directory is the one of 65 characters, so the view stops one level above it and
    // records a problem instead of failing.
    EXPECT_EQ(deep.drive_path(3), six);
    EXPECT_FALSE(deep.problems().empty());
}

TEST(DosPaths, StartDirectoryPicksTheLongestRootThatHoldsIt) {
    TempTree t;
    t.dir("home/ann/Work Files");
    DosFs fs({{'C', t.root()}, {'H', t.path("home/ann")}}, t.path("home/ann/Work Files"));
    // Both roots hold the start directory, and H's is the longer one, so drive 8, H, becomes
    // current. C stays at its own root.
    EXPECT_EQ(fs.current_drive(), 8);
    EXPECT_EQ(fs.drive_path(8), "H:\\" + dos_alias("Work Files"));
    EXPECT_EQ(fs.drive_path(3), "C:\\");

    TempTree elsewhere;
    // E is given first, yet D becomes current: the first drive goes by letter and not by the order
    // of the mappings.
    DosFs none({{'E', t.path("home")}, {'D', t.root()}}, elsewhere.root());
    EXPECT_EQ(none.current_drive(), 4);  // the first drive, at its root
    EXPECT_EQ(none.drive_path(4), "D:\\");
}

TEST(DosPaths, DriveMapSkipsNonsense) {
    TempTree t;
    std::vector<std::string> problems;
    // Five entries are reported: the letter 1, the relative path, the missing directory, F without
    // a path, and the second C, which does not replace the first. The empty entry between two
    // semicolons is skipped without a report. Spaces around the letter and the path are dropped,
    // and g becomes G.
    auto map = DosFs::parse_drive_map("C=/;1=/tmp;D=relative;E=" + t.path("missing") + ";;F; C=/tmp ; g = " +
                                          t.root() + " ;H=" + t.root() + "/../" + stdfs::path(t.root()).filename().string(),
                                      &problems);
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(map[0].letter, 'C');
    EXPECT_EQ(map[0].host_root, "/");
    EXPECT_EQ(map[1].letter, 'G');
    EXPECT_EQ(map[1].host_root, t.root());
    EXPECT_EQ(map[2].host_root, t.root());  // made canonical
    EXPECT_EQ(problems.size(), 5u);

    // A missing root given straight to the view is skipped as well.
    DosFs fs({{'C', t.root()}, {'D', t.path("missing")}}, t.root());
    EXPECT_FALSE(fs.drive_valid(4));
    EXPECT_EQ(fs.problems().size(), 1u);
}

TEST(DosPaths, MakeAbsoluteIsTextOnly) {
    TempTree t;
    t.dir("a/b");
    // Both drives have the same root, and the results show that C takes the start directory while
    // D stays at its root: "d:sub" gives D:\SUB and not D:\A\B\SUB.
    DosFs fs({{'C', t.root()}, {'D', t.root()}}, t.path("a/b"));
    struct Case { const char* in; const char* out; } cases[] = {
        {"..\\X", "C:\\A\\X"}, {"\\tools", "C:\\TOOLS"}, {"d:sub", "D:\\SUB"}, {"", "C:\\A\\B"},
        {"C:\\..\\..", "C:\\"}, {"x.txt", "C:\\A\\B\\X.TXT"}, {"C:.\\.\\y", "C:\\A\\B\\Y"},
    };
    // Most of these results name nothing on the host, where just a and a/b exist, so no lookup can
    // be involved. Names come back in upper case, and an empty path gives the current directory.
    for (const Case& c : cases) EXPECT_EQ(fs.make_absolute(c.in), c.out) << c.in;
}

TEST(DosPaths, VanishedDirectoriesAndMissingRoots) {
    TempTree t;
    t.file("gone/sub/x.txt");
    t.dir("drive");
    DosFs fs({{'C', t.root()}, {'E', t.path("drive")}}, t.root());
    ASSERT_EQ(fs.change_directory("C:\\GONE\\SUB"), DosResult::ok);
    // Removed behind the view's back, together with its parent, so ".." from C:\GONE\SUB has
    // nowhere to go either. The root can still be entered, which is the way out.
    stdfs::remove_all(t.path("gone"));
    FindData d;
    std::unique_ptr<FindHandle> h;
    EXPECT_EQ(fs.find_first("*.*", 0x16, d, h), DosResult::path_not_found);
    EXPECT_EQ(fs.change_directory(".."), DosResult::path_not_found);
    EXPECT_EQ(fs.change_directory("\\"), DosResult::ok);

    // E was valid when the view was made, so it remains a drive that is not ready. A letter that
    // was never mapped, such as 9 for I, is an invalid drive instead.
    stdfs::remove(t.path("drive"));
    EXPECT_EQ(fs.find_first("E:\\*.*", 0x16, d, h), DosResult::drive_not_ready);
    EXPECT_EQ(fs.change_directory("E:\\"), DosResult::drive_not_ready);
    VolumeInfo v;
    EXPECT_EQ(fs.volume_info(5, v), DosResult::drive_not_ready);
    EXPECT_EQ(fs.volume_info(3, v), DosResult::ok);
    EXPECT_GT(v.bytes_per_cluster, 0u);
    EXPECT_GT(v.total_clusters, 0u);
    EXPECT_LE(v.free_clusters, v.total_clusters);
    EXPECT_EQ(fs.volume_info(9, v), DosResult::invalid_drive);
}

// A directory that was listed inside the drive and is then swapped for a link to a directory
// outside (or moved out and replaced by a link to its new place): nothing done afterwards, by
// DOS path or by host name, reaches outside.
TEST(DosLinks, ADirectorySwappedForALinkOutsideIsNeverReached) {
    struct Case {
        const char* what;
        bool move_out;  // the directory itself moved outside, a link left to its new place
    } cases[] = {{"swapped for a link to another directory", false}, {"moved out and linked to", true}};
    for (const Case& c : cases) {
        TempTree t, outside;
        t.file("docs/sub/note.txt", "inside");
        outside.file("sub/note.txt", "outside");
        DosFs fs({{'C', t.root()}}, t.root());
        FindData d;
        std::unique_ptr<FindHandle> h;
        // Listing and entering the directory first gives the view a chance to remember it, so that
        // the calls after the swap would show any use of what it knew before.
        ASSERT_EQ(fs.find_first("C:\\DOCS\\SUB\\*.*", 0, d, h), DosResult::ok) << c.what;
        ASSERT_EQ(d.host_name, "note.txt");
        ASSERT_EQ(fs.change_directory("C:\\DOCS\\SUB"), DosResult::ok);
        ASSERT_EQ(fs.change_directory("C:\\"), DosResult::ok);
        if (c.move_out) {
            // The old sub outside must go first, since a directory cannot be renamed over one that
            // is not empty.
            stdfs::remove_all(outside.path("sub"));
            stdfs::rename(t.path("docs/sub"), outside.path("sub"));
        } else {
            stdfs::remove_all(t.path("docs/sub"));
        }
        stdfs::create_directory_symlink(outside.path("sub"), t.path("docs/sub"));
        // Read after the swap because the text depends on the case: "outside" for the other
        // directory, "inside" for the one moved out.
        std::string before = outside.read("sub/note.txt");
        auto by_host = EntryName::in("C:\\DOCS\\SUB", "note.txt");
        // The same file by DOS path and by directory plus host name, as the two may be looked up
        // in different ways.
        for (const EntryName& name : {EntryName("C:\\DOCS\\SUB\\NOTE.TXT"), by_host}) {
            std::unique_ptr<FileHandle> f;
            EXPECT_NE(fs.open_file(name, OpenMode::read, f), DosResult::ok) << c.what;
            EXPECT_NE(fs.open_file(name, OpenMode::write, f), DosResult::ok) << c.what;
            EXPECT_NE(fs.create_output(name, f), DosResult::ok) << c.what;
            EXPECT_NE(fs.set_attributes(name, kAttrReadOnly), DosResult::ok) << c.what;
            EXPECT_NE(fs.set_stamp(name, 0x1821, 0), DosResult::ok) << c.what;
            EXPECT_NE(fs.remove_file(name, true), DosResult::ok) << c.what;
            EXPECT_NE(fs.rename(name, "C:\\DOCS\\TAKEN.TXT"), DosResult::ok) << c.what;
            EXPECT_EQ(fs.host_path(name), std::nullopt) << c.what;
        }
        EXPECT_NE(fs.find_first("C:\\DOCS\\SUB\\*.*", 0, d, h), DosResult::ok) << c.what;
        EXPECT_NE(fs.change_directory("C:\\DOCS\\SUB"), DosResult::ok) << c.what;
        VolumeInfo v;
        EXPECT_EQ(fs.volume_info("C:\\DOCS\\SUB", v), DosResult::ok);  // the drive's, as the nearest
        EXPECT_EQ(outside.read("sub/note.txt"), before) << c.what;
        EXPECT_FALSE(stdfs::exists(t.path("docs/TAKEN.TXT"))) << c.what;
        // The link itself is only a name in DOCS, and deleting it leaves its target.
        EXPECT_EQ(fs.remove_file("C:\\DOCS\\SUB"), DosResult::ok) << c.what;
        EXPECT_TRUE(stdfs::exists(outside.path("sub/note.txt"))) << c.what;
    }
}

// An absolute link whose target lies below the drive's root is followed as a relative one
// would be (the kernel's one-call resolution refuses every absolute link, so this one takes the
// step-by-step way).
TEST(DosLinks, AnAbsoluteLinkInsideTheDriveIsFollowed) {
    TempTree t;
    t.file("real/inner/deep.txt", "deep");
    stdfs::create_directory_symlink(t.path("real/inner"), t.path("real/abs"));
    // Opening rel.txt passes two links: it leads to abs/deep.txt, and abs leads to real/inner, so
    // the absolute link is met in the middle of resolving a relative one.
    stdfs::create_symlink("abs/deep.txt", t.path("real/rel.txt"));  // relative, through the absolute one
    DosFs fs({{'C', t.path("real")}}, t.root());
    EXPECT_EQ(fs.host_path("C:\\ABS\\DEEP.TXT"), t.path("real/abs/deep.txt"));
    std::unique_ptr<FileHandle> f;
    ASSERT_EQ(fs.open_file("C:\\REL.TXT", OpenMode::read, f), DosResult::ok);
    char buf[8];
    size_t got = 0;
    ASSERT_EQ(fs.read_file(*f, buf, sizeof buf, got), DosResult::ok);
    // The bytes read have no terminator, so the string is built from the count in got.
    EXPECT_EQ(std::string(buf, got), "deep");
}
