// Adjacent SGR sequences joined into one.
#include "platform/terminal/terminal_sgr.h"

#include <gtest/gtest.h>

namespace kelpo::platform {
namespace {

TEST(TerminalSgr, JoinsAdjacentSequencesAndLeavesTheRest) {
    struct {
        const char* in;
        const char* out;
    } const cases[] = {
        {"\x1b[92m\x1b[44m", "\x1b[92;44m"},
        {"\x1b[92m", "\x1b[92m"},
        {"\x1b[m", "\x1b[m"},                                 // alone, as it is
        {"\x1b(B\x1b[m\x1b[92m\x1b[44m", "\x1b(B\x1b[0;92;44m"},  // an empty list is 0
        {"\x1b[m\x0f\x1b[92m\x1b[44m", "\x1b[m\x0f\x1b[92;44m"},  // something between: two series
        {"\x1b[38;5;200m\x1b[48;5;17m", "\x1b[38;5;200;48;5;17m"},
        {"\x1b[;1m\x1b[5m", "\x1b[0;1;5m"},
        {"\x1b[38:2:1:2:3m\x1b[44m", "\x1b[38:2:1:2:3m\x1b[44m"},  // not plain numbers: left alone
        {"\x1b[?25l\x1b[1m", "\x1b[?25l\x1b[1m"},
        {"ab\x1b[1;1H\x1b[1mx\x1b[2", "ab\x1b[1;1H\x1b[1mx\x1b[2"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(join_sgr(c.in), c.out) << testing::PrintToString(std::string(c.in));
}

}  // namespace
}  // namespace kelpo::platform
