// Drawing the panes, moving the cursor, switching panes, the statistics column, the action
// marks with their statistics, marking all files at once, and scan mode.
#pragma once

#include <string_view>

#include "panes/session.h"

namespace kelpo::panes {

void draw_list(Session& s);
void draw_entry_long(Session& s, const FileEntry& e, int row);
void draw_entry_dual(Session& s, const FileEntry& e, int row);
void draw_dir_space(Session& s);
void draw_stats(Session& s);
void erase_marker(Session& s, int row);
void draw_marker(Session& s, int row);
void cursor_up(Session& s);
void cursor_down(Session& s);
void cursor_first(Session& s);
void cursor_last(Session& s);
void page_move(Session& s, int direction);  // -1 up, 1 down
void switch_pane(Session& s, bool redraw);
void mark_field(Session& s, FileEntry* entry);
int apply_mark(Session& s, FileEntry& entry, char letter);
void count_mark(PaneStats& stats, char old_mark, char new_mark, uint64_t size);
void uncount_mark(PaneStats& stats, char old_mark, uint64_t size);
void clear_stats(Session& s, Pane& pane);
void mark_all_files(Session& s, char letter, std::string_view mask);
void mark_dirs(Session& s, char letter, std::string_view mask);
bool is_excluded(const Session& s, std::string_view name);
void touch_entry(Session& s, FileEntry& entry, bool redraw);
void mark_help(Session& s);
void scan_key(Session& s);

}  // namespace kelpo::panes
