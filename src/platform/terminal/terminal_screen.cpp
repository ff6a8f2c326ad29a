#include "platform/terminal/terminal_screen.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform/cp437.h"
#include "platform/terminal/terminal_sgr.h"
#include "platform/terminal/terminal_terminfo.h"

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

// Whether the last escape sequence of s is an SGR one that resets everything, colours with the
// rest (ESC[m, ESC[0m, ESC[0;...m), as ECMA-48 terminals' sgr0 and sgr are.
bool ends_in_sgr_reset(const char* s) {
    if (!s) return false;
    std::string_view v = s;
    size_t at = v.rfind('\x1b');
    if (at == std::string_view::npos || v.substr(at, 2) != "\x1b[") return false;
    size_t end = v.find('m', at);
    if (end == std::string_view::npos) return false;
    std::string_view p = v.substr(at + 2, end - at - 2);
    if (p.find_first_not_of("0123456789;") != std::string_view::npos) return false;
    return p.empty() || p == "0" || p.substr(0, 2) == "0;" || p.front() == ';';
}


}  // namespace

TerminalScreen::~TerminalScreen() {
    if (g_sink == &out_) g_sink = nullptr;
}

bool TerminalScreen::setup(bool utf8) {
    g_sink = &out_;
    caps_ = terminfo::read_capabilities();
    reset_colors_ = ends_in_sgr_reset(caps_.sgr0) &&
                    (!caps_.sgr || ends_in_sgr_reset(tiparm(caps_.sgr, 0, 0, 0, 0, 0, 1, 0, 0, 0)));
    if (!caps_.cup) return false;
    setup_colors();
    build_glyphs(utf8);
    return true;
}

void TerminalScreen::invalidate() {
    shadow_valid_ = false;
    too_small_shown_ = false;
    cursor_vis_.reset();
    forget_terminal_state();
}

void TerminalScreen::forget_terminal_state() {
    at_row_ = at_col_ = -1;
    margin_row_ = -1;
    look_known_now_ = false;
}

void TerminalScreen::draw(const VideoBuffer& vb) {
    bool visible = vb.cursor_visible() && vb.cursor_col >= 1 && vb.cursor_col <= kScreenCols;
    // Hidden before drawing, so that it is not seen moving about.
    if (!visible) set_cursor_visibility(CursorVisibility::kHidden);

    exact_cell_ = visible ? VideoBuffer::offset_of(vb.cursor_row, vb.cursor_col) : -1;
    render(vb, !shadow_valid_);
    shadow_valid_ = true;

    if (visible) {
        move_to(vb.cursor_row - 1, vb.cursor_col - 1);
        // A cursor from the top of its cell is insert mode's block.
        set_cursor_visibility(vb.cursor_start == 0 ? CursorVisibility::kVeryVisible : CursorVisibility::kNormal);
    }
}

void TerminalScreen::prepare_hand_over(bool at_bottom) {
    look_known_now_ = false;  // plain for certain, whatever was sent before
    set_look(Look{});
    set_cursor_visibility(CursorVisibility::kNormal);
    if (at_bottom && rows_ > 0) move_to(rows_ - 1, 0);
}

std::string TerminalScreen::release_bytes() const {
    std::string out;
    std::string* sink = g_sink;
    g_sink = &out;
    emit(caps_.sgr0);
    if (!reset_colors_) emit(caps_.op);
    if (caps_.am && !caps_.xenl && caps_.rmam) emit(caps_.smam);  // the drawing may have been cut between the two
    if (rows_ > 0) emit(tiparm(caps_.cup, rows_ - 1, 0));
    emit(caps_.cnorm);
    emit(caps_.rmkx);
    emit(caps_.rmcup);
    g_sink = sink;
    return out;
}

