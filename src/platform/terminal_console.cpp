// The ncursesw console: the video buffer goes out through curses (a shadow copy of what was sent
// keeps the output to the changed cells), keys come in through keypad mode and the key decoder.
// Signal handlers only set flags: Ctrl-C and SIGINT ask for the quit question, SIGTERM, SIGHUP
// and SIGQUIT (and the terminal going away) ask the program to end, and the program acts on both
// at its safe points, so an end runs the same clean-up as the quit question. The terminal is given
// back on destruction, at exit and on an uncaught exception.
#include "platform/terminal_console.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <exception>
#include <iterator>
#include <string>

#include "platform/cp437.h"
#include "platform/key_decoder.h"
#include "platform/terminal_colors.h"

#include <term.h>  // last: it defines macros with common names
#undef cursor_visible

namespace kelpo::platform {
namespace {

constexpr int kDefaultEscDelayMs = 50;
constexpr const char* kFallbackTerminal = "xterm";
constexpr int kFirstPrivateKeyCode = 0x4000;  // codes we give to terminfo keys curses left unbound
constexpr const char* kTooSmallNotice = "Please make this window at least 80 x 25 for KELPO";

volatile std::sig_atomic_t g_break_signal = 0;
volatile std::sig_atomic_t g_resized = 0;
volatile std::sig_atomic_t g_end_signal = 0;  // the first signal that asked the program to end

constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGQUIT};

void on_sigint(int) { g_break_signal = 1; }
void on_sigwinch(int) { g_resized = 1; }
// The first request wins; a second one while the program cleans up is ignored, so that it cannot
// cut the clean-up short (the handlers are taken away once the terminal is given back).
void on_end_signal(int sig) {
    if (g_end_signal == 0) g_end_signal = sig;
}
void note_hangup() {
    if (g_end_signal == 0) g_end_signal = SIGHUP;
}

bool valid_string(const char* s) { return s != nullptr && s != reinterpret_cast<char*>(-1) && *s; }

const char* capability(const char* name) {
    char* s = tigetstr(const_cast<char*>(name));
    return valid_string(s) ? s : nullptr;
}

int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The terminal type to open: TERM, or its 256-colour sibling when COLORTERM promises more colours
// than TERM's entry has and that sibling exists.
std::string choose_terminal_type(const char* term, int fd) {
    std::string type = term ? term : (std::getenv("TERM") ? std::getenv("TERM") : "");
    if (type.empty()) return type;
    const char* no_color = std::getenv("NO_COLOR");
    if ((no_color && *no_color) || colorterm_colors(std::getenv("COLORTERM")) < 16) return type;
    auto colors_of = [fd](const std::string& t) {
        int err = 0;
        if (setupterm(const_cast<char*>(t.c_str()), fd, &err) != OK) return -1;
        int n = tigetnum(const_cast<char*>("colors"));
        del_curterm(cur_term);
        return n;
    };
    int own = colors_of(type);
    if (own < 0 || own >= 16 || type.find("256color") != std::string::npos) return type;
    std::string sibling = type + "-256color";
    return colors_of(sibling) >= 16 ? sibling : type;
}

class TerminalConsole;
TerminalConsole* g_open_console = nullptr;
std::terminate_handler g_previous_terminate = nullptr;

class TerminalConsole : public Console {
public:
    TerminalConsole() = default;
    TerminalConsole(const TerminalConsole&) = delete;
    TerminalConsole& operator=(const TerminalConsole&) = delete;
    ~TerminalConsole() override { close(); }

    bool open(FILE* in, FILE* out, const char* term);
    void close();

    void update() override;
    bool poll_key(int timeout_ms) override;
    int read_key() override;
    bool take_break() override;
    int end_request() override { return g_end_signal; }
    void suspend() override;
    void resume() override;

private:
    struct Look {
        attr_t attrs = A_NORMAL;
        short pair = 0;
    };

    void install_signals();
    void restore_signals();
    void bind_terminfo_keys();
    void setup_colors();
    void build_glyphs(bool utf8);
    Look look_for(uint8_t attr);
    short pair_for(int fg, int bg);
    void apply_new_size();
    void show_too_small();
    void set_cursor_visibility(int vis);
    // The screen cannot be shown: what is typed now is typed blind.
    bool too_small() const { return LINES < kScreenRows || COLS < kScreenCols; }

