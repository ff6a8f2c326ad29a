// Drawing the function-key legend: each line names its row and placement, then the entries,
// which are written one character at a time so that one key's entry can stand out.
#include "toolkit/function_key_bar.h"

#include <algorithm>
#include <string_view>

#include "toolkit/keys.h"
#include "toolkit/ui.h"

namespace kelpo::toolkit {

using config::ColorSlot;

namespace {

constexpr char kShiftMark = 24;  // the up arrow in front of a Shift key's name

// "F5" for key 5, "\x18F5" for key 15; empty (matches nothing) for 0 and anything out of range.
std::string highlight_name(int key_number) {
    if (key_number < 1 || key_number > 20) return {};
    if (key_number <= 10) return "F" + std::to_string(key_number);
    return std::string(1, kShiftMark) + "F" + std::to_string(key_number - 10);
}

int leading_number(std::string_view text) {
    int value = 0;
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && value < 1000; ++i) value = value * 10 + (text[i] - '0');
    return value;
}

}  // namespace

void draw_function_key_bar(Ui& ui, const std::vector<std::string>& lines, int key_number, int gap_color) {
    const config::ColorScheme& colors = ui.colors;
    std::string name = highlight_name(key_number);
    bool spoiled = name.empty();
    auto label_key = [](std::string_view entry) {
        bool shift = !entry.empty() && entry[0] == kShiftMark;
        if (shift) entry.remove_prefix(1);
        if (entry.size() < 2 || (entry[0] != 'F' && entry[0] != 'f')) return 0;
        int n = leading_number(entry.substr(1, entry.find('=') - 1));
        if (n < 1 || n > 10) return 0;
        return (shift ? keys::ShiftF1 : keys::F1) + n - 1;
    };

    for (const std::string& line_text : lines) {
        std::string_view line = line_text;
        size_t comma = line.find(',');
        size_t colon = line.find(':');
        if (comma == std::string_view::npos || colon == std::string_view::npos || colon < comma) continue;
        int row = leading_number(line.substr(0, comma));
        if (row < 1 || row > platform::kScreenRows) continue;
        std::string_view entries = line.substr(colon + 1);
        int col;
        if (comma + 1 < colon && (line[comma + 1] == 'c' || line[comma + 1] == 'C'))
            col = (80 - static_cast<int>(entries.size())) / 2 + 1;
        else
            col = leading_number(line.substr(comma + 1, colon - comma - 1));
        col = std::clamp(col, 1, platform::kScreenCols);  // a bar too wide starts at the left edge
        std::erase_if(ui.key_bar_labels, [row](const KeyBarLabel& l) { return l.row == row; });
        for (size_t at = 0, c = static_cast<size_t>(col); at < entries.size();) {
            size_t end = std::min(entries.find(';', at), entries.size());
            std::string_view entry = entries.substr(at, end - at);
            int last = static_cast<int>(c + entry.size()) - 1;
            if (int key = label_key(entry); key && !entry.empty() && last <= platform::kScreenCols)
                ui.key_bar_labels.push_back({row, static_cast<int>(c), std::string(entry), key});
            c += entry.size() + 1;
            at = end + 1;
        }

        int fg = colors[ColorSlot::fun_for], bg = colors[ColorSlot::fun_bck];
        for (size_t i = 0; i < entries.size(); ++i, ++col) {
            if (entries[i] == ';') {
                ui.screen.put_text(" ", row, col, gap_color, gap_color);
                fg = colors[ColorSlot::fun_for];
                bg = colors[ColorSlot::fun_bck];
                continue;
            }
            if (!spoiled) {
                std::string_view here = entries.substr(i, name.size());
                if (here.find(';') == std::string_view::npos && here == name) {
                    fg = colors[ColorSlot::fun_select_for];
                    bg = colors[ColorSlot::fun_select_bck];
                    spoiled = true;  // only the first matching entry of the whole bar stands out
                }
            }
            ui.screen.put_text(entries.substr(i, 1), row, col, fg, bg);
        }
    }
}

}  // namespace kelpo::toolkit