void TerminalScreen::setup_colors() {
    int colors = has_colors() ? caps_.colors : 0;
    mode_ = choose_color_mode(colors, std::getenv("NO_COLOR"), std::getenv("COLORTERM"));
    if (mode_ != ColorMode::kMonochrome && start_color() != OK) mode_ = ColorMode::kMonochrome;
    if (mode_ == ColorMode::k16 && COLORS < 16) mode_ = ColorMode::k8;
    // The colours are sent with setaf and setab (which every colour entry here has), not
    // through curses' pairs: curses sends both halves of a pair at every change.
    if (!caps_.setaf || !caps_.setab) mode_ = ColorMode::kMonochrome;
    // Curses' own colour pair 0 is the terminal's own colours, so that what curses clears (at
    // start, on the return from a child) is erased in colours any terminal can erase with.
    if (mode_ != ColorMode::kMonochrome) use_default_colors();
    has_blink_ = caps_.blink != nullptr;
    for (int a = 0; a < 256; ++a) looks_[static_cast<size_t>(a)] = style_for_attribute(static_cast<uint8_t>(a), mode_, has_blink_);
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

bool TerminalScreen::blank_alike(const Look& a, const Look& b) {
    return !a.reverse && !b.reverse && a.bg == b.bg && a.bold == b.bold && a.blink == b.blink;
}

TerminalScreen::Look TerminalScreen::write_look(ScreenCell cell, size_t i) const {
    const Look& own = looks_[cell.attr];
    if (cell.ch != ' ' || static_cast<int>(i) == exact_cell_ || !look_known_now_ || !blank_alike(own, own)) return own;
    Look l = own;
    l.fg = look_.fg;  // a blank shows no foreground: the one the terminal has is as good
    return l;
}

bool TerminalScreen::shown(const VideoBuffer& vb, size_t i) const {
    const ScreenCell cell = vb.cells()[i];
    const ScreenCell was = shadow_[i];
    const Look& own = looks_[cell.attr];
    if (static_cast<int>(i) == exact_cell_) return cell == was && sent_fg_[i] == own.fg;
    return cell == was || (cell.ch == ' ' && was.ch == ' ' && blank_alike(own, looks_[was.attr]));
}

void TerminalScreen::set_look(const Look& l) {
    if (look_known_now_ && l == look_) return;
    std::string seq;
    std::string* sink = g_sink;
    g_sink = &seq;
    Look now = look_;
    // A video attribute goes off only with all of them (sgr0, or sgr for those that stay); when
    // what the terminal writes with is not known, anything may be on.
    if (!look_known_now_ || (now.bold && !l.bold) || (now.blink && !l.blink) || (now.reverse && !l.reverse)) {
        bool with_sgr = caps_.sgr && (l.bold || l.blink || l.reverse);
        if (with_sgr)
            emit(tiparm(caps_.sgr, 0, 0, l.reverse, l.blink, 0, l.bold, 0, 0, 0));
        else
            emit(caps_.sgr0);
        int color = reset_colors_ ? -1 : kUnknownColor;
        now = Look{color, color, with_sgr && l.bold, with_sgr && l.blink, with_sgr && l.reverse};
    }
    if (l.bold && !now.bold) emit(caps_.bold);
    if (l.blink && !now.blink) emit(caps_.blink);
    if (l.reverse && !now.reverse) emit(caps_.rev);
    if ((l.fg < 0 && now.fg != -1) || (l.bg < 0 && now.bg != -1)) {
        emit(caps_.op);
        now.fg = now.bg = -1;
    }
    if (l.fg >= 0 && l.fg != now.fg) emit(tiparm(caps_.setaf, l.fg));
    if (l.bg >= 0 && l.bg != now.bg) emit(tiparm(caps_.setab, l.bg));
    g_sink = sink;
    out_ += join_sgr(seq);
    look_ = l;
    look_known_now_ = true;
}

void TerminalScreen::set_cursor_visibility(CursorVisibility vis) {
    if (vis == cursor_vis_) return;
    if (vis == CursorVisibility::kHidden) {
        emit(caps_.civis);
    } else {
        emit(caps_.cnorm);
        // On some terminals cvvis only changes the shape: after cnorm.
        if (vis == CursorVisibility::kVeryVisible) emit(caps_.cvvis);
    }
    cursor_vis_ = vis;
}

void TerminalScreen::move_to(int row, int col) {
    if (row == at_row_ && col == at_col_) return;
    if (!caps_.msgr && look_known_now_ && (look_.bold || look_.blink || look_.reverse))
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
    margin_row_ = -1;
}

void TerminalScreen::place_for_glyph(int row, int col) {
    if (col == 0 && row > 0 && margin_row_ == row - 1) {
        at_row_ = row;
        at_col_ = 0;
        margin_row_ = -1;
        return;
    }
    move_to(row, col);
}

void TerminalScreen::wrote_through(int row, int last_col) {
    at_col_ = last_col + 1;
    margin_row_ = -1;
    // At the right margin where the cursor stands next depends on the terminal.
    if (last_col == cols_ - 1) {
        at_row_ = at_col_ = -1;
        if (caps_.am && row < rows_ - 1) margin_row_ = row;
    }
}

void TerminalScreen::put_cell(int row, int col, ScreenCell cell) {
    size_t i = static_cast<size_t>(row * kScreenCols + col);
    Look l = write_look(cell, i);
    set_look(l);
    shadow_[i] = cell;
    sent_fg_[i] = static_cast<int8_t>(l.fg);
    bool last_cell = row == rows_ - 1 && col == cols_ - 1;
    if (last_cell && caps_.am && !caps_.xenl) {
        // Writing the bottom-right cell would scroll the screen: only with the margin off.
        if (caps_.rmam && caps_.smam) {
            emit(caps_.rmam);
            out_ += glyphs_[cell.ch];
            emit(caps_.smam);
        }
        at_row_ = at_col_ = -1;
        margin_row_ = -1;
        return;
    }
    out_ += glyphs_[cell.ch];
    wrote_through(row, col);
}

int TerminalScreen::equal_run(const VideoBuffer& vb, size_t i, int row, int col, bool full, const Look& l) const {
    const auto& cells = vb.cells();
    int end = kScreenCols;
    // The bottom-right cell of a terminal that would scroll for it is written apart (put_cell).
    if (row == rows_ - 1 && end == cols_ && caps_.am && !caps_.xenl) --end;
    int n = 1;
    for (; col + n < end; ++n) {
        size_t k = i + static_cast<size_t>(n);
        if (cells[k].ch != cells[i].ch || (!full && shown(vb, k))) break;
        const Look& own = looks_[cells[k].attr];
        if (!(own == l) && (cells[k].ch != ' ' || static_cast<int>(k) == exact_cell_ || !blank_alike(own, l))) break;
    }
    return n;
}

bool TerminalScreen::repeat_pays(ScreenCell cell, int n) const {
    // rep repeats one byte: a multibyte glyph's bytes it cannot send (and tmux, for one, would
    // repeat no character but the last ASCII one it was sent).
    const std::string& glyph = glyphs_[cell.ch];
    if (!caps_.rep || n < 2 || glyph.size() != 1 || static_cast<unsigned char>(glyph[0]) >= 0x80) return false;
    return std::strlen(tiparm(caps_.rep, glyph[0], n)) < static_cast<size_t>(n);
}

bool TerminalScreen::erasable(ScreenCell cell, const Look& l, size_t i, int n) const {
    // Erasing shows the background colour; reverse video it would not show. Erased cells have
    // whatever foreground the terminal gives them: not the one under the cursor.
    if (cell.ch != ' ' || n < kMinErase || !caps_.bce || !caps_.ech || !blank_alike(l, l)) return false;
    return exact_cell_ < static_cast<int>(i) || exact_cell_ >= static_cast<int>(i) + n;
}

bool TerminalScreen::bridgeable(const VideoBuffer& vb, int row, int from, int to) const {
    if (to - from > kMaxBridge || !look_known_now_) return false;
    const auto& cells = vb.cells();
    for (int c = from; c < to; ++c) {
        size_t i = static_cast<size_t>(row * kScreenCols + c);
        if (!(write_look(cells[i], i) == look_) || glyphs_[cells[i].ch].size() != 1) return false;
    }
    return true;
}

void TerminalScreen::render(const VideoBuffer& vb, bool full) {
    const auto& cells = vb.cells();
    for (int r = 0; r < kScreenRows; ++r) {
        for (int c = 0; c < kScreenCols; ++c) {
            size_t i = static_cast<size_t>(r * kScreenCols + c);
            const ScreenCell cell = cells[i];
            if (!full && shown(vb, i)) {
                shadow_[i] = cell;
                continue;
            }
            if (r == at_row_ && at_col_ >= 0 && at_col_ < c && bridgeable(vb, r, at_col_, c)) {
                for (int g = at_col_; g < c; ++g) put_cell(r, g, cells[static_cast<size_t>(r * kScreenCols + g)]);
            }
            Look l = write_look(cell, i);
            int n = equal_run(vb, i, r, c, full, l);
            if (repeat_pays(cell, n)) {
                place_for_glyph(r, c);
                set_look(l);
                emit(tiparm(caps_.rep, glyphs_[cell.ch][0], n));
                wrote_through(r, c + n - 1);
                for (int k = 0; k < n; ++k) sent_fg_[i + static_cast<size_t>(k)] = static_cast<int8_t>(l.fg);
            } else if (erasable(cell, l, i, n)) {
                move_to(r, c);
                set_look(l);
                emit(tiparm(caps_.ech, n));  // the cursor stays where it is
                for (int k = 0; k < n; ++k) sent_fg_[i + static_cast<size_t>(k)] = kUnknownColor;
            } else {
                n = 1;
                place_for_glyph(r, c);
                put_cell(r, c, cell);
            }
            for (int k = 0; k < n; ++k) shadow_[i + static_cast<size_t>(k)] = cells[i + static_cast<size_t>(k)];
            c += n - 1;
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
    margin_row_ = -1;
    move_to(0, 0);
    size_t n = std::strlen(kTooSmallNotice);
    if (cols_ > 0 && static_cast<size_t>(cols_) < n) n = static_cast<size_t>(cols_);
    out_.append(kTooSmallNotice, n);
    at_row_ = at_col_ = -1;
    set_cursor_visibility(CursorVisibility::kHidden);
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
