// The mouse in the panes: a click puts the cursor on an entry (and in the field clicked), a double
// click acts as Enter on it, the wheel moves the cursor, a click on a path line makes that pane
// the active one.
#include "panes/drives.h"
#include "panes/main_loop.h"
#include "panes/pane_display.h"
#include "toolkit/keys.h"
#include "toolkit/screen_layout.h"

namespace kelpo::panes {

namespace {

using Kind = platform::MouseEvent::Kind;

using layout::kPath1Row, layout::kPath2Row;
constexpr int kWheelStep = 3;  // entries a step of the wheel moves

// The columns of each field in the Long display: mark, name, date, time, the five attributes.
struct FieldSpan {
    int field, first, last;
};
constexpr int kNameWidth = 12, kDateWidth = 8, kTimeWidth = 7, kFlagWidth = 3;
constexpr FieldSpan span(int field, int col, int width) { return {field, col, col + width - 1}; }
constexpr FieldSpan kLongFields[] = {
    span(1, layout::kLongMarkCol, 1),          span(2, layout::kLongNameCol, kNameWidth),
    span(3, layout::kLongDateCol, kDateWidth), span(4, layout::kLongTimeCol, kTimeWidth),
    span(5, layout::kLongShareableCol, kFlagWidth), span(6, layout::kLongReadOnlyCol, kFlagWidth),
    span(7, layout::kLongHiddenCol, kFlagWidth),    span(8, layout::kLongSystemCol, kFlagWidth),
    span(9, layout::kLongArchiveCol, kFlagWidth)};

struct Hit {
    Pane* pane = nullptr;
    int row = 0;
    int index = 0;
    int field = 0;  // 0: a column of no field
};

// The entry shown at (row, col), if any.
Hit entry_hit(Session& s, int row, int col) {
    Hit h;
    if (row < kFirstListRow || row > kLastListRow) return h;
    Pane* p = nullptr;
    if (!s.display_dual) {
        if (col >= layout::kLongMarkerLeft && col <= layout::kLongMarkerRight) p = s.active_pane;
        for (const FieldSpan& f : kLongFields)
            if (col >= f.first && col <= f.last) h.field = f.field;
    } else {
        for (Pane* q : {&s.pane1, &s.pane2}) {
            if (col < q->marker_left || col > q->marker_right) continue;
            p = q;
            if (col == q->mark_col) h.field = 1;
            if (col >= q->name_col && col < q->name_col + kNameWidth) h.field = 2;
        }
    }
    if (!p || !p->has_entries()) return h;
    int index = p->cursor_index - (p->cursor_row - row);
    if (index < 0 || !p->entry_at(index)) return h;
    h.pane = p;
    h.row = row;
    h.index = index;
    return h;
}

// The cursor of the hit's pane (made the active one) on its entry.
void put_cursor(Session& s, const Hit& h) {
    if (h.pane != s.active_pane) switch_pane(s, true);
    Pane& p = *s.active_pane;
    erase_marker(s, p.cursor_row);
    p.cursor_index = h.index;
    p.cursor_row = h.row;
    draw_marker(s, p.cursor_row);
    if (h.field > 0 && h.field <= (s.display_dual ? 2 : 9)) p.field = h.field;
}

}  // namespace

void pane_mouse(Session& s, bool from_command_line) {
    const platform::MouseEvent& e = s.ui.mouse();
    if (e.kind == Kind::kWheelUp || e.kind == Kind::kWheelDown) {
        for (int i = 0; i < kWheelStep; ++i) (e.kind == Kind::kWheelUp ? cursor_up : cursor_down)(s);
        return;
    }
    if (e.button != 0) return;
    if (e.row == kPath1Row || e.row == kPath2Row) {
        Pane* wanted = e.row == kPath1Row ? &s.pane1 : &s.pane2;
        if (wanted != s.active_pane) switch_pane(s, true);
        return;
    }
    Hit h = entry_hit(s, e.row, e.col);
    if (!h.pane) return;
    put_cursor(s, h);
    FileEntry* entry = s.active_pane->entry_at(s.active_pane->cursor_index);
    if (e.kind == Kind::kDoubleClick) {
        if (entry && entry->is_directory()) {
            enter_directory(s, *entry);
            return;
        }
        if (!from_command_line) {
            s.last_key = keys::Enter;
            dispatch_pane_key(s, entry);
        }
        return;
    }
    if (from_command_line) pane_mode(s);
}

}  // namespace kelpo::panes
