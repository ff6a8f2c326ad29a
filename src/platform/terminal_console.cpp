// The ncursesw console. Curses sets the terminal up and gives it back (its modes, the alternate
// screen, keypad mode) and reads the keys; the screen is drawn by TerminalScreen below, one write
// per update. Keys come in through keypad mode and the key decoder; Ctrl-L among them asks for the
// whole screen again. A check for input that does not wait (the break check of long work) reads
// the terminal at most once a millisecond (InputThrottle); waits for a key always read it.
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
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <exception>
#include <iterator>
#include <string>

#include "platform/cp437.h"
#include "platform/input_throttle.h"
#include "platform/key_decoder.h"
#include "platform/terminal_colors.h"
#include "platform/video_buffer.h"

#include <term.h>  // last: it defines macros with common names
#undef cursor_visible

namespace kelpo::platform {
namespace {

constexpr int kDefaultEscDelayMs = 50;
constexpr const char* kFallbackTerminal = "xterm";
constexpr int kFirstPrivateKeyCode = 0x4000;  // codes we give to terminfo keys curses left unbound
constexpr const char* kTooSmallNotice = "Please make this window at least 80 x 25 for KELPO";
// Unchanged cells between two changed ones of a row are written again rather than stepped over
// when there are at most this many (and they need no attribute change): a cursor move costs more.
constexpr int kMaxBridge = 3;
// A run of at least this many equal blanks is erased (ech) rather than written, where the terminal
// erases in the current background colour (bce).
constexpr int kMinErase = 8;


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
bool signal_pending() { return g_break_signal || g_resized || g_end_signal; }

bool valid_string(const char* s) { return s != nullptr && s != reinterpret_cast<char*>(-1) && *s; }

const char* capability(const char* name) {
    char* s = tigetstr(const_cast<char*>(name));
    return valid_string(s) ? s : nullptr;
}

bool flag(const char* name) { return tigetflag(const_cast<char*>(name)) > 0; }

// Where the output of terminfo strings goes: the output buffer of the screen being drawn (one
// terminal console is open at a time).
std::string* g_sink = nullptr;
int put_byte(int c) {
    if (g_sink) g_sink->push_back(static_cast<char>(c));
    return c;
}
void emit(const char* s) {
    if (s) tputs(s, 1, put_byte);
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

// The drawing half of the console: the video buffer as terminal output, through the terminfo
// strings of the curses screen that the console has set up. Each update turns the cells
// that changed since the last one (a shadow copy of what was sent tells which) into cursor moves,
// attribute changes and glyphs in one buffer, and that buffer goes out with a single write(): an
// update reaches the terminal whole, never row by row, and never stops halfway to look at the
// keyboard. A repaint (a resize, the return from a child, Ctrl-L) writes every cell of the grid
// exactly once and clears nothing first, so a terminal that cannot erase in a colour (no bce) is
// not sent every blank twice. Only the part of a larger window beyond the grid is erased, in the
// terminal's default colours, which every terminal erases with; where the terminal erases in the
// current colour (bce), a long run of equal blanks is erased rather than written.
class TerminalScreen {
public:
    TerminalScreen() = default;
    TerminalScreen(const TerminalScreen&) = delete;
    TerminalScreen& operator=(const TerminalScreen&) = delete;
    ~TerminalScreen() {
        if (g_sink == &out_) g_sink = nullptr;
    }

    // Once curses' screen for the terminal is the current one (colours started or not): reads
    // the terminfo strings and sets up the colours and glyphs. False when the terminal cannot
    // place the cursor, so cannot show the screen.
    bool setup(bool utf8);
    void set_size(int rows, int cols) {
        rows_ = rows;
        cols_ = cols;
    }
    // The window cannot show the grid.
    bool too_small() const { return rows_ < kScreenRows || cols_ < kScreenCols; }

    // Nothing that the terminal shows or is set to is known any more: the next draw sends every
    // cell, the cursor and its visibility.
    void invalidate();
    // Something else (curses) wrote to the terminal: where its cursor stands and which
    // attributes it writes with are not known.
    void forget_terminal_state();

    // Adds to the output what brings the terminal up to date with vb.
    void draw(const VideoBuffer& vb);
    // The notice for a window smaller than the grid (once, until the next invalidate).
    void draw_too_small();
    // Plain attributes and a visible cursor, for a terminal handed over; at_bottom also puts the
    // cursor on the last row, at the left.
    void prepare_hand_over(bool at_bottom);
    // Sends the output in one write and empties it.
    void send(int fd);

private:
    struct Look {
        attr_t attrs = A_NORMAL;
        short pair = 0;
        bool operator==(const Look&) const = default;
    };
    // The terminfo strings the drawing uses (null when the terminal has none).
    struct Caps {
        const char *cup = nullptr, *cuf = nullptr, *hpa = nullptr, *el = nullptr, *ed = nullptr, *ech = nullptr,
                   *clear = nullptr, *civis = nullptr, *cnorm = nullptr, *cvvis = nullptr, *smam = nullptr,
                   *rmam = nullptr;
        bool am = false, xenl = false, msgr = false, bce = false;
    };

    void setup_colors();
    void build_glyphs(bool utf8);
    Look look_for(uint8_t attr);
    short pair_for(int fg, int bg);

    // Rows and columns from 0.
    void render(const VideoBuffer& vb, bool full);
    void move_to(int row, int col);
    void put_cell(int row, int col, ScreenCell cell);
    bool bridgeable(const VideoBuffer& vb, int row, int from, int to) const;
    int erasable_run(const VideoBuffer& vb, size_t i, int col, bool full) const;
    void set_look(Look l);
    void set_cursor_visibility(int vis);

    Caps caps_;
    int rows_ = 0, cols_ = 0;  // the terminal's size
    ColorMode mode_ = ColorMode::kMonochrome;
    bool has_blink_ = false;
    std::array<Look, 256> looks_{};
    std::array<bool, 256> look_known_{};
    std::array<short, 256> pairs_{};  // by fg * 16 + bg; 0 = none yet
    int next_pair_ = 1;
    std::array<std::string, 256> glyphs_{};  // the bytes that show each code-page-437 character

    std::string out_;  // the output being built
    std::array<ScreenCell, kScreenRows * kScreenCols> shadow_{};
    bool shadow_valid_ = false;
    bool too_small_shown_ = false;
    int cursor_vis_ = -1;            // visibility last sent; -1 unknown
    int at_row_ = -1, at_col_ = -1;  // where the terminal's cursor stands; -1 unknown
    Look look_{};                    // the attributes the terminal writes with
    bool look_known_now_ = false;
};

bool TerminalScreen::setup(bool utf8) {
    g_sink = &out_;
    caps_.cup = capability("cup");
    caps_.cuf = capability("cuf");
    caps_.hpa = capability("hpa");
    caps_.el = capability("el");
    caps_.ed = capability("ed");
    caps_.ech = capability("ech");
    caps_.clear = capability("clear");
    caps_.civis = capability("civis");
    caps_.cnorm = capability("cnorm");
    caps_.cvvis = capability("cvvis");
    caps_.smam = capability("smam");
    caps_.rmam = capability("rmam");
    caps_.am = flag("am");
    caps_.xenl = flag("xenl");
    caps_.msgr = flag("msgr");
    caps_.bce = flag("bce");
    if (!caps_.cup) return false;
    setup_colors();
    build_glyphs(utf8);
    return true;
}

void TerminalScreen::invalidate() {
    shadow_valid_ = false;
    too_small_shown_ = false;
    cursor_vis_ = -1;
    forget_terminal_state();
}

void TerminalScreen::forget_terminal_state() {
    at_row_ = at_col_ = -1;
    look_known_now_ = false;
}

void TerminalScreen::draw(const VideoBuffer& vb) {
    bool visible = vb.cursor_visible() && vb.cursor_col >= 1 && vb.cursor_col <= kScreenCols;
    int vis = !visible ? 0 : vb.cursor_start == 0 ? 2 : 1;
    if (vis == 0) set_cursor_visibility(0);  // before drawing, so that it is not seen moving about

    render(vb, !shadow_valid_);
    shadow_valid_ = true;

    if (vis) {
        move_to(vb.cursor_row - 1, vb.cursor_col - 1);
        set_cursor_visibility(vis);
    }
}

void TerminalScreen::prepare_hand_over(bool at_bottom) {
    set_look(Look{});
    set_cursor_visibility(1);
    if (at_bottom && rows_ > 0) move_to(rows_ - 1, 0);
}

void TerminalScreen::setup_colors() {
    int colors = has_colors() ? tigetnum(const_cast<char*>("colors")) : 0;
    mode_ = choose_color_mode(colors, std::getenv("NO_COLOR"), std::getenv("COLORTERM"));
    if (mode_ != ColorMode::kMonochrome && start_color() != OK) mode_ = ColorMode::kMonochrome;
    if (mode_ == ColorMode::k16 && COLORS < 16) mode_ = ColorMode::k8;
    // Colour pair 0 is the terminal's own colours, so that what curses clears (at start, on the
    // return from a child) and what is erased beyond the grid is erased in colours any terminal
    // can erase with. The cells themselves always carry a pair of their own.
    if (mode_ != ColorMode::kMonochrome) use_default_colors();
    has_blink_ = capability("blink") != nullptr;
}

void TerminalScreen::build_glyphs(bool utf8) {
    for (int b = 0; b < 256; ++b) {
        auto byte = static_cast<uint8_t>(b);
        wchar_t wc = static_cast<unsigned char>(cp437_to_ascii(byte));
        if (utf8) {
            auto u = static_cast<wchar_t>(cp437_to_unicode(byte));
            if (wcwidth(u) == 1) wc = u;
        }
        char mb[MB_LEN_MAX];
        std::mbstate_t state{};
        size_t n = std::wcrtomb(mb, wc, &state);
        glyphs_[static_cast<size_t>(b)] = n == static_cast<size_t>(-1) ? std::string("?") : std::string(mb, n);
    }
}

short TerminalScreen::pair_for(int fg, int bg) {
    short& p = pairs_[static_cast<size_t>(fg * 16 + bg)];
    if (p == 0 && next_pair_ < COLOR_PAIRS && next_pair_ <= 0x7fff) {
        if (init_pair(static_cast<short>(next_pair_), static_cast<short>(fg), static_cast<short>(bg)) == OK)
            p = static_cast<short>(next_pair_++);
    }
    return p;  // 0 (the terminal's own colours) once the pairs run out
}

TerminalScreen::Look TerminalScreen::look_for(uint8_t attr) {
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

void TerminalScreen::set_look(Look l) {
    if (look_known_now_ && l == look_) return;
    // The pair goes into the attributes as well, as curses' own updates do: curses compares them
    // with its record of the terminal, which carries the pair there.
    vid_puts(l.attrs | static_cast<attr_t>(COLOR_PAIR(l.pair)), l.pair, nullptr, put_byte);
    look_ = l;
    look_known_now_ = true;
}

void TerminalScreen::set_cursor_visibility(int vis) {
    if (vis == cursor_vis_) return;
    if (vis == 0) {
        emit(caps_.civis);
    } else {
        emit(caps_.cnorm);
        if (vis == 2) emit(caps_.cvvis);  // on some terminals it only changes the shape: after cnorm
    }
    cursor_vis_ = vis;
}

void TerminalScreen::move_to(int row, int col) {
    if (row == at_row_ && col == at_col_) return;
    if (!caps_.msgr && look_known_now_ && (look_.attrs & (A_BOLD | A_BLINK | A_REVERSE)))
        set_look(Look{});  // this terminal must not move with video attributes on
    std::string move = tiparm(caps_.cup, row, col);
    if (row == at_row_ && at_col_ >= 0) {
        if (caps_.cuf && col > at_col_) {
            std::string right = tiparm(caps_.cuf, col - at_col_);
            if (right.size() < move.size()) move = right;
        }
        if (caps_.hpa) {
            std::string column = tiparm(caps_.hpa, col);
            if (column.size() < move.size()) move = column;
        }
    }
    emit(move.c_str());
    at_row_ = row;
    at_col_ = col;
}

void TerminalScreen::put_cell(int row, int col, ScreenCell cell) {
    set_look(look_for(cell.attr));
    bool last_cell = row == rows_ - 1 && col == cols_ - 1;
    if (last_cell && caps_.am && !caps_.xenl) {
        // Writing the bottom-right cell would scroll the screen: only with the margin off.
        if (caps_.rmam && caps_.smam) {
            emit(caps_.rmam);
            out_ += glyphs_[cell.ch];
            emit(caps_.smam);
        }
        at_row_ = at_col_ = -1;
        return;
    }
    out_ += glyphs_[cell.ch];
    ++at_col_;
    // At the right margin where the cursor stands next depends on the terminal.
    if (col == cols_ - 1) at_row_ = at_col_ = -1;
}

bool TerminalScreen::bridgeable(const VideoBuffer& vb, int row, int from, int to) const {
    if (to - from > kMaxBridge || !look_known_now_) return false;
    const auto& cells = vb.cells();
    for (int c = from; c < to; ++c) {
        ScreenCell cell = cells[static_cast<size_t>(row * kScreenCols + c)];
        if (!look_known_[cell.attr] || !(looks_[cell.attr] == look_) || glyphs_[cell.ch].size() != 1) return false;
    }
    return true;
}

int TerminalScreen::erasable_run(const VideoBuffer& vb, size_t i, int col, bool full) const {
    if (!caps_.bce || !caps_.ech) return 0;
    const auto& cells = vb.cells();
    const ScreenCell cell = cells[i];
    // Erasing shows the background colour; reverse video it would not show.
    if (cell.ch != ' ' || !look_known_[cell.attr] || (looks_[cell.attr].attrs & A_REVERSE)) return 0;
    int n = 0;
    while (col + n < kScreenCols && cells[i + static_cast<size_t>(n)] == cell &&
           (full || cells[i + static_cast<size_t>(n)] != shadow_[i + static_cast<size_t>(n)]))
        ++n;
    return n >= kMinErase ? n : 0;
}

void TerminalScreen::render(const VideoBuffer& vb, bool full) {
    const auto& cells = vb.cells();
    for (int r = 0; r < kScreenRows; ++r) {
        for (int c = 0; c < kScreenCols; ++c) {
            size_t i = static_cast<size_t>(r * kScreenCols + c);
            const ScreenCell cell = cells[i];
            if (!full && cell == shadow_[i]) continue;
            look_for(cell.attr);
            if (int n = erasable_run(vb, i, c, full)) {
                move_to(r, c);
                set_look(looks_[cell.attr]);
                emit(tiparm(caps_.ech, n));  // the cursor stays where it is
                for (int k = 0; k < n; ++k) shadow_[i + static_cast<size_t>(k)] = cell;
                c += n - 1;
                continue;
            }
            if (r == at_row_ && at_col_ >= 0 && at_col_ < c && bridgeable(vb, r, at_col_, c)) {
                for (int g = at_col_; g < c; ++g) put_cell(r, g, cells[static_cast<size_t>(r * kScreenCols + g)]);
            }
            move_to(r, c);
            put_cell(r, c, cell);
            shadow_[i] = cell;
        }
        if (full && cols_ > kScreenCols && caps_.el) {
            move_to(r, kScreenCols);
            set_look(Look{});
            emit(caps_.el);
        }
    }
    if (full && rows_ > kScreenRows && caps_.ed) {
        move_to(kScreenRows, 0);
        set_look(Look{});
        emit(caps_.ed);
    }
}

void TerminalScreen::draw_too_small() {
    if (too_small_shown_) return;
    set_look(Look{});
    if (caps_.clear) {
        emit(caps_.clear);
    } else {
        move_to(0, 0);
        emit(caps_.ed);
    }
    at_row_ = at_col_ = -1;
    move_to(0, 0);
    size_t n = std::strlen(kTooSmallNotice);
    if (cols_ > 0 && static_cast<size_t>(cols_) < n) n = static_cast<size_t>(cols_);
    out_.append(kTooSmallNotice, n);
    at_row_ = at_col_ = -1;
    set_cursor_visibility(0);
    too_small_shown_ = true;
    shadow_valid_ = false;
}

void TerminalScreen::send(int fd) {
    const char* p = out_.data();
    size_t left = out_.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n > 0) {
            p += n;
            left -= static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd w{fd, POLLOUT, 0};
            ::poll(&w, 1, 100);
        } else {
            break;  // the terminal is gone: the input side notices and ends the program
        }
    }
    out_.clear();
}

class TerminalConsole;
TerminalConsole* g_open_console = nullptr;
std::terminate_handler g_previous_terminate = nullptr;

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
    void suspend() override;
    void resume() override;

private:
    enum class Wait { kReadable, kTimeout, kInterrupted };

