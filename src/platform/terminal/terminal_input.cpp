// The terminal console's input. Keys come in through curses' keypad mode and the key decoder;
// Ctrl-L among them asks for the whole screen again. A check for input that does not wait (the
// break check of long work) reads the terminal at most once a millisecond (InputThrottle); waits
// for a key always read it, and a signal flag ends them at once.
#include <poll.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/terminal/terminal_console_internal.h"
#include "platform/terminal/terminal_terminfo.h"

namespace kelpo::platform {
namespace {

constexpr int kFirstPrivateKeyCode = 0x4000;  // codes we give to terminfo keys curses left unbound

}  // namespace

// Keys from terminfo: each capability's sequence is looked up among the keys curses knows;
// one it left unbound (an extended name) gets a code of ours.
void TerminalConsole::bind_terminfo_keys() {
    const terminfo::Capabilities& caps = display_.capabilities();
    FunctionKeyStyle style = function_key_style(caps.kf13 ? caps.kf13 : "");
    int next_code = kFirstPrivateKeyCode;
    for (const std::string& name : key_capability_names()) {
        int key = key_for_capability(name, style);
        const char* seq = key ? terminfo::capability(name.c_str()) : nullptr;
        if (!seq) continue;
        int code = key_defined(seq);
        if (code == 0 && seq[0] == '\033' && seq[1]) {
            code = next_code++;
            if (define_key(seq, code) != OK) code = 0;
        }
        if (code >= KEY_MIN) decoder_.bind_code(code, key);
    }
    // Mouse reports come to the key decoder as bytes: curses would take their first bytes as its
    // mouse key and read the rest in its own way.
    if (caps.kmous) define_key(caps.kmous, 0);
}

TerminalConsole::Wait TerminalConsole::wait_readable(int timeout_ms) {
    // The signals that end a wait are blocked while their flags are looked at and let in only
    // inside ppoll, so that one arriving just before the wait still ends it.
    sigset_t old;
    ConsoleSignals::block(&old);
    if (signal_pending()) {
        sigprocmask(SIG_SETMASK, &old, nullptr);
        return Wait::kInterrupted;
    }
    pollfd p{in_fd_, POLLIN, 0};
    int ms = timeout_ms < 0 ? 0 : timeout_ms;
    timespec ts{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    // In the background after a stop the input is the shell's: only a signal ends the wait.
    int r = ::ppoll(&p, stopped_out_ ? 0 : 1, &ts, &old);
    sigprocmask(SIG_SETMASK, &old, nullptr);
    if (r < 0) return Wait::kInterrupted;  // a signal: the caller looks at the flags
    if (r == 0) return Wait::kTimeout;
    if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(p.revents & POLLIN)) {
        // The terminal is gone: the program ends as on a hangup, through its clean-up.
        note_hangup();
        return Wait::kInterrupted;
    }
    return Wait::kReadable;
}

bool TerminalConsole::rest_arrives(int timeout_ms) {
    pollfd p{in_fd_, POLLIN, 0};
    return ::poll(&p, 1, timeout_ms) > 0 && (p.revents & POLLIN);
}

bool TerminalConsole::readable_now() {
    pollfd p{in_fd_, POLLIN, 0};
    int r = ::poll(&p, 1, 0);
    if (r <= 0) return false;
    if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(p.revents & POLLIN)) {
        note_hangup();
        return false;
    }
    return true;
}

void TerminalConsole::pump() {
    if (!screen_ || suspended_ || stopped_out_) return;
    throttle_.looked();
    // Curses holds no input of its own once wgetch has said there is none, so one poll tells
    // whether there is anything to read.
    if (!decoder_.waiting() && !readable_now()) return;
    size_t queued_before = decoder_.queued();
    bool got = false;
    decoder_.set_time(clock_->monotonic_ms());
    for (;;) {
        int c = wgetch(input_);
        if (c == ERR) {
            if (!decoder_.waiting()) break;
            // Curses has already waited the escape delay after a lone Esc.
            if (!decoder_.waiting_after_esc() && rest_arrives(escdelay_)) continue;
            decoder_.expire();
            continue;
        }
        got = true;
        if (c == KEY_RESIZE) continue;  // curses' own news of a resize: the SIGWINCH flag has it
        if (c >= KEY_MIN && !decoder_.is_bound(c)) {
            // A key curses knows under a name we do not: decode its sequence as it came.
            if (char* seq = keybound(c, 0)) {
                decoder_.expire();
                decoder_.feed(std::string_view(seq));
                decoder_.expire();
                std::free(seq);
            }
            continue;
        }
        decoder_.feed(c);
    }
    // Keys typed while the notice covers the screen were typed blind: none of them acts. A
    // Ctrl-C among them stays, for a quit question that can be seen.
    if (too_small()) decoder_.discard_from(queued_before);
    note_decoder_break();
    if (decoder_.take_repaint()) repaint();
    // Input that polls as readable but never yields a byte has reached its end.
    if (got) {
        dead_reads_ = 0;
    } else if (++dead_reads_ >= 3) {
        note_hangup();
    }
}

int TerminalConsole::input_state() const {
    if (g_end_signal) return -1;
    if (too_small()) return 0;
    // A break comes before the keys typed after it: they are for the quit question.
    if (break_requested_ || g_break_signal) return -1;
    return decoder_.has_key() ? 1 : 0;
}

bool TerminalConsole::poll_key(int timeout_ms) {
    if (!screen_ || suspended_) return false;
    if (timeout_ms <= 0) {
        if (redraw_due()) update();  // a new size shows at once and decides whether keys count
        check_input();
        return input_state() > 0;
    }
    int64_t deadline = clock_->monotonic_ms() + timeout_ms;
    bool expired = false;
    for (;;) {
        if (redraw_due()) update();
        pump();
        if (int state = input_state(); state != 0) return state > 0;
        if (redraw_due()) continue;  // a resize or Ctrl-L just now: shown before waiting on
        int64_t left = deadline - clock_->monotonic_ms();
        if (expired || left <= 0) return false;
        expired = wait_readable(static_cast<int>(left)) == Wait::kTimeout;
    }
}

int TerminalConsole::read_key() {
    resume();  // whoever wants a key wants the terminal back
    for (;;) {
        if (redraw_due()) update();
        pump();
        if (!too_small() && decoder_.has_key()) {
            int key = decoder_.next_key();
            if (key == kMouseKey) set_mouse(decoder_.mouse());
            return key;
        }
        if (g_end_signal) return 0;
        if (redraw_due()) continue;
        wait_readable(1000);
    }
}

bool TerminalConsole::take_break() {
    if (redraw_due()) update();
    check_input();
    // The quit question waits until it can be seen.
    if (too_small()) return false;
    bool b = break_requested_ || g_break_signal;
    break_requested_ = false;
    g_break_signal = 0;
    return b;
}

}  // namespace kelpo::platform
