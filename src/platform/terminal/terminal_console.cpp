// The ncursesw console. Curses sets the terminal up and gives it back (its modes, the alternate
// screen, keypad mode) and reads the keys (terminal_input.cpp); the screen is drawn by
// TerminalScreen, one write per update; signals set flags (ConsoleSignals), acted on at the
// program's safe points. The terminal is given back on destruction, at exit and on an uncaught
// exception, and handed over to a child and taken back by suspend() and resume() below. A stop
// (SIGTSTP) and a fatal signal give it back from their handlers, with bytes prepared here; after
// a stop it is taken back whole at the next safe point.
#include "platform/terminal/terminal_console.h"

#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "platform/terminal/terminal_console_internal.h"
#include "platform/terminal/terminal_terminfo.h"

namespace kelpo::platform {

namespace {

TerminalConsole* g_open_console = nullptr;  // the console that holds the terminal now, if any
constexpr const char* kFallbackTerminal = "xterm";
// xterm's mouse reporting: presses and releases (1000), in the SGR form (1006), which has no
// limit of column and is sent whole in ASCII. Terminals without the SGR form report in the old
// one, which the key decoder reads as well.
constexpr const char* kMouseOn = "\033[?1000h\033[?1006h";
constexpr const char* kMouseOff = "\033[?1006l\033[?1000l";
// xterm's focus reports (pkelpo's foreground test).
constexpr const char* kFocusOn = "\033[?1004h";
constexpr const char* kFocusOff = "\033[?1004l";

// Whether the program takes the mouse: on a terminal whose terminfo has mouse reports, unless
// KELPO_MOUSE=0 leaves it to the terminal (its own selection).
bool mouse_wanted(const terminfo::Capabilities& caps) {
    const char* v = std::getenv("KELPO_MOUSE");
    if (v && std::strcmp(v, "0") == 0) return false;
    return caps.kmous != nullptr;
}

std::terminate_handler g_previous_terminate = nullptr;

}  // namespace

bool TerminalConsole::open(FILE* in, FILE* out, const char* term) {
    if (g_open_console) return false;
    in_fd_ = fileno(in);
    out_fd_ = fileno(out);
    // Only the character type: number formatting elsewhere keeps the C locale.
    std::setlocale(LC_CTYPE, "");
    bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    decoder_ = KeyDecoder(utf8);

    std::string type = terminfo::choose_terminal_type(term, out_fd_);
    // Our handlers go in first, so that curses installs none of its own. Its SIGTSTP handler in
    // particular would end and restart curses inside the handler and repaint only its own
    // (empty) windows, knowing nothing of the mouse and focus reports or of the cells drawn here.
    signals_.install(out_fd_);
    screen_ = type.empty() ? nullptr : newterm(type.c_str(), out, in);
    if (!screen_) {
        // A terminal type this system has no entry for: nearly every emulator speaks xterm.
        type = terminfo::choose_terminal_type(kFallbackTerminal, out_fd_);
        screen_ = newterm(type.c_str(), out, in);
    }
    if (!screen_) {
        signals_.restore();
        return false;
    }
    set_term(screen_);
    g_open_console = this;
    input_ = newpad(1, 1);
    if (!display_.setup(utf8) || !input_) {  // a terminal that cannot place the cursor cannot show the screen
        close();
        return false;
    }

    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    // Curses' own output (start-up, return from a child) does not stop to look at the keyboard.
    typeahead(-1);
    keypad(input_, TRUE);
    meta(input_, TRUE);
    wtimeout(input_, 0);
    if (!std::getenv("ESCDELAY")) set_escdelay(kDefaultEscDelayMs);
    escdelay_ = get_escdelay();

    bind_terminfo_keys();
    mouse_wanted_ = mouse_wanted(display_.capabilities());
    display_.set_size(LINES, COLS);
    g_resized = 0;
    g_break_signal = 0;
    prepare_release();
    ConsoleSignals::hold(true);
    return true;
}

void TerminalConsole::close() {
    if (!screen_) return;
    ConsoleSignals::hold(false);
    if (!suspended_ && !stopped_out_) {
        // Taken back from a child but not drawn since: curses runs again first, so that it can end.
        if (isendwin()) doupdate();
        set_mouse_reporting(false);
        send_focus_mode(false);
        display_.prepare_hand_over(false);
        display_.send(out_fd_);
        endwin();
    }
    if (input_) delwin(input_);
    input_ = nullptr;
    delscreen(screen_);
    screen_ = nullptr;
    signals_.restore();
    if (g_open_console == this) g_open_console = nullptr;
}

void TerminalConsole::apply_new_size() {
    winsize ws{};
    if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        display_.set_size(ws.ws_row, ws.ws_col);
        // Curses keeps its own idea of the size, for where it leaves the cursor at the end. (Not
        // resizeterm: that also queues a resize key, which would only ask for this once more.)
        resize_term(ws.ws_row, ws.ws_col);
        prepare_release();
    }
    // Every cell again; the terminal may have moved its cursor while it reflowed.
    display_.invalidate();
}

void TerminalConsole::set_mouse_reporting(bool on) {
    if (on == mouse_reporting_) return;
    display_.add_output(on ? kMouseOn : kMouseOff);
    mouse_reporting_ = on;
}

