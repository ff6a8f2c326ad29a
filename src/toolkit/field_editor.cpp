// The one-line field editor: editing keys, insert mode with its block cursor, hidden fields, and
// the idle wait that runs the screen blanker and the clock refresh while no key is there.
#include "toolkit/field_editor.h"

#include <algorithm>
#include <utility>

#include "platform/ascii.h"
#include "toolkit/keys.h"
#include "toolkit/ui.h"

namespace kelpo::toolkit {

namespace {

constexpr int kMaxFieldLength = 80;

bool numeric_char(int c) { return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+'; }

// The text as edit_field starts from it: cut to the field, trailing blanks removed except the
// first character and every blank below the start offset.
std::string entry_text(const std::string& text, int length, int start_offset) {
    std::string t = text.substr(0, static_cast<size_t>(length));
    size_t keep = std::max<size_t>(t.empty() ? 0 : 1, std::min(t.size(), static_cast<size_t>(start_offset)));
    size_t n = t.size();
    while (n > keep && t[n - 1] == ' ') --n;
    t.resize(n);
    return t;
}

}  // namespace

int FieldEditor::edit_field(char type, int length, std::string& text, int flags, int row, int col, int fg,
                            int bg) {
    length = std::clamp(length, 1, kMaxFieldLength);
    const bool upper = (flags & kFieldUpper) != 0;
    const bool hidden = (flags & kFieldHidden) != 0;
    const bool numeric = type == 'N';
    const int start = std::clamp(field_start_offset, 0, length - 1);
    Screen& screen = ui_.screen;

    int saved_start = 0, saved_end = 0;
    screen.get_cursor_shape(saved_start, saved_end);
    if (insert_mode) screen.set_cursor_shape(0, 7);

    std::string work = entry_text(text, length, start);
    const std::string entry = work;
    // The field shows the text with underscores after it; nothing is echoed in a hidden field.
    auto redraw = [&] {
        if (hidden) return;
        std::string shown = work;
        shown.resize(static_cast<size_t>(length), '_');
        screen.put_text(shown, row, col, fg, bg);
    };
    if (static_cast<int>(work.size()) < length) screen.put_text(std::string(static_cast<size_t>(length), '_'), row, col, fg, bg);
    if (!hidden) screen.put_text(work, row, col, fg, bg);

    int cursor = start;
    int key = 0;
    bool done = false;
    // A taken character goes in at the cursor; blanks fill any gap before it.
    auto type_char = [&](char c) {
        size_t at = static_cast<size_t>(cursor);
        if (work.size() < at) work.resize(at, ' ');
        if (insert_mode) {
            work.insert(at, 1, c);
            if (static_cast<int>(work.size()) > length) work.resize(static_cast<size_t>(length));
        } else if (at < work.size()) {
            work[at] = c;
        } else {
            work += c;
        }
        redraw();
        ++cursor;
    };

    const bool mouse = std::exchange(take_mouse, false);
    while (!done) {
        screen.set_cursor_pos(row, col + cursor);
        wait_for_key();
        key = ui_.read_key(mouse);
        const int size = static_cast<int>(work.size());
        if (keys::is_extended(key) || key == keys::Backspace) {
            switch (key) {
            case keys::Backspace:
                if (cursor > 0) {
                    --cursor;
                    if (cursor < size) work.erase(static_cast<size_t>(cursor), 1);
                    redraw();
                }
                break;
            case keys::Home: cursor = 0; break;
            case keys::Left: cursor = std::max(0, cursor - 1); break;
            case keys::Right:
                if (cursor < size) ++cursor;
                else if (!numeric) type_char(' ');
                break;
            case keys::End: cursor = size >= length ? length - 1 : size; break;
            case keys::Ins:
                insert_mode = !insert_mode;
                if (insert_mode) screen.set_cursor_shape(0, 7);
                else screen.set_cursor_shape(saved_start, saved_end);
                break;
            case keys::Del:
                if (cursor < size) {
                    work.erase(static_cast<size_t>(cursor), 1);
                    redraw();
                }
                break;
            case keys::CtrlEnd:
                if (cursor < size) {
                    work.resize(static_cast<size_t>(cursor));
                    redraw();
                }
                break;
            case keys::CtrlHome:
                work = entry;
                cursor = 0;
                redraw();
                break;
            default: done = true; break;
            }
        } else if (key == keys::Tab || key == keys::Enter || key == keys::Esc) {
            done = true;
        } else if (key >= 1 && key <= 255 && (!numeric || numeric_char(key))) {
            if (upper) key = platform::upper_ascii(key);
            type_char(static_cast<char>(key));
        }
        if (cursor >= length) done = true;
    }

    text = work;
    text.resize(static_cast<size_t>(length), ' ');
    screen.put_text(hidden ? std::string(static_cast<size_t>(length), ' ') : text, row, col, fg, bg);
    screen.set_cursor_pos(row, col + cursor);
    screen.set_cursor_shape(saved_start, saved_end);
    return key;
}

void FieldEditor::wait_for_key() {
    int timeout = 0;
    for (;;) {
        if (ui_.poll_input(timeout)) return;
        if (ui_.idle.blank_request && !ui_.idle.blanker_running) run_screen_blanker();
        if (ui_.clock.ten_second_flag) ui_.clock.refresh_clock();
        timeout = std::max(1, ui_.clock.ms_until_tick());
    }
}

}  // namespace kelpo::toolkit
