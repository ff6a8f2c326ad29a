// The terminal console's parts: terminal_console.cpp opens, draws and hands the terminal over
// (suspend, resume), terminal_input.cpp reads the keys and waits for them; the cells are turned
// into terminal output by TerminalScreen, the signals are ConsoleSignals'.
#pragma once

#include <cstdio>

#include "platform/clock.h"
#include "platform/terminal/console.h"
#include "platform/terminal/input_throttle.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/terminal_screen.h"
#include "platform/terminal/terminal_signals.h"

namespace kelpo::platform {

constexpr int kDefaultEscDelayMs = 50;

class TerminalConsole : public Console {
public:
    explicit TerminalConsole(const Clock* clock) : clock_(clock ? clock : &own_clock_), throttle_(*clock_) {}
    TerminalConsole(const TerminalConsole&) = delete;
    TerminalConsole& operator=(const TerminalConsole&) = delete;
    ~TerminalConsole() override { close(); }

    bool open(FILE* in, FILE* out, const char* term);
    void close();

    void update() override;
    void repaint() override;
    bool poll_key(int timeout_ms) override;
    int read_key() override;
    bool take_break() override;
    int end_request() override { return g_end_signal; }
    int wake_descriptor() const override { return screen_ ? in_fd_ : -1; }
    bool wake_pending() override { return redraw_due() || input_state() != 0; }
    void beep() override;
    void report_focus() override;
    bool focused() override;
    void suspend() override;
    void resume() override;

private:
    enum class Wait { kReadable, kTimeout, kInterrupted };

    void bind_terminfo_keys();
    // The terminal's mouse reporting on (in SGR form) or off, with the next output.
    void set_mouse_reporting(bool on);
    // Prepares what the stop and fatal handlers write to give the terminal back, for the
    // terminal as it is set up now (its size, the reports asked for).
    void prepare_release();
    // After SIGCONT: the terminal taken back whole (curses' modes, the reports, every cell), as
    // after a child; while the process is in the background it stays the shell's.
    void take_back_after_stop();
    void apply_new_size();
    // The screen cannot be shown: what is typed now is typed blind.
    bool too_small() const { return display_.too_small(); }

    // Turns the terminal's focus reports on or off (a terminal without them ignores the request).
    void send_focus_mode(bool on);
    // Reads whatever input is there without waiting beyond the escape delay.
    void pump();
    // A check for input that does not wait: it reads the terminal only when the throttle says so.
    void check_input() {
        if (throttle_.check_due(signal_pending())) pump();
        note_decoder_break();  // a break read earlier may be due now that the keys ahead are read
    }
    // Waits up to timeout_ms for input; a pending signal flag ends the wait at once, including
    // one that arrives just before the wait starts.
    Wait wait_readable(int timeout_ms);
    // Waits up to timeout_ms for the rest of a key that has begun, whatever flags are pending.
    bool rest_arrives(int timeout_ms);
    // Whether the input is readable now (no wait); false also when the terminal has gone.
    bool readable_now();
    void note_decoder_break() {
        if (decoder_.take_break()) break_requested_ = true;
    }
    // 1: a key is waiting; 0: none; -1: none will be looked for now (an end or break request
    // comes first).
    int input_state() const;
    bool redraw_due() const { return g_resized || repaint_requested_ || g_continued; }

    RealClock own_clock_;
    const Clock* clock_;
    InputThrottle throttle_;

    SCREEN* screen_ = nullptr;
    WINDOW* input_ = nullptr;  // keys are read through a pad, which curses never refreshes itself
    int in_fd_ = 0, out_fd_ = 1;
    bool suspended_ = false;
    // A stop gave the terminal back and the process was continued in the background: nothing is
    // drawn or read until it is continued in the foreground.
    bool stopped_out_ = false;
    // Curses has output of its own to send (the start-up strings, taking the terminal back after
    // a child): it goes out at the next update, before the screen.
    bool curses_pending_ = true;
    KeyDecoder decoder_;
    bool break_requested_ = false;
    bool repaint_requested_ = false;
    bool focus_wanted_ = false;  // report_focus was asked for
    bool focus_on_ = false;      // the terminal has been told to report the focus
    int escdelay_ = kDefaultEscDelayMs;
    int dead_reads_ = 0;
    bool mouse_wanted_ = false;     // the terminal reports the mouse, and KELPO_MOUSE is not 0
    bool mouse_reporting_ = false;  // as last sent

    TerminalScreen display_;

    ConsoleSignals signals_;
};

}  // namespace kelpo::platform
