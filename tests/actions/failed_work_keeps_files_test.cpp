// A file operation that cannot be done leaves the files it was about as they were: the existing
// destination file of an overwrite, the attributes of a file that could not be deleted.
#include "actions/actions_fixture.h"
#include "actions/passes.h"
#include "toolkit/keys.h"

namespace kelpo::testing {
namespace {

using FailedWork = ActionsFixture;

// The source went away between marking and F5: answering O must not destroy the file that the
// copy was to replace, since nothing can take its place.
TEST_F(FailedWork, OverwriteOfAVanishedSourceKeepsTheExistingFile) {
    for (char kind : {'C', 'M'}) {
        write_file(src("A.TXT"), "new");
        write_file(dst("A.TXT"), "precious");
        load_both();
        mark(session.pane1, "A.TXT", kind);
        fs::remove(src("A.TXT"));
        answer('O');
        answer(keys::Enter);  // the Processing Error box
        run();
        EXPECT_EQ(read_file(dst("A.TXT")), "precious") << kind;
        EXPECT_TRUE(seen("Error opening Input.")) << kind;
    }
}

// An overwrite with a readable source still replaces the existing file.
TEST_F(FailedWork, OverwriteWithAReadableSourceReplaces) {
    write_file(src("A.TXT"), "new");
    write_file(dst("A.TXT"), "old");
    fs::permissions(dst("A.TXT"), fs::perms::owner_read);
    load_both();
    mark(session.pane1, "A.TXT", 'C');
    answer('O');
    run();
    EXPECT_EQ(read_file(dst("A.TXT")), "new");
}

// An entry that cannot be removed (here a directory that took the file's name after it was
// marked) keeps its read-only, hidden and system bits.
TEST_F(FailedWork, EntryThatCannotBeDeletedKeepsItsAttributes) {
    write_file(src("A.TXT"), "a");
    load_both();
    mark(session.pane1, "A.TXT", 'D');
    fs::remove(src("A.TXT"));
    fs::create_directories(src("A.TXT") / "INSIDE");
    constexpr uint8_t kBits = platform::kAttrReadOnly | platform::kAttrHidden | platform::kAttrSystem;
    ASSERT_EQ(dosfs.set_attributes("C:\\SRC\\A.TXT", kBits), platform::DosResult::ok);
    answer(keys::Enter);  // the Processing Error box
    run();
    EXPECT_TRUE(seen("Not the file listed."));
    uint8_t attr = 0;
    ASSERT_EQ(dosfs.get_attributes("C:\\SRC\\A.TXT", attr), platform::DosResult::ok);
    EXPECT_EQ(attr & kBits, kBits);
    EXPECT_TRUE(fs::exists(src("A.TXT") / "INSIDE"));
}

}  // namespace
}  // namespace kelpo::testing
