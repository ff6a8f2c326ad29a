// The window stack: saving the covered cells, drawing frames (flat or growing from the centre),
// titles and drop shadows, and giving the cells back on close. Also the window styles.
#include "toolkit/window.h"

#include <algorithm>

#include "toolkit/ui.h"

namespace kelpo::toolkit {

using platform::kScreenCols;
using platform::kScreenRows;
using platform::ScreenCell;

// Halving rounds down, so the centre always lies on or above the target's bottom and on or left of
// its right edge. For rows 1-25 and columns 1-80 this gives row 13, column 40, hence {13, 40, 14,
// 41}. A target one row or one column wide starts with both its edges on the same line.
SweepRect sweep_start(const SweepRect& t) {
    int top = t.top + (t.bottom - t.top) / 2;
    int left = t.left + (t.right - t.left) / 2;
    return {top, left, std::min(top + 1, t.bottom), std::min(left + 1, t.right)};
}

// The step that reaches the target still returns true; false comes on the call after it. The do
// loop in open_window therefore draws the full-size frame exactly once and then stops. From {13,
// 40, 14, 41} to 25 x 80 the columns need 13 steps and the rows 12, so the rows wait at their
// limit for the last one.
bool sweep_next(SweepRect& r, const SweepRect& t) {
    if (r == t) return false;
    r.top = std::max(r.top - 1, t.top);
    r.bottom = std::min(r.bottom + 1, t.bottom);
    r.left = std::max(r.left - 3, t.left);
    r.right = std::min(r.right + 3, t.right);
    return true;
}

void WindowStack::set_startup_style() { style_ = WindowStyle{}; }

// The colour is copied from slot 0 at the time of the call; a later change of the slot does not
// reach a style that is already set.
void WindowStack::set_standard_style() {
    style_ = WindowStyle{};
    style_.shadow = 'n';
    style_.shadow_color = ui_.colors[config::scrn_background];
}

void WindowStack::set_shadow_style(int shadow_color) {
    style_ = WindowStyle{};
    style_.shadow_color = shadow_color;
}

void WindowStack::set_blank_style(int shadow_color) {
    style_ = WindowStyle{};
    style_.top_left = style_.top_right = style_.bottom_left = style_.bottom_right = ' ';
    style_.horizontal = style_.vertical = ' ';
    style_.title_open = style_.title_close = ' ';
    style_.title_align = 'c';
    style_.shadow_color = shadow_color;
}

// One drawing of the frame over r. A growing step also blanks three columns inside each vertical
// line and the rows just inside the edges, which is what the previous, smaller step had drawn;
// a flat drawing blanks the whole inside.
void WindowStack::draw_frame_step(const SweepRect& r, bool growing, uint8_t border, uint8_t inside) {
    Screen& s = ui_.screen;
    auto edge = [&](int row, uint8_t first, uint8_t last) {
        // In a frame one column wide the left corner stands for both, so it must not be
        // overwritten by the right one.
        s.set_cell(row, r.left, {first, border});
        for (int c = r.left + 1; c < r.right; ++c) s.set_cell(row, c, {style_.horizontal, border});
        if (r.right > r.left) s.set_cell(row, r.right, {last, border});
    };
    // Clamping to the columns between the vertical lines keeps the two three-column runs from
    // erasing a line when the frame is narrow.
    auto blanks = [&](int row, int from, int to) {
        for (int c = std::max(from, r.left + 1); c <= std::min(to, r.right - 1); ++c) s.set_cell(row, c, {' ', inside});
    };
    edge(r.top, style_.top_left, style_.top_right);
    for (int row = r.top + 1; row < r.bottom; ++row) {
        s.set_cell(row, r.left, {style_.vertical, border});
        // The smaller frame's top and bottom edges lay at most one row inside this one, and its
        // vertical lines at most three columns inside. Only those cells need blanking, since what
        // lay within them is blank already.
        bool full = !growing || row == r.top + 1 || row == r.bottom - 1;
        if (full) {
            blanks(row, r.left + 1, r.right - 1);
        } else {
            blanks(row, r.left + 1, r.left + 3);
            blanks(row, r.right - 3, r.right - 1);
        }
        if (r.right > r.left) s.set_cell(row, r.right, {style_.vertical, border});
    }
    if (r.bottom > r.top) edge(r.bottom, style_.bottom_left, style_.bottom_right);
}

// The title stays inside the window's own columns, so that nothing outside the saved cells is
// ever written.
void WindowStack::draw_title(std::string_view title, const SweepRect& w, uint8_t title_attr, uint8_t border) {
    // Centring counts the two brackets as well. With columns 10-49 and a title of 10 characters, c
    // is 10 + (29 >> 1) - 1 = 23: the opening bracket stands at 23, the text at 24-33 and the
    // closing bracket at 34.
    int len = static_cast<int>(title.size());
    int c;
    if (style_.title_align == 'c' || style_.title_align == 'C')
        c = w.left + ((w.right - len - w.left) >> 1) - 1;
    else if (style_.title_align == 'r' || style_.title_align == 'R')
        c = w.right - len - 2;
    else
        c = w.left + 1;
    auto put = [&](int col, ScreenCell cell) {
        if (col >= w.left && col <= w.right) ui_.screen.set_cell(w.top, col, cell);
    };
    put(c, {style_.title_open, border});
    for (int i = 0; i < len; ++i) put(c + 1 + i, {static_cast<uint8_t>(title[static_cast<size_t>(i)]), title_attr});
    put(c + std::min(len, w.right - w.left - 3) + 1, {style_.title_close, border});
}

// The caller must have made sure that the strip fits on the screen and must have saved its cells,
// as no bounds are checked here.
void WindowStack::draw_shadow(const SweepRect& w, bool right_side) {
    // The mask keeps the characters readable: it drops the bright bit of the foreground and leaves
    // only those background bits that the shadow colour has too. With colour 0 the mask is 0x07
    // and an attribute of 0x1F becomes 0x07.
    uint8_t mask = static_cast<uint8_t>((style_.shadow_color * 16 + 7) & 0xFF);
    auto darken = [&](int row, int col) {
        ScreenCell c = ui_.screen.cell(row, col);
        c.attr &= mask;
        ui_.screen.set_cell(row, col, c);
    };
    int side = right_side ? w.right + 1 : w.left - 2;
    for (int row = w.top + 1; row <= w.bottom; ++row) {
        darken(row, side);
        darken(row, side + 1);
    }
    // The bottom strip is shifted two columns towards the shadow's side, so it also covers the
    // corner below the side strip.
    int from = right_side ? w.left + 2 : w.left - 2;
    int to = right_side ? w.right + 2 : w.right - 2;
    for (int col = from; col <= to; ++col) darken(w.bottom + 1, col);
}

// A caller that gets 1 must not call close_window for it, because that would close the window
// opened before.
int WindowStack::open_window(std::string_view title, int title_fg, int top, int left, int bottom, int right,
                             int border_fg, int border_bg, int inside_bg) {
    if (depth() >= kMaxWindows) return 1;
    SweepRect w{std::max(top, 1), std::max(left, 1), std::min(bottom, kScreenRows), std::min(right, kScreenCols)};
    if (w.top > w.bottom || w.left > w.right) return 1;

    auto rec = std::make_unique<ScreenWindow>();
    rec->top = w.top;
    rec->left = w.left;
    rec->bottom = w.bottom;
    rec->right = w.right;
    bool shadow = style_.shadow == 'y' || style_.shadow == 'Y';
    bool right_side = style_.shadow_side == 'r' || style_.shadow_side == 'R';
    // The shadow needs two columns beside the clipped window and one row below it. Without that
    // room the window opens with no shadow at all, not with a cut one.
    if (shadow) {
        if (right_side)
            shadow = w.right <= kScreenCols - 2 && w.bottom <= kScreenRows - 1;
        else
            shadow = w.left >= 3 && w.bottom <= kScreenRows - 1;
    }
    // Only the record grows to take in the shadow; w keeps the bounds of the frame, which the
    // drawing below works with.
    if (shadow) {
        if (right_side)
            rec->right += 2;
        else
            rec->left -= 2;
        rec->bottom += 1;
    }

    // The cells must be read before the first drawing step, or close_window would put back parts
    // of the frame.
    rec->saved.reserve(static_cast<size_t>((rec->bottom - rec->top + 1) * (rec->right - rec->left + 1)));
    for (int row = rec->top; row <= rec->bottom; ++row)
        for (int col = rec->left; col <= rec->right; ++col) rec->saved.push_back(ui_.screen.cell(row, col));
    stack_.push_back(std::move(rec));

    uint8_t border = make_attribute(border_fg, border_bg);
    uint8_t inside = make_attribute(0, inside_bg);
    if (style_.opening == 'f' || style_.opening == 'F') {
        draw_frame_step(w, false, border, inside);
    } else {
        SweepRect r = sweep_start(w);
        do draw_frame_step(r, true, border, inside);
        while (sweep_next(r, w));
    }
    // The title lies on the top edge, so it has to come after the last frame step.
    if (!title.empty()) draw_title(title, w, make_attribute(title_fg, border_bg), border);
    if (shadow) draw_shadow(w, right_side);
    return 0;
}

// Windows may overlap, and each record holds what the screen showed when its window opened, so
// they have to be undone in reverse order. The record includes any shadow, which makes closing
// independent of the style set by then.
void WindowStack::close_window() {
    if (stack_.empty()) return;
    std::unique_ptr<ScreenWindow> rec = std::move(stack_.back());
    stack_.pop_back();
    size_t i = 0;
    // The loops must run in the same order as the saving ones in open_window, since saved has no
    // positions of its own, only the sequence.
    for (int row = rec->top; row <= rec->bottom; ++row)
        for (int col = rec->left; col <= rec->right; ++col) ui_.screen.set_cell(row, col, rec->saved[i++]);
}

}  // namespace kelpo::toolkit
