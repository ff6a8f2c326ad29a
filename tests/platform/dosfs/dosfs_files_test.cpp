// Files through the DOS view: creating with the DOS or the source's host name, outputs put in
// place whole, reading and writing, the data copy, entry operations and host failures turned
// into DOS results.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <optional>
#include <thread>
#include <vector>

#include "platform/dosfs/dosfs.h"
#include "support/permission_bits.h"
#include "support/temp_tree.h"

using namespace kelpo::platform;
using kelpo::testing::TempTree;
namespace stdfs = std::filesystem;

namespace {

struct FilesTest : ::testing::Test {
    TempTree t;
    std::unique_ptr<DosFs> fs;
    void SetUp() override {
        t.file("src/notes.markdown", "markdown text");
        t.file("src/data.bin", std::string(300000, 'x') + "end");
        t.dir("dst");
        fs = std::make_unique<DosFs>(std::vector<DriveMapping>{{'C', t.root()}, {'D', t.path("dst")}}, t.root());
    }
    std::string notes() const { return "C:\\SRC\\" + dos_alias("notes.markdown"); }
    DosResult write(const std::string& dos, const std::string& text, CreateMode mode = CreateMode::replace) {
        std::unique_ptr<FileHandle> f;
        DosResult r = fs->create_file(dos, f, mode);
        if (r != DosResult::ok) return r;
        size_t put = 0;
        r = fs->write_file(*f, text.data(), text.size(), put);
        if (r != DosResult::ok) return r;
        return fs->close_file(f);
    }
};

}  // namespace

TEST_F(FilesTest, CreatedFilesTakeTheDosNameWithItsCase) {
    ASSERT_EQ(write("C:\\DST\\Report.Txt", "one"), DosResult::ok);
    EXPECT_EQ(t.read("dst/Report.Txt"), "one");
    // The DOS name now names that file: creating it again empties the same host file.
    ASSERT_EQ(write("C:\\DST\\REPORT.TXT", "two"), DosResult::ok);
    EXPECT_EQ(t.read("dst/Report.Txt"), "two");
    EXPECT_FALSE(stdfs::exists(t.path("dst/REPORT.TXT")));
    EXPECT_EQ(write("C:\\DST\\report.txt", "three", CreateMode::new_only), DosResult::file_exists);
    EXPECT_EQ(t.read("dst/Report.Txt"), "two");
    EXPECT_EQ(write("C:\\DST\\NOT VALID.TXT", "x"), DosResult::path_not_found);
    EXPECT_EQ(write("C:\\NONE\\A.TXT", "x"), DosResult::path_not_found);
    EXPECT_EQ(write("C:\\DST", "x"), DosResult::access_denied);
}

TEST_F(FilesTest, NamesThatDifferOnlyInCaseAreNeverOverwritten) {
    t.file("dst/foo.txt", "lower");
    t.file("dst/FOO.TXT", "upper");  // both have aliases now, FOO.TXT names neither
    EXPECT_EQ(write("C:\\DST\\foo.txt", "new"), DosResult::file_exists);
    EXPECT_EQ(t.read("dst/foo.txt"), "lower");
    EXPECT_EQ(t.read("dst/FOO.TXT"), "upper");
    ASSERT_EQ(write("C:\\DST\\Foo.txt", "third"), DosResult::ok);
    EXPECT_EQ(t.read("dst/Foo.txt"), "third");
}

// The hidden work files in a host directory.
std::vector<std::string> work_files(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : stdfs::directory_iterator(dir))
        if (e.path().filename().string().rfind(".~kelpo", 0) == 0) out.push_back(e.path().filename().string());
    return out;
}

