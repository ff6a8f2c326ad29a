#include "platform/terminal/terminal_signals.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace kelpo::platform {

volatile std::sig_atomic_t g_break_signal = 0;
volatile std::sig_atomic_t g_resized = 0;
volatile std::sig_atomic_t g_end_signal = 0;  // the first signal that asked the program to end
volatile std::sig_atomic_t g_continued = 0;

namespace {

// Made once, with the first handlers, and kept for the life of the process (the flags are the
// process's too).
int g_wake_fd = -1;

// ---- What the stop and fatal handlers give back, prepared by the console ----
int g_tty_fd = -1;
volatile std::sig_atomic_t g_held = 0;
// The bytes and the shell's modes, in two copies: the console (on its own thread, the only one
// that changes them) fills the one not in use and then switches, so that a handler, on whatever
// thread it runs, never reads a half-written one.
struct Release {
    char bytes[512];
    size_t size;
    termios shell_modes;
    bool have_modes;
};
Release g_release[2]{};
std::atomic<int> g_release_in_use{0};
static_assert(std::atomic<int>::is_always_lock_free, "read from signal handlers");

void publish(const Release& r) {
    int next = 1 - g_release_in_use.load();
    g_release[next] = r;
    g_release_in_use.store(next);
}

// The handlers that were there before the fatal ones: the default, or a sanitizer's, which
// reports after the terminal is given back.
struct sigaction g_previous_fatal[std::size(kFatalSignals)]{};

// A stack for the fatal handlers where the main thread has none yet (the sanitizers bring
// their own), so that a stack overflow still gives the terminal back.
alignas(16) char g_alternate_stack[64 * 1024];

void poke_wake() {
    if (g_wake_fd < 0) return;
    int saved = errno;
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(g_wake_fd, &one, sizeof one);
    errno = saved;
}

void write_all(int fd, const char* p, size_t left) {
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n > 0) {
            p += n;
            left -= static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return;
        }
    }
}

// Async-signal-safe. A terminal that is not the process's controlling one has no foreground
// for it: no job control applies to it.
bool foreground() {
    if (g_tty_fd < 0) return false;
    pid_t group = ::tcgetpgrp(g_tty_fd);
    return group < 0 ? errno == ENOTTY : group == ::getpgrp();
}

// Async-signal-safe: the terminal back in the shell's modes, if the console holds it and the
// process is in the foreground (otherwise the shell has it, and it is not ours to touch).
void release_terminal() {
    if (!g_held || !foreground()) return;
    g_held = 0;
    const Release& r = g_release[g_release_in_use.load()];
    write_all(g_tty_fd, r.bytes, r.size);
    if (r.have_modes) ::tcsetattr(g_tty_fd, TCSADRAIN, &r.shell_modes);
}

void on_sigint(int) {
    g_break_signal = 1;
    poke_wake();
}
void on_sigwinch(int) {
    g_resized = 1;
    poke_wake();
}
// The first request wins; a second one while the program cleans up is ignored, so that it cannot
// cut the clean-up short (the handlers are taken away once the terminal is given back).
void on_end_signal(int sig) {
    if (g_end_signal == 0) g_end_signal = sig;
    poke_wake();
}
// The console takes the terminal back at its next safe point: its modes, the reports, the whole
// screen. Also when nothing had stopped the process: the shell may have had the terminal.
void on_sigcont(int) {
    g_continued = 1;
    poke_wake();
}

// A stop cannot wait for a safe point (work may run long, or a child may be waited for): the
// terminal goes back at once and the process stops by SIGTSTP's own default, so that the shell
// sees the job stopped as usual. Execution goes on here after SIGCONT, whose handler has asked
// for the terminal back.
void on_sigtstp(int) {
    int saved = errno;
    release_terminal();
    struct sigaction dfl {}, ours{};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGTSTP, &dfl, &ours);
    sigset_t tstp, old;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &tstp, &old);
    // In an orphaned process group (no job-control shell above it) the kernel drops the stop,
    // as it would without this handler; the terminal is then taken back at once.
    raise(SIGTSTP);
    sigprocmask(SIG_SETMASK, &old, nullptr);
    sigaction(SIGTSTP, &ours, nullptr);
    g_continued = 1;
    poke_wake();
    errno = saved;
}

size_t fatal_index(int sig) {
    return static_cast<size_t>(std::find(std::begin(kFatalSignals), std::end(kFatalSignals), sig) -
                               std::begin(kFatalSignals));
}

// The terminal back, then the handler that was there before takes the signal: the default ends
// the process by it (the same status, a core where one would be written), a sanitizer's handler
// reports and ends it as it does.
void on_fatal_signal(int sig, siginfo_t* info, void* context) {
    int saved = errno;
    release_terminal();
    size_t i = fatal_index(sig);
    if (i >= std::size(kFatalSignals)) return;
    const struct sigaction& previous = g_previous_fatal[i];
    sigaction(sig, &previous, nullptr);
    errno = saved;
    if (previous.sa_flags & SA_SIGINFO) {
        if (previous.sa_sigaction) previous.sa_sigaction(sig, info, context);
    } else if (previous.sa_handler == SIG_DFL) {
        // Blocked while this handler runs: it ends the process as the handler returns (a fault
        // would come again from the instruction as well, but a sent signal would not).
        raise(sig);
    } else if (previous.sa_handler != SIG_IGN) {
        previous.sa_handler(sig);
    }
}

