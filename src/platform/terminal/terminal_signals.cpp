#include "platform/terminal/terminal_signals.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace kelpo::platform {

volatile std::sig_atomic_t g_break_signal = 0;
volatile std::sig_atomic_t g_resized = 0;
volatile std::sig_atomic_t g_end_signal = 0;  // the first signal that asked the program to end

namespace {

// Made once, with the first handlers, and kept for the life of the process (the flags are the
// process's too).
int g_wake_fd = -1;

void poke_wake() {
    if (g_wake_fd < 0) return;
    int saved = errno;
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(g_wake_fd, &one, sizeof one);
    errno = saved;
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

}  // namespace

void note_hangup() {
    if (g_end_signal == 0) g_end_signal = SIGHUP;
}
bool signal_pending() { return g_break_signal || g_resized || g_end_signal; }

int signal_wake_fd() { return g_wake_fd; }

void drain_signal_wake() {
    if (g_wake_fd < 0) return;
    uint64_t count;
    [[maybe_unused]] ssize_t n = ::read(g_wake_fd, &count, sizeof count);
}

void ConsoleSignals::install() {
    if (g_wake_fd < 0) g_wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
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
}

void ConsoleSignals::restore() {
    sigaction(SIGINT, &old_int_, nullptr);
    sigaction(SIGWINCH, &old_winch_, nullptr);
    for (size_t i = 0; i < std::size(kEndSignals); ++i) sigaction(kEndSignals[i], &old_end_[i], nullptr);
}

void ConsoleSignals::block(sigset_t* old) {
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGINT);
    sigaddset(&block, SIGWINCH);
    for (int sig : kEndSignals) sigaddset(&block, sig);
    sigprocmask(SIG_BLOCK, &block, old);
}

}  // namespace kelpo::platform
