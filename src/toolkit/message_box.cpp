// The message box: a wrapped text of up to 18 lines over a row of buttons with hot letters,
// in a window from column 20 to column 64.
#include <algorithm>
#include <array>
#include <string>

#include "platform/ascii.h"
#include "toolkit/keys.h"
#include "toolkit/screen_layout.h"
#include "toolkit/ui.h"
#include "toolkit/window.h"

namespace kelpo::toolkit {

namespace {

// Text starts at kTextCol, column 22, so 39 characters end at column 60, inside the frame at
// column 64.
constexpr int kLineWidth = 39;
constexpr int kMaxLines = 18;  // (20 - 18) / 2 + 18 + 5 = row 24: the last that fits
constexpr int kBoxLeft = layout::kMessageBoxLeft, kBoxRight = layout::kMessageBoxRight;
constexpr int kTextCol = kBoxLeft + 2;
// The cells between the two frame columns, 21 to 63.
constexpr int kTitleWidth = 43;
// The first test is the top row for a full box, the second its bottom row; raising kMaxLines to 20
// would give top 0 and stop the build.
static_assert((20 - kMaxLines) / 2 >= 1 && (20 - kMaxLines) / 2 + kMaxLines + 5 <= 25, "box leaves the screen");

// The code is what message_box returns. It must not be negative, because the key loop there runs
// on while the result is below 0.
struct BoxButton {
    std::string_view label;  // '~' before the hot letter
    int code;
};

// Entries past count are empty and must not be read. The count has to be at least 1, since the
// arrow keys take a remainder by it.
struct BoxType {
    std::array<BoxButton, 3> buttons;
    int count;
};

// The position in this table is the type number callers pass, so a new type goes at the end. Hot
// letters must differ within one type, or the later button can't be reached by its letter.
constexpr std::array<BoxType, 9> kBoxTypes = {{
    {{{{"~Ok", kBoxOk}}}, 1},
    {{{{"~Ok", kBoxOk}, {"~Cancel", kBoxCancel}}}, 2},
    {{{{"~Retry", kBoxRetry}, {"~Cancel", kBoxCancel}}}, 2},
    {{{{"~Abort", kBoxAbort}, {"~Retry", kBoxRetry}, {"~Ignore", kBoxIgnore}}}, 3},
    {{{{"~Yes", kBoxYes}, {"~No", kBoxNo}}}, 2},
    {{{{"~Yes", kBoxYes}, {"~No", kBoxNo}, {"~Cancel", kBoxCancel}}}, 3},
    {{{{"~Cancel", kBoxCancel}}}, 1},
    {{{{"~Enter", kBoxEnter}}}, 1},
    {{{{"~Enter", kBoxEnter}, {"~Cancel", kBoxCancel}}}, 2},
}};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool is_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

char hot_letter(std::string_view label) {
    size_t t = label.find('~');
    return t + 1 < label.size() ? label[t + 1] : '\0';
}

// "~Cancel" becomes "< Cancel >", ten cells; the tilde takes no room on the screen.
std::string button_text(std::string_view label) {
    size_t tilde = label.find('~');
    return "< " + std::string(label.substr(0, tilde)) + std::string(label.substr(tilde + 1)) + " >";
}

constexpr int kFirstButtonCol = kTextCol, kButtonGap = 2;

// Draws the whole row, then overwrites the hot letter in colour 14. With the tilde dropped, the
// letter moves into its place, two cells further right for the "< " in front.
void draw_buttons(Ui& ui, const BoxType& type, int selected, int row) {
    int col = kFirstButtonCol;
    for (int i = 0; i < type.count; ++i) {
        std::string_view label = type.buttons[static_cast<size_t>(i)].label;
        size_t tilde = label.find('~');
        std::string shown = button_text(label);
        ui.screen.put_text(shown, row, col, i == selected ? 15 : 7, 1);
        ui.screen.put_text(std::string(1, hot_letter(label)), row, col + 2 + static_cast<int>(tilde), 14, 1);
        col += static_cast<int>(shown.size()) + kButtonGap;
    }
}

// The button drawn at col of the button row, or -1.
int button_at(const BoxType& type, int col) {
    // The same walk as in draw_buttons, so start, width and gap must stay in step with it. For Ok
    // and Cancel, columns 22 to 27 give 0, the gap at 28 and 29 gives -1, and 30 to 39 give 1.
    int left = kFirstButtonCol;
    for (int i = 0; i < type.count; ++i) {
        int width = static_cast<int>(button_text(type.buttons[static_cast<size_t>(i)].label).size());
        if (col >= left && col < left + width) return i;
        left += width + kButtonGap;
    }
    return -1;
}

}  // namespace

// Every pass takes at least one character, so the loop ends. Empty text gives no lines, two
// carriage returns in a row give an empty line, and one at the very end adds none.
std::vector<std::string> wrap_message_text(std::string_view text) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        std::string line;
        while (pos < text.size() && text[pos] != '\r' && line.size() < kLineWidth) line += text[pos++];
        // This also takes a carriage return that comes right after 39 characters, which would
        // otherwise add an empty line.
        if (pos < text.size() && text[pos] == '\r') {
            ++pos;  // a carriage return ends the line and is dropped
        } else if (pos < text.size() && !is_blank(text[pos])) {
            // Cut back to the last blank and go on after it; a word longer than a line has none
            // and breaks hard at the line's width.
            size_t cut = line.find_last_of(" \t\n\v\f");
            if (cut != std::string::npos) {
                // With 39 characters read and the last blank at index 35, pos goes back 3 to the
                // start of the cut word; the blank itself is dropped.
                pos -= line.size() - cut - 1;
                line.resize(cut);
            }
        }
        // A blank after a full line stays and opens the next one.
        lines.push_back(std::move(line));
    }
    return lines;
}

