// The hardware-error window: its texts for each kind of device error, its frame and divider,
// the highlighted choice moving with Up and Down (wrapping both ways), and what Enter gives.
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/terminal/headless_console.h"
#include "toolkit/hardware_error_window.h"
#include "toolkit/keys.h"
#include "toolkit/screen.h"
#include "toolkit/ui.h"

using namespace kelpo;
using platform::DeviceError;
using platform::DiskArea;
using toolkit::DeviceChoice;

namespace {

// Follows a device error from a DOS result to the user's answer. One table checks the three text
// lines made from an error, another which results count as device errors at all and how their code
// and direction are set. The window tests then queue keys on a headless console, open the window
// and look at the choice it returns. The window puts the old screen back when it closes, so its
// picture is saved when the first key is read.
struct LinesCase {
    const char* name;
    DeviceError error;
    std::vector<std::string> lines;
};

TEST(HardwareErrorLines, Table) {
    // Drive numbers start at 1 for A, so 3 is C and 4 is D. The code picks the first line, the
    // direction and drive the second, the disk area the third. Three lines come back in each case:
    // an unknown code such as 13 leaves the first empty, and an error of another device leaves the
    // last two empty.
    const LinesCase cases[] = {
        {"not ready, reading A", {1, 2, false, DiskArea::directory, false},
         {"Drive not ready", "Disk error reading from drive A,", "error occured in Directory"}},
        {"write-protected", {3, 0, true, DiskArea::directory, false},
         {"Attempted to write to a write-protected disk", "Disk error writing to drive C,",
          "error occured in Directory"}},
        {"write fault in the data", {4, 10, true, DiskArea::data, false},
         {"Write fault", "Disk error writing to drive D,", "error occured in Data area"}},
        {"read fault, FAT", {3, 11, false, DiskArea::fat, false},
         {"Read fault", "Disk error reading from drive C,", "error occured in File Allocation Table (FAT)"}},
        {"printer", {0, 9, true, DiskArea::system, true}, {"Printer out of paper", "", ""}},
        {"a code without a text", {3, 13, false, DiskArea::system, false},
         {"", "Disk error reading from drive C,", "error occured in MS-DOS"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toolkit::hardware_error_lines(c.error), c.lines);
    }
}

TEST(DeviceErrorOf, TheResultsThatAreDeviceErrors) {
    using platform::DosResult;
    using platform::IoSide;
    // The side passed in decides the direction only for drive_not_ready. The other results carry
    // their own, so write_protected counts as writing even when the caller says read.
    struct Case { DosResult r; IoSide side; int code; bool writing; } cases[] = {
        {DosResult::write_protected, IoSide::read, 0, true},
        {DosResult::drive_not_ready, IoSide::read, 2, false},
        {DosResult::drive_not_ready, IoSide::write, 2, true},
        {DosResult::write_fault, IoSide::read, 10, true},
        {DosResult::read_fault, IoSide::write, 11, false},
    };
    for (const auto& c : cases) {
        auto e = platform::device_error_of(c.r, 3, DiskArea::data, c.side);
        // Stops here when there is no error, as the lines below dereference the result.
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, c.code);
        EXPECT_EQ(e->writing, c.writing);
        EXPECT_EQ(e->drive, 3);
    }
    // A file past the size limit is a write error of the file, not of the device.
    EXPECT_EQ(platform::dos_result_from_errno(EFBIG, IoSide::write), DosResult::file_too_large);
    for (DosResult r : {DosResult::ok, DosResult::access_denied, DosResult::disk_full, DosResult::file_not_found,
                        DosResult::file_too_large})
        EXPECT_FALSE(platform::device_error_of(r, 3, DiskArea::data, IoSide::write));
}

class HardwareErrorWindow : public ::testing::Test {
protected:
    HardwareErrorWindow() : con(&clock), ui(con, clock) {
        con.before_key = [this](const platform::VideoBuffer& v) {
            // Keeps the first picture only; later keys would show the highlight already moved.
            if (!shot) shot = v;
        };
    }
    // The keys are queued before the call because the window reads them until one ends it, so a
    // list must finish with such a key.
    DeviceChoice run(const DeviceError& e, std::initializer_list<int> keys) {
        con.push_keys(keys);
        return toolkit::hardware_error_window(ui, e);
    }
    // Columns count from 1 as on the screen, hence col - 1. It needs a saved picture, so run() has
    // to come first.
    std::string text(int row, int col, int len) const { return shot->row_text(row).substr(col - 1, len); }

