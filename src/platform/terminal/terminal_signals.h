// The signals the terminal console answers. Most handlers only set flags: Ctrl-C and SIGINT ask
// for the quit question, SIGWINCH for a new size, SIGTERM, SIGHUP and SIGQUIT (and the terminal
// going away) ask the program to end, SIGCONT for the terminal to be taken back; the console acts
// on them at its safe points, so an end runs the same clean-up as the quit question. Two kinds
// cannot wait for a safe point: a stop (SIGTSTP) and a fatal signal (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT). Their handlers give the terminal back themselves, with async-signal-safe
// calls only (the bytes prepared beforehand by set_release_bytes, then tcsetattr of the shell's
// modes), and then stop or end as the signal's default would. One terminal console is open at a
// time, so the flags are the process's own.
#pragma once

#include <termios.h>

#include <csignal>
#include <iterator>
#include <string_view>

namespace kelpo::platform {

extern volatile std::sig_atomic_t g_break_signal;
extern volatile std::sig_atomic_t g_resized;
extern volatile std::sig_atomic_t g_end_signal;  // the first signal that asked the program to end
extern volatile std::sig_atomic_t g_continued;   // SIGCONT came: after a stop, or sent from elsewhere

inline constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGQUIT};
inline constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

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
    // tty_fd: the terminal that the stop and fatal handlers give back. Its modes now are taken
    // as the shell's. Goes in before curses starts, so that curses installs no handlers of its
    // own (it takes SIGINT, SIGTERM, SIGWINCH and SIGTSTP only where they are at their defaults).
    void install(int tty_fd);
    void restore();
    // Blocks the signals that end a wait for input; old receives the mask as it was.
    static void block(sigset_t* old);

    // Whether the console holds the terminal (in its own modes) now: the handlers give back only
    // a held terminal, and only while the process is in its foreground. A handler that gives it
    // back marks it not held.
    static void hold(bool held);
    static bool held();
    // What the handlers write to give the terminal back: reports off, the modes that output
    // turns off (attributes, keypad, the alternate screen), the cursor at the bottom.
    static void set_release_bytes(std::string_view bytes);
    // The terminal's modes now are the shell's, to be set again at a stop (after the shell had
    // the terminal while the program was stopped, as curses' def_shell_mode).
    static void note_shell_modes();
    // Whether the process is in the terminal's foreground (or the terminal is not its controlling
    // one, where no job control applies), so that the terminal is its to use.
    static bool in_foreground();

private:
    struct sigaction old_int_{}, old_winch_{}, old_tstp_{}, old_cont_{};
    struct sigaction old_end_[std::size(kEndSignals)]{};
    bool tstp_installed_ = false;
    bool fatal_installed_[std::size(kFatalSignals)]{};
};

}  // namespace kelpo::platform
