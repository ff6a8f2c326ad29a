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
// The block cursor of insert mode.
constexpr int kBlockStart = 0, kBlockEnd = 7;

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

// One edit in progress: where the field stands, its text and the cursor in it, and the
// insert mode it shares with the editor (an Ins in one field holds for the next).
class FieldEdit {
public:
    FieldEdit(Screen& screen, bool& insert_mode, char type, int length, int flags, int row, int col, int fg, int bg)
        : screen_(screen), insert_mode_(insert_mode), length_(length), row_(row), col_(col), fg_(fg), bg_(bg),
          upper_((flags & kFieldUpper) != 0), hidden_((flags & kFieldHidden) != 0), numeric_(type == 'N') {
        screen_.get_cursor_shape(saved_start_, saved_end_);
        if (insert_mode_) screen_.set_cursor_shape(kBlockStart, kBlockEnd);
    }

    // The entry text on its underscores (a hidden field shows only the underscores), the cursor
    // at start.
    void begin(const std::string& text, int start) {
        work_ = entry_text(text, length_, start);
        entry_ = work_;
        cursor_ = start;
        if (static_cast<int>(work_.size()) < length_)
            screen_.put_text(std::string(static_cast<size_t>(length_), '_'), row_, col_, fg_, bg_);
        if (!hidden_) screen_.put_text(work_, row_, col_, fg_, bg_);
    }

    void place_cursor() { screen_.set_cursor_pos(row_, col_ + cursor_); }

    // Acts on one key read; key comes back upper-cased when the field folds what it takes.
    // Returns true when the key ends the edit, by its meaning or by moving the cursor past the
    // last column.
    bool take_key(int& key) {
        bool ends = false;
        if (keys::is_extended(key) || key == keys::Backspace) {
            ends = !editing_key(key);
        } else if (key == keys::Tab || key == keys::Enter || key == keys::Esc) {
            ends = true;
        } else if (key >= 1 && key <= 255 && (!numeric_ || numeric_char(key))) {
            if (upper_) key = platform::upper_ascii(key);
            type_char(static_cast<char>(key));
        }
        return ends || cursor_ >= length_;
    }

    // The text padded to the field, drawn once more (blanks over a hidden field), and the
    // cursor's shape as the edit found it.
    void end(std::string& text) {
        text = work_;
        text.resize(static_cast<size_t>(length_), ' ');
        screen_.put_text(hidden_ ? std::string(static_cast<size_t>(length_), ' ') : text, row_, col_, fg_, bg_);
        place_cursor();
        screen_.set_cursor_shape(saved_start_, saved_end_);
    }

private:
    // Backspace and the extended keys; returns false for a key without an editing meaning.
    bool editing_key(int key) {
        const int size = static_cast<int>(work_.size());
        switch (key) {
        case keys::Backspace:
            if (cursor_ > 0) {
                --cursor_;
                if (cursor_ < size) work_.erase(static_cast<size_t>(cursor_), 1);
                redraw();
            }
            return true;
        case keys::Home: cursor_ = 0; return true;
        case keys::Left: cursor_ = std::max(0, cursor_ - 1); return true;
        case keys::Right:
            if (cursor_ < size) ++cursor_;
            else if (!numeric_) type_char(' ');
            return true;
        case keys::End: cursor_ = size >= length_ ? length_ - 1 : size; return true;
        case keys::Ins:
            insert_mode_ = !insert_mode_;
            if (insert_mode_) screen_.set_cursor_shape(kBlockStart, kBlockEnd);
            else screen_.set_cursor_shape(saved_start_, saved_end_);
            return true;
        case keys::Del:
            if (cursor_ < size) {
                work_.erase(static_cast<size_t>(cursor_), 1);
                redraw();
            }
            return true;
        case keys::CtrlEnd:
            if (cursor_ < size) {
                work_.resize(static_cast<size_t>(cursor_));
                redraw();
            }
            return true;
        case keys::CtrlHome:
            work_ = entry_;
            cursor_ = 0;
            redraw();
            return true;
        default: return false;
        }
    }

    // A taken character goes in at the cursor; blanks fill any gap before it.
    void type_char(char c) {
        size_t at = static_cast<size_t>(cursor_);
        if (work_.size() < at) work_.resize(at, ' ');
        if (insert_mode_) {
            work_.insert(at, 1, c);
            if (static_cast<int>(work_.size()) > length_) work_.resize(static_cast<size_t>(length_));
        } else if (at < work_.size()) {
            work_[at] = c;
        } else {
            work_ += c;
        }
        redraw();
        ++cursor_;
    }

    // The field shows the text with underscores after it; nothing is echoed in a hidden field.
    void redraw() {
        if (hidden_) return;
        std::string shown = work_;
        shown.resize(static_cast<size_t>(length_), '_');
        screen_.put_text(shown, row_, col_, fg_, bg_);
    }

    Screen& screen_;
    bool& insert_mode_;
    const int length_, row_, col_, fg_, bg_;
    const bool upper_, hidden_, numeric_;
    int saved_start_ = 0, saved_end_ = 0;
    std::string work_;
    std::string entry_;  // the text as the edit began, for Ctrl+Home
    int cursor_ = 0;
};

}  // namespace

int FieldEditor::edit_field(char type, int length, std::string& text, int flags, int row, int col, int fg,
                            int bg, int start_offset) {
    length = std::clamp(length, 1, kMaxFieldLength);
    FieldEdit edit(ui_.screen, insert_mode, type, length, flags, row, col, fg, bg);
    edit.begin(text, std::clamp(start_offset, 0, length - 1));
    const bool mouse = std::exchange(take_mouse, false);
    int key = 0;
    do {
        edit.place_cursor();
        wait_for_key();
        key = ui_.read_key(mouse);
    } while (!edit.take_key(key));
    edit.end(text);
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