void TerminalConsole::prepare_release() {
    // The reports off whether or not they are on just now: a terminal that reports the mouse or
    // the focus knows the sequences, and a handler cannot tell what has been sent.
    std::string bytes;
    if (mouse_wanted_) bytes += kMouseOff;
    if (focus_wanted_) bytes += kFocusOff;
    bytes += display_.release_bytes();
    ConsoleSignals::set_release_bytes(bytes);
}

void TerminalConsole::take_back_after_stop() {
    g_continued = 0;
    if (!screen_ || suspended_) return;  // a child has the terminal: resume() takes it back
    if (!ConsoleSignals::in_foreground()) {
        // Continued in the background (bg): the terminal stays the shell's until a continue in
        // the foreground (fg).
        stopped_out_ = true;
        return;
    }
    if (!ConsoleSignals::held()) {
        // The handler gave the terminal back: the modes the shell left while the program was
        // stopped are the shell's from now on, as after curses' own stop.
        def_shell_mode();
        ConsoleSignals::note_shell_modes();
    }
    // Curses does not know that the terminal was given back: it ends too, so that its next
    // update starts the terminal whole (alternate screen, keypad mode), as after a child.
    endwin();
    reset_prog_mode();
    keypad(input_, TRUE);
    stopped_out_ = false;
    curses_pending_ = true;
    mouse_reporting_ = false;  // sent again with curses' start
    focus_on_ = false;
    // The window may have changed size meanwhile; the whole screen is drawn again either way.
    display_.invalidate();
    g_resized = 1;
    ConsoleSignals::hold(true);
}

void TerminalConsole::repaint() {
    // Something else may have written to the terminal: nothing of its state is taken for granted.
    display_.invalidate();
    repaint_requested_ = true;
}

void TerminalConsole::update() {
    if (g_continued) take_back_after_stop();
    if (stopped_out_) {
        // The terminal is the shell's: a new size or a repaint waits for the continue in the
        // foreground, which draws everything anyway. Kept pending, it would end every wait at once.
        g_resized = 0;
        repaint_requested_ = false;
        return;
    }
    if (!screen_ || suspended_) return;
    if (g_resized) {
        g_resized = 0;
        apply_new_size();
    }
    repaint_requested_ = false;
    if (curses_pending_) {
        curses_pending_ = false;
        doupdate();
        display_.forget_terminal_state();
        set_mouse_reporting(mouse_wanted_);
        send_focus_mode(focus_wanted_);
    }
    if (too_small())
        display_.draw_too_small();
    else
        display_.draw(video());
    display_.send(out_fd_);
}

void TerminalConsole::send_focus_mode(bool on) {
    if (focus_on_ == on) return;
    display_.add_output(on ? kFocusOn : kFocusOff);
    focus_on_ = on;
}

void TerminalConsole::report_focus() {
    focus_wanted_ = true;
    if (screen_) prepare_release();
    // Sent with the next update; one after a child takes the terminal back sends it again.
    if (screen_ && !suspended_ && !curses_pending_) send_focus_mode(true);
}

bool TerminalConsole::focused() {
    pump();  // reports that came since the last look
    return decoder_.focused();
}

void TerminalConsole::beep() {
    if (!screen_ || suspended_ || stopped_out_) return;  // a child's terminal, or the shell's
    ::beep();  // curses flashes the screen where the terminal has no bell
}

void TerminalConsole::suspend() {
    if (!screen_ || suspended_) return;
    ConsoleSignals::hold(false);  // the child's from here: a stop leaves it alone
    // The child gets a cursor it can see, plain attributes, the cursor at the bottom left and
    // no mouse or focus reports.
    set_mouse_reporting(false);
    send_focus_mode(false);
    display_.prepare_hand_over(true);
    display_.send(out_fd_);
    endwin();
    display_.invalidate();  // drawn whole once the terminal is back
    suspended_ = true;
}

void TerminalConsole::resume() {
    if (!screen_ || !suspended_) return;
    reset_prog_mode();
    // Keypad mode again at once, not only once a key has been read: the keys typed next are
    // sent in its forms.
    keypad(input_, TRUE);
    suspended_ = false;
    ConsoleSignals::hold(true);
    // Curses takes the terminal back (alternate screen, keypad mode) at the next update.
    curses_pending_ = true;
    // A Ctrl-C typed while the child ran was meant for the child.
    g_break_signal = 0;
    // The window may have changed size meanwhile; the whole screen is drawn again either way.
    g_resized = 1;
}

namespace {

void restore_open_console() {
    if (g_open_console) g_open_console->close();
}

void on_terminate() {
    restore_open_console();
    if (g_previous_terminate) g_previous_terminate();
    std::abort();
}

std::unique_ptr<Console> open_console(FILE* in, FILE* out, const char* term, const Clock* clock) {
    static bool hooks_installed = false;
    if (!hooks_installed) {
        hooks_installed = true;
        std::atexit(restore_open_console);
        g_previous_terminate = std::set_terminate(on_terminate);
    }
    auto console = std::make_unique<TerminalConsole>(clock);
    if (!console->open(in, out, term)) return nullptr;
    return console;
}

}  // namespace


std::unique_ptr<Console> open_terminal_console() {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return nullptr;
    return open_console(stdin, stdout, nullptr, nullptr);
}

std::unique_ptr<Console> open_terminal_console_on(FILE* in, FILE* out, const char* term, const Clock* clock) {
    return open_console(in, out, term, clock);
}

}  // namespace kelpo::platform