void ensure_alternate_stack() {
    stack_t now{};
    if (sigaltstack(nullptr, &now) != 0 || !(now.ss_flags & SS_DISABLE)) return;
    stack_t ours{};
    ours.ss_sp = g_alternate_stack;
    ours.ss_size = sizeof g_alternate_stack;
    sigaltstack(&ours, nullptr);
}

}  // namespace

void note_hangup() {
    if (g_end_signal == 0) g_end_signal = SIGHUP;
}
bool signal_pending() { return g_break_signal || g_resized || g_end_signal || g_continued; }

int signal_wake_fd() { return g_wake_fd; }

void drain_signal_wake() {
    if (g_wake_fd < 0) return;
    uint64_t count;
    [[maybe_unused]] ssize_t n = ::read(g_wake_fd, &count, sizeof count);
}

void ConsoleSignals::hold(bool held) { g_held = held ? 1 : 0; }
bool ConsoleSignals::held() { return g_held != 0; }

void ConsoleSignals::set_release_bytes(std::string_view bytes) {
    Release r = g_release[g_release_in_use.load()];
    r.size = std::min(bytes.size(), sizeof r.bytes);
    std::memcpy(r.bytes, bytes.data(), r.size);
    publish(r);
}

void ConsoleSignals::note_shell_modes() {
    Release r = g_release[g_release_in_use.load()];
    r.have_modes = g_tty_fd >= 0 && ::tcgetattr(g_tty_fd, &r.shell_modes) == 0;
    publish(r);
}

bool ConsoleSignals::in_foreground() { return foreground(); }

void ConsoleSignals::install(int tty_fd) {
    if (g_wake_fd < 0) g_wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    g_tty_fd = tty_fd;
    g_held = 0;
    publish(Release{});
    note_shell_modes();

    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a signal ends the wait for input at once
    sa.sa_handler = on_sigint;
    sigaction(SIGINT, &sa, &old_int_);
    sa.sa_handler = on_sigwinch;
    sigaction(SIGWINCH, &sa, &old_winch_);
    // The end signals: only when they would kill (one the shell set to be ignored, as nohup does
    // with SIGHUP, stays ignored). SA_RESTART keeps file work going; the wait for input is a poll,
    // which a signal ends all the same.
    g_end_signal = 0;
    sa.sa_handler = on_end_signal;
    sa.sa_flags = SA_RESTART;
    for (int sig : kEndSignals) sigaddset(&sa.sa_mask, sig);
    for (size_t i = 0; i < std::size(kEndSignals); ++i) {
        sigaction(kEndSignals[i], nullptr, &old_end_[i]);
        if (old_end_[i].sa_handler == SIG_DFL) sigaction(kEndSignals[i], &sa, nullptr);
    }

    g_continued = 0;
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = on_sigcont;
    sigaction(SIGCONT, &sa, &old_cont_);
    // A stop that the shell has ruled out (SIGTSTP ignored) stays ruled out.
    sigaction(SIGTSTP, nullptr, &old_tstp_);
    tstp_installed_ = old_tstp_.sa_handler == SIG_DFL;
    if (tstp_installed_) {
        sa.sa_handler = on_sigtstp;
        sigaction(SIGTSTP, &sa, nullptr);
    }

    // The fatal signals, on the alternate stack; SA_RESTART for a SIGABRT that comes while a
    // call waits. An ignored one stays ignored.
    ensure_alternate_stack();
    struct sigaction fatal {};
    sigemptyset(&fatal.sa_mask);
    fatal.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
    fatal.sa_sigaction = on_fatal_signal;
    for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
        sigaction(kFatalSignals[i], nullptr, &g_previous_fatal[i]);
        fatal_installed_[i] = (g_previous_fatal[i].sa_flags & SA_SIGINFO) || g_previous_fatal[i].sa_handler != SIG_IGN;
        if (fatal_installed_[i]) sigaction(kFatalSignals[i], &fatal, nullptr);
    }
}

void ConsoleSignals::restore() {
    g_held = 0;
    sigaction(SIGINT, &old_int_, nullptr);
    sigaction(SIGWINCH, &old_winch_, nullptr);
    for (size_t i = 0; i < std::size(kEndSignals); ++i) sigaction(kEndSignals[i], &old_end_[i], nullptr);
    sigaction(SIGCONT, &old_cont_, nullptr);
    if (tstp_installed_) sigaction(SIGTSTP, &old_tstp_, nullptr);
    for (size_t i = 0; i < std::size(kFatalSignals); ++i)
        if (fatal_installed_[i]) sigaction(kFatalSignals[i], &g_previous_fatal[i], nullptr);
}

void ConsoleSignals::block(sigset_t* old) {
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGINT);
    sigaddset(&block, SIGWINCH);
    sigaddset(&block, SIGCONT);
    for (int sig : kEndSignals) sigaddset(&block, sig);
    sigprocmask(SIG_BLOCK, &block, old);
}

}  // namespace kelpo::platform