    platform::TestClock clock;
    platform::HeadlessConsole con;
    toolkit::Ui ui;
    std::optional<platform::VideoBuffer> shot;  // the screen as the first key was read
    // A write-protect error (code 0) while writing to the directory of drive C.
    const DeviceError disk{3, 0, true, DiskArea::directory, false};
};

TEST_F(HardwareErrorWindow, ShowsTheErrorCentredWithTheFirstChoiceHighlighted) {
    // A copy of the whole screen, compared after the window has closed.
    auto before = con.video();
    EXPECT_EQ(run(disk, {keys::Enter}), DeviceChoice::abort);
    ASSERT_TRUE(shot);
    EXPECT_NE(shot->row_text(8).find("Hardware device error"), std::string::npos);
    // Characters 201 and 188 are the double frame's top left and bottom right corners, so the
    // window covers rows 8 to 16 and columns 10 to 70.
    EXPECT_EQ(shot->at(8, 10).ch, 201);
    EXPECT_EQ(shot->at(16, 70).ch, 188);
    // The divider joins the frame on both sides.
    EXPECT_EQ(shot->at(12, 10).ch, 199);
    EXPECT_EQ(shot->at(12, 40).ch, 196);
    EXPECT_EQ(shot->at(12, 70).ch, 182);
    // Centred in the sixty columns: start 10 + (60 - length) / 2.
    std::string line = "Attempted to write to a write-protected disk";
    // 44 characters leave 16 columns free, so the line starts at 10 + 8 = 18. An odd rest is
    // rounded down: 17 characters leave 43, giving 10 + 21 = 31.
    EXPECT_EQ(text(9, 10 + (60 - 44) / 2, 44), line);
    EXPECT_EQ(text(10, 10 + (60 - 30) / 2, 30), "Disk error writing to drive C,");
    EXPECT_EQ(text(13, 10 + (60 - 17) / 2, 17), "Abort the program");
    EXPECT_EQ(text(14, 10 + (60 - 15) / 2, 15), "Retry operation");
    EXPECT_EQ(text(15, 10 + (60 - 14) / 2, 14), "Ignore process");
    const auto& c = ui.colors;
    uint8_t highlight = toolkit::make_attribute(c[config::error_for], c[config::error_bck]);
    uint8_t normal = toolkit::make_attribute(c[config::windo_oldinfo_for], c[config::windo_oldinfo_bck]);
    // Column 31 is the first letter of "Abort the program"; column 33 on the next row lies inside
    // "Retry operation", which starts at 32.
    EXPECT_EQ(shot->at(13, 31).attr, highlight);
    EXPECT_EQ(shot->at(14, 33).attr, normal);
    // The screen under the window comes back whole.
    EXPECT_EQ(con.video().cells(), before.cells());
}

TEST_F(HardwareErrorWindow, UpAndDownWrapOverTheChoices) {
    // Each call opens a new window with the first choice highlighted, so no case depends on the
    // one before.
    struct Case { std::vector<int> keys; DeviceChoice chosen; } cases[] = {
        {{keys::Down, keys::Enter}, DeviceChoice::retry},
        {{keys::Down, keys::Down, keys::Enter}, DeviceChoice::ignore},
        {{keys::Down, keys::Down, keys::Down, keys::Enter}, DeviceChoice::abort},  // last to first
        {{keys::Up, keys::Enter}, DeviceChoice::ignore},                          // first to last
        {{keys::Up, keys::Up, keys::Enter}, DeviceChoice::retry},
        {{'x', keys::Esc, keys::F1, keys::Down, keys::Enter}, DeviceChoice::retry},  // other keys do nothing
    };
    for (const auto& c : cases) {
        for (int k : c.keys) con.push_key(k);
        EXPECT_EQ(toolkit::hardware_error_window(ui, disk), c.chosen);
    }
}

TEST_F(HardwareErrorWindow, AnotherDevicesErrorOffersOnlyToContinue) {
    DeviceError printer{0, 9, true, DiskArea::system, true};
    // With one line to choose, Down has nowhere to go and Enter means retry, not abort as on the
    // first line of a disk error.
    EXPECT_EQ(run(printer, {keys::Down, keys::Enter}), DeviceChoice::retry);
    ASSERT_TRUE(shot);
    EXPECT_EQ(text(9, 10 + (60 - 20) / 2, 20), "Printer out of paper");
    EXPECT_EQ(text(13, 10 + (60 - 24) / 2, 24), "Hit <RETURN> to continue");
    // Offset 10 and length 59 are columns 11 to 69, the inside of the frame: no drive line here,
    // and no second choice on row 14.
    EXPECT_EQ(shot->row_text(10).substr(10, 59), std::string(59, ' '));
    EXPECT_EQ(shot->row_text(14).substr(10, 59), std::string(59, ' '));
    // Esc gives up, so that a printer that stays broken can be left.
    EXPECT_EQ(run(printer, {keys::Esc}), DeviceChoice::ignore);
}

}  // namespace
