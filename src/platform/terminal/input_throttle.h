// How often a check for input looks at the terminal. Long work checks for a break between every
// two entries or blocks, which is far more often than anyone types; reading the terminal that
// often costs system calls and nothing else. A check therefore looks at most once a millisecond of
// the monotonic clock (an unnoticeable delay for a key, Ctrl-C included), and at once while a
// signal is pending (its flag, set by the handler, is free to read). A wait for a key always looks
// and counts as a look.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace kelpo::platform {

class InputThrottle {
public:
    static constexpr int64_t kIntervalMs = 1;

    explicit InputThrottle(const Clock& clock) : clock_(&clock) {}

    // True when a check is to look at the input now; that look is then counted.
    bool check_due(bool signal_pending) {
        int64_t now = clock_->monotonic_ms();
        if (!signal_pending && looked_ && now - last_look_ms_ < kIntervalMs) return false;
        looked_ = true;
        last_look_ms_ = now;
        return true;
    }
    // A wait has just looked at the input.
    void looked() {
        looked_ = true;
        last_look_ms_ = clock_->monotonic_ms();
    }

private:
    const Clock* clock_;
    bool looked_ = false;
    int64_t last_look_ms_ = 0;
};

}  // namespace kelpo::platform
