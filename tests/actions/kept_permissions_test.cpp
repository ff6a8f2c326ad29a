// What an F5 run does to the permissions and owners of the files it works on, and to files that
// are not what was listed: copies take the source's bits less the umask, moves and work in place
// keep mode, owner, group and extended attributes; a link is never broken by work in place; a
// name that leads to another file than the one listed is left alone; a file of the kernel's own
// file systems is copied with its data.
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "actions/actions_fixture.h"
#include "actions/copy_local_file.h"
#include "toolkit/keys.h"

namespace kelpo::testing {
namespace {

constexpr uid_t kOtherUser = 1000;
constexpr gid_t kOtherGroup = 1000;

struct KeptPermissions : ActionsFixture {
    bool privileged = platform::DosFs::privileged();
    mode_t umask_now() const {
        mode_t m = ::umask(022);
        ::umask(m);
        return m;
    }
    // A file with a mode, the other user as owner where that can be given, and a note.
    void make(const fs::path& p, mode_t mode, const std::string& content = "secret text") {
        write_file(p, content);
        ASSERT_EQ(::setxattr(p.c_str(), "user.note", "kept", 4, 0), 0);
        if (privileged) {
            ASSERT_EQ(::chown(p.c_str(), kOtherUser, kOtherGroup), 0);
        }
        ASSERT_EQ(::chmod(p.c_str(), mode), 0);
    }
    struct stat state(const fs::path& p) const {
        struct stat st {};
        EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
        return st;
    }
    std::string note(const fs::path& p) const {
        char buf[16];
        ssize_t n = ::lgetxattr(p.c_str(), "user.note", buf, sizeof buf);
        return n < 0 ? "" : std::string(buf, static_cast<size_t>(n));
    }
    // The mode, owner and note of a file that keeps what it had.
    void expect_kept(const fs::path& p, mode_t mode) {
        struct stat st = state(p);
        EXPECT_EQ(st.st_mode & 07777, mode) << p;
        EXPECT_EQ(st.st_uid, privileged ? kOtherUser : ::geteuid()) << p;
        EXPECT_EQ(st.st_gid, privileged ? kOtherGroup : ::getegid()) << p;
        EXPECT_EQ(note(p), "kept") << p;
    }
};

TEST_F(KeptPermissions, CopiesTakeTheSourceBitsLessTheUmaskAndMovesKeepEverything) {
    make(src("RUN.SH"), 0755);
    make(src("KEY.TXT"), 0600);
    make(src("MOVED.TXT"), 0600);
    load_both();
    mark(session.pane1, "RUN.SH", 'C');
    mark(session.pane1, "KEY.TXT", 'C');
    mark(session.pane1, "MOVED.TXT", 'M');
    run();
    EXPECT_EQ(state(dst("RUN.SH")).st_mode & 07777, 0755 & ~umask_now());
    EXPECT_EQ(state(dst("KEY.TXT")).st_mode & 07777, 0600u);
    EXPECT_EQ(state(dst("KEY.TXT")).st_uid, ::geteuid());  // a copy is the copier's
    EXPECT_FALSE(fs::exists(src("MOVED.TXT")));
    expect_kept(dst("MOVED.TXT"), 0600);
}

// S, U, E and N in place, in turn on one file: each keeps its mode, owner, group and note.
TEST_F(KeptPermissions, WorkInPlaceKeepsModeOwnerAndAttributes) {
    std::string text;
    for (int i = 0; i < 200; ++i) text += "a line that squeezes well\n";
    make(dst("SECRET.TXT"), 0600, text);
    for (char mark_letter : {'S', 'U', 'E', 'N'}) {
        SCOPED_TRACE(mark_letter);
        std::string before = read_file(dst("SECRET.TXT"));
        load_both();
        mark(session.pane2, "SECRET.TXT", mark_letter);
        if (mark_letter == 'E' || mark_letter == 'N') password("pw");
        answer('O');  // the output is the file itself
        run();
        EXPECT_NE(read_file(dst("SECRET.TXT")), before);
        expect_kept(dst("SECRET.TXT"), 0600);
    }
    EXPECT_EQ(read_file(dst("SECRET.TXT")), text);
}

TEST_F(KeptPermissions, ReadOnlyStaysReadOnlyInPlaceWithBothPanesOnOneDirectory) {
    make(src("RO.TXT"), 0444, "plain text");
    session.pane2.path = session.pane1.path;
    load_both();
    mark(session.pane1, "RO.TXT", 'E');
    password("pw");
    answer('O');
    run();
    EXPECT_NE(read_file(src("RO.TXT")), "plain text");
    expect_kept(src("RO.TXT"), 0444);
    uint8_t attr = 0;
    ASSERT_EQ(dosfs.get_attributes("C:\\SRC\\RO.TXT", attr), platform::DosResult::ok);
    EXPECT_TRUE(attr & platform::kAttrReadOnly);
}

TEST_F(KeptPermissions, LinksAreRefusedInPlaceAndStayLinks) {
    write_file(dst("REAL.TXT"), "real text");
    fs::create_symlink("REAL.TXT", dst("LINK.TXT"));
    write_file(dst("HARD.TXT"), "shared text");
    fs::create_hard_link(dst("HARD.TXT"), dst("OTHER.TXT"));
    for (const char* name : {"LINK.TXT", "HARD.TXT"}) {
        SCOPED_TRACE(name);
        console.screens.clear();
        load_both();
        mark(session.pane2, name, 'E');
        password("pw");
        answer('O');
        answer(keys::Enter);  // the Processing Error box
        run();
        EXPECT_TRUE(shown("a link: not in place."));
    }
    EXPECT_TRUE(fs::is_symlink(dst("LINK.TXT")));
    EXPECT_EQ(read_file(dst("REAL.TXT")), "real text");
    EXPECT_EQ(state(dst("HARD.TXT")).st_ino, state(dst("OTHER.TXT")).st_ino);
    EXPECT_EQ(read_file(dst("OTHER.TXT")), "shared text");
}

// The directory listed is renamed away and another put in its place before F5: what the new
// one holds under the listed name is not the file listed, and stays as it is.
TEST_F(KeptPermissions, ASwappedDirectoryKeepsItsNewcomers) {
    struct Case {
        char mark;
        bool in_path2;  // S works in place in Path 2
        const char* text;
    };
    for (Case c : {Case{'D', false, "Not the file listed."}, Case{'M', false, "Not the file listed."},
                   Case{'S', true, "not the file listed."}}) {
        SCOPED_TRACE(c.mark);
        fs::remove_all(root.path() / "WORK");
        fs::remove_all(root.path() / "OLD");
        write_file(root.path() / "WORK" / "A.TXT", std::string(2000, 'a'));
        panes::Pane& pane = c.in_path2 ? session.pane2 : session.pane1;
        std::string kept_path = pane.path;
        pane.path = "C:\\WORK";
        load_both();
        mark(pane, "A.TXT", c.mark);
        fs::rename(root.path() / "WORK", root.path() / "OLD");
        write_file(root.path() / "WORK" / "A.TXT", std::string(2000, 'n'));
        console.screens.clear();
        if (c.in_path2) answer('O');
        answer(keys::Enter);  // the Processing Error box
        run();
        EXPECT_TRUE(shown(c.text));
        EXPECT_EQ(read_file(root.path() / "WORK" / "A.TXT"), std::string(2000, 'n'));
        EXPECT_EQ(read_file(root.path() / "OLD" / "A.TXT"), std::string(2000, 'a'));
        EXPECT_FALSE(fs::exists(dst("A.TXT")));
        pane.path = kept_path;
    }
}

// A file of the kernel's whose size reads 0 is copied with all it holds.
TEST_F(KeptPermissions, AProcFileIsCopiedWithItsData) {
    platform::DosFs with_proc({{'C', root.str()}, {'P', "/proc/sys/kernel"}}, root.str());
    std::string expected = read_file("/proc/sys/kernel/ostype");
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(state("/proc/sys/kernel/ostype").st_size, 0);
    EXPECT_EQ(actions::copy_local_file(with_proc, "P:\\OSTYPE", "C:\\DST\\OSTYPE"), actions::kCopyOk);
    EXPECT_EQ(read_file(dst("OSTYPE")), expected);
}

}  // namespace
}  // namespace kelpo::testing