    void install_signals();
    void restore_signals();
    void bind_terminfo_keys();
    void apply_new_size();
    // The screen cannot be shown: what is typed now is typed blind.
    bool too_small() const { return display_.too_small(); }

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
    bool redraw_due() const { return g_resized || repaint_requested_; }

    RealClock own_clock_;
    const Clock* clock_;
    InputThrottle throttle_;

    SCREEN* screen_ = nullptr;
    WINDOW* input_ = nullptr;  // keys are read through a pad, which curses never refreshes itself
    int in_fd_ = 0, out_fd_ = 1;
    bool suspended_ = false;
    // Curses has output of its own to send (the start-up strings, taking the terminal back after
    // a child): it goes out at the next update, before the screen.
    bool curses_pending_ = true;
    KeyDecoder decoder_;
    bool break_requested_ = false;
    bool repaint_requested_ = false;
    int escdelay_ = kDefaultEscDelayMs;
    int dead_reads_ = 0;

    TerminalScreen display_;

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
    display_.set_size(LINES, COLS);
    g_resized = 0;
    g_break_signal = 0;
    return true;
}

void TerminalConsole::close() {
    if (!screen_) return;
    if (!suspended_) {
        // Taken back from a child but not drawn since: curses runs again first, so that it can end.
        if (isendwin()) doupdate();
        display_.prepare_hand_over(false);
        display_.send(out_fd_);
        endwin();
    }
    if (input_) delwin(input_);
    input_ = nullptr;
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

void TerminalConsole::apply_new_size() {
    winsize ws{};
    if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        display_.set_size(ws.ws_row, ws.ws_col);
        // Curses keeps its own idea of the size, for where it leaves the cursor at the end. (Not
        // resizeterm: that also queues a resize key, which would only ask for this once more.)
        resize_term(ws.ws_row, ws.ws_col);
    }
    // Every cell again; the terminal may have moved its cursor while it reflowed.
    display_.invalidate();
}

void TerminalConsole::repaint() {
    // Something else may have written to the terminal: nothing of its state is taken for granted.
    display_.invalidate();
    repaint_requested_ = true;
}

void TerminalConsole::update() {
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
    }
    if (too_small())
        display_.draw_too_small();
    else
        display_.draw(video());
    display_.send(out_fd_);
}