int message_box(Ui& ui, std::string_view title, std::string_view text, int type) {
    // Refused before the screen or cursor is touched, so -1 means no box was shown.
    if (text.empty() || type < 0 || type >= static_cast<int>(kBoxTypes.size())) return -1;
    const BoxType& box = kBoxTypes[static_cast<size_t>(type)];

    int cursor_row, cursor_col;
    ui.screen.get_cursor_pos(cursor_row, cursor_col);
    ui.screen.hide_cursor();

    std::vector<std::string> lines = wrap_message_text(text);
    if (lines.size() > kMaxLines) lines.resize(kMaxLines);  // keeps the box on the screen
    int n = static_cast<int>(lines.size());
    // One line gives rows 9 to 15, eighteen lines give rows 1 to 24.
    int top = (20 - n) / 2;
    // Remembered so that the end closes a window just when this call opened one.
    bool opened = ui.windows.open_window("", 0, top, kBoxLeft, top + n + 5, kBoxRight, 7, 1, 1) == 0;

    ui.screen.put_text(std::string(kTitleWidth, ' '), top + 1, kBoxLeft + 1, 15, 7);
    int title_len = static_cast<int>(title.size());
    // A title of 10 characters gets offset 17 and fills columns 38 to 47; one of 43 or more starts
    // at column 21 and is cut.
    int offset = title_len >= kTitleWidth ? 0 : (44 - title_len) / 2;
    ui.screen.put_text(title.substr(0, kTitleWidth), top + 1, kBoxLeft + 1 + offset, 15, 7);
    for (int i = 0; i < n; ++i) ui.screen.put_text(lines[static_cast<size_t>(i)], top + 3 + i, kTextCol, 15, 1);

    // One row stays blank between the last text line and the buttons, and the frame follows right
    // below.
    int button_row = top + n + 4;
    int selected = 0;
    int result = -1;
    while (result < 0) {
        draw_buttons(ui, box, selected, button_row);
        int key = ui.read_key(true);
        if (key == keys::Mouse) {
            // A click on a button answers with it.
            const platform::MouseEvent& e = ui.mouse();
            // Wheel turns, other buttons and clicks on other rows give -1 and leave the box
            // waiting.
            int b = e.kind != platform::MouseEvent::Kind::kWheelUp && e.kind != platform::MouseEvent::Kind::kWheelDown &&
                            e.button == 0 && e.row == button_row
                        ? button_at(box, e.col)
                        : -1;
            if (b >= 0) {
                selected = b;
                result = box.buttons[static_cast<size_t>(b)].code;
            }
        } else if (key == keys::Right || key == keys::Tab) {
            selected = (selected + 1) % box.count;
        } else if (key == keys::Left || key == keys::ShiftTab) {
            // Adding count first keeps the value from going negative: from button 0 of 3, (0 + 3 -
            // 1) % 3 is 2.
            selected = (selected + box.count - 1) % box.count;
        } else if (key == keys::Enter) {
            result = box.buttons[static_cast<size_t>(selected)].code;
        } else if (key == keys::Esc) {
            // Esc answers kBoxCancel even in a box without a Cancel button, such as type 0, so
            // callers must expect that code from any type.
            result = kBoxCancel;
        } else if (key < 256 && is_alnum(static_cast<char>(key))) {
            // Codes from 256 up are kept out before this, because the cast to char would turn 321
            // into 'A'. Case is ignored, and a letter that fits no button changes nothing.
            for (int i = 0; i < box.count; ++i) {
                if (platform::lower_ascii(hot_letter(box.buttons[static_cast<size_t>(i)].label)) ==
                    platform::lower_ascii(static_cast<char>(key))) {
                    selected = i;
                    result = box.buttons[static_cast<size_t>(i)].code;
                    break;
                }
            }
        }
    }

    if (opened) ui.windows.close_window();
    ui.screen.set_cursor_pos(cursor_row, cursor_col);
    return result;
}

}  // namespace kelpo::toolkit
