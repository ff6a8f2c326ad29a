// Scan mode (F2): letters typed without echo build a search text on row 20 and the cursor moves
// to the first name that starts with it; the first key that is not part of a name ends the mode.
#include "panes/pane_display.h"
#include "platform/ascii.h"
#include "toolkit/function_key_bar.h"
#include "toolkit/keys.h"
#include "toolkit/screen_layout.h"

namespace kelpo::panes {

namespace {

using config::ColorSlot;

constexpr size_t kMaxSearchText = 63;

bool search_character(int key) {
    return (key >= 'a' && key <= 'z') || (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9') || key == '.' ||
           key == '#';
}

// strncmp of the search text with the name under the cursor: negative, 0 or positive.
int compare_with(const Session& s, int index) {
    const FileEntry* e = s.active_pane->entry_at(index);
    if (!e) return 0;
    std::string_view text = s.command_text;
    std::string_view name = e->name;
    return text.compare(name.substr(0, text.size()));
}

void end_scan(Session& s) {
    const auto& c = s.ui.colors;
    s.scan_mode = false;
    s.ui.screen.put_text(std::string(s.command_text.size(), ' '), layout::kCommandRow, layout::kCommandCol,
                         c[ColorSlot::scrn_newinfo_for], c[ColorSlot::scrn_newinfo_bck]);
    s.command_text.clear();
    toolkit::draw_function_key_bar(s.ui, s.fkey_lines, 0, c[ColorSlot::scrn_background]);
}

}  // namespace

void scan_search(Session& s) {
    Pane& p = *s.active_pane;
    int last = p.last_dir + p.last_file + 1;
    int c = compare_with(s, p.cursor_index);
    if (c > 0) {
        while (p.cursor_index < last && compare_with(s, p.cursor_index) > 0) cursor_down(s);
    } else if (c < 0) {
        while (p.cursor_index > 0 && compare_with(s, p.cursor_index) < 0) cursor_up(s);
    }
}

void scan_key(Session& s) {
    // The search text ends at its first NUL (the F2 switch may leave the line zero-filled).
    s.command_text.resize(std::string_view(s.command_text.c_str()).size());
    s.ui.screen.set_cursor_pos(layout::kCommandRow, layout::kCommandCol + static_cast<int>(s.command_text.size()));
    int key = s.ui.read_key();
    if (keys::is_extended(key)) {
        s.last_key = key;
        if (key != keys::F2) end_scan(s);  // F2 itself is left to the loop, which switches off
        return;
    }
    if (search_character(key)) {
        // The text holds at most 63 characters; further ones are not taken.
        if (s.command_text.size() < kMaxSearchText) {
            s.command_text += static_cast<char>(platform::upper_ascii(key));
            const auto& c = s.ui.colors;
            s.ui.screen.put_text(s.command_text, layout::kCommandRow, layout::kCommandCol,
                                 c[ColorSlot::scrn_newinfo_for], c[ColorSlot::scrn_newinfo_bck]);
            scan_search(s);
        }
        s.last_key = 0;
        return;
    }
    s.last_key = key;
    end_scan(s);
}

}  // namespace kelpo::panes
