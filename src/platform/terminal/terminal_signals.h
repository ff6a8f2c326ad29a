// The signals the terminal console answers. Their handlers only set flags: Ctrl-C and SIGINT ask
// for the quit question, SIGWINCH for a new size, SIGTERM, SIGHUP and SIGQUIT (and the terminal
// going away) ask the program to end; the console acts on them at its safe points, so an end
// runs the same clean-up as the quit question. One terminal console is open at a time, so the
// flags are the process's own.
#pragma once

#include <csignal>
#include <iterator>

namespace kelpo::platform {

extern volatile std::sig_atomic_t g_break_signal;
extern volatile std::sig_atomic_t g_resized;
extern volatile std::sig_atomic_t g_end_signal;  // the first signal that asked the program to end

inline constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGQUIT};

// The terminal has gone away: the program ends as on a hangup, unless an end is already asked for.
void note_hangup();
bool signal_pending();
// A descriptor that turns readable whenever one of the console's handlers has run, so that a
// wait on other descriptors (the NetBIOS transport's) ends for a signal without blocking
// signals around it; -1 until a console has put its handlers in. Whoever wakes on it drains it
// (drain_signal_wake) and then looks at the flags.
int signal_wake_fd();
void drain_signal_wake();

// The console's handlers, put in on install() and the ones before them given back on restore().
class ConsoleSignals {
public:
    void install();
    void restore();
    // Blocks the signals that end a wait for input; old receives the mask as it was.
    static void block(sigset_t* old);

private:
    struct sigaction old_int_{}, old_winch_{};
    struct sigaction old_end_[std::size(kEndSignals)]{};
};

}  // namespace kelpo::platform
