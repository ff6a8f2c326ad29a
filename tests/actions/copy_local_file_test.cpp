// The copy engine alone, and a full disk met for real on a small tmpfs.
#include <sys/stat.h>

#include <algorithm>

#include "actions/actions_fixture.h"
#include "actions/copy_local_file.h"
#include "actions/passes.h"
#include "support/tmpfs_mount.h"
#include "toolkit/keys.h"

namespace kelpo::testing {
namespace {

using actions::copy_local_file;

using CopyLocalFile = ActionsFixture;

std::string pattern_bytes(size_t n) {
    std::string s(n, '\0');
    uint32_t x = 12345;
    for (auto& c : s) {
        x = x * 1103515245 + 12345;
        c = static_cast<char>(x >> 16);
    }
    return s;
}

TEST_F(CopyLocalFile, CopiesFilesAroundTheSliceSizeExactly) {
    constexpr size_t kSlice = 8u << 20;  // the bytes between two progress calls
    for (size_t n : {size_t{0}, size_t{1}, size_t{65535}, size_t{65536}, size_t{524288}, kSlice, kSlice + 1,
                     size_t{2} * kSlice + 77}) {
        std::string data = pattern_bytes(n);
        write_file(src("F.BIN"), data);
        fs::remove(dst("F.BIN"));
        EXPECT_EQ(copy_local_file(dosfs, "C:\\SRC\\F.BIN", "C:\\DST\\F.BIN"), 0) << n;
        EXPECT_EQ(read_file(dst("F.BIN")), data) << n;
    }
}

TEST_F(CopyLocalFile, ALargeFileReportsProgressOnTheWay) {
    write_file(src("F.BIN"), pattern_bytes(20u << 20));
    std::vector<uint64_t> seen_bytes;
    EXPECT_EQ(copy_local_file(dosfs, "C:\\SRC\\F.BIN", "C:\\DST\\F.BIN", {}, [&](uint64_t n) { seen_bytes.push_back(n); }), 0);
    ASSERT_FALSE(seen_bytes.empty());
    EXPECT_TRUE(std::is_sorted(seen_bytes.begin(), seen_bytes.end()));
    EXPECT_LE(seen_bytes.back(), uint64_t{20} << 20);
    EXPECT_EQ(fs::file_size(dst("F.BIN")), uint64_t{20} << 20);
}

// A file that grows while it is copied (a log being written) is copied to its end, not cut at
// the size it had when the copy opened it.
TEST_F(CopyLocalFile, AFileThatGrowsMeanwhileIsCopiedToItsEnd) {
    std::string data = pattern_bytes(9u << 20);
    write_file(src("LOG.TXT"), data);
    bool grown = false;
    auto grow = [&](uint64_t) {
        if (grown) return;
        grown = true;
        std::ofstream(src("LOG.TXT"), std::ios::binary | std::ios::app) << "tail written meanwhile";
    };
    EXPECT_EQ(copy_local_file(dosfs, "C:\\SRC\\LOG.TXT", "C:\\DST\\LOG.TXT", {}, grow), actions::kCopyOk);
    EXPECT_TRUE(grown);
    EXPECT_EQ(read_file(dst("LOG.TXT")), data + "tail written meanwhile");
}

TEST_F(CopyLocalFile, TheCopyOfAListedEntryKeepsItsHostName) {
    write_file(src("notes.markdown"), "# notes");
    load(session.pane1);
    ASSERT_EQ(session.pane1.file_list.size(), 1u);
    const panes::FileEntry& e = *session.pane1.file_list[0];
    EXPECT_EQ(copy_local_file(dosfs, actions::entry_name("C:\\SRC", e), actions::entry_name("C:\\DST", e)), 0);
    EXPECT_EQ(read_file(dst("notes.markdown")), "# notes");
}

// A sparse file is copied as its data and its holes, not as the zeros the holes read as.
TEST_F(CopyLocalFile, ASparseFileKeepsItsHoles) {
    constexpr uint64_t kSize = uint64_t{5} << 30;
    {
        std::ofstream(src("SPARSE.IMG"), std::ios::binary);
    }
    fs::resize_file(src("SPARSE.IMG"), kSize);
    {
        std::fstream f(src("SPARSE.IMG"), std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(std::streamoff{1} << 30);
        f << std::string(4096, 'd');
    }
    struct stat before {};
    ASSERT_EQ(::stat(src("SPARSE.IMG").c_str(), &before), 0);
    if (static_cast<uint64_t>(before.st_blocks) * 512 >= kSize) GTEST_SKIP() << "this file system keeps no holes";
    ASSERT_EQ(copy_local_file(dosfs, "C:\\SRC\\SPARSE.IMG", "C:\\DST\\SPARSE.IMG"), actions::kCopyOk);
    struct stat after {};
    ASSERT_EQ(::stat(dst("SPARSE.IMG").c_str(), &after), 0);
    EXPECT_EQ(static_cast<uint64_t>(after.st_size), kSize);
    EXPECT_LE(after.st_blocks, before.st_blocks + 64);
    std::ifstream in(dst("SPARSE.IMG"), std::ios::binary);
    std::string around(8192, '?');
    in.seekg((std::streamoff{1} << 30) - 4096);
    in.read(around.data(), 8192);
    EXPECT_EQ(around, std::string(4096, '\0') + std::string(4096, 'd'));
}

TEST_F(CopyLocalFile, ResultCodesAndNothingLeftBehind) {
    write_file(src("A.TXT"), "alpha");
    write_file(dst("B.TXT"), "keep me");
    EXPECT_EQ(copy_local_file(dosfs, "C:\\SRC\\NONE.TXT", "C:\\DST\\NONE.TXT"), actions::kCopyOpenInput);
    EXPECT_FALSE(fs::exists(dst("NONE.TXT")));
    // An existing output is never truncated.
    EXPECT_EQ(copy_local_file(dosfs, "C:\\SRC\\A.TXT", "C:\\DST\\B.TXT"), actions::kCopyOpenOutput);
    EXPECT_EQ(read_file(dst("B.TXT")), "keep me");
    // A file onto itself, also through another drive letter.
    EXPECT_EQ(copy_local_file(dosfs, "C:\\SRC\\A.TXT", "D:\\SRC\\A.TXT"), actions::kCopyOpenOutput);
    EXPECT_EQ(read_file(src("A.TXT")), "alpha");
    EXPECT_EQ(copy_local_file(dosfs, "C:\\SRC\\A.TXT", "C:\\NODIR\\A.TXT"), actions::kCopyOpenOutput);
}

TEST_F(CopyLocalFile, AFailedWriteRemovesThePartialOutputAndKeepsTheInput) {
    ScratchDir mount_point;
    TmpfsMount tmpfs(mount_point.str(), 256 * 1024);
    if (!tmpfs.mounted()) GTEST_SKIP() << tmpfs.why_not();
    platform::DosFs two(std::vector<platform::DriveMapping>{{'C', root.str()}, {'E', mount_point.str()}}, root.str());
    std::string data = pattern_bytes(1024 * 1024);
    write_file(src("BIG.BIN"), data);
    EXPECT_EQ(copy_local_file(two, "C:\\SRC\\BIG.BIN", "E:\\BIG.BIN"), actions::kCopyWrite);
    EXPECT_FALSE(fs::exists(mount_point.path() / "BIG.BIN"));
    EXPECT_EQ(read_file(src("BIG.BIN")), data);
}

// The destination is a 1 MiB tmpfs on drive E:.
struct DiskFull : ActionsFixture {
    DiskFull() : tmpfs(mount_point.str(), 1024 * 1024) {}
    void SetUp() override {
        if (!tmpfs.mounted()) GTEST_SKIP() << tmpfs.why_not();
        // A fresh DOS view with E: for the tmpfs; the session keeps using the fixture's.
        dosfs2 = std::make_unique<platform::DosFs>(
            std::vector<platform::DriveMapping>{{'C', root.str()}, {'E', mount_point.str()}}, root.str());
        session2 = std::make_unique<panes::Session>(ui, *dosfs2, panes::dos_flavour());
        session2->pane1.path = "C:\\SRC";
        session2->pane1.drive = 3;
        session2->pane2.path = "E:\\";
        session2->pane2.drive = 5;
    }
    ScratchDir mount_point;
    TmpfsMount tmpfs;
    std::unique_ptr<platform::DosFs> dosfs2;
    std::unique_ptr<panes::Session> session2;

    void load2() {
        // load() works on the fixture's DOS view, which sees the same C: directory.
        load(session2->pane1);
    }
    int run2() {
        idle();
        return actions::process_marks(*session2, printer);
    }
};

TEST_F(DiskFull, ALaterFileThatFitsGoesFirstThenTheBigOneIsOfferedAgain) {
    write_file(src("A_BIG.BIN"), pattern_bytes(2 * 1024 * 1024));
    write_file(src("B_SMALL.TXT"), "small");
    load2();
    mark(session2->pane1, "A_BIG.BIN", 'C');
    mark(session2->pane1, "B_SMALL.TXT", 'C');
    answer('i');          // Disk Full for the big file, once nothing else fits
    answer(keys::Enter);  // the Processing Error box
    run2();
    EXPECT_EQ(read_file(mount_point.path() / "B_SMALL.TXT"), "small");
    EXPECT_FALSE(fs::exists(mount_point.path() / "A_BIG.BIN"));
    EXPECT_TRUE(seen("This Diskette is full - Insert new, blank diskette"));
    EXPECT_TRUE(seen("Unknown Error = -1"));
    EXPECT_TRUE(fs::exists(src("A_BIG.BIN")));
}

// A move from a file system that turned read-only: the copy is made, the input cannot be deleted,
// and the run says so instead of counting a move that left the file in both places.
TEST_F(DiskFull, AMoveWhoseInputCannotBeDeletedIsAnError) {
    write_file(mount_point.path() / "A.TXT", "moving");
    if (!tmpfs.remount_read_only()) GTEST_SKIP() << "remounting read-only is not allowed here";
    session2->pane1.path = "E:\\";
    session2->pane1.drive = 5;
    session2->pane2.path = "C:\\DST";
    session2->pane2.drive = 3;
    auto e = std::make_shared<panes::FileEntry>();
    e->name = "A.TXT";
    e->size = 6;
    e->attr = platform::kAttrArchive;
    session2->pane1.file_list = {e};
    session2->pane1.last_file = 0;
    mark(session2->pane1, "A.TXT", 'M');
    answer(keys::Enter);  // the Processing Error box
    run2();
    EXPECT_EQ(read_file(dst("A.TXT")), "moving");
    EXPECT_EQ(read_file(mount_point.path() / "A.TXT"), "moving");
    EXPECT_TRUE(seen("Error deleting Input."));
}

// O at File Exists, then the disk is full: the old file stays whether the room check stops the
// copy (Disk Full, I) or the disk fills during the copy (the room the old file gives back at the
// rename is counted, but the new file needs its own room while both exist).
TEST_F(DiskFull, AnOverwriteThatFindsTheDiskFullKeepsTheOldFile) {
    struct Case {
        const char* what;
        size_t size;
        bool prompt;
    } cases[] = {{"too big for the room check", 2 * 1024 * 1024, true}, {"fills the disk on the way", 900 * 1024, false}};
    for (const Case& c : cases) {
        std::string old = pattern_bytes(600 * 1024);
        write_file(mount_point.path() / "A.BIN", old);
        write_file(src("A.BIN"), pattern_bytes(c.size));
        load2();
        mark(session2->pane1, "A.BIN", 'C');
        answer('O');
        if (c.prompt) answer('i');
        answer(keys::Enter);  // the Processing Error box
        run2();
        EXPECT_EQ(read_file(mount_point.path() / "A.BIN"), old) << c.what;
        EXPECT_EQ(seen("This Diskette is full"), c.prompt) << c.what;
        EXPECT_EQ(std::distance(fs::directory_iterator(mount_point.path()), fs::directory_iterator()), 1) << c.what;
        console.screens.clear();
    }
}

// The room is that of the file system the destination directory is on, also when that one is
// mounted inside a drive rather than at its root.
TEST_F(DiskFull, TheRoomCheckLooksAtAFileSystemMountedInsideTheDrive) {
    ScratchDir inside_root;
    fs::create_directories(inside_root.path() / "SRC");
    fs::create_directories(inside_root.path() / "MNT");
    TmpfsMount inner((inside_root.path() / "MNT").string(), 1024 * 1024);
    if (!inner.mounted()) GTEST_SKIP() << inner.why_not();
    platform::DosFs one(std::vector<platform::DriveMapping>{{'C', inside_root.str()}}, inside_root.str());
    panes::Session s(ui, one, panes::dos_flavour());
    s.pane1.path = "C:\\SRC";
    s.pane2.path = "C:\\MNT";
    s.pane1.drive = s.pane2.drive = 3;
    write_file(inside_root.path() / "SRC" / "BIG.BIN", pattern_bytes(2 * 1024 * 1024));
    auto e = std::make_shared<panes::FileEntry>();
    e->name = e->host_name = "BIG.BIN";
    e->size = 2 * 1024 * 1024;
    e->attr = platform::kAttrArchive;
    e->mark = 'C';
    s.pane1.file_list = {e};
    s.pane1.last_file = 0;
    s.pane1.stats->copies = 1;
    answer('i');
    answer(keys::Enter);  // the Processing Error box
    idle();
    actions::process_marks(s, printer);
    EXPECT_TRUE(seen("This Diskette is full"));
    EXPECT_FALSE(fs::exists(inside_root.path() / "MNT" / "BIG.BIN"));
    EXPECT_TRUE(fs::is_empty(inside_root.path() / "MNT"));
}

TEST_F(DiskFull, AnyOtherKeyTriesAgainAndQEndsTheCopy) {
    write_file(src("A_BIG.BIN"), pattern_bytes(2 * 1024 * 1024));
    load2();
    mark(session2->pane1, "A_BIG.BIN", 'M');
    answer('c');  // still full: asked again
    answer('q');  // the pass ends at once, without the Processing Error box
    run2();
    EXPECT_EQ(console.screens.size(), 2u);
    for (const auto& sc : console.screens) EXPECT_NE(sc.find("or 'Q' to Exit Copy"), std::string::npos);
    EXPECT_TRUE(fs::exists(src("A_BIG.BIN")));  // a move that did not copy keeps its input
}

}  // namespace
}  // namespace kelpo::testing
