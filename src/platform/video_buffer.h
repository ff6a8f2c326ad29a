// The program's video memory: 80 x 25 cells of a code-page-437 character and an attribute byte,
// plus the text cursor. Every drawing operation writes here; only a console backend reads it out.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kelpo::platform {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCols = 80;
inline constexpr int kHiddenCursorRow = 26;

struct ScreenCell {
    uint8_t ch = ' ';
    uint8_t attr = 0x07;
    bool operator==(const ScreenCell&) const = default;
};

class VideoBuffer {
public:
    VideoBuffer() { cells_.fill(ScreenCell{}); }

    // 1-based row and column, as the drawing operations address the screen.
    ScreenCell& at(int row, int col) { return cells_[index(row, col)]; }
    const ScreenCell& at(int row, int col) const { return cells_[index(row, col)]; }

    // Linear cell offset 0..1999; cells are consecutive, so text past column 80 continues on the
    // next row and anything past the last cell is dropped.
    void store(int offset, ScreenCell cell) {
        if (offset >= 0 && offset < kScreenRows * kScreenCols) {
            cells_[static_cast<size_t>(offset)] = cell;
            ++generation_;
        }
    }
    static int offset_of(int row, int col) { return (row - 1) * kScreenCols + (col - 1); }

    const std::array<ScreenCell, kScreenRows * kScreenCols>& cells() const { return cells_; }
    std::array<ScreenCell, kScreenRows * kScreenCols>& cells() { return cells_; }

    // Cursor: row 26 parks it below the screen (hidden).
    int cursor_row = 1;
    int cursor_col = 1;
    int cursor_start = 6;  // scan lines of the cursor shape (6-7: underline, 0-7: block)
    int cursor_end = 7;
    bool cursor_visible() const { return cursor_row >= 1 && cursor_row <= kScreenRows; }

    // Counts stores; lets backends and tests see that something was drawn.
    uint64_t generation() const { return generation_; }
    void touch() { ++generation_; }

    // Text of one row (CP437 bytes), handy in tests.
    std::string row_text(int row) const;
    // Text of cols [col, col+len) of a row.
    std::string text_at(int row, int col, int len) const;

private:
    static size_t index(int row, int col) {
        return static_cast<size_t>(((row - 1) * kScreenCols + (col - 1)) % (kScreenRows * kScreenCols));
    }
    std::array<ScreenCell, kScreenRows * kScreenCols> cells_;
    uint64_t generation_ = 0;
};

// The screen as text (UTF-8, one line a row) followed by an attribute map (two hex digits a cell),
// for golden-screen tests and debugging.
std::string dump_text(const VideoBuffer& vb);
std::string dump_attributes(const VideoBuffer& vb);
std::string dump_screen(const VideoBuffer& vb);

}  // namespace kelpo::platform