    // Reads whatever input is there without waiting beyond the escape delay.
    void pump();
    // Waits up to timeout_ms for input: >0 readable, 0 timeout or signal.
    int wait_readable(int timeout_ms);
    void note_decoder_break() {
        if (decoder_.take_break()) break_requested_ = true;
    }

    SCREEN* screen_ = nullptr;
    int in_fd_ = 0, out_fd_ = 1;
    bool suspended_ = false;
    KeyDecoder decoder_;
    bool break_requested_ = false;
    int escdelay_ = kDefaultEscDelayMs;
    int dead_reads_ = 0;

    ColorMode mode_ = ColorMode::kMonochrome;
    bool has_blink_ = false;
    std::array<Look, 256> looks_{};
    std::array<bool, 256> look_known_{};
    std::array<short, 256> pairs_{};  // by fg * 16 + bg; 0 = none yet
    int next_pair_ = 1;
    std::array<wchar_t, 256> glyphs_{};

    std::array<ScreenCell, kScreenRows * kScreenCols> shadow_{};
    bool shadow_valid_ = false;
    bool too_small_shown_ = false;
    int cursor_vis_ = -1;  // curs_set level last set; -1 unknown
    int cursor_row_ = -1, cursor_col_ = -1;

    struct sigaction old_int_{}, old_winch_{};
    struct sigaction old_end_[std::size(kEndSignals)]{};
};

bool TerminalConsole::open(FILE* in, FILE* out, const char* term) {
    if (g_open_console) return false;
    in_fd_ = fileno(in);
    out_fd_ = fileno(out);
    // Only the character type: number formatting elsewhere keeps the C locale.
    std::setlocale(LC_CTYPE, "");
    bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    decoder_ = KeyDecoder(utf8);

    std::string type = choose_terminal_type(term, out_fd_);
    // Our handlers go in first, so that curses installs none of its own.
    install_signals();
    screen_ = type.empty() ? nullptr : newterm(type.c_str(), out, in);
    if (!screen_) {
        // A terminal type this system has no entry for: nearly every emulator speaks xterm.
        type = choose_terminal_type(kFallbackTerminal, out_fd_);
        screen_ = newterm(type.c_str(), out, in);
    }
    if (!screen_) {
        restore_signals();
        return false;
    }
    set_term(screen_);
    g_open_console = this;
    if (!capability("cup")) {  // a terminal that cannot place the cursor cannot show the screen
        close();
        return false;
    }

    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    intrflush(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    idlok(stdscr, TRUE);
    if (!std::getenv("ESCDELAY")) set_escdelay(kDefaultEscDelayMs);
    escdelay_ = get_escdelay();

    bind_terminfo_keys();
    setup_colors();
    build_glyphs(utf8);
    g_resized = 0;
    g_break_signal = 0;
    return true;
}

void TerminalConsole::close() {
    if (!screen_) return;
    if (!isendwin()) {
        curs_set(1);
        endwin();
    }
    delscreen(screen_);
    screen_ = nullptr;
    restore_signals();
    if (g_open_console == this) g_open_console = nullptr;
}

void TerminalConsole::install_signals() {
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

void TerminalConsole::restore_signals() {
    sigaction(SIGINT, &old_int_, nullptr);
    sigaction(SIGWINCH, &old_winch_, nullptr);
    for (size_t i = 0; i < std::size(kEndSignals); ++i) sigaction(kEndSignals[i], &old_end_[i], nullptr);
}

// Keys from terminfo: each capability's sequence is looked up among the keys curses knows;
// one it left unbound (an extended name) gets a code of ours.
void TerminalConsole::bind_terminfo_keys() {
    const char* kf13 = capability("kf13");
    FunctionKeyStyle style = function_key_style(kf13 ? kf13 : "");
    int next_code = kFirstPrivateKeyCode;
    for (const std::string& name : key_capability_names()) {
        int key = key_for_capability(name, style);
        const char* seq = key ? capability(name.c_str()) : nullptr;
        if (!seq) continue;
        int code = key_defined(seq);
        if (code == 0 && seq[0] == '\033' && seq[1]) {
            code = next_code++;
            if (define_key(seq, code) != OK) code = 0;
        }
        if (code >= KEY_MIN) decoder_.bind_code(code, key);
    }
}

void TerminalConsole::setup_colors() {
    int colors = has_colors() ? tigetnum(const_cast<char*>("colors")) : 0;
    mode_ = choose_color_mode(colors, std::getenv("NO_COLOR"), std::getenv("COLORTERM"));
    if (mode_ != ColorMode::kMonochrome && start_color() != OK) mode_ = ColorMode::kMonochrome;
    if (mode_ == ColorMode::k16 && COLORS < 16) mode_ = ColorMode::k8;
    has_blink_ = capability("blink") != nullptr;
}

void TerminalConsole::build_glyphs(bool utf8) {
    for (int b = 0; b < 256; ++b) {
        auto byte = static_cast<uint8_t>(b);
        wchar_t wc = static_cast<unsigned char>(cp437_to_ascii(byte));
        if (utf8) {
            auto u = static_cast<wchar_t>(cp437_to_unicode(byte));
            if (wcwidth(u) == 1) wc = u;
        }
        glyphs_[static_cast<size_t>(b)] = wc;
    }
}

short TerminalConsole::pair_for(int fg, int bg) {
    short& p = pairs_[static_cast<size_t>(fg * 16 + bg)];
    if (p == 0 && next_pair_ < COLOR_PAIRS && next_pair_ <= 0x7fff) {
        if (init_pair(static_cast<short>(next_pair_), static_cast<short>(fg), static_cast<short>(bg)) == OK)
            p = static_cast<short>(next_pair_++);
    }
    return p;  // 0 (the terminal's own colours) once the pairs run out
}

TerminalConsole::Look TerminalConsole::look_for(uint8_t attr) {
    if (look_known_[attr]) return looks_[attr];
    CellStyle s = style_for_attribute(attr, mode_, has_blink_);
    Look l;
    if (s.bold) l.attrs |= A_BOLD;
    if (s.blink) l.attrs |= A_BLINK;
    if (s.reverse) l.attrs |= A_REVERSE;
    if (s.fg >= 0 && s.bg >= 0) l.pair = pair_for(s.fg, s.bg);
    looks_[attr] = l;
    look_known_[attr] = true;
    return l;
}

void TerminalConsole::apply_new_size() {
    winsize ws{};
    if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
        resizeterm(ws.ws_row, ws.ws_col);
    shadow_valid_ = false;
    too_small_shown_ = false;
}

void TerminalConsole::show_too_small() {
    if (too_small_shown_) return;
    werase(stdscr);
    mvwaddnstr(stdscr, 0, 0, kTooSmallNotice, COLS > 0 ? COLS : 0);
    set_cursor_visibility(0);
    leaveok(stdscr, TRUE);
    clearok(curscr, TRUE);
    wrefresh(stdscr);
    too_small_shown_ = true;
    shadow_valid_ = false;
    cursor_row_ = cursor_col_ = -1;
}

void TerminalConsole::set_cursor_visibility(int vis) {
    if (vis == cursor_vis_) return;
    if (curs_set(vis) == ERR && vis == 2) curs_set(1);
    cursor_vis_ = vis;
}

void TerminalConsole::update() {
    if (!screen_ || suspended_) return;
    if (g_resized) {
        g_resized = 0;
        apply_new_size();
    }
    if (LINES < kScreenRows || COLS < kScreenCols) {
        show_too_small();
        return;
    }
    bool full = !shadow_valid_;
    if (full) {
        werase(stdscr);
        clearok(curscr, TRUE);
    }
    bool changed = full;
    const auto& cells = video().cells();
    for (int r = 0; r < kScreenRows; ++r) {
        for (int c = 0; c < kScreenCols; ++c) {
            size_t i = static_cast<size_t>(r * kScreenCols + c);
            const ScreenCell cell = cells[i];
            if (!full && cell == shadow_[i]) continue;
            shadow_[i] = cell;
            changed = true;
            Look l = look_for(cell.attr);
            wchar_t text[2] = {glyphs_[cell.ch], L'\0'};
            cchar_t cc;
            setcchar(&cc, text, l.attrs, l.pair, nullptr);
            mvwadd_wchnstr(stdscr, r, c, &cc, 1);
        }
    }
    shadow_valid_ = true;

    const VideoBuffer& vb = video();
    bool visible = vb.cursor_visible() && vb.cursor_col >= 1 && vb.cursor_col <= kScreenCols;
    int vis = !visible ? 0 : vb.cursor_start == 0 ? 2 : 1;
    if (vis == 0) {
        set_cursor_visibility(0);
        leaveok(stdscr, TRUE);  // no cursor movement is sent for a hidden cursor
        cursor_row_ = cursor_col_ = -1;
    } else {
        leaveok(stdscr, FALSE);
        if (vb.cursor_row != cursor_row_ || vb.cursor_col != cursor_col_) {
            cursor_row_ = vb.cursor_row;
            cursor_col_ = vb.cursor_col;
            changed = true;
        }
    }
    if (changed) {
        if (vis) wmove(stdscr, cursor_row_ - 1, cursor_col_ - 1);
        wrefresh(stdscr);
    }
    if (vis) set_cursor_visibility(vis);
}

int TerminalConsole::wait_readable(int timeout_ms) {
    pollfd p{in_fd_, POLLIN, 0};
    int r = ::poll(&p, 1, timeout_ms < 0 ? 0 : timeout_ms);
    if (r < 0) return 0;  // a signal: the caller looks at the flags
    if (r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(p.revents & POLLIN)) {
        // The terminal is gone: the program ends as on a hangup, through its clean-up.
        note_hangup();
        return 0;
    }
    return r;
}

void TerminalConsole::pump() {
    if (!screen_ || suspended_) return;
    size_t queued_before = decoder_.queued();
    bool got = false;
    for (;;) {
        wtimeout(stdscr, 0);
        int c = wgetch(stdscr);
        if (c == ERR) {
            if (!decoder_.waiting()) break;
            // Curses has already waited the escape delay after a lone Esc.
            if (!decoder_.waiting_after_esc() && wait_readable(escdelay_) > 0) continue;
            decoder_.expire();
            continue;
        }
        got = true;
        if (c == KEY_RESIZE) {
            g_resized = 1;
            continue;
        }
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
    // Input that polls as readable but never yields a byte has reached its end.
    if (got) {
        dead_reads_ = 0;
    } else if (wait_readable(0) > 0 && ++dead_reads_ >= 3) {
        note_hangup();
    }
}

bool TerminalConsole::poll_key(int timeout_ms) {
    if (!screen_ || suspended_) return false;
    int64_t deadline = now_ms() + (timeout_ms > 0 ? timeout_ms : 0);
    for (;;) {
        if (g_resized) update();  // the new size shows at once and decides whether keys count
        pump();
        if (g_end_signal) return false;
        if (!too_small()) {
            // A break comes before the keys typed after it: they are for the quit question.
            if (break_requested_ || g_break_signal) return false;
            if (decoder_.has_key()) return true;
        }
        int64_t left = deadline - now_ms();
        if (left <= 0) return false;
        wait_readable(static_cast<int>(left));
    }
}

int TerminalConsole::read_key() {
    resume();  // whoever wants a key wants the terminal back
    for (;;) {
        if (g_resized) update();
        pump();
        if (!too_small() && decoder_.has_key()) return decoder_.next_key();
        if (g_end_signal) return 0;
        wait_readable(1000);
    }
}

bool TerminalConsole::take_break() {
    if (g_resized) update();
    pump();
    // The quit question waits until it can be seen.
    if (too_small()) return false;
    bool b = break_requested_ || g_break_signal;
    break_requested_ = false;
    g_break_signal = 0;
    return b;
}

void TerminalConsole::suspend() {
    if (!screen_ || suspended_) return;
    curs_set(1);
    endwin();
    cursor_vis_ = -1;
    suspended_ = true;
}

void TerminalConsole::resume() {
    if (!screen_ || !suspended_) return;
    reset_prog_mode();
    suspended_ = false;
    // A Ctrl-C typed while the child ran was meant for the child.
    g_break_signal = 0;
    // The window may have changed size meanwhile; the whole screen is drawn again either way.
    g_resized = 1;
    cursor_row_ = cursor_col_ = -1;
}

void restore_open_console() {
    if (g_open_console) g_open_console->close();
}

void on_terminate() {
    restore_open_console();
    if (g_previous_terminate) g_previous_terminate();
    std::abort();
}

std::unique_ptr<Console> open_console(FILE* in, FILE* out, const char* term) {
    static bool hooks_installed = false;
    if (!hooks_installed) {
        hooks_installed = true;
        std::atexit(restore_open_console);
        g_previous_terminate = std::set_terminate(on_terminate);
    }
    auto console = std::make_unique<TerminalConsole>();
    if (!console->open(in, out, term)) return nullptr;
    return console;
}

}  // namespace

std::unique_ptr<Console> open_terminal_console() {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return nullptr;
    return open_console(stdin, stdout, nullptr);
}

std::unique_ptr<Console> open_terminal_console_on(FILE* in, FILE* out, const char* term) {
    return open_console(in, out, term);
}

}  // namespace kelpo::platform
