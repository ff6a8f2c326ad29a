// Ctrl-C in the middle of an F5 run: the quit question comes up over the progress window, and a
// "no" lets the run go on where it was, with the window's row under the question intact. A signal
// to end in the middle of a copy ends the program with nothing left of the copy.
#include <csignal>
#include <optional>

#include "actions/actions_fixture.h"
#include "panes/quit.h"

namespace kelpo::testing {
namespace {

using BreakDuringRun = ActionsFixture;

TEST_F(BreakDuringRun, DeclinedQuitLetsTheRunGoOn) {
    const char* names[] = {"A.TXT", "B.TXT", "C.TXT"};
    for (const char* n : names) write_file(src(n), std::string(700, *n));
    load_both();
    for (const char* n : names) mark(session.pane1, n, n[0] == 'B' ? 'M' : 'C');
    panes::install_break_handler(session);
    console.push_break();
    console.push_key('n');
    EXPECT_EQ(run(), 0);
    for (const char* n : names) EXPECT_EQ(read_file(dst(n)), std::string(700, *n)) << n;
    EXPECT_FALSE(fs::exists(src("B.TXT")));
    ASSERT_FALSE(console.screens.empty());
    // The question was asked while the progress window was open.
    EXPECT_NE(console.screens[0].find("Quit Kelpo session?"), std::string::npos);
    EXPECT_NE(console.screens[0].find("Copying / Moving"), std::string::npos);
}

// SIGTERM while a long file is being written: the session ends by the signal, through the same
// unwinding as a "yes", and nothing of the half-written output is left in the destination.
TEST_F(BreakDuringRun, EndRequestDuringACopyLeavesNoPartialOutput) {
    const std::string big(20u << 20, 'b');  // long enough for the copy to check in between
    write_file(src("BIG.DAT"), big);
    load_both();
    mark(session.pane1, "BIG.DAT", 'C');
    panes::install_break_handler(session);
    // The signal arrives once the copy has begun, while it holds its input open (its output has
    // no name yet, or a hidden one).
    bool writing_seen = false;
    auto input_open = [&] {
        for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
            std::error_code ec;
            if (fs::read_symlink(fd.path(), ec) == src("BIG.DAT")) return true;
        }
        return false;
    };
    console.end_signal = [&] {
        if (!writing_seen && input_open()) writing_seen = true;
        return writing_seen ? SIGTERM : 0;
    };
    std::optional<panes::SessionEnd> end;
    try {
        run();
    } catch (const panes::SessionEnd& e) {
        end = e;
    }
    ASSERT_TRUE(writing_seen) << "the copy never checked for a request while writing";
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->signal, SIGTERM);
    EXPECT_TRUE(fs::is_empty(dst())) << fs::directory_iterator(dst())->path();  // no work file either
    EXPECT_EQ(read_file(src("BIG.DAT")), big);
}

}  // namespace
}  // namespace kelpo::testing
