// Command-line mode is the main loop itself; pane mode is a loop inside one of its passes.
#include "panes/main_loop.h"

#include "panes/directory.h"
#include "panes/drives.h"
#include "panes/edit_fields.h"
#include "panes/main_screen.h"
#include "panes/pane_display.h"
#include "panes/quit.h"
#include "panes/pane_messages.h"
#include "toolkit/keys.h"
#include "toolkit/text.h"

namespace kelpo::panes {

using namespace config;
namespace k = keys;

namespace {

// One pass of main_loop_step gets a key from a forced F7, from the scan or from editing the
// command line, and then acts on it. pane_mode loops inside such a pass, calling the editor of the
// pane's current field until F7 or a pane in command-line mode ends it. The editors return their
// keys through dispatch_pane_key, and both modes share dispatch_common_key. s.last_key carries the
// key between all of them, and s.active_pane can change while a key is handled, so it is looked up
// again where that matters.
FileEntry* entry_under_cursor(Session& s) { return s.active_pane->entry_at(s.active_pane->cursor_index); }

// F8: the file under the cursor in the viewer; a directory in the tree (of the parent for "..").
void view_entry(Session& s, FileEntry* entry) {
    if (entry && entry->is_directory()) {
        tree_select(s, entry->name);
        return;
    }
    if (!entry || !s.view_file_hook || server_pane_refuses(s)) return;
    // The displayed name serves for messages, while the file is opened by the host name it was
    // listed with.
    std::string shown = toolkit::join_path(s.active_pane->path, entry->name);
    platform::EntryName file = platform::EntryName::in(toolkit::trim_right(s.active_pane->path), entry->host());
    if (s.view_file_hook(file, shown) != 0)
        s.ui.screen.show_error_line(layout::kMessageRow, shown + msg::kCannotOpen);
}

// The keys that act alike in both modes; false when the key is not one of them.
bool dispatch_common_key(Session& s, FileEntry* entry) {
    switch (s.last_key) {
        // No key counts as handled; were it reported as unknown, the command-line mode would run
        // the line.
        case 0: return true;
        case k::Esc: quit_prompt(s); return true;
        case k::F2: toggle_scan(s); return true;
        case k::F3: toggle_display(s); return true;
        case k::F4:
            // A hook that is not set makes the key do nothing, but it still counts as handled, for
            // the same reason as above.
            if (s.user_menu_hook) s.user_menu_hook();
            return true;
        case k::F5:
            if (s.process_marks_hook) s.process_marks_hook();
            return true;
        case k::F8: view_entry(s, entry); return true;
        case k::F9: tree_select(s, ""); return true;
        case k::F10: change_drive(s); return true;
        case k::ShiftF5:
            if (s.net_mode_hook) s.net_mode_hook();
            return true;
        case k::ShiftF6: sort_dialog(s); return true;
        case k::ShiftF7: mark_all_files(s, ' ', "*.*"); return true;
        case k::ShiftF8: mark_all_files(s, 'D', "*.*"); return true;
        case k::ShiftF9: mark_all_files(s, 'C', "*.*"); return true;
        case k::ShiftF10: mark_all_files(s, 'M', "*.*"); return true;
        case k::PgUp: page_move(s, -1); return true;
        case k::PgDn: page_move(s, 1); return true;
        case k::Up: cursor_up(s); return true;
        case k::Down: cursor_down(s); return true;
        default: return false;
    }
}

// A drive change is tried first, and only what is not one reaches the hook. Enter on an empty line
// with a file under the cursor also comes here, with an empty text. The line is recorded before it
// is cleared.
void run_line(Session& s) {
    if (!typed_drive_change(s, s.command_text) && s.command_line_hook) s.command_line_hook(s.command_text);
    s.history.record_in_history(s.command_text);
    s.command_text.clear();
}

}  // namespace

void main_loop_step(Session& s) {
    if (s.net_settle_hook) s.net_settle_hook();
    Pane& pane = *s.active_pane;
    // The request holds for one pass: it is cleared first, then a made-up F7 leads into pane mode
    // through the ordinary switch, without reading a key.
    if (s.enter_pane_mode_first) {
        s.enter_pane_mode_first = false;
        s.last_key = k::F7;
    } else if (s.scan_mode) {
        scan_key(s);
    } else {
        pane.cmd_mode = true;
        // The edit starts from command_text, so a line recalled from the history in the previous
        // pass appears here for changing.
        std::string text = s.command_text;
        s.ui.editor.take_mouse = true;
        s.last_key = s.ui.editor.edit_field('A', layout::kCommandWidth, text, 0, layout::kCommandRow,
                                            layout::kCommandCol, s.ui.colors[scrn_newinfo_for],
                                            s.ui.colors[scrn_newinfo_bck]);
        // Trimming both ends makes a line of blanks count as empty, so that Enter on it can still
        // open a directory.
        s.command_text = toolkit::trim_right(toolkit::trim_left(text));
        s.ui.screen.clear_message_row(layout::kMessageRow);
    }
    // Looked up only after the key, because a scan may have moved the cursor.
    FileEntry* entry = entry_under_cursor(s);
    switch (s.last_key) {
        case k::Enter:
            // A typed line takes precedence over the directory under the cursor.
            if (s.command_text.empty() && entry && entry->is_directory())
                enter_directory(s, *entry);
            else
                run_line(s);
            return;
        case k::F1:
            if (s.doc_path.empty())
                s.ui.screen.show_error_line(layout::kMessageRow, msg::kNoHelpFile);
            else if (s.command_help_hook)
                s.command_help_hook(s.doc_path);
            return;
        case k::F6:
            switch_pane(s, true);
            // Each pane keeps its own mode. The test reads s.active_pane again, since the local
            // reference still names the pane that was left.
            if (!s.active_pane->cmd_mode) pane_mode(s);
            return;
        case k::F7: pane_mode(s); return;
        case k::Mouse: pane_mouse(s, true); return;
        case k::CtrlPgUp: s.history.recall_from_history(s.ui, -1, s.command_text); return;
        case k::CtrlPgDn: s.history.recall_from_history(s.ui, 1, s.command_text); return;
        default:
            // An unknown key ends the line and runs it as Enter does, but never opens a directory.
            if (!dispatch_common_key(s, entry)) run_line(s);
            return;
    }
}

void pane_mode(Session& s) {
    s.active_pane->cmd_mode = false;
    do {
        if (s.net_settle_hook) s.net_settle_hook();
        // Set on each pass because F3 can change the display while the loop runs; Tab and
        // Shift-Tab wrap at this count.
        s.field_count = s.display_dual ? 2 : 9;
        Pane& pane = *s.active_pane;
        // With nothing to put a field on, control goes back to the command line, whose next edit
        // sets cmd_mode again.
        if (!pane.has_entries()) {
            s.ui.screen.show_error_line(layout::kMessageRow, msg::kNoFiles);
            return;
        }
        FileEntry* entry = entry_under_cursor(s);
        // The dual display has columns only for the mark and the name, so a field left over from
        // the long display, such as 7, goes back to 1.
        int field = pane.field;
        if (field == 1)
            mark_field(s, entry);
        else if (field == 2)
            name_field(s, entry);
        else if (!s.display_dual && field == 3)
            date_field(s, entry);
        else if (!s.display_dual && field == 4)
            time_field(s, entry);
        else if (!s.display_dual && field >= 5 && field <= 9)
            attr_field(s, entry, field);
        else
            pane.field = 1;
    } while (s.last_key != k::F7 && !s.active_pane->cmd_mode);
    // F6 may have switched panes inside the loop, so this can be a different pane from the one on
    // entry.
    s.active_pane->cmd_mode = true;
}

void dispatch_pane_key(Session& s, FileEntry* entry) {
    Pane& pane = *s.active_pane;
    switch (s.last_key) {
        // With nine fields, Tab on 9 goes to 1 and Shift-Tab on 1 goes to 9. Testing with >= also
        // brings back a field above the count after the display has changed.
        case k::Tab: pane.field = pane.field >= s.field_count ? 1 : pane.field + 1; return;
        case k::ShiftTab: pane.field = pane.field <= 1 ? s.field_count : pane.field - 1; return;
        case k::Enter:
            // Enter moves to the mark field of the next entry, whichever field it was hit in.
            pane.field = 1;
            cursor_down(s);
            return;
        case k::CtrlPgUp: cursor_first(s); return;
        case k::CtrlPgDn: cursor_last(s); return;
        case k::F6: switch_pane(s, true); return;
        // Nothing to do here, since the loop in pane_mode tests for F7 itself.
        case k::F7: return;
        case k::Mouse: pane_mouse(s, false); return;
        // The result is ignored: a key nobody knows has no effect in pane mode, whereas on the
        // command line it runs the line.
        default: dispatch_common_key(s, entry); return;
    }
}

void toggle_display(Session& s) {
    if (!s.display_dual) {
        // The marker is erased while display_dual still describes the layout it was drawn in.
        erase_marker(s, s.active_pane->cursor_row);
        s.display_dual = true;
        draw_dual_frame(s);
        s.fkey_lines[0] = FunctionKeyLines::kDualLine;
        for (Pane* p : {&s.pane1, &s.pane2}) {
            draw_list(s, *p);
            // Both lists are drawn, but only the active pane may keep its cursor marker.
            if (p != s.active_pane) erase_marker(s, *p, p->cursor_row);
        }
    } else {
        for (Pane* p : {&s.pane1, &s.pane2}) erase_marker(s, *p, p->cursor_row);
        s.display_dual = false;
        s.fkey_lines[0] = FunctionKeyLines::kLongLine;
        draw_long_frame(s);
        draw_list(s);
    }
    // Needed in both cases, because the first line of the key bar was exchanged above.
    draw_main_key_bar(s, 0);
}

void toggle_scan(Session& s) {
    if (s.scan_mode) {
        s.scan_mode = false;
        draw_main_key_bar(s, 0);
        // The text is blanked on the screen by its own length, so this has to come before the
        // clear.
        s.ui.screen.put_text(std::string(s.command_text.size(), ' '), layout::kCommandRow, layout::kCommandCol,
                             s.ui.colors[scrn_newinfo_for], s.ui.colors[scrn_newinfo_bck]);
        s.command_text.clear();
    } else {
        draw_main_key_bar(s, 2);
        s.scan_mode = true;
        // The scan starts with an empty text; what was typed on the command line is not carried
        // into it.
        s.command_text.clear();
    }
}

}  // namespace kelpo::panes
