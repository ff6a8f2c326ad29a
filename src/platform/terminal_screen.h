// The output of the terminal console: cells to terminfo bytes.
#pragma once

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/terminal_colors.h"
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
// terminal's default colours, which every terminal erases with; where the terminal erases in the
// current colour (bce), a long run of equal blanks is erased rather than written.
class TerminalScreen {
public:
    TerminalScreen() = default;
    TerminalScreen(const TerminalScreen&) = delete;
    TerminalScreen& operator=(const TerminalScreen&) = delete;
    ~TerminalScreen();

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

}  // namespace kelpo::platform
