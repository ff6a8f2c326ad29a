// The " Sort display by " dialog of Shift-F6: a sort key 0-3 and a direction A or D.
#include <cstdlib>

#include "panes/directory.h"
#include "panes/pane_display.h"
#include "panes/pane_messages.h"
#include "toolkit/function_key_bar.h"
#include "toolkit/keys.h"
#include "toolkit/screen_layout.h"

namespace kelpo::panes {

namespace {

using config::ColorSlot;

constexpr int kShiftF6Number = 16;

// Inside the window: the four sort keys, the two questions below them with their answers.
constexpr layout::Box kWindow = layout::kSortWindow;
// The four key lines fill rows 2 to 5 below the window's top, row 6 stays blank, and the questions
// follow on 7 and 8. Both question texts are 32 characters from column 2, so they end at column 33
// and the answer at 36 stays clear of them.
constexpr int kFirstKeyRow = kWindow.top + 2, kTypeRow = kWindow.top + 7, kOrderRow = kWindow.top + 8;
constexpr int kTextCol = kWindow.left + 2, kAnswerCol = kWindow.left + 36;

// The position of a line is the number shown in it and the value stored in sort_key, so the order
// must match the cases of compare_ascending, where 0 falls to the default, by name.
constexpr const char* kSortLines[] = {
    "0 = Sort by file name.", "1 = Sort by file extension.", "2 = Sort by file size.", "3 = Sort by file date.",
};

// Edits a one-character field until check accepts it; false on Esc.
template <typename Check>
bool ask_field(Session& s, char type, int flags, int row, std::string& text, Check check) {
    const auto& c = s.ui.colors;
    for (;;) {
        // Blanked on each round, so a refused answer is not offered again.
        text = " ";
        int key = s.ui.editor.edit_field(type, 1, text, flags, row, kAnswerCol, c[ColorSlot::windo_newinfo_for],
                                         c[ColorSlot::windo_newinfo_bck]);
        if (key == keys::Esc) return false;
        // Cleared before the check, because check writes its error on this same row and would
        // otherwise lose it at once.
        s.ui.screen.clear_message_row(layout::kMessageRow);
        if (check(text)) return true;
    }
}

}  // namespace

void sort_dialog(Session& s) {
    toolkit::Ui& ui = s.ui;
    const auto& c = ui.colors;
    toolkit::draw_function_key_bar(ui, s.fkey_lines, kShiftF6Number, c[ColorSlot::scrn_background]);
    // The checks below write straight into the session, even a refused key such as 7, so both old
    // values are kept for an Esc at either question.
    int old_key = s.sort_key;
    char old_order = s.sort_order;

    ui.windows.open_window(" Sort display by ", c[ColorSlot::windo_title], kWindow.top, kWindow.left, kWindow.bottom,
                           kWindow.right,
                           c[ColorSlot::windo_border_for], c[ColorSlot::windo_border_bck],
                           c[ColorSlot::windo_background]);
    int hf = c[ColorSlot::windo_heading_for], hb = c[ColorSlot::windo_heading_bck];
    for (int i = 0; i < 4; ++i) ui.screen.put_text(kSortLines[i], kFirstKeyRow + i, kTextCol, hf, hb);
    ui.screen.put_text("   Enter sort type .............", kTypeRow, kTextCol, hf, hb);
    ui.screen.put_text("   (A)scending, (D)escending ...", kOrderRow, kTextCol, hf, hb);

    std::string text;
    bool done = ask_field(s, 'N', 0, kTypeRow, text, [&](const std::string& t) {
        // A blank reads as 0; signs and dots read as nothing, so as 0 too.
        s.sort_key = std::atoi(t.c_str());
        if (s.sort_key >= 0 && s.sort_key <= 3) return true;
        ui.screen.show_error_line(layout::kMessageRow, msg::kSortType);
        return false;
    });
    if (done) {
        done = ask_field(s, 'A', toolkit::kFieldUpper, kOrderRow, text, [&](const std::string& t) {
            char ch = t.empty() ? ' ' : t[0];
            // Folded here as well as by the field flag: compare_entries tests for 'D' alone, so a
            // stored 'd' would sort ascending.
            if (ch == 'a') ch = 'A';
            if (ch == 'd') ch = 'D';
            if (ch == 'A' || ch == 'D') {
                s.sort_order = ch;
                return true;
            }
            ui.screen.show_error_line(layout::kMessageRow, msg::kSortDirection);
            return false;
        });
    }
    ui.windows.close_window();

    if (!done) {
        s.sort_key = old_key;
        s.sort_order = old_order;
    } else {
        // Only the active pane is sorted. When both show the same path, copy_pane hands the new
        // order to the other one, along with the cursor and field, so the shared entries stay in
        // step; a pane on another path keeps its present order.
        Pane& pane = *s.active_pane;
        sort_entries(s, pane);
        if (pane.path == s.other_pane().path) copy_pane(pane, s.other_pane());
        draw_list(s);
    }
    toolkit::draw_function_key_bar(ui, s.fkey_lines, 0, c[ColorSlot::scrn_background]);
}

}  // namespace kelpo::panes
