// Ctrl-C in the middle of an F5 run: the quit question comes up over the progress window, and a
// "no" lets the run go on where it was, with the window's row under the question intact.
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

}  // namespace
}  // namespace kelpo::testing
