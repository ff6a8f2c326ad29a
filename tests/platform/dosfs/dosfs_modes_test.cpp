// Permissions and owners of what the DOS view makes: outputs take them from the file they are
// made from (a copy its bits less the umask, a move and work in place everything) and are their
// owner's alone until they are put in place; work in place never breaks a link and goes only
// over the file it was made from; directories take the mode of the one they come from.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/dosfs/dosfs.h"
#include "support/temp_tree.h"

using namespace kelpo::platform;
using kelpo::testing::TempTree;
namespace stdfs = std::filesystem;

namespace {

constexpr uid_t kOtherUser = 1000;
constexpr gid_t kOtherGroup = 1000;

mode_t current_umask() {
    mode_t m = ::umask(022);
    ::umask(m);
    return m;
}

struct stat state_of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

std::string note_of(const std::string& path) {
    char buf[64];
    ssize_t n = ::lgetxattr(path.c_str(), "user.note", buf, sizeof buf);
    return n < 0 ? std::string() : std::string(buf, static_cast<size_t>(n));
}

// The mode of the output not yet in place that the process holds open in dir (an unnamed file
// or a work file there, with something written: those made ahead are empty); nullopt when there
// is none.
std::optional<mode_t> pending_output_mode(const std::string& dir) {
    for (const auto& e : stdfs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        std::string to = stdfs::read_symlink(e.path(), ec).string();
        if (ec || to.rfind(dir + "/", 0) != 0) continue;
        std::string name = to.substr(dir.size() + 1);
        if (name.rfind("#", 0) != 0 && name.rfind(".~kelpo", 0) != 0) continue;
        struct stat st {};
        if (::stat(e.path().c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) return st.st_mode & 07777;
    }
    return std::nullopt;
}

struct ModesTest : ::testing::Test {
    TempTree t;
    std::unique_ptr<DosFs> fs;
    bool root = DosFs::privileged();
    void SetUp() override {
        t.dir("src");
        t.dir("dst");
        fs = std::make_unique<DosFs>(std::vector<DriveMapping>{{'C', t.root()}}, t.root());
    }
    // A file with a mode, the other user as its owner where that can be given, and a note.
    void make(const std::string& rel, mode_t mode, const std::string& note = "") {
        t.file(rel, "content of " + rel);
        std::string p = t.path(rel);
        if (!note.empty()) {
            ASSERT_EQ(::setxattr(p.c_str(), "user.note", note.data(), note.size(), 0), 0);
        }
        if (root) {
            ASSERT_EQ(::chown(p.c_str(), kOtherUser, kOtherGroup), 0);
        }
        ASSERT_EQ(::chmod(p.c_str(), mode), 0);
    }
    uid_t owner_kept() const { return root ? kOtherUser : ::geteuid(); }
};

}  // namespace

TEST_F(ModesTest, OutputsTakeTheModeOfWhatTheyAreMadeFrom) {
    const mode_t mask = current_umask();
    struct Case {
        const char* what;
        const char* source;   // opened and given as the file the output is made from ("" none)
        const char* target;   // host path of the output
        OutputFrom::Role role;
        mode_t source_mode;
        mode_t expect_mode;
        bool keeps_owner;     // owner, group and the note of the source (or the file replaced)
    };
    const Case cases[] = {
        {"a copied script", "src/run.sh", "dst/run.sh", OutputFrom::Role::copy, 0755, mode_t(0755 & ~mask), false},
        {"a copied secret", "src/key.txt", "dst/key.txt", OutputFrom::Role::copy, 0600, 0600, false},
        {"a script again", "src/run2.sh", "dst/run2.sh", OutputFrom::Role::copy, 0755, mode_t(0755 & ~mask), false},
        {"a move", "src/moved.txt", "dst/moved.txt", OutputFrom::Role::move, 0600, 0600, true},
        {"in place", "src/inplace.txt", "src/inplace.txt", OutputFrom::Role::made_from, 0600, 0600, true},
        {"made from, elsewhere", "src/made.txt", "dst/made.txt", OutputFrom::Role::made_from, 0640,
         mode_t(0640 & ~mask), false},
        {"set-id bits in place", "src/setid", "src/setid", OutputFrom::Role::made_from, 06750, 06750, true},
        {"replacing, from no file", "", "src/received.txt", OutputFrom::Role::made_from, 0640, 0640, true},
        {"new, from no file", "", "dst/new.txt", OutputFrom::Role::made_from, 0, mode_t(0666 & ~mask), false},
    };
    DirectoryHold hold(*fs);  // outputs made ahead too
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string modelled = *c.source ? c.source : c.target;
        if (c.source_mode) make(modelled, c.source_mode, "kept");
        std::unique_ptr<FileHandle> in;
        if (*c.source) {
            ASSERT_EQ(fs->open_file(EntryName::in("C:\\SRC", stdfs::path(c.source).filename().string()), OpenMode::read, in),
                      DosResult::ok);
        }
        std::string dir = stdfs::path(c.target).parent_path().string();
        std::string dos_dir = dir == "src" ? "C:\\SRC" : "C:\\DST";
        std::unique_ptr<FileHandle> out;
        ASSERT_EQ(fs->create_output(EntryName::in(dos_dir, stdfs::path(c.target).filename().string()), out,
                                    {in.get(), c.role}),
                  DosResult::ok);
        size_t put = 0;
        ASSERT_EQ(fs->write_file(*out, "new", 3, put), DosResult::ok);
        // While it is written it is never more open than it will be, nor than its owner's alone
        // where it takes more than permission bits.
        std::optional<mode_t> pending = pending_output_mode(t.path(dir));
        ASSERT_TRUE(pending);
        EXPECT_EQ(*pending & ~(c.keeps_owner ? mode_t(0600) : c.expect_mode), 0u) << std::oct << *pending;
        in.reset();
        ASSERT_EQ(fs->commit_output(out, {true, {}}), DosResult::ok);
        struct stat st = state_of(t.path(c.target));
        EXPECT_EQ(t.read(c.target), "new");
        EXPECT_EQ(st.st_mode & 07777, c.expect_mode);
        EXPECT_EQ(st.st_uid, c.keeps_owner ? owner_kept() : ::geteuid());
        EXPECT_EQ(note_of(t.path(c.target)), c.keeps_owner ? "kept" : "");
    }
}

