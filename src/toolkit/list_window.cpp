// List windows: the ten-slot table, drawing of the frame, scroll bar and page, and the key loop
// with moving, paging, type-ahead search and check marks.
#include "toolkit/list_window.h"

#include <algorithm>
#include <new>

#include "platform/ascii.h"
#include "toolkit/keys.h"
#include "toolkit/ui.h"

namespace kelpo::toolkit {

namespace {

// Keeps lists in a fixed set of slots found by id, and draws and runs them on the shared screen. A
// caller creates a list, adds items, shows it and then runs it; list_show resets the selection,
// while list_run carries on from wherever it stands. The selection is held as current_item,
// current_row and first_visible, and current_row must equal current_item - first_visible because
// draw_row finds the item from the row. Check marks live in the items, so list_next_checked can
// read them after the run has ended.
constexpr uint8_t kNormal = 0x1F;     // white on blue
constexpr uint8_t kHighlight = 0x70;  // black on light gray
constexpr int kSearchMax = 80;

// The frame covers height + 1 rows, top to top + height, so height - 1 remain inside: a height of
// 10 gives 9 rows. At least one row is reported even for a tiny height.
int area_rows(const ListWindow& l) { return std::max(1, l.height - 1); }
// An item with empty text is a separator, which the move functions step over and which cannot be
// checked. The index must be a valid one.
bool is_separator(const ListWindow& l, int i) { return l.items[static_cast<size_t>(i)].text.empty(); }

// Compares the search text with the start of an item's text without regard to case, over the
// search text's length: below 0 when it sorts before, above 0 when after.
int compare_prefix(const std::string& search, const std::string& text) {
    for (size_t i = 0; i < search.size(); ++i) {
        int a = static_cast<unsigned char>(platform::lower_ascii(search[i]));
        // An item shorter than the search text reads as 0 past its end and so sorts before it:
        // "bar" against "ba" gives a positive result, while "ba" against "Bar" gives 0.
        int b = i < text.size() ? static_cast<unsigned char>(platform::lower_ascii(text[i])) : 0;
        if (a != b) return a - b;
    }
    return 0;
}

}  // namespace

ListWindow* ListWindows::slot_of(int id) {
    // Free slots carry the id -1, so looking it up would return an unused slot as if it were a
    // list.
    if (id == -1) return nullptr;
    for (auto& s : slots_)
        if (s.id == id) return &s;
    return nullptr;
}

const ListWindow* ListWindows::find(int id) const {
    return const_cast<ListWindows*>(this)->slot_of(id);
}

void ListWindows::list_reset_all() {
    // Only the table is cleared here; closing a list's window is the work of list_destroy.
    for (auto& s : slots_) s = ListWindow{};
}

int ListWindows::list_create(int id, int top, int left, int height, int width, int selection_mode, bool has_window) {
    if (id == -1) return -1;
    ListWindow* slot = slot_of(id);
    if (slot) {
        // Destroying resets the slot in place and closes its window, so the pointer stays usable
        // and the id keeps its slot.
        list_destroy(id);
    } else {
        for (auto& s : slots_)
            if (s.id == -1) {
                slot = &s;
                break;
            }
        // With no free slot left the call fails and the existing lists are untouched.
        if (!slot) return -1;
    }
    *slot = ListWindow{};
    slot->id = id;
    slot->top = top;
    slot->left = left;
    slot->height = height;
    slot->width = width;
    slot->selection_mode = selection_mode;
    slot->has_window = has_window;
    return 0;
}

int ListWindows::list_add(int id, std::string_view text) {
    ListWindow* l = slot_of(id);
    if (!l) return -1;
    try {
        // Text beyond kListItemMax is cut off. The new item starts unchecked, and its index is the
        // return value that list_check and list_uncheck accept.
        l->items.push_back({' ', std::string(text.substr(0, kListItemMax))});
    } catch (const std::bad_alloc&) {
        return -1;
    }
    l->last_item = static_cast<int>(l->items.size()) - 1;
    return l->last_item;
}

int ListWindows::list_check(int id, int index) {
    ListWindow* l = slot_of(id);
    if (!l || index < 0 || index > l->last_item) return -1;
    ListItem& it = l->items[static_cast<size_t>(index)];
    // The count changes only when the mark does, so checking an item twice counts it once;
    // list_uncheck mirrors this.
    if (it.check != kCheckMark) ++l->checked_count;
    it.check = kCheckMark;
    return 0;
}

int ListWindows::list_uncheck(int id, int index) {
    ListWindow* l = slot_of(id);
    if (!l || index < 0 || index > l->last_item) return -1;
    ListItem& it = l->items[static_cast<size_t>(index)];
    if (it.check == kCheckMark) --l->checked_count;
    it.check = ' ';
    return 0;
}

// One row of the list area: the item (check byte and text) over width - 2 blanks, so a shorter
// item clears the rest of the row up to the scroll bar.
void ListWindows::draw_row(const ListWindow& l, int row, bool highlight) {
    // With a width of 20 the text takes columns left + 1 to left + 18, the scroll bar left + 19
    // and the frame left + 20. The check byte uses the first text column.
    int span = l.width - 2;
    if (span <= 0 || row < 0 || row >= area_rows(l)) return;
    // In selection mode 0 the highlight is never drawn, though the current item still moves.
    uint8_t attr = highlight && l.selection_mode != 0 ? kHighlight : kNormal;
    std::string shown(static_cast<size_t>(span), ' ');
    int item = l.first_visible + row;
    if (item >= 0 && item <= l.last_item) {
        const ListItem& it = l.items[static_cast<size_t>(item)];
        std::string full = static_cast<char>(it.check) + it.text;
        shown.replace(0, std::min(full.size(), shown.size()), full.substr(0, shown.size()));
    }
    ui_.screen.put_attr_text(shown, l.top + 1 + row, l.left + 1, attr);
}

// The items of the page from first_visible on, over an area that was just blanked.
void ListWindows::draw_page(ListWindow& l) {
    int span = l.width - 2;
    if (span <= 0) return;
    for (int row = 0; row < area_rows(l) && l.first_visible + row <= l.last_item; ++row) {
        const ListItem& it = l.items[static_cast<size_t>(l.first_visible + row)];
        std::string full = static_cast<char>(it.check) + it.text;
        // The text is not padded to the width, so older characters would remain to its right if
        // the area were not blank.
        ui_.screen.put_attr_text(full.substr(0, static_cast<size_t>(span)), l.top + 1 + row, l.left + 1, kNormal);
    }
}

int ListWindows::list_show(int id, std::string_view title) {
    ListWindow* lp = slot_of(id);
    if (!lp) return -1;
    ListWindow& l = *lp;
    int bottom = l.top + l.height, right = l.left + l.width;
    // A list shown again gives up its earlier window first, so one list never holds two.
    if (l.window_open) {
        ui_.windows.close_window();
        l.window_open = false;
    }
    if (l.has_window)
        l.window_open = ui_.windows.open_window(title, ui_.colors[config::windo_title], l.top, l.left, bottom, right,
                                                7, 1, 1) == 0;
    // Reached when the list wants no window, and also when opening one failed, so the list appears
    // either way.
    if (!l.window_open) {
        // Drawn straight onto the screen, over cells that nobody saves.
        Screen& s = ui_.screen;
        for (int r = l.top; r <= bottom; ++r)
            for (int c = l.left; c <= right; ++c) {
                uint8_t ch = ' ';
                bool top_edge = r == l.top, bottom_edge = r == bottom, left_edge = c == l.left, right_edge = c == right;
                // Code page 437 double-line characters: the four corners, then 205 for horizontal
                // and 186 for vertical edges.
                if (top_edge || bottom_edge)
                    ch = left_edge ? (top_edge ? 201 : 200) : right_edge ? (top_edge ? 187 : 188) : 205;
                else if (left_edge || right_edge)
                    ch = 186;
                s.set_cell(r, c, {ch, kNormal});
            }
        if (!title.empty()) {
            std::string t = "{" + std::string(title) + "}";
            uint8_t attr = make_attribute(ui_.colors[config::windo_title], 1);
            // The title stops before the right corner, so a long one is cut instead of breaking
            // the frame.
            for (int i = 0; i < static_cast<int>(t.size()) && l.left + 1 + i < right; ++i)
                s.set_cell(l.top, l.left + 1 + i, {static_cast<uint8_t>(t[static_cast<size_t>(i)]), attr});
        }
    }

    // The scroll bar is drawn once; it does not follow the position.
    int bar = l.left + l.width - 1;
    int last_row = l.top + l.height - 1;
    for (int r = l.top + 2; r < last_row; ++r) ui_.screen.set_cell(r, bar, {176, 0x0F});
    ui_.screen.set_cell(l.top + 1, bar, {24, 0x70});
    ui_.screen.set_cell(last_row, bar, {25, 0x70});
    // The block is drawn only where a row is free between the arrows; at height 3 it would
    // otherwise overwrite the down arrow.
    if (l.top + 2 < last_row) ui_.screen.set_cell(l.top + 2, bar, {219, 0x00});

    l.current_item = l.current_row = l.first_visible = 0;
    draw_page(l);
    return 0;
}

// Moves the selection to item, scrolling the area when the item lies outside the page.
void ListWindows::move_to(ListWindow& l, int item, bool highlight) {
    int rows = area_rows(l);
    // The old highlight must go before first_visible changes, because draw_row works out the item
    // from the row and the current first_visible.
    draw_row(l, l.current_row, false);
    int area_top = l.top + 1, area_bottom = l.top + rows, area_left = l.left + 1, area_right = l.left + l.width - 2;
    if (item < l.first_visible) {
        int k = l.first_visible - item;
        ui_.screen.scroll_region(1, k, area_top, area_left, area_bottom, area_right, 1);
        l.first_visible = item;
        for (int row = 0; row < std::min(k, rows); ++row) draw_row(l, row, false);
    } else if (item - l.first_visible > rows - 1) {
        // With 9 rows, first_visible 0 and item 9, k is 9 - 0 - 8 = 1: the area scrolls up one
        // row, first_visible becomes 1 and only row 8 is drawn. A jump longer than the page
        // redraws all rows.
        int k = item - l.first_visible - (rows - 1);
        ui_.screen.scroll_region(-1, k, area_top, area_left, area_bottom, area_right, 1);
        l.first_visible += k;
        for (int row = std::max(0, rows - k); row < rows; ++row) draw_row(l, row, false);
    }
    l.current_item = item;
    l.current_row = item - l.first_visible;
    draw_row(l, l.current_row, highlight);
}

bool ListWindows::move_down(ListWindow& l) {
    // When only separators or nothing follow, the selection stays put and false is returned, which
    // also ends the search loop in list_run.
    for (int i = l.current_item + 1; i <= l.last_item; ++i)
        if (!is_separator(l, i)) {
            move_to(l, i, true);
            return true;
        }
    return false;
}

bool ListWindows::move_up(ListWindow& l) {
    // A current_item beyond the end is first brought back to last_item + 1, so the scan begins at
    // the last item.
    for (int i = std::min(l.current_item, l.last_item + 1) - 1; i >= 0; --i)
        if (!is_separator(l, i)) {
            move_to(l, i, true);
            return true;
        }
    return false;
}

int ListWindows::list_run(int id) {
    ListWindow* lp = slot_of(id);
    if (!lp) return -1;
    ListWindow& l = *lp;
    int cursor_row, cursor_col;
    ui_.screen.get_cursor_pos(cursor_row, cursor_col);
    ui_.screen.hide_cursor();
    std::string search;
    int rows = area_rows(l);

    // Toggles the current item's check; true when that ends the run (a check in a single-choice list).
    auto toggle = [&]() {
        // Mode 0 has no check marks; the bounds test comes before is_separator because that
        // function indexes the items without checking.
        if (l.selection_mode == 0 || l.current_item > l.last_item || is_separator(l, l.current_item)) return false;
        ListItem& it = l.items[static_cast<size_t>(l.current_item)];
        bool checking = it.check != kCheckMark;
        it.check = checking ? kCheckMark : ' ';
        l.checked_count += checking ? 1 : -1;
        draw_row(l, l.current_row, true);
        if (checking && l.selection_mode == 1) return true;
        // Moving on lets repeated Space presses work down the list. In a single-choice list this
        // is reached only when a mark was removed.
        move_down(l);
        return false;
    };
    auto new_page = [&](int first) {
        // The area is blanked first because draw_page writes neither padding nor the rows below
        // the last item.
        ui_.windows.wipe_region(Wipe::kRowsFromCentre, 1, {l.top + 1, l.left + 1, l.top + rows, l.left + l.width - 2});
        l.first_visible = first;
        draw_page(l);
        l.current_item = first;
        l.current_row = 0;
        draw_row(l, 0, true);
    };

    // A mouse event: the key it stands for (Enter for a double click on an item, Esc for a click
    // outside the window), or 0 when it has done all it does.
    auto mouse_key = [&]() {
        const platform::MouseEvent& e = ui_.mouse();
        using Kind = platform::MouseEvent::Kind;
        if (e.kind == Kind::kWheelUp || e.kind == Kind::kWheelDown) {
            (e.kind == Kind::kWheelUp) ? move_up(l) : move_down(l);
            return 0;
        }
        // Presses of other buttons are ignored, even outside the window.
        if (e.button != 0) return 0;
        int bar = l.left + l.width - 1;
        if (e.row < l.top || e.row > l.top + l.height || e.col < l.left || e.col > l.left + l.width) return +keys::Esc;
        // The arrow cells move the selection one item, as Up and Down do; the next test then ends
        // the handling, since the bar is not part of the text area.
        if (e.col == bar && e.row == l.top + 1) move_up(l);
        if (e.col == bar && e.row == l.top + rows) move_down(l);
        if (e.col <= l.left || e.col >= bar || e.row <= l.top || e.row > l.top + rows) return 0;
        int item = l.first_visible + (e.row - l.top - 1);
        if (item > l.last_item || is_separator(l, item)) return 0;
        if (item != l.current_item) move_to(l, item, true);
        // The item is already current at this point, so the returned Enter acts on the item that
        // was clicked.
        return e.kind == Kind::kDoubleClick ? +keys::Enter : 0;
    };

    draw_row(l, l.current_row, true);
    int result = -1;
    // -1 means still running, so any key stored in result ends the loop.
    while (result < 0) {
        int key = ui_.read_key(true);
        // This test must come before is_extended: Mouse is 4000, above the 2700 limit, and would
        // otherwise end the run as an unknown extended key.
        if (key == keys::Mouse) {
            search.clear();
            key = mouse_key();
            if (key == 0) continue;
        }
        if (keys::is_extended(key)) {
            // Any move made by other means starts a new search, so the next letter is not joined
            // to old ones.
            search.clear();
            switch (key) {
            case keys::Up: move_up(l); break;
            case keys::Down: move_down(l); break;
            case keys::PgUp:
                if (l.first_visible > 0) new_page(std::max(0, l.first_visible - rows));
                break;
            case keys::PgDn:
                // The last page is kept full: with 9 rows, last_item 19 and first_visible 9, the
                // smaller of 18 and 11 is taken and items 11 to 19 appear. A list shorter than the
                // page gives 0.
                new_page(std::max(0, std::min(l.first_visible + rows, l.last_item + 1 - rows)));
                break;
            case keys::Home:
            // Home and End are caught here so that they do nothing; without these cases the
            // default would end the run.
            case keys::End: break;
            // Other extended keys, such as function keys, end the run and go to the caller, which
            // decides what they mean.
            default: result = key; break;
            }
        } else if (key == keys::Space) {
            search.clear();
            // A choice made in a single-choice list is reported as Esc, so the key alone does not
            // tell it from leaving; the check mark does.
            if (toggle()) result = keys::Esc;
        } else if (key == keys::Enter) {
            // Outside single-choice mode Enter ends the run without touching the marks. In
            // single-choice mode it toggles, and so removes the mark of an item already checked
            // and keeps running.
            if (l.selection_mode != 1)
                result = key;
            else if (toggle())
                result = keys::Esc;
        } else if (key == keys::Tab || key == keys::Esc) {
            result = key;
        } else if ((key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z')) {
            // Letters past the limit are dropped. With Apple, Bar and Bat and the selection on
            // Apple, "b" moves to Bar, and a following "t" moves on to Bat, because "bt" sorts
            // after both and no item is left below.
            if (static_cast<int>(search.size()) < kSearchMax) search += static_cast<char>(key);
            // Down while the search text sorts after the item, then up while it sorts before;
            // two passes, so an unsorted list cannot make the selection swing for ever.
            while (l.current_item <= l.last_item &&
                   compare_prefix(search, l.items[static_cast<size_t>(l.current_item)].text) > 0 && move_down(l)) {
            }
            while (l.current_item <= l.last_item &&
                   compare_prefix(search, l.items[static_cast<size_t>(l.current_item)].text) < 0 && move_up(l)) {
            }
        }
    }

    // The highlight is removed but current_item is kept, so another list_run without list_show
    // resumes at the same item.
    draw_row(l, l.current_row, false);
    ui_.screen.set_cursor_pos(cursor_row, cursor_col);
    return result;
}

int ListWindows::list_next_checked(int id, int start, std::string& out) {
    out.clear();
    ListWindow* l = slot_of(id);
    if (!l) return -1;
    // To visit every checked item, start at 0 and pass the returned index + 1 each time until -1
    // comes back, when out is empty.
    for (int i = std::max(start, 0); i <= l->last_item; ++i)
        if (l->items[static_cast<size_t>(i)].check == kCheckMark) {
            out = l->items[static_cast<size_t>(i)].text;
            return i;
        }
    return -1;
}

int ListWindows::list_destroy(int id) {
    ListWindow* l = slot_of(id);
    if (!l) return -1;
    // Only a list that has its own window takes its picture off the screen; one drawn straight
    // onto the screen leaves its cells there.
    if (l->window_open) ui_.windows.close_window();
    *l = ListWindow{};
    return 0;
}

}  // namespace kelpo::toolkit
