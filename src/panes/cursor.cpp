// Moving the cursor through the active pane's combined list, one entry or a page at a time, with
// the list scrolling a line per step; and switching the active pane.
#include "panes/pane_display.h"

#include <algorithm>

namespace kelpo::panes {

namespace {

using config::ColorSlot;

// Both fields are last indexes, -1 for an empty list. Three directories and five files give 2 + 4
// + 1 = 7; a pane with no entries gives -1.
int last_index(const Pane& p) { return p.last_dir + p.last_file + 1; }

// direction -1 moves the lines up (a new line comes in at the bottom).
void scroll_list(Session& s, int direction) {
    const Pane& p = *s.active_pane;
    int left = s.display_dual ? p.list_left : layout::kLongMarkCol;
    int right = s.display_dual ? p.list_right : layout::kLongListRight;
    s.ui.screen.scroll_region(direction, 1, kFirstListRow, left, kLastListRow, right,
                              s.ui.colors[ColorSlot::scrn_background]);
}

void draw_entry(Session& s, int index, int row) {
    const Pane& p = *s.active_pane;
    const FileEntry* e = p.entry_at(index);
    if (!e) return;
    if (s.display_dual)
        draw_entry_dual(s, p, *e, row);
    else
        draw_entry_long(s, *e, row);
}

}  // namespace

void cursor_up(Session& s) {
    Pane& p = *s.active_pane;
    if (p.cursor_index <= 0) return;
    // The marker goes before any scrolling, which would otherwise carry it along to the next row.
    erase_marker(s, p.cursor_row);
    --p.cursor_index;
    --p.cursor_row;
    if (p.cursor_row < kFirstListRow) {
        p.cursor_row = kFirstListRow;
        scroll_list(s, 1);
        draw_entry(s, p.cursor_index, kFirstListRow);
    }
    draw_marker(s, p.cursor_row);
}

void cursor_down(Session& s) {
    Pane& p = *s.active_pane;
    // With no entries last_index is -1, so index 0 already stops here.
    if (p.cursor_index >= last_index(p)) return;
    ++p.cursor_index;
    erase_marker(s, p.cursor_row);
    ++p.cursor_row;
    if (p.cursor_row > kLastListRow) {
        p.cursor_row = kLastListRow;
        scroll_list(s, -1);
        draw_entry(s, p.cursor_index, kLastListRow);
    }
    draw_marker(s, p.cursor_row);
}

void cursor_first(Session& s) {
    Pane& p = *s.active_pane;
    p.cursor_index = 0;
    erase_marker(s, p.cursor_row);
    p.cursor_row = kFirstListRow;
    draw_list(s);
}

void cursor_last(Session& s) {
    Pane& p = *s.active_pane;
    // An empty pane would give -1; the cursor index is kept at 0 or above.
    p.cursor_index = std::max(0, last_index(p));
    erase_marker(s, p.cursor_row);
    p.cursor_row = p.cursor_index < 11 ? kFirstListRow + p.cursor_index : kLastListRow;
    draw_list(s);
}

void page_move(Session& s, int direction) {
    Pane& p = *s.active_pane;
    if (direction > 0) {
        // The count is fixed before the loop because each step changes cursor_row. From row 12 it
        // is 19 - 12 + 10 = 17 steps down, or 12 - 7 + 10 = 15 up; steps beyond either end of the
        // list return at once.
        for (int n = 19 - p.cursor_row + 10; n > 0; --n) cursor_down(s);
    } else {
        for (int n = p.cursor_row - 7 + 10; n > 0; --n) cursor_up(s);
    }
}

// Draws no new marker: the caller draws the list afterwards, as show_new_directory and
// change_drive do. The erasing needs the old row, so it precedes the assignment.
void reset_cursor(Session& s) {
    Pane& p = *s.active_pane;
    erase_marker(s, p.cursor_row);
    p.cursor_index = 0;
    p.cursor_row = kFirstListRow;
}

void switch_pane(Session& s, bool redraw) {
    // Done while the old pane is still the active one, since its cursor row is needed.
    erase_marker(s, s.active_pane->cursor_row);
    s.active_pane = &s.other_pane();
    if (!redraw) return;
    redraw_header(s);
    if (s.display_dual)
        draw_marker(s, s.active_pane->cursor_row);
    else
        draw_list(s);
}

}  // namespace kelpo::panes
