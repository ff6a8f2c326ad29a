// When a check for input looks at the terminal: once a millisecond at most, at once for a signal.
#include "platform/terminal/input_throttle.h"

#include <gtest/gtest.h>

namespace kelpo::platform {
namespace {

// Adds up the checks that were told to look, each true counting as 1. The clock is not moved in
// here, so all the checks fall in the same millisecond.
int looks_in(InputThrottle& t, int checks, bool signal_pending = false) {
    int looks = 0;
    for (int i = 0; i < checks; ++i) looks += t.check_due(signal_pending);
    return looks;
}

TEST(InputThrottle, ManyChecksWithinAMillisecondLookOnce) {
    TestClock clock;
    InputThrottle t(clock);
    EXPECT_EQ(looks_in(t, 10000), 1) << "the first check looks, the rest of that millisecond do not";
    clock.advance_ms(1);
    EXPECT_EQ(looks_in(t, 10000), 1);
    clock.advance_ms(250);
    EXPECT_TRUE(t.check_due(false)) << "after a quiet spell the next check looks at once";
}

TEST(InputThrottle, APendingSignalIsLookedForAtOnce) {
    TestClock clock;
    InputThrottle t(clock);
    EXPECT_TRUE(t.check_due(false));
    // With a signal pending all 5 checks look, although the clock has not moved since the look
    // before.
    EXPECT_EQ(looks_in(t, 5, true), 5);
    EXPECT_FALSE(t.check_due(false)) << "a signal's looks count as looks";
}

TEST(InputThrottle, AWaitCountsAsALook) {
    TestClock clock;
    InputThrottle t(clock);
    // Records a look made without check_due, so a check in the same millisecond is refused.
    t.looked();
    EXPECT_FALSE(t.check_due(false));
    clock.advance_ms(1);
    EXPECT_TRUE(t.check_due(false));
}

}  // namespace
}  // namespace kelpo::platform
