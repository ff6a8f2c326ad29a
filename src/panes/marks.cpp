// The action marks: the mark field of pane mode, checking and applying a typed letter with its
// statistics, the immediate touch and execute, marking many entries at once, and the help window.
#include <algorithm>
#include <string>

#include "panes/drives.h"
#include "panes/pane_display.h"

#include "panes/main_loop.h"
#include "panes/pane_messages.h"
#include "toolkit/keys.h"
#include "toolkit/screen_layout.h"
#include "toolkit/text.h"

namespace kelpo::panes {

namespace {

using config::ColorSlot;

constexpr std::string_view kKeptMarks = " CDEMNPSTU";       // stay on the entry until F5
constexpr std::string_view kClientPaneRefused = "MENSUX";   // the client's own pane, in a session

constexpr const char* kMarkHelpLines[] = {
    "Files AND directories may be marked for      ",
    "concurrent action by using any of the MARK   ",
    "commands.  All of the MARKs may be used at   ",
    "the same time.  The valid MARKs are;         ",
    "                                             ",
    "     D - Delete file / directory             ",
    "     C - Copy file / directory               ",
    "     M - Move file / directory               ",
    " SPACE - un-mark file / directory            ",
    "     P - Print file                          ",
    "     E - Encrypt file / directory (password) ",
    "     N - uN-encrypt file / directory         ",
    "     S - Squeeze file / directory            ",
    "     U - Un-squeeze file / directory         ",
    "     X - eXecute file  (IMMEDIATE COMMAND)   ",
    "     T - Touch file / directory (IMMEDIATE)  ",
    "                                             ",
    "When all of the MARKs have been placed, hit  ",
    "the F5 function key to process all of the    ",
    "MARKs.  MARKs may be placed in PATH1 or PATH2",
    "at the same time.                            ",
};
// mark_help prints these lines without checking the window's bottom; 21 of them take the rows top
// + 2 through top + 22.
static_assert(std::size(kMarkHelpLines) == 21);

// The Dual display keeps a mark column per pane, so the answer depends on the active pane; the
// Long display has one fixed column.
int mark_column(const Session& s) { return s.display_dual ? s.active_pane->mark_col : layout::kLongMarkCol; }

bool contains(std::string_view set, char c) { return set.find(c) != std::string_view::npos; }

}  // namespace

// One matching mask is enough, and match_wildcard answers 0 for a match. With no masks set nothing
// is excluded.
bool is_excluded(const Session& s, std::string_view name) {
    for (const std::string& mask : s.exclude_masks)
        if (toolkit::match_wildcard(name, mask) == 0) return true;
    return false;
}

// Gives the entry the present time, on disk first and then in the record. The path comes from the
// active pane, so the entry must belong to it. Returns 0, or -1 after showing the error line.
int touch_entry(Session& s, FileEntry& entry, bool redraw) {
    // The time is stored as the minute it is now (seconds 0), as the time text shows it.
    platform::LocalTime now = s.ui.system_clock.now();
    // The packed year has seven bits counted from 1980, so the last one that fits is 1980 + 127 =
    // 2107; a clock outside the range is held at its nearer end.
    uint16_t date = platform::pack_dos_date(std::clamp(now.year, 1980, 2107), now.month, now.day);
    uint16_t time = platform::pack_dos_clock(now.hour, now.minute);
    auto name = platform::EntryName::in(toolkit::trim_right(s.active_pane->path), entry.host());
    if (s.fs.guarded(name, platform::DiskArea::directory, platform::IoSide::write,
                     [&] { return s.fs.set_stamp(name, date, time); }) != platform::DosResult::ok) {
        s.ui.screen.show_error_line(layout::kMessageRow, msg::kTouchFailed);
        return -1;
    }
    // The record changes after the disk has accepted the stamp, so a failed touch leaves the old
    // date and time in the list.
    entry.date = date;
    entry.time = time;
    // This writes to the cursor's row in the Long columns, so redraw is right for the entry under
    // the cursor in that display; other callers pass false.
    if (redraw) {
        const auto& c = s.ui.colors;
        int row = s.active_pane->cursor_row;
        s.ui.screen.put_text(pane_date_text(date), row, layout::kLongDateCol, c[ColorSlot::scrn_oldinfo_for],
                             c[ColorSlot::scrn_oldinfo_bck]);
        s.ui.screen.put_text(pane_time_text(time), row, layout::kLongTimeCol, c[ColorSlot::scrn_oldinfo_for],
                             c[ColorSlot::scrn_oldinfo_bck]);
    }
    return 0;
}

// True means the box has already been shown, so a caller just stops and adds no message of its
// own.
bool server_pane_refuses(Session& s) {
    if (!s.client_session() || !s.pane1_active()) return false;
    toolkit::message_box(s.ui, msg::kNetActionTitle, msg::kNetServerActions, 0);
    return true;
}

namespace {

// Whether a session refuses the mark on the active pane (the box said so).
bool net_refuses_mark(Session& s, char letter) {
    if (!s.client_session()) return false;
    // Pane 1 takes C and the blank in a client session. Those two are tested first because
    // server_pane_refuses shows its box as soon as it is called.
    if (s.pane1_active()) return letter != 'C' && letter != ' ' && server_pane_refuses(s);
    // On the other pane D, for example, passes while M brings up the box. An unknown letter passes
    // too and is left to apply_mark's own check.
    if (!contains(kClientPaneRefused, letter)) return false;
    toolkit::message_box(s.ui, msg::kNetActionTitle, msg::kNetClientActions, 0);
    return true;
}

}  // namespace

// Carries out one typed letter on the entry under the cursor. A refusal returns -1 with the stored
// mark, the statistics and the cursor unchanged; an accepted letter other than X is stored and
// moves the cursor on.
int apply_mark(Session& s, FileEntry& entry, char letter) {
    Pane& pane = *s.active_pane;
    const auto& c = s.ui.colors;
    // Taken before cursor_down moves the cursor, because the counting below must still know where
    // the marked entry stood.
    int index = pane.cursor_index;
    s.ui.screen.put_text(std::string(1, letter), pane.cursor_row, mark_column(s), c[ColorSlot::scrn_high_for],
                         c[ColorSlot::scrn_high_bck]);

    // The session is asked before the letter is checked, so an unknown letter on pane 1 of a
    // client session gets the box, not the invalid action line.
    if (net_refuses_mark(s, letter)) return -1;

    // X is missing from kKeptMarks because it runs at once and is not stored here, so it needs its
    // own exception.
    if (letter != 'X' && !contains(kKeptMarks, letter)) {
        s.ui.screen.show_error_line(layout::kMessageRow, msg::kInvalidAction);
        return -1;
    }
    // The parent is never a target: a D there would delete the directory shown, a C or M copy
    // it into itself. Only the blank (taking a mark away) is taken.
    if (letter != ' ' && entry.name == "..") {
        s.ui.screen.show_error_line(layout::kMessageRow, msg::kParentNotMarkable);
        return -1;
    }
    // Returning here keeps the cursor, the stored mark and the statistics as they were. Without a
    // hook nothing runs, but the command line is still emptied.
    if (letter == 'X') {
        if (s.execute_file_hook) s.execute_file_hook(toolkit::join_path(pane.path, entry.name));
        s.command_text.clear();  // the command line is empty after the run
        return 0;
    }
    // This must come before cursor_down, since touch_entry draws on the cursor's row. The Dual
    // display has no date and time columns to redraw.
    if (letter == 'T') touch_entry(s, entry, !s.display_dual);
    cursor_down(s);
    // Directories are marked but not counted. With last_dir 4, index 4 is the last directory and 5
    // the first file. The calls take the old mark as well, so they must run before it is
    // overwritten.
    if (index > pane.last_dir) {
        if (letter == ' ')
            uncount_mark(s, pane, entry.mark, entry.size);
        else
            count_mark(s, pane, entry.mark, letter, entry.size);
    }
    entry.mark = letter;
    return 0;
}

void mark_field(Session& s, FileEntry* entry) {
    Pane& pane = *s.active_pane;
    int col = mark_column(s);
    std::string buffer;
    if (s.scan_mode) {
        scan_key(s);
        // While the scan goes on there is no key to act on. Once it ends, the cursor may stand
        // elsewhere, so the entry is fetched again; the buffer stays empty and no mark is applied.
        if (s.scan_mode) return;
        entry = pane.entry_at(pane.cursor_index);
    } else {
        buffer = std::string(1, entry ? entry->mark : ' ');
        const auto& c = s.ui.colors;
        s.ui.editor.take_mouse = true;
        s.last_key = s.ui.editor.edit_field('A', 1, buffer, toolkit::kFieldUpper, pane.cursor_row, col,
                                            c[ColorSlot::scrn_newinfo_for], c[ColorSlot::scrn_newinfo_bck]);
        s.ui.screen.clear_message_row(layout::kMessageRow);
    }
    // Enter on a directory is used up here; on a file it goes on to dispatch_pane_key.
    if (s.last_key == keys::Enter && entry && entry->is_directory()) {
        enter_directory(s, *entry);
        return;
    }
    // The field starts with the entry's present mark. Comparing it with the last key ensures that
    // leaving the field by some other key does not apply that mark again. The cast keeps
    // characters above 127 from comparing as negative numbers.
    if (entry && !buffer.empty() && !keys::is_extended(s.last_key) &&
        static_cast<unsigned char>(buffer[0]) == s.last_key)
        apply_mark(s, *entry, buffer[0]);
    if (s.last_key == keys::F1)
        mark_help(s);
    else
        dispatch_pane_key(s, entry);
}

// Works on the active pane's files and leaves its directories to mark_dirs. The letter is not
// checked against kKeptMarks, so the caller must pass a valid one. A refused letter returns the
// initial counts.
MarkedFiles mark_all_files(Session& s, char letter, std::string_view mask) {
    MarkedFiles out;
    if (net_refuses_mark(s, letter)) return out;
    Pane& pane = *s.active_pane;
    for (const EntryRef& e : pane.file_list) {
        // An excluded name is passed over even when it fits the mask, and is not counted as
        // matched.
        if (is_excluded(s, e->name) || toolkit::match_wildcard(e->name, mask) != 0) continue;
        ++out.matched;
        // A touch is done at once and leaves the entry's mark alone. A failure is counted and the
        // loop goes on with the next file.
        if (letter == 'T') {
            if (touch_entry(s, *e, false) != 0) ++out.untouched;
        } else if (letter == ' ') {
            // The old mark tells what to take off the statistics, so it is cleared afterwards.
            uncount_mark(*pane.stats, e->mark, e->size);
            e->mark = ' ';
        } else {
            count_mark(*pane.stats, e->mark, letter, e->size);
            e->mark = letter;
        }
    }
    draw_list(s);
    draw_stats(s);
    return out;
}

// The statistics are neither changed nor redrawn, in line with apply_mark, which does not count
// directories either.
void mark_dirs(Session& s, char letter, std::string_view mask) {
    if (net_refuses_mark(s, letter)) return;
    for (const EntryRef& e : s.active_pane->dir_list) {
        // The parent is never a target: a D on ".." would delete the directory shown.
        if (e->name == ".." || e->name == ".") continue;
        if (is_excluded(s, e->name) || toolkit::match_wildcard(e->name, mask) != 0) continue;
        e->mark = letter;
    }
    draw_list(s);
}

void mark_help(Session& s) {
    toolkit::Ui& ui = s.ui;
    const auto& c = ui.colors;
    toolkit::ClockHidden clock_hidden(ui.clock);  // the clock does not draw over the window
    constexpr layout::Box kWindow = layout::kMarkHelpWindow;
    ui.windows.open_window("Mark Action Code help", c[ColorSlot::help_title_for], kWindow.top, kWindow.left,
                           kWindow.bottom, kWindow.right, c[ColorSlot::help_border_for], c[ColorSlot::help_border_bck],
                           c[ColorSlot::help_background]);
    int row = kWindow.top + 2;
    for (const char* line : kMarkHelpLines)
        ui.screen.put_text(line, row++, kWindow.left + 2, c[ColorSlot::help_item], c[ColorSlot::help_background]);
    ui.editor.wait_for_key();
    // Takes the awaited key out of the input, so that closing the help does not also act as a
    // command in the pane.
    ui.read_key();
    ui.windows.close_window();
}

}  // namespace kelpo::panes
