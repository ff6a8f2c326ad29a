// Drawing the panes, moving the cursor, switching panes, the statistics column, the action
// marks with their statistics, marking all files at once, and scan mode.
#pragma once

#include <string>
#include <string_view>

#include "panes/session.h"
#include "toolkit/screen_layout.h"

namespace kelpo::panes {

using layout::kFirstListRow;
using layout::kLastListRow;

// The forms without a pane act on the active one.
void draw_list(Session& s, Pane& pane);
inline void draw_list(Session& s) { draw_list(s, *s.active_pane); }
void draw_entry_long(Session& s, const FileEntry& e, int row);
void draw_entry_dual(Session& s, const Pane& pane, const FileEntry& e, int row);
// pane's Dir Space figure in the statistics column.
void draw_dir_space(Session& s, const Pane& pane);
inline void draw_dir_space(Session& s) { draw_dir_space(s, *s.active_pane); }
void draw_stats(Session& s);
// The header through the start-up's drawing when it is wired in, else the figures of this column.
void redraw_header(Session& s);
void redraw_volume_figures(Session& s, Pane& pane);
void erase_marker(Session& s, const Pane& pane, int row);
inline void erase_marker(Session& s, int row) { erase_marker(s, *s.active_pane, row); }
void draw_marker(Session& s, const Pane& pane, int row);
inline void draw_marker(Session& s, int row) { draw_marker(s, *s.active_pane, row); }
void cursor_up(Session& s);
void cursor_down(Session& s);
void cursor_first(Session& s);
void cursor_last(Session& s);
void page_move(Session& s, int direction);  // -1 up, 1 down
void switch_pane(Session& s, bool redraw);
// Puts the active pane's cursor on its first entry (after a change of directory).
void reset_cursor(Session& s);

// "MM/DD/YY" of a packed date (the last two digits of the year, also from 2000 on).
std::string pane_date_text(uint16_t date);
// "HH:MMam" / "HH:MMpm" of a packed time: hours 0-12 as they are with am, 13-23 as 1-11 with pm.
std::string pane_time_text(uint16_t time);

void mark_field(Session& s, FileEntry* entry);
// 0 when the letter was taken (or run, for X); -1 when it was refused.
int apply_mark(Session& s, FileEntry& entry, char letter);
// In a client session with the server pane active: the box that only copies work there, and
// true. False otherwise.
bool server_pane_refuses(Session& s);
void count_mark(PaneStats& stats, char old_mark, char new_mark, uint64_t size);
void uncount_mark(PaneStats& stats, char old_mark, uint64_t size);
// The same on a pane's record, redrawing the statistics when the active pane uses it.
void count_mark(Session& s, Pane& pane, char old_mark, char new_mark, uint64_t size);
void uncount_mark(Session& s, Pane& pane, char old_mark, uint64_t size);
void clear_stats(Session& s, Pane& pane);
// The files a marking of all at once matched (not excluded), and for T those it could not touch.
struct MarkedFiles {
    int matched = 0;
    int untouched = 0;
};
MarkedFiles mark_all_files(Session& s, char letter, std::string_view mask);
void mark_dirs(Session& s, char letter, std::string_view mask);
bool is_excluded(const Session& s, std::string_view name);
// 0 when the file's date and time were set to now, -1 when the file could not be changed.
int touch_entry(Session& s, FileEntry& entry, bool redraw);
void mark_help(Session& s);
void scan_key(Session& s);
void scan_search(Session& s);

}  // namespace kelpo::panes
