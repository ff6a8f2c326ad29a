// Device errors in kelpo: a copy into a read-only file system puts the hardware-error window up;
// Retry tries the failed step again (and succeeds once the disk is writable), Ignore hands the
// failure to the copy's own message, and Abort ends the program at once with nothing left behind.
// pkelpo shows no window: the failure is the copy's, as ever.
#include <gtest/gtest.h>

#include "actions/actions_fixture.h"
#include "panes/session.h"
#include "support/tmpfs_mount.h"
#include "toolkit/hardware_error_window.h"
#include "toolkit/keys.h"

using namespace kelpo;
using namespace kelpo::testing;

namespace {

// The destination E: is a small tmpfs made read-only.
struct DeviceErrors : ActionsFixture {
    DeviceErrors() : tmpfs(mount_point.str(), 1024 * 1024) {}
    void SetUp() override {
        if (!tmpfs.mounted()) GTEST_SKIP() << tmpfs.why_not();
        if (!tmpfs.remount_read_only()) GTEST_SKIP() << "remounting read-only is not allowed here";
        write_file(src("A.TXT"), "alpha");
    }
    // A session of the given flavour over C: and the read-only E:, pane 1 on C:\SRC with A.TXT
    // marked for copying to pane 2 on E:\.
    void start(const panes::Flavour& flavour) {
        dosfs2 = std::make_unique<platform::DosFs>(
            std::vector<platform::DriveMapping>{{'C', root.str()}, {'E', mount_point.str()}}, root.str());
        s2 = std::make_unique<panes::Session>(ui, *dosfs2, flavour);
        app::install_features(*s2);
        s2->pane1.path = "C:\\SRC";
        s2->pane1.drive = 3;
        s2->pane2.path = "E:\\";
        s2->pane2.drive = 5;
        load(s2->pane1);
        mark(s2->pane1, "A.TXT", 'C');
    }
    int run2() {
        idle();
        return actions::process_marks(*s2, printer);
    }
    bool mount_holds_nothing() const { return fs::is_empty(mount_point.path()); }

    ScratchDir mount_point;
    TmpfsMount tmpfs;
    std::unique_ptr<platform::DosFs> dosfs2;
    std::unique_ptr<panes::Session> s2;
};

TEST_F(DeviceErrors, RetryAfterTheDiskIsMadeWritableCopiesTheFile) {
    start(panes::dos_flavour());
    // While the window waits, the user makes the disk writable.
    bool remounted = false;
    console.before_key = [&](const platform::VideoBuffer& v) {
        if (!remounted && v.row_text(8).find("Hardware device error") != std::string::npos)
            remounted = tmpfs.remount_writable();
    };
    answer(keys::Down);   // to "Retry operation"
    answer(keys::Enter);
    run2();
    ASSERT_TRUE(remounted);
    EXPECT_TRUE(seen("Attempted to write to a write-protected disk"));
    EXPECT_TRUE(seen("Disk error writing to drive E,"));
    EXPECT_TRUE(seen("error occured in Directory"));
    EXPECT_EQ(read_file(mount_point.path() / "A.TXT"), "alpha");
    EXPECT_FALSE(seen("Processing Error"));
}

TEST_F(DeviceErrors, RetryOnADiskThatStaysReadOnlyAsksAgain) {
    start(panes::dos_flavour());
    answer(keys::Down);  // Retry, and the error comes again
    answer(keys::Enter);
    answer(keys::Up);    // from the first choice up to the last: Ignore
    answer(keys::Enter);
    answer(keys::Enter);  // the Processing Error box
    run2();
    EXPECT_TRUE(seen("Error opening Output."));
    EXPECT_TRUE(mount_holds_nothing());
    // The window took the four keys: it came up again after the retry.
    int in_window = 0;
    for (const std::string& screen : console.screens) in_window += screen.find("Hardware device error") != std::string::npos;
    EXPECT_EQ(in_window, 4);
}

TEST_F(DeviceErrors, ASqueezeIntoTheReadOnlyDiskAsksAsACopyDoes) {
    start(panes::dos_flavour());
    mark(s2->pane1, "A.TXT", 'S');
    bool remounted = false;
    console.before_key = [&](const platform::VideoBuffer& v) {
        if (!remounted && v.row_text(8).find("Hardware device error") != std::string::npos)
            remounted = tmpfs.remount_writable();
    };
    answer(keys::Down);  // "Retry operation", once the disk is writable
    answer(keys::Enter);
    answer(keys::Enter);  // whatever the squeeze says at its end
    run2();
    ASSERT_TRUE(remounted);
    EXPECT_TRUE(seen("Attempted to write to a write-protected disk"));
    EXPECT_FALSE(mount_holds_nothing());
    EXPECT_EQ(read_file(src("A.TXT")), "alpha");
}

TEST_F(DeviceErrors, IgnoreGivesTheCopysOwnMessage) {
    start(panes::dos_flavour());
    answer(keys::Down);
    answer(keys::Down);  // "Ignore process"
    answer(keys::Enter);
    answer(keys::Enter);  // the Processing Error box
    run2();
    EXPECT_TRUE(seen("Error opening Output."));
    EXPECT_EQ(entry(s2->pane1, "A.TXT")->mark, ' ');  // the run read the pane again
    EXPECT_TRUE(mount_holds_nothing());
}

TEST_F(DeviceErrors, AbortEndsTheProgramWithStatus255AndLeavesNothing) {
    start(panes::dos_flavour());
    answer(keys::Enter);  // "Abort the program"
    int status = 0;
    try {
        run2();
        ADD_FAILURE() << "the run went on after Abort";
    } catch (const panes::SessionEnd& end) {
        status = end.status;
    }
    EXPECT_EQ(status & 0xFF, 255);
    EXPECT_TRUE(s2->abort_requested);
    EXPECT_TRUE(mount_holds_nothing());
    EXPECT_EQ(read_file(src("A.TXT")), "alpha");
}

TEST_F(DeviceErrors, TheOs2FlavourShowsNoWindow) {
    start(panes::os2_flavour());
    answer(keys::Enter);  // the Processing Error box
    run2();
    EXPECT_FALSE(seen("Hardware device error"));
    EXPECT_TRUE(seen("Error opening Output."));
}

TEST_F(DeviceErrors, AServerTakesIgnoreWithoutAWindow) {
    start(panes::dos_flavour());
    s2->netbios_server = true;
    std::vector<std::string> notes;  // what the server's state row is given
    s2->server_device_note = [&notes](const std::string& text) { notes.push_back(text); };
    answer(keys::Enter);  // the Processing Error box
    run2();
    EXPECT_FALSE(seen("Hardware device error"));
    EXPECT_TRUE(seen("Error opening Output."));
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.front(), toolkit::hardware_error_lines({5, 0, true, platform::DiskArea::directory, false}).front());
}

}  // namespace
