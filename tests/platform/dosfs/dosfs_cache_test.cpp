// What the DOS view keeps between calls: the bound of its name tables, and changes made by
// another process behind a kept table or a directory walked to before.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include "platform/dosfs/dosfs.h"
#include "platform/dosfs/dosfs_internal.h"
#include "support/temp_tree.h"

using namespace kelpo::platform;
using kelpo::testing::TempTree;
namespace stdfs = std::filesystem;

namespace {

detail::NameTable names(int n) {
    detail::NameTable t;
    for (int i = 0; i < n; ++i) {
        detail::NameEntry e;
        e.host = "F" + std::to_string(i);
        t.entries.push_back(e);
    }
    return t;
}

}  // namespace

TEST(KeptTables, LeastRecentlyUsedGoFirstAndTheNewestAlwaysStays) {
    detail::KeptTables kept(3, 100);
    detail::DirStamp stamp;
    for (const char* dir : {"/a", "/b", "/c"}) kept.put(dir, stamp, names(10));
    ASSERT_NE(kept.find("/a"), nullptr);  // /b is now the least recently used
    kept.put("/d", stamp, names(10));
    EXPECT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept.find("/b"), nullptr);
    EXPECT_NE(kept.find("/a"), nullptr);
    EXPECT_EQ(kept.names(), 30u);

    // Too many names: the oldest go until the rest fit; one table alone over the bound stays.
    kept.put("/e", stamp, names(75));
    EXPECT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept.names(), 95u);
    EXPECT_EQ(kept.find("/c"), nullptr);
    kept.put("/f", stamp, names(20));
    EXPECT_EQ(kept.size(), 2u);  // /d and /a went
    EXPECT_EQ(kept.names(), 95u);
    EXPECT_NE(kept.find("/e"), nullptr);
    kept.put("/huge", stamp, names(500));
    EXPECT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept.names(), 500u);

    // Replacing a table counts its names once; erasing gives them back.
    kept.put("/huge", stamp, names(20));
    detail::NameEntry added;
    added.host = added.dos = "NEW";
    kept.find("/huge")->table.entries.push_back(added);
    kept.resized(+1);
    EXPECT_EQ(kept.names(), 21u);
    kept.erase("/huge");
    EXPECT_EQ(kept.size(), 0u);
    EXPECT_EQ(kept.names(), 0u);
}

struct BehindTheViewTest : ::testing::Test {
    TempTree t, outside;
    std::unique_ptr<DosFs> fs;
    void SetUp() override {
        t.file("a/b/old.txt", "old");
        t.file("a/b/keep.txt", "keep");
        outside.file("a/b/old.txt", "secret");
        outside.file("b/old.txt", "secret");
        fs = std::make_unique<DosFs>(std::vector<DriveMapping>{{'C', t.root()}}, t.root());
        // Walked to and kept: every later lookup of C:\A\B trusts what it learnt here.
        ASSERT_TRUE(fs->host_path("C:\\A\\B\\OLD.TXT"));
        ASSERT_TRUE(fs->host_path("C:\\A\\B\\KEEP.TXT"));
    }
    // Lets the file system's clock move on, so that the changes show in the directory's times.
    static void next_tick() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }
};

TEST_F(BehindTheViewTest, NamesAddedAndRemovedAreSeen) {
    next_tick();
    t.file("a/b/new.txt", "new");
    stdfs::remove(t.path("a/b/old.txt"));
    EXPECT_EQ(fs->host_path("C:\\A\\B\\NEW.TXT"), t.path("a/b/new.txt"));
    EXPECT_EQ(fs->host_path("C:\\A\\B\\OLD.TXT"), std::nullopt);
    uint8_t attr = 0;
    EXPECT_EQ(fs->get_attributes("C:\\A\\B\\OLD.TXT", attr), DosResult::file_not_found);
    // A name that now clashes in case takes the old name's DOS name from it.
    t.file("a/b/KEEP.txt", "other");
    EXPECT_EQ(fs->host_path("C:\\A\\B\\KEEP.TXT"), std::nullopt);
}