TerminalConsole::Wait TerminalConsole::wait_readable(int timeout_ms) {
    // The signals that end a wait are blocked while their flags are looked at and let in only
    // inside ppoll, so that one arriving just before the wait still ends it.
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGINT);
    sigaddset(&block, SIGWINCH);
    for (int sig : kEndSignals) sigaddset(&block, sig);
    sigprocmask(SIG_BLOCK, &block, &old);
    if (signal_pending()) {
        sigprocmask(SIG_SETMASK, &old, nullptr);
        return Wait::kInterrupted;
    }
    pollfd p{in_fd_, POLLIN, 0};
    int ms = timeout_ms < 0 ? 0 : timeout_ms;
    timespec ts{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    int r = ::ppoll(&p, 1, &ts, &old);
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
    if (!screen_ || suspended_) return;
    throttle_.looked();
    // Curses holds no input of its own once wgetch has said there is none, so one poll tells
    // whether there is anything to read.
    if (!decoder_.waiting() && !readable_now()) return;
    size_t queued_before = decoder_.queued();
    bool got = false;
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
        if (!too_small() && decoder_.has_key()) return decoder_.next_key();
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

void TerminalConsole::suspend() {
    if (!screen_ || suspended_) return;
    // The child gets a cursor it can see, plain attributes and the cursor at the bottom left.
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
    // Curses takes the terminal back (alternate screen, keypad mode) at the next update.
    curses_pending_ = true;
    // A Ctrl-C typed while the child ran was meant for the child.
    g_break_signal = 0;
    // The window may have changed size meanwhile; the whole screen is drawn again either way.
    g_resized = 1;
}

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
