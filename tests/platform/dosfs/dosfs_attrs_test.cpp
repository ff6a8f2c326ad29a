// Attribute bits: read-only from the owner's write permission, hidden from a leading dot or the
// stored bit, and the stored bits in user.DOSATTRIB as hex text.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/dosfs/dosfs.h"
#include "support/temp_tree.h"

using namespace kelpo::platform;
using kelpo::testing::TempTree;
namespace stdfs = std::filesystem;

namespace {

// Maps a temporary host tree as drive C and checks attribute bytes from both sides: what the view
// reports, and what a set leaves on the host as permission bits and as hex text in an extended
// attribute. The fixture builds a new tree and view for each test, so bits changed in one cannot
// reach the next. Tests that rely on the stored text skip where the file system has no user
// extended attributes.
struct AttrsTest : ::testing::Test {
    TempTree t;
    std::unique_ptr<DosFs> fs;
    void SetUp() override {
        t.file("plain.txt");
        t.file(".profile");
        t.dir("sub");
        fs = std::make_unique<DosFs>(std::vector<DriveMapping>{{'C', t.root()}}, t.root());
    }
    uint8_t attr(const std::string& dos) {
        // Starts with all bits set, a value no test expects, so a call that leaves the byte
        // unwritten cannot pass.
        uint8_t a = 0xFF;
        EXPECT_EQ(fs->get_attributes(dos, a), DosResult::ok) << dos;
        return a;
    }
};

}  // namespace

TEST_F(AttrsTest, DefaultsFromTheHost) {
    EXPECT_EQ(attr("C:\\PLAIN.TXT"), kAttrArchive);
    EXPECT_EQ(attr("C:\\SUB"), kAttrDirectory);
    EXPECT_EQ(attr("C:\\" + dos_alias(".profile")), kAttrArchive | kAttrHidden);
    EXPECT_EQ(attr("C:\\"), kAttrDirectory);
    uint8_t a;
    EXPECT_EQ(fs->get_attributes("C:\\NONE.TXT", a), DosResult::file_not_found);
}

TEST_F(AttrsTest, ReadOnlyIsTheOwnerWriteBit) {
    // Grants all three write bits first, whatever the umask left, so the check below proves that
    // each one was cleared.
    stdfs::permissions(t.path("plain.txt"), stdfs::perms::all);
    ASSERT_EQ(fs->set_attributes("C:\\PLAIN.TXT", kAttrReadOnly | kAttrArchive), DosResult::ok);
    auto p = stdfs::status(t.path("plain.txt")).permissions();
    EXPECT_EQ(p & (stdfs::perms::owner_write | stdfs::perms::group_write | stdfs::perms::others_write),
              stdfs::perms::none);
    EXPECT_EQ(attr("C:\\PLAIN.TXT"), kAttrReadOnly | kAttrArchive);
    ASSERT_EQ(fs->set_attributes("C:\\PLAIN.TXT", kAttrArchive), DosResult::ok);
    p = stdfs::status(t.path("plain.txt")).permissions();
    EXPECT_NE(p & stdfs::perms::owner_write, stdfs::perms::none);
    EXPECT_EQ(p & stdfs::perms::group_write, stdfs::perms::none);  // only the owner's comes back
    EXPECT_EQ(attr("C:\\PLAIN.TXT"), kAttrArchive);
}

TEST_F(AttrsTest, StoredBitsRoundTripThroughDosattrib) {
    if (!kelpo::testing::xattrs_supported(t.root())) GTEST_SKIP() << "no user extended attributes here";
    // The text is the sum of the bits in hex: 0x80 + 0x04 + 0x01 gives "0x85". The cases run in
    // order on one file, so the zero case also shows that read-only is lifted again and that a
    // stored zero is not taken for the archive default.
    struct Case { uint8_t set; uint8_t read; const char* text; } cases[] = {
        {kAttrHidden | kAttrSystem | kAttrArchive, kAttrHidden | kAttrSystem | kAttrArchive, "0x26"},
        {kAttrReadOnly | kAttrArchive, kAttrReadOnly | kAttrArchive, "0x21"},
        {kAttrReadOnly | kAttrSystem | kAttrShareable, kAttrReadOnly | kAttrSystem | kAttrShareable, "0x85"},
        {0, 0, "0x0"},
        {kAttrDirectory | kAttrVolume | kAttrArchive, kAttrArchive, "0x20"},  // those two are not set
    };
    for (const Case& c : cases) {
        ASSERT_EQ(fs->set_attributes("C:\\PLAIN.TXT", c.set), DosResult::ok);
        EXPECT_EQ(attr("C:\\PLAIN.TXT"), c.read) << int(c.set);
        EXPECT_EQ(kelpo::testing::get_dosattrib(t.path("plain.txt")), c.text) << int(c.set);
    }
    // The directory bit is not passed in, yet the stored text has it: 0x10 + 0x02 gives "0x12".
    ASSERT_EQ(fs->set_attributes("C:\\SUB", kAttrHidden), DosResult::ok);
    EXPECT_EQ(attr("C:\\SUB"), kAttrDirectory | kAttrHidden);
    EXPECT_EQ(kelpo::testing::get_dosattrib(t.path("sub")), "0x12");
    // A dot name stays hidden whatever is stored.
    std::string profile = "C:\\" + dos_alias(".profile");
    ASSERT_EQ(fs->set_attributes(profile, kAttrArchive), DosResult::ok);
    EXPECT_EQ(attr(profile), kAttrArchive | kAttrHidden);
}

TEST_F(AttrsTest, ReadsTheTextOtherProgramsWrite) {
    if (!kelpo::testing::xattrs_supported(t.root())) GTEST_SKIP() << "no user extended attributes here";
    // Strings holding NUL bytes need an explicit length, as construction from a plain literal
    // would stop at the first one.
    struct Case { std::string text; uint8_t read; } cases[] = {
        {std::string("0x24\0", 5), kAttrSystem | kAttrArchive},  // Samba writes the NUL too
        {"0X2", kAttrHidden},
        {"0x21", kAttrArchive},  // read-only comes from the permission, not the text
        {std::string("\x03\x00\x04\x00", 4), kAttrArchive},  // not text: as if nothing were stored
        {"0x", kAttrArchive},
    };
    for (const Case& c : cases) {
        // Written behind the view, so each round also needs the same DosFs to read the text anew.
        ASSERT_TRUE(kelpo::testing::set_dosattrib(t.path("plain.txt"), c.text));
        EXPECT_EQ(attr("C:\\PLAIN.TXT"), c.read) << c.text;
    }
}

TEST_F(AttrsTest, StoredBitsOfAReadOnlyFileCanStillChange) {
    if (!kelpo::testing::xattrs_supported(t.root())) GTEST_SKIP() << "no user extended attributes here";
    ASSERT_EQ(fs->set_attributes("C:\\PLAIN.TXT", kAttrReadOnly), DosResult::ok);
    // Linux wants write permission on a file to set its user attributes, and the call before took
    // that away.
    ASSERT_EQ(fs->set_attributes("C:\\PLAIN.TXT", kAttrReadOnly | kAttrSystem), DosResult::ok);
    EXPECT_EQ(attr("C:\\PLAIN.TXT"), kAttrReadOnly | kAttrSystem);
}
