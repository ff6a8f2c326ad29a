// The output of the terminal console: cells to terminfo bytes.
#pragma once

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/terminal/terminal_colors.h"
#include "platform/terminal/terminal_terminfo.h"
#include "platform/video_buffer.h"

namespace kelpo::platform {

// The drawing half of the console: the video buffer as terminal output, through the terminfo
// strings of the curses screen that the console has set up. Each update turns the cells
// that changed since the last one (a shadow copy of what was sent tells which) into cursor moves,
// attribute changes and glyphs in one buffer, and that buffer goes out with a single write(): an
// update reaches the terminal whole, never row by row, and never stops halfway to look at the
// keyboard. A repaint (a resize, the return from a child, Ctrl-L) writes every cell of the grid
// exactly once and clears nothing first, so a terminal that cannot erase in a colour (no bce) is
// not sent every blank twice. Only the part of a larger window beyond the grid is erased, in the
// terminal's default colours, which every terminal erases with. A run of equal cells goes out as
// one glyph and a repeat (rep) where the terminal has it; without it, where the terminal erases in
// the current colour (bce), a long run of equal blanks is erased rather than written. Colours and
// video attributes are sent as they change, not as whole pairs: a new foreground alone is one
// setaf, and what changes together goes out as one SGR sequence where the terminal's strings are
// ECMA-48 ones.
class TerminalScreen {
public:
    TerminalScreen() = default;
    TerminalScreen(const TerminalScreen&) = delete;
    TerminalScreen& operator=(const TerminalScreen&) = delete;
    ~TerminalScreen();

    // Once curses' screen for the terminal is the current one (colours started or not): reads
    // the terminal's capabilities and sets up the colours and glyphs. False when the terminal cannot
    // place the cursor, so cannot show the screen.
    bool setup(bool utf8);
    void set_size(int rows, int cols) {
        rows_ = rows;
        cols_ = cols;
    }
    // What the terminal has, as setup read it.
    const terminfo::Capabilities& capabilities() const { return caps_; }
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
    // The bytes that give the terminal back as curses' end would, with no curses call: plain
    // attributes and colours, automatic margins, the cursor seen on the last row at the left,
    // keypad mode off and the alternate screen left. For signal handlers, made beforehand.
    std::string release_bytes() const;
    // Adds bytes of the console's own to the output, as they are.
    void add_output(std::string_view bytes) { out_ += bytes; }
    // Sends the output in one write and empties it.
    void send(int fd);

private:
    // What the terminal writes with: colours -1 are its own, kUnknownColor not known.
    using Look = CellStyle;
    static constexpr int kUnknownColor = -2;
    // How the terminal shows its cursor: not at all (civis), as usual (cnorm), or as the block
    // of insert mode (cnorm, then cvvis).
    enum class CursorVisibility { kHidden, kNormal, kVeryVisible };

    void setup_colors();
    void build_glyphs(bool utf8);
    // Whether blanks in looks a and b look the same: a blank shows its background and no
    // foreground, unless in reverse video.
    static bool blank_alike(const Look& a, const Look& b);
    // The look to write cell i with: its own, or for a blank the foreground the terminal has
    // already (not under the cursor, where the terminal may show the cell's foreground).
    Look write_look(ScreenCell cell, size_t i) const;
    // Whether the terminal shows cell i of vb already.
    bool shown(const VideoBuffer& vb, size_t i) const;

    // Rows and columns from 0.
    void render(const VideoBuffer& vb, bool full);
    void move_to(int row, int col);
    // The cursor to where a glyph goes next.
    void place_for_glyph(int row, int col);
    void put_cell(int row, int col, ScreenCell cell);
    void wrote_through(int row, int last_col);
    // How many cells from i on (to be written) look as cell i written in look l does.
    int equal_run(const VideoBuffer& vb, size_t i, int row, int col, bool full, const Look& l) const;
    bool repeat_pays(ScreenCell cell, int n) const;
    bool erasable(ScreenCell cell, const Look& l, size_t i, int n) const;
    bool bridgeable(const VideoBuffer& vb, int row, int from, int to) const;
    void set_look(const Look& l);
    void set_cursor_visibility(CursorVisibility vis);

    terminfo::Capabilities caps_;
    bool reset_colors_ = false;  // sgr0 and sgr give the terminal's own colours back too
    int rows_ = 0, cols_ = 0;  // the terminal's size
    ColorMode mode_ = ColorMode::kMonochrome;
    bool has_blink_ = false;
    std::array<Look, 256> looks_{};  // of each attribute byte
    std::array<std::string, 256> glyphs_{};  // the bytes that show each code-page-437 character

    std::string out_;  // the output being built
    std::array<ScreenCell, kScreenRows * kScreenCols> shadow_{};
    // The foreground each cell was sent with, which for a blank may not be its own.
    std::array<int8_t, kScreenRows * kScreenCols> sent_fg_{};
    int exact_cell_ = -1;  // the cell under the visible cursor; -1 none
    bool shadow_valid_ = false;
    bool too_small_shown_ = false;
    std::optional<CursorVisibility> cursor_vis_;  // the visibility last sent; none while not known
    int at_row_ = -1, at_col_ = -1;  // where the terminal's cursor stands; -1 unknown
    // The row whose last column was just written, on a terminal with automatic margins: the next
    // glyph goes to the start of the row below, whether the terminal has wrapped already or
    // waits for that glyph to wrap (xenl); -1 none.
    int margin_row_ = -1;
    Look look_{};                    // the attributes the terminal writes with
    bool look_known_now_ = false;
};

}  // namespace kelpo::platform