TEST_F(BehindTheViewTest, DirectoriesMovedOrReplacedOnTheWayAreSeen) {
    struct Case {
        const char* what;
        std::function<void(const TempTree&, const TempTree&)> change;
        const char* path;               // looked up after the change
        std::optional<std::string> host;  // relative to the drive's root; nullopt: not found
    } cases[] = {
        {"the directory itself renamed", [](auto& t, auto&) { stdfs::rename(t.path("a/b"), t.path("a/c")); },
         "C:\\A\\B\\KEEP.TXT", std::nullopt},
        {"its parent renamed", [](auto& t, auto&) { stdfs::rename(t.path("a"), t.path("z")); },
         "C:\\A\\B\\KEEP.TXT", std::nullopt},
        {"renamed back as another directory",
         [](auto& t, auto&) {
             stdfs::rename(t.path("a/b"), t.path("a/c"));
             t.file("a/b/keep.txt", "newer");
         },
         "C:\\A\\B\\OLD.TXT", std::nullopt},
        {"the parent replaced by a link that leads outside",
         [](auto& t, auto& out) {
             stdfs::rename(t.path("a"), t.path("z"));
             stdfs::create_directory_symlink(out.path("a"), t.path("a"));
         },
         "C:\\A\\B\\OLD.TXT", std::nullopt},
        {"the directory replaced by a link that leads outside",
         [](auto& t, auto& out) {
             stdfs::remove_all(t.path("a/b"));
             stdfs::create_directory_symlink(out.path("b"), t.path("a/b"));
         },
         "C:\\A\\B\\OLD.TXT", std::nullopt},
        {"the parent replaced by a link inside the drive",
         [](auto& t, auto&) {
             stdfs::rename(t.path("a"), t.path("z"));
             stdfs::create_directory_symlink(t.path("z"), t.path("a"));
         },
         "C:\\A\\B\\KEEP.TXT", "a/b/keep.txt"},
    };
    for (const Case& c : cases) {
        SetUp();
        next_tick();
        c.change(t, outside);
        std::optional<std::string> want;
        if (c.host) want = t.path(*c.host);
        EXPECT_EQ(fs->host_path(c.path), want) << c.what;
        std::unique_ptr<FileHandle> f;
        EXPECT_EQ(fs->open_file(c.path, OpenMode::read, f) == DosResult::ok, c.host.has_value()) << c.what;
        std::error_code ec;
        for (const char* p : {"a", "z"}) stdfs::remove_all(t.path(p), ec);
    }
}

// Within a hold a directory walked to is trusted without a look; a search of its parent reads
// the parent anew and must let the DOS path go where the names there now lead, and may keep
// it while the directories there are the same.
TEST(DosKnownDirs, ASearchOfTheParentInAHoldSeesTheNamesThereNow) {
    const std::string path = "C:\\A\\B\\OLD.TXT";
    struct Case {
        const char* what;
        std::function<void(const TempTree&)> change;
        std::optional<std::string> host;
    } cases[] = {
        {"renamed to a host name of the same DOS name", [](auto& t) { stdfs::rename(t.path("a/b"), t.path("a/B")); },
         "a/B/old.txt"},
        {"replaced by another directory",
         [](auto& t) {
             stdfs::rename(t.path("a/b"), t.path("a/z"));
             t.file("a/b/old.txt", "newer");
         },
         "a/b/old.txt"},
        {"a file added beside it", [](auto& t) { t.file("a/new.txt", "new"); }, "a/b/old.txt"},
        {"removed", [](auto& t) { stdfs::remove_all(t.path("a/b")); }, std::nullopt},
    };
    for (const Case& c : cases) {
        TempTree t;
        t.file("a/b/old.txt", "old");
        DosFs fs(std::vector<DriveMapping>{{'C', t.root()}}, t.root());
        DirectoryHold hold(fs);
        ASSERT_EQ(fs.host_path(path), t.path("a/b/old.txt")) << c.what;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the change shows in the times
        c.change(t);
        FindData d;
        std::unique_ptr<FindHandle> h;
        for (DosResult r = fs.find_first("C:\\A\\*.*", kAttrDirectory, d, h); r == DosResult::ok;
             r = fs.find_next(*h, d)) {
        }
        std::optional<std::string> want;
        if (c.host) want = t.path(*c.host);
        EXPECT_EQ(fs.host_path(path), want) << c.what;
    }
}