TEST_F(ModesTest, TheDosBitsApplyOnTopOfTheModeKept) {
    make("src/ro.txt", 0640, "kept");
    std::unique_ptr<FileHandle> in, out;
    ASSERT_EQ(fs->open_file("C:\\SRC\\RO.TXT", OpenMode::read, in), DosResult::ok);
    ASSERT_EQ(fs->create_output("C:\\SRC\\RO.TXT", out, {in.get()}), DosResult::ok);
    ASSERT_EQ(fs->commit_output(out, {true, uint8_t(kAttrReadOnly | kAttrArchive)}), DosResult::ok);
    EXPECT_EQ(state_of(t.path("src/ro.txt")).st_mode & 07777, 0440u);
    EXPECT_EQ(note_of(t.path("src/ro.txt")), "kept");
    uint8_t attr = 0;
    ASSERT_EQ(fs->get_attributes("C:\\SRC\\RO.TXT", attr), DosResult::ok);
    EXPECT_TRUE(attr & kAttrReadOnly);
}

TEST_F(ModesTest, WorkInPlaceNeverBreaksALink) {
    t.file("src/real.txt", "real");
    stdfs::create_symlink("real.txt", t.path("src/link.txt"));
    t.file("src/hard.txt", "shared");
    stdfs::create_hard_link(t.path("src/hard.txt"), t.path("src/other.txt"));
    for (const char* name : {"link.txt", "hard.txt"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<FileHandle> in, out;
        ASSERT_EQ(fs->open_file(EntryName::in("C:\\SRC", name), OpenMode::read, in), DosResult::ok);
        EXPECT_EQ(fs->create_output(EntryName::in("C:\\SRC", name), out, {in.get()}), DosResult::access_denied);
        // Into another directory it is no work in place.
        ASSERT_EQ(fs->create_output(EntryName::in("C:\\DST", name), out, {in.get()}), DosResult::ok);
        ASSERT_EQ(fs->commit_output(out, {true, {}}), DosResult::ok);
    }
    EXPECT_TRUE(stdfs::is_symlink(t.path("src/link.txt")));
    EXPECT_EQ(t.read("src/real.txt"), "real");
    EXPECT_EQ(state_of(t.path("src/hard.txt")).st_ino, state_of(t.path("src/other.txt")).st_ino);
}

TEST_F(ModesTest, AnOutputInPlaceGoesOnlyOverTheFileItWasMadeFrom) {
    t.file("src/a.txt", "listed");
    FindData listed;
    ASSERT_EQ(fs->entry_info(EntryName::in("C:\\SRC", "a.txt"), listed), DosResult::ok);
    std::unique_ptr<FileHandle> in, out;
    ASSERT_EQ(fs->open_file(EntryName::in("C:\\SRC", "a.txt"), OpenMode::read, in), DosResult::ok);
    ASSERT_EQ(fs->create_output(EntryName::in("C:\\SRC", "a.txt", listed.id), out, {in.get()}), DosResult::ok);
    // Another file takes the name while the output is written.
    t.file("src/newcomer.txt", "newcomer");
    stdfs::rename(t.path("src/newcomer.txt"), t.path("src/a.txt"));
    EXPECT_EQ(fs->commit_output(out, {true, {}}), DosResult::entry_changed);
    EXPECT_EQ(t.read("src/a.txt"), "newcomer");
    // Nor is one made over a name that leads elsewhere than the listing showed.
    EXPECT_EQ(fs->create_output(EntryName::in("C:\\SRC", "a.txt", listed.id), out, {in.get()}), DosResult::entry_changed);
    EXPECT_EQ(fs->remove_file(EntryName::in("C:\\SRC", "a.txt", listed.id)), DosResult::entry_changed);
    EXPECT_EQ(t.read("src/a.txt"), "newcomer");
    EXPECT_EQ(std::distance(stdfs::directory_iterator(t.path("src")), stdfs::directory_iterator{}), 1);
}

TEST_F(ModesTest, DirectoriesTakeTheModeOfTheOneTheyComeFrom) {
    const mode_t mask = current_umask();
    struct Case {
        mode_t like;
        mode_t expect;
    };
    // The owner's own bits stay, so that the directory can be filled.
    for (Case c : {Case{0750, mode_t(0750 & ~mask)}, Case{0500, mode_t(0700 & ~mask)}, Case{01777, mode_t(01777 & ~mask)}}) {
        SCOPED_TRACE(c.like);
        std::string name = "d" + std::to_string(c.like);
        t.dir("src/" + name);
        ASSERT_EQ(::chmod(t.path("src/" + name).c_str(), c.like), 0);
        EntryName like = EntryName::in("C:\\SRC", name);
        ASSERT_EQ(fs->make_directory(EntryName::in("C:\\DST", name), &like), DosResult::ok);
        EXPECT_EQ(state_of(t.path("dst/" + name)).st_mode & 07777, c.expect);
    }
}
