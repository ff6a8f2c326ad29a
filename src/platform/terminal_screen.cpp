#include "platform/terminal_screen.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform/cp437.h"
#include "platform/terminal_terminfo.h"

#include <term.h>  // last: it defines macros with common names
#undef cursor_visible

namespace kelpo::platform {
namespace {

constexpr const char* kTooSmallNotice = "Please make this window at least 80 x 25 for KELPO";
// Unchanged cells between two changed ones of a row are written again rather than stepped over
// when there are at most this many (and they need no attribute change): a cursor move costs more.
constexpr int kMaxBridge = 3;
// A run of at least this many equal blanks is erased (ech) rather than written, where the terminal
// erases in the current background colour (bce).
constexpr int kMinErase = 8;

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

}  // namespace

TerminalScreen::~TerminalScreen() {
    if (g_sink == &out_) g_sink = nullptr;
}

bool TerminalScreen::setup(bool utf8) {
    g_sink = &out_;
    caps_.cup = terminfo::capability("cup");
    caps_.cuf = terminfo::capability("cuf");
    caps_.hpa = terminfo::capability("hpa");
    caps_.el = terminfo::capability("el");
    caps_.ed = terminfo::capability("ed");
    caps_.ech = terminfo::capability("ech");
    caps_.clear = terminfo::capability("clear");
    caps_.civis = terminfo::capability("civis");
    caps_.cnorm = terminfo::capability("cnorm");
    caps_.cvvis = terminfo::capability("cvvis");
    caps_.smam = terminfo::capability("smam");
    caps_.rmam = terminfo::capability("rmam");
    caps_.am = terminfo::flag("am");
    caps_.xenl = terminfo::flag("xenl");
    caps_.msgr = terminfo::flag("msgr");
    caps_.bce = terminfo::flag("bce");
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
    has_blink_ = terminfo::capability("blink") != nullptr;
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

}  // namespace kelpo::platform
