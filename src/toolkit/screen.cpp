/*
 * Turns text and colour numbers into character and attribute cells in a video buffer that the
 * caller owns. Plain text passes through make_attribute and put_attr_text, while
 * capitals-highlighted text picks one of two attributes per character. Message lines first blank
 * their row, then write centred text over it. Scheme colours are looked up at the time of drawing,
 * so a changed scheme shows with the next call. Text calls expect positions that fit the screen;
 * scrolling clips its rectangle and set_cell drops cells outside.
 */
#include "toolkit/screen.h"

#include <algorithm>

#include "toolkit/screen_layout.h"

namespace kelpo::toolkit {

using config::ColorSlot;

uint8_t make_attribute(int fg, int bg) {
    // Foreground 20 on background 1 gives 133 + 16 = 149. The parts are added, so a background of
    // 8 or more with a blinking foreground runs past the byte and loses the carry.
    int f = fg <= 15 ? fg : fg - 15 + 128;
    return static_cast<uint8_t>((bg * 16 + f) & 0xFF);
}

void Screen::put_attr_text(std::string_view text, int row, int col, uint8_t attr) {
    int offset = platform::VideoBuffer::offset_of(row, col);
    // Nothing here stops at the right edge; callers cut the text to fit.
    for (char ch : text) video_.store(offset++, {static_cast<uint8_t>(ch), attr});
}

void Screen::put_text(std::string_view text, int row, int col, int fg, int bg) {
    put_attr_text(text, row, col, make_attribute(fg, bg));
}

int Screen::put_caps_text(std::string_view text, int row, int col) {
    uint8_t caps = make_attribute(colors_[ColorSlot::scrn_high_for], colors_[ColorSlot::scrn_high_bck]);
    uint8_t rest = make_attribute(colors_[ColorSlot::scrn_copy_for], colors_[ColorSlot::scrn_copy_bck]);
    int offset = platform::VideoBuffer::offset_of(row, col);
    for (char ch : text) {
        bool cap = ch >= 'A' && ch <= 'Z';
        video_.store(offset++, {static_cast<uint8_t>(ch), cap ? caps : rest});
    }
    return static_cast<int>(text.size());
}

void Screen::clear_message_row(int row) {
    int bg = colors_[ColorSlot::scrn_background];
    put_text(std::string(layout::kMessageWidth, ' '), row, layout::kMessageCol, bg, bg);
}

void Screen::show_prompt_line(int row, std::string_view text) {
    clear_message_row(row);
    // Twenty characters start at column 30. Up to 74 stay within the cleared columns 3 to 77;
    // longer text would leave remains that the next clearing misses.
    put_caps_text(text, row, (layout::kScreenCols - static_cast<int>(text.size())) / 2);
}

void Screen::show_error_line(int row, std::string_view text) {
    clear_message_row(row);
    put_text(text, row, (layout::kScreenCols - static_cast<int>(text.size())) / 2, colors_[ColorSlot::error_for],
             colors_[ColorSlot::error_bck]);
}

void Screen::scroll_region(int direction, int lines, int top, int left, int bottom, int right, int bg) {
    top = std::max(top, 1);
    left = std::max(left, 1);
    bottom = std::min(bottom, platform::kScreenRows);
    right = std::min(right, platform::kScreenCols);
    // A count below 1 does nothing, not even blanking.
    if (top > bottom || left > right || lines < 1) return;
    platform::ScreenCell blank{' ', static_cast<uint8_t>((bg * 16) & 0xFF)};
    int height = bottom - top + 1;
    // A count as large as the region or larger blanks it whole.
    if (lines > height) lines = height;
    // Rows are contiguous in the buffer: move each row's span of cells in one copy.
    auto& cells = video_.cells();
    auto span = [&](int row) { return cells.begin() + platform::VideoBuffer::offset_of(row, left); };
    int width = right - left + 1;
    auto move_row = [&](int to, int from) { std::copy_n(span(from), width, span(to)); };
    auto blank_row = [&](int row) { std::fill_n(span(row), width, blank); };
    if (direction == -1) {
        // Going down from the top reads each row before it is overwritten. For rows 8 to 18 and
        // one line, 8 takes 9, 17 takes 18, and 18 is blanked.
        for (int r = top; r <= bottom; ++r) r + lines <= bottom ? move_row(r, r + lines) : blank_row(r);
    } else {
        // The opposite order for the same reason: from the top, the first row would be copied over
        // the rest.
        for (int r = bottom; r >= top; --r) r - lines >= top ? move_row(r, r - lines) : blank_row(r);
    }
    // The rows were written straight into the cells, not through store(), hence this call at the
    // end.
    video_.touch();
}

void Screen::get_cursor_pos(int& row, int& col) const {
    row = video_.cursor_row;
    col = video_.cursor_col;
}

// Takes any row, as hide_cursor passes kHiddenCursorRow through here; restoring a position saved
// while hidden keeps the cursor hidden.
void Screen::set_cursor_pos(int row, int col) {
    video_.cursor_row = row;
    video_.cursor_col = col;
}

void Screen::get_cursor_shape(int& start, int& end) const {
    start = video_.cursor_start;
    end = video_.cursor_end;
}

void Screen::set_cursor_shape(int start, int end) {
    video_.cursor_start = start;
    video_.cursor_end = end;
}

void Screen::set_cell(int row, int col, platform::ScreenCell c) {
    if (row < 1 || row > platform::kScreenRows || col < 1 || col > platform::kScreenCols) return;
    video_.store(platform::VideoBuffer::offset_of(row, col), c);
}

}  // namespace kelpo::toolkit