TEST_F(FilesTest, OutputsTakeTheSourceHostNameAndAppearOnlyWhole) {
    std::unique_ptr<FileHandle> in, out;
    ASSERT_EQ(fs->open_file(EntryName::in("C:\\SRC", "notes.markdown"), OpenMode::read, in), DosResult::ok);
    ASSERT_EQ(fs->create_output(EntryName::in("C:\\DST", "notes.markdown"), out), DosResult::ok);
    uint64_t copied = 0;
    ASSERT_EQ(fs->copy_data(*in, *out, UINT64_MAX, copied), DosResult::ok);
    EXPECT_EQ(copied, 13u);
    ASSERT_EQ(fs->copy_file_times(*in, *out), DosResult::ok);
    EXPECT_FALSE(fs->same_file(*in, *out));
    // Nothing under the real name until the output is complete; the work file is unnamed, or
    // hidden where the file system has no unnamed files.
    EXPECT_FALSE(stdfs::exists(t.path("dst/notes.markdown")));
    EXPECT_LE(work_files(t.path("dst")).size(), 1u);
    ASSERT_EQ(fs->commit_output(out, {false, kAttrArchive | kAttrSystem}), DosResult::ok);
    EXPECT_EQ(t.read("dst/notes.markdown"), "markdown text");
    EXPECT_TRUE(work_files(t.path("dst")).empty());
    EXPECT_EQ(stdfs::last_write_time(t.path("dst/notes.markdown")),
              stdfs::last_write_time(t.path("src/notes.markdown")));
    if (kelpo::testing::xattrs_supported(t.path("dst"))) {
        uint8_t attr = 0;
        ASSERT_EQ(fs->get_attributes(EntryName::in("C:\\DST", "notes.markdown"), attr), DosResult::ok);
        EXPECT_EQ(attr, kAttrArchive | kAttrSystem);
    }

    // An output given up, or one that would take an existing name without replace, leaves the
    // old file as it was and no work file.
    auto attempt = [&](const std::string& text, bool commit, bool replace) {
        std::unique_ptr<FileHandle> o;
        EXPECT_EQ(fs->create_output(EntryName::in("C:\\DST", "notes.markdown"), o), DosResult::ok);
        size_t put = 0;
        fs->write_file(*o, text.data(), text.size(), put);
        return commit ? fs->commit_output(o, {replace, {}}) : (o.reset(), DosResult::ok);
    };
    attempt("dropped", false, false);
    EXPECT_EQ(attempt("refused", true, false), DosResult::file_exists);
    EXPECT_EQ(t.read("dst/notes.markdown"), "markdown text");
    EXPECT_TRUE(work_files(t.path("dst")).empty());
    EXPECT_EQ(attempt("replaced", true, true), DosResult::ok);
    EXPECT_EQ(t.read("dst/notes.markdown"), "replaced");
    EXPECT_TRUE(work_files(t.path("dst")).empty());
    // A directory in the way is never replaced.
    t.dir("dst/taken.dir");
    std::unique_ptr<FileHandle> o;
    ASSERT_EQ(fs->create_output(EntryName::in("C:\\DST", "taken.dir"), o), DosResult::ok);
    EXPECT_EQ(fs->commit_output(o, {true, {}}), DosResult::access_denied);
    EXPECT_TRUE(stdfs::is_directory(t.path("dst/taken.dir")));
    EXPECT_TRUE(work_files(t.path("dst")).empty());

    // A directory made by host name takes it as it is.
    EXPECT_EQ(fs->make_directory(EntryName::in("D:\\", "My Folder")), DosResult::ok);
    EXPECT_TRUE(stdfs::is_directory(t.path("dst/My Folder")));
    EXPECT_EQ(fs->make_directory(EntryName::in("D:\\", "My Folder")), DosResult::file_exists);
}

