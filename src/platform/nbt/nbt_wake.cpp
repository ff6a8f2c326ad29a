// What ends the socket transport's waits besides their own events: the console's input and
// signals (see NbtWake), and the one wait that watches them with the socket it waits for.
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "platform/terminal/console.h"
#include "platform/nbt/nbt_socket_internal.h"
#include "platform/terminal/terminal_signals.h"

namespace kelpo::platform {

NbtWake console_wake(Console& console) {
    return {console.wake_descriptor(), [&console] { return console.wake_pending(); }};
}

namespace nbt_socket {

WaitEnd wait_event(int fd, short events, int64_t deadline, const NbtWake* wake) {
    bool woken_by_flags = wake && wake->pending;
    int input = wake ? wake->descriptor : -1;
    while (true) {
        // The flags are looked at after the signal descriptor was drained and before the poll
        // that watches it, so a signal that comes in between still ends this poll.
        if (woken_by_flags && wake->pending()) return WaitEnd::woken;
        int timeout = -1;
        if (deadline > 0) {
            int64_t left = deadline - now_ms();
            if (left <= 0) return WaitEnd::timed_out;
            timeout = static_cast<int>(std::min<int64_t>(left, INT_MAX));
        }
        pollfd p[3];
        nfds_t n = 0, at_input = 0, at_signal = 0;
        p[n++] = {fd, events, 0};
        if (input >= 0) at_input = n, p[n++] = {input, POLLIN, 0};
        if (woken_by_flags && signal_wake_fd() >= 0) at_signal = n, p[n++] = {signal_wake_fd(), POLLIN, 0};
        int r = ::poll(p, n, timeout);
        if (r < 0 && errno != EINTR) return WaitEnd::ready;  // the socket operation reports it
        if (r <= 0) continue;
        if (p[0].revents) return WaitEnd::ready;
        if (at_input && p[at_input].revents) return WaitEnd::woken;
        if (at_signal && p[at_signal].revents) drain_signal_wake();
    }
}

}  // namespace nbt_socket

}  // namespace kelpo::platform