namespace {

size_t open_descriptors() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : stdfs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

bool make_file(DosFs& fs, const std::string& dos_path) {
    std::unique_ptr<FileHandle> f;
    if (fs.create_file(dos_path, f, CreateMode::new_only) != DosResult::ok) return false;
    return fs.close_file(f) == DosResult::ok;
}

}  // namespace

// Directories held open for a copy pass: what another process changes is still seen, moves
// made through the view are not fooled by a descriptor of the old place, and nothing stays
// open once the hold ends.
TEST_F(BehindTheViewTest, HeldDirectoriesStillSeeChangesAndCloseWithTheHold) {
    size_t before = open_descriptors();
    {
        DirectoryHold hold(*fs);
        ASSERT_TRUE(make_file(*fs, "C:\\A\\B\\MADE.TXT"));
        EXPECT_TRUE(stdfs::exists(t.path("a/b/MADE.TXT")));
        next_tick();
        t.file("a/b/new.txt", "new");
        stdfs::remove(t.path("a/b/old.txt"));
        EXPECT_EQ(fs->host_path("C:\\A\\B\\NEW.TXT"), t.path("a/b/new.txt"));
        EXPECT_EQ(fs->host_path("C:\\A\\B\\OLD.TXT"), std::nullopt);
        // Created where the path leads now, not in the directory that was held under it (the
        // view gives new directories their DOS names as host names).
        ASSERT_EQ(fs->rename("C:\\A\\B", "C:\\A\\C"), DosResult::ok);
        ASSERT_EQ(fs->make_directory("C:\\A\\B"), DosResult::ok);
        ASSERT_TRUE(make_file(*fs, "C:\\A\\B\\LATER.TXT"));
        EXPECT_TRUE(stdfs::exists(t.path("a/B/LATER.TXT")));
        EXPECT_FALSE(stdfs::exists(t.path("a/C/LATER.TXT")));
        // And a directory removed and made again behind the view.
        ASSERT_TRUE(make_file(*fs, "C:\\A\\C\\ONE.TXT"));
        stdfs::remove_all(t.path("a/C"));
        stdfs::create_directory(t.path("a/C"));
        ASSERT_TRUE(make_file(*fs, "C:\\A\\C\\TWO.TXT"));
        EXPECT_TRUE(stdfs::exists(t.path("a/C/TWO.TXT")));
        VolumeInfo v;
        ASSERT_EQ(fs->volume_info(3, v), DosResult::ok);  // through the held root
        EXPECT_GT(v.total_clusters, 0u);
        EXPECT_GT(open_descriptors(), before);  // the hold does hold
        fs->pause_holds();
        EXPECT_EQ(open_descriptors(), before);
        EXPECT_TRUE(make_file(*fs, "C:\\A\\C\\THREE.TXT"));
    }
    EXPECT_EQ(open_descriptors(), before);
}

// A run names one directory's entries again and again within a hold; the way there, once taken,
// must still follow what the view itself changes on it meanwhile, and end with the hold.
TEST(DosKnownDirs, AWayTakenAgainFollowsTheViewsOwnChanges) {
    TempTree t;
    t.file("a/b/x.txt", "1");
    DosFs fs(std::vector<DriveMapping>{{'C', t.root()}}, t.root());
    auto opens = [&](const char* dir) {
        std::unique_ptr<FileHandle> f;
        return fs.open_file(EntryName::in(dir, "x.txt"), OpenMode::read, f) == DosResult::ok;
    };
    {
        DirectoryHold hold(fs);
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(opens("C:\\A\\B"));
        ASSERT_EQ(fs.rename("C:\\A\\B", "C:\\A\\D"), DosResult::ok);
        EXPECT_FALSE(opens("C:\\A\\B"));
        EXPECT_TRUE(opens("C:\\A\\D"));
        EXPECT_TRUE(opens("C:\\A\\D"));
        ASSERT_EQ(fs.make_directory("C:\\A\\B"), DosResult::ok);
        EXPECT_FALSE(opens("C:\\A\\B"));
        EXPECT_TRUE(opens("C:\\A\\D"));
    }
    // Someone else's change after the hold (a clock tick after the view's own).
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stdfs::rename(t.path("a/D"), t.path("a/e"));
    EXPECT_FALSE(opens("C:\\A\\D"));
    EXPECT_TRUE(opens("C:\\A\\E"));
}