// A group other than the process's own that directory can be given with the set-group-ID bit,
// so that files made there take it; nullopt where no other group is at hand.
std::optional<gid_t> give_other_group(const std::string& directory) {
    std::vector<gid_t> groups(static_cast<size_t>(std::max(getgroups(0, nullptr), 0)));
    groups.resize(static_cast<size_t>(std::max(getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
    if (geteuid() == 0) groups.push_back(65534);
    for (gid_t g : groups)
        if (g != getegid() && chown(directory.c_str(), static_cast<uid_t>(-1), g) == 0 &&
            chmod(directory.c_str(), 02775) == 0)
            return g;
    return std::nullopt;
}

gid_t group_of(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_gid : static_cast<gid_t>(-1);
}

// While a run goes on, outputs are made ahead in the directory it writes to. Each must still be
// made by the directory its name resolves to at that moment (which gives it its group, here),
// and land there whole; none made ahead may be left open or named once the view is gone.
TEST_F(FilesTest, OutputsMadeAheadAreMadeWhereTheNameResolvesNow) {
    auto open_fds = [] {
        return std::distance(stdfs::directory_iterator("/proc/self/fd"), stdfs::directory_iterator{});
    };
    const auto before = open_fds();
    auto put = [&](const std::string& dir, const std::string& name) {
        std::unique_ptr<FileHandle> o;
        ASSERT_EQ(fs->create_output(EntryName::in(dir, name), o), DosResult::ok) << dir << name;
        size_t n = 0;
        ASSERT_EQ(fs->write_file(*o, name.data(), name.size(), n), DosResult::ok);
        ASSERT_EQ(fs->commit_output(o, {false, {}}), DosResult::ok) << dir << name;
    };
    t.dir("dst2");
    std::optional<gid_t> other = give_other_group(t.path("dst2"));
    {
        DirectoryHold hold(*fs);
        // Between two directories, turn about: each output is made by its own.
        for (int i = 0; i < 6; ++i) put(i % 2 ? "C:\\DST2" : "C:\\DST", "T" + std::to_string(i));
        for (int i = 0; i < 6; ++i) put("C:\\DST", "A" + std::to_string(i));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // outputs are ready there now
        // The directory replaced by another under the same name: the next outputs are the new one's.
        stdfs::rename(t.path("dst"), t.path("dst.old"));
        stdfs::rename(t.path("dst2"), t.path("dst"));
        put("C:\\DST", "B0");
        put("C:\\DST", "B1");
    }
    for (int i = 0; i < 6; i += 2) EXPECT_EQ(t.read("dst.old/T" + std::to_string(i)), "T" + std::to_string(i));
    for (int i = 1; i < 6; i += 2) EXPECT_EQ(t.read("dst/T" + std::to_string(i)), "T" + std::to_string(i));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(t.read("dst.old/A" + std::to_string(i)), "A" + std::to_string(i));
    EXPECT_EQ(t.read("dst/B0"), "B0");
    EXPECT_EQ(t.read("dst/B1"), "B1");
    EXPECT_EQ(std::distance(stdfs::directory_iterator(t.path("dst.old")), stdfs::directory_iterator{}), 9);
    EXPECT_EQ(std::distance(stdfs::directory_iterator(t.path("dst")), stdfs::directory_iterator{}), 5);
    // The first output in a directory is made at once, the later ones ahead: the same mode.
    EXPECT_EQ(stdfs::status(t.path("dst.old/A0")).permissions(), stdfs::status(t.path("dst.old/A5")).permissions());
    if (other) {
        for (const char* made_here : {"dst/T1", "dst/T3", "dst/T5", "dst/B0", "dst/B1"})
            EXPECT_EQ(group_of(t.path(made_here)), *other) << made_here;
        for (const char* made_there : {"dst.old/T0", "dst.old/T4", "dst.old/A5"})
            EXPECT_EQ(group_of(t.path(made_there)), getegid()) << made_there;
    }
    fs.reset();
    EXPECT_EQ(open_fds(), before);
}

// Outputs expected in a directory are made there ahead, at most as many as expected; one is
// taken only while the output's name still leads to that directory, so after a swap every output
// lands whole in the directory now under the name, made by it, and more than were expected land too.
TEST_F(FilesTest, OutputsExpectedInADirectoryFollowItsNameAndNeverRunShort) {
    auto open_fds = [] {
        return std::distance(stdfs::directory_iterator("/proc/self/fd"), stdfs::directory_iterator{});
    };
    const auto before = open_fds();
    auto put = [&](const std::string& name) {
        std::unique_ptr<FileHandle> o;
        ASSERT_EQ(fs->create_output(EntryName::in("C:\\DST", name), o), DosResult::ok) << name;
        size_t n = 0;
        ASSERT_EQ(fs->write_file(*o, name.data(), name.size(), n), DosResult::ok);
        ASSERT_EQ(fs->commit_output(o, {false, {}}), DosResult::ok) << name;
    };
    t.dir("dst2");
    std::optional<gid_t> other = give_other_group(t.path("dst2"));
    {
        DirectoryHold hold(*fs);
        fs->expect_outputs("C:\\DST", 2);
        put("A0");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the other one is ready there
        stdfs::rename(t.path("dst"), t.path("dst.old"));
        stdfs::rename(t.path("dst2"), t.path("dst"));
        fs->expect_outputs("C:\\DST", 1);
        for (int i = 1; i < 5; ++i) put("B" + std::to_string(i));
    }
    EXPECT_EQ(t.read("dst.old/A0"), "A0");
    for (int i = 1; i < 5; ++i) EXPECT_EQ(t.read("dst/B" + std::to_string(i)), "B" + std::to_string(i));
    EXPECT_EQ(std::distance(stdfs::directory_iterator(t.path("dst.old")), stdfs::directory_iterator{}), 1);
    EXPECT_EQ(std::distance(stdfs::directory_iterator(t.path("dst")), stdfs::directory_iterator{}), 4);
    for (int i = 1; other && i < 5; ++i) EXPECT_EQ(group_of(t.path("dst/B" + std::to_string(i))), *other) << i;
    fs.reset();
    EXPECT_EQ(open_fds(), before);
}

TEST_F(FilesTest, CopyDataStopsAtTheLimitAndAtTheEnd) {
    std::unique_ptr<FileHandle> in, out;
    ASSERT_EQ(fs->open_file("C:\\SRC\\DATA.BIN", OpenMode::read, in), DosResult::ok);
    ASSERT_EQ(fs->create_file("D:\\DATA.BIN", out), DosResult::ok);
    uint64_t size = 0, copied = 0, total = 0;
    ASSERT_EQ(fs->file_size(*in, size), DosResult::ok);
    EXPECT_EQ(size, 300003u);
    do {
        ASSERT_EQ(fs->copy_data(*in, *out, 65536, copied), DosResult::ok);
        EXPECT_LE(copied, 65536u);
        total += copied;
    } while (copied == 65536);
    EXPECT_EQ(total, size);
    ASSERT_EQ(fs->close_file(out), DosResult::ok);
    EXPECT_EQ(t.read("dst/DATA.BIN"), t.read("src/data.bin"));

    // A partial output is cut back and removed.
    ASSERT_EQ(fs->open_file("D:\\DATA.BIN", OpenMode::read_write, out), DosResult::ok);
    ASSERT_EQ(fs->truncate_file(*out, 10), DosResult::ok);
    ASSERT_EQ(fs->file_size(*out, size), DosResult::ok);
    EXPECT_EQ(size, 10u);
    uint64_t pos = 0;
    ASSERT_EQ(fs->seek_file(*out, -4, SeekFrom::end, pos), DosResult::ok);
    EXPECT_EQ(pos, 6u);
    char buf[16];
    size_t got = 0;
    ASSERT_EQ(fs->read_file(*out, buf, sizeof buf, got), DosResult::ok);
    EXPECT_EQ(got, 4u);
    ASSERT_EQ(fs->close_file(out), DosResult::ok);
    EXPECT_EQ(fs->close_file(out), DosResult::invalid_handle);
    EXPECT_EQ(fs->remove_file("D:\\DATA.BIN"), DosResult::ok);
    EXPECT_FALSE(stdfs::exists(t.path("dst/DATA.BIN")));
}

TEST_F(FilesTest, HandleStampsAndPathStamps) {
    std::unique_ptr<FileHandle> f;
    ASSERT_EQ(fs->open_file("C:\\SRC\\DATA.BIN", OpenMode::write, f), DosResult::ok);
    uint16_t date = (11 << 9) | (1 << 5) | 2, time = (12 << 11) | (30 << 5) | 5;  // 1991-01-02 12:30:10
    ASSERT_EQ(fs->set_file_stamp(*f, date, time), DosResult::ok);
    uint16_t d2 = 0, t2 = 0;
    ASSERT_EQ(fs->get_file_stamp(*f, d2, t2), DosResult::ok);
    EXPECT_EQ(d2, date);
    EXPECT_EQ(t2, time);
    ASSERT_EQ(fs->get_stamp("C:\\SRC\\DATA.BIN", d2, t2), DosResult::ok);
    EXPECT_EQ(d2, date);
    ASSERT_EQ(fs->set_stamp("C:\\SRC", date, time), DosResult::ok);  // directories too
    ASSERT_EQ(fs->get_stamp("C:\\SRC", d2, t2), DosResult::ok);
    EXPECT_EQ(t2, time);
}

TEST_F(FilesTest, RenameMovesAndKeepsTheHostName) {
    ASSERT_EQ(fs->rename(notes(), "C:\\DST\\" + dos_alias("notes.markdown")), DosResult::ok);
    EXPECT_TRUE(stdfs::exists(t.path("dst/notes.markdown")));
    ASSERT_EQ(fs->rename("C:\\DST\\" + dos_alias("notes.markdown"), "C:\\DST\\Notes.md"), DosResult::ok);
    EXPECT_TRUE(stdfs::exists(t.path("dst/Notes.md")));
    // The entry's own DOS name typed in another case changes the case of the host name.
    EXPECT_EQ(fs->rename("C:\\DST\\NOTES.MD", "C:\\DST\\notes.md"), DosResult::ok);
    EXPECT_TRUE(stdfs::exists(t.path("dst/notes.md")));
    EXPECT_FALSE(stdfs::exists(t.path("dst/Notes.md")));
    EXPECT_EQ(fs->rename("C:\\DST\\NOTES.MD", "C:\\SRC\\DATA.BIN"), DosResult::file_exists);
    EXPECT_EQ(fs->rename("C:\\DST\\NOTES.MD", "D:\\X.MD"), DosResult::not_same_device);
    EXPECT_EQ(fs->rename("C:\\DST\\NONE.MD", "C:\\DST\\X.MD"), DosResult::file_not_found);
    ASSERT_EQ(fs->rename("C:\\DST", "C:\\DEST"), DosResult::ok);
    EXPECT_TRUE(stdfs::exists(t.path("DEST/notes.md")));
}

TEST_F(FilesTest, DirectoriesAndDeletesFollowDosRules) {
    EXPECT_EQ(fs->make_directory("C:\\DST\\NewDir"), DosResult::ok);
    EXPECT_TRUE(stdfs::is_directory(t.path("dst/NewDir")));
    EXPECT_EQ(fs->make_directory("C:\\DST\\NEWDIR"), DosResult::file_exists);
    t.file("dst/NewDir/inside.txt");
    EXPECT_EQ(fs->remove_directory("C:\\DST\\NEWDIR"), DosResult::access_denied);  // not empty
    ASSERT_EQ(fs->change_directory("C:\\DST\\NEWDIR"), DosResult::ok);
    ASSERT_EQ(fs->set_attributes("INSIDE.TXT", kAttrReadOnly), DosResult::ok);
    EXPECT_EQ(fs->remove_file("INSIDE.TXT"), DosResult::access_denied);
    std::unique_ptr<FileHandle> f;
    EXPECT_EQ(fs->open_file("INSIDE.TXT", OpenMode::write, f), DosResult::access_denied);
    EXPECT_EQ(fs->create_file("INSIDE.TXT", f), DosResult::access_denied);
    ASSERT_EQ(fs->set_attributes("INSIDE.TXT", 0), DosResult::ok);
    EXPECT_EQ(fs->remove_file("INSIDE.TXT"), DosResult::ok);
    EXPECT_EQ(fs->remove_directory("C:\\DST\\NEWDIR"), DosResult::current_directory);
    ASSERT_EQ(fs->change_directory(".."), DosResult::ok);
    EXPECT_EQ(fs->remove_directory("NEWDIR"), DosResult::ok);
    EXPECT_EQ(fs->remove_file("C:\\DST"), DosResult::access_denied);
    EXPECT_EQ(fs->remove_directory("C:\\SRC\\DATA.BIN"), DosResult::path_not_found);
    EXPECT_EQ(fs->open_file("C:\\SRC", OpenMode::read, f), DosResult::access_denied);
}

TEST_F(FilesTest, NamesCreatedHereAreFoundAtOnce) {
    // The kept name table follows changes made through the view, also within one clock tick.
    for (int i = 0; i < 50; ++i) {
        std::string name = "C:\\DST\\F" + std::to_string(i) + ".TXT";
        ASSERT_EQ(write(name, "x"), DosResult::ok) << name;
        ASSERT_TRUE(fs->host_path(name)) << name;
        if (i % 2) {
            ASSERT_EQ(fs->remove_file(name), DosResult::ok) << name;
            ASSERT_FALSE(fs->host_path(name)) << name;
        }
    }
    ASSERT_EQ(write("C:\\DST\\LONG NAME", "x"), DosResult::path_not_found);
    std::unique_ptr<FileHandle> out;
    ASSERT_EQ(fs->create_output(EntryName::in("C:\\DST", "notes.markdown"), out), DosResult::ok);
    ASSERT_EQ(fs->commit_output(out, {}), DosResult::ok);
    EXPECT_TRUE(fs->host_path("C:\\DST\\" + dos_alias("notes.markdown")));
}

TEST(DosErrors, HostFailuresBecomeDosResults) {
    struct Case { int err; IoSide side; DosResult result; } cases[] = {
        {EROFS, IoSide::write, DosResult::write_protected}, {EIO, IoSide::read, DosResult::read_fault},
        {EIO, IoSide::write, DosResult::write_fault},       {ENOSPC, IoSide::write, DosResult::disk_full},
        {ENOENT, IoSide::read, DosResult::file_not_found},  {EACCES, IoSide::read, DosResult::access_denied},
        {EPERM, IoSide::write, DosResult::access_denied},   {EEXIST, IoSide::write, DosResult::file_exists},
        {ENOTEMPTY, IoSide::write, DosResult::access_denied}, {EXDEV, IoSide::write, DosResult::not_same_device},
        {ENOMEDIUM, IoSide::read, DosResult::drive_not_ready}, {12345, IoSide::read, DosResult::access_denied},
    };
    for (const Case& c : cases) EXPECT_EQ(dos_result_from_errno(c.err, c.side), c.result) << c.err;
}

TEST(DosErrors, PermissionFailuresOfTheHost) {
    kelpo::testing::PermissionBitsHold bits;
    if (!bits.holding()) GTEST_SKIP() << bits.why_not();
    TempTree t;
    t.file("locked.txt", "x");
    t.file("ro/inside.txt", "x");
    stdfs::permissions(t.path("locked.txt"), stdfs::perms::none);
    stdfs::permissions(t.path("ro"), stdfs::perms::owner_read | stdfs::perms::owner_exec);
    DosFs fs({{'C', t.root()}}, t.root());
    std::unique_ptr<FileHandle> f;
    EXPECT_EQ(fs.open_file("C:\\LOCKED.TXT", OpenMode::read, f), DosResult::access_denied);
    EXPECT_EQ(fs.create_file("C:\\RO\\NEW.TXT", f), DosResult::access_denied);
    EXPECT_EQ(fs.make_directory("C:\\RO\\NEW"), DosResult::access_denied);
    EXPECT_EQ(fs.remove_file("C:\\RO\\INSIDE.TXT"), DosResult::access_denied);
    EXPECT_EQ(fs.rename("C:\\RO\\INSIDE.TXT", "C:\\RO\\OTHER.TXT"), DosResult::access_denied);
}

// Opening for reading trusts what a kept directory table says only while the directory is
// unchanged: an entry replaced or removed by someone else is seen as it is now.
TEST_F(FilesTest, OpenForReadingSeesEntriesChangedElsewhere) {
    std::unique_ptr<FileHandle> f;
    ASSERT_EQ(fs->open_file("C:\\SRC\\DATA.BIN", OpenMode::read, f), DosResult::ok);
    ASSERT_EQ(fs->close_file(f), DosResult::ok);
    stdfs::remove(t.path("src/data.bin"));
    stdfs::create_directory(t.path("src/data.bin"));
    EXPECT_EQ(fs->open_file("C:\\SRC\\DATA.BIN", OpenMode::read, f), DosResult::access_denied);
    stdfs::remove(t.path("src/data.bin"));
    EXPECT_EQ(fs->open_file("C:\\SRC\\DATA.BIN", OpenMode::read, f), DosResult::file_not_found);
    t.file("src/data.bin", "back");
    ASSERT_EQ(fs->open_file("C:\\SRC\\DATA.BIN", OpenMode::read, f), DosResult::ok);
    char buf[8] = {};
    size_t got = 0;
    EXPECT_EQ(fs->read_file(*f, buf, sizeof buf, got), DosResult::ok);
    EXPECT_EQ(std::string(buf, got), "back");
}
