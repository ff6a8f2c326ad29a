// Placeholder bodies; directory reading, the pane display and drives are being written.
#include "panes/directory.h"
#include "panes/drives.h"
#include "panes/pane_display.h"

namespace kelpo::panes {

int read_directory(Session&, const std::string&) { return 0; }
// Empties the active pane only. The last_ fields are indexes, not counts, so -1 means none:
// scan_search adds last_dir + last_file + 1, which gives -1 here, and 1 + 2 + 1 = 4 for two
// directories and three files.
void free_entries(Session& s) {
    s.active_pane->dir_list.clear();
    s.active_pane->file_list.clear();
    s.active_pane->last_dir = s.active_pane->last_file = -1;
}
void copy_pane1_to_pane2(Session&) {}
void take_other_entries(Session&) {}
void settle_stats(Session&) {}
void rearrange_stats(Session&) {}
void sort_entries(Session&, Pane&) {}
void sort_dialog(Session&) {}
int add_entry(Session&, Pane&, const platform::FindData&) { return 0; }
void move_pane_to(Session&, const std::string&) {}

void draw_list(Session&) {}
void draw_entry_long(Session&, const FileEntry&, int) {}
void draw_entry_dual(Session&, const FileEntry&, int) {}
void draw_dir_space(Session&) {}
void draw_stats(Session&) {}
void erase_marker(Session&, int) {}
void draw_marker(Session&, int) {}
void cursor_up(Session&) {}
void cursor_down(Session&) {}
void cursor_first(Session&) {}
void cursor_last(Session&) {}
void page_move(Session&, int) {}
// Flips between the two panes, so a second call restores the first; the redraw flag has no effect
// here.
void switch_pane(Session& s, bool) { s.active_pane = &s.other_pane(); }
// Waits for a key and leaves it in last_key, so a caller that loops on last_key gets fresh input;
// the entry stays unmarked.
void mark_field(Session& s, FileEntry*) { s.last_key = s.ui.read_key(); }
int apply_mark(Session&, FileEntry&, char) { return 0; }
void count_mark(PaneStats&, char, char, uint64_t) {}
void uncount_mark(PaneStats&, char, uint64_t) {}
void clear_stats(Session&, Pane&) {}
void mark_all_files(Session&, char, std::string_view) {}
void mark_dirs(Session&, char, std::string_view) {}
// No name counts as excluded, even when exclude_masks holds some.
bool is_excluded(const Session&, std::string_view) { return false; }
void touch_entry(Session&, FileEntry&, bool) {}
void mark_help(Session&) {}
void scan_key(Session& s) { s.last_key = s.ui.read_key(); }

// Reduces the DosResult to 0 or -1, so the reason for a failure is lost; out is to be used only
// after 0.
int query_disk(Session& s, int drive, platform::VolumeInfo& out) {
    return s.fs.volume_info(drive, out) == platform::DosResult::ok ? 0 : -1;
}
// A drive that cannot be queried gives 0, which a caller cannot tell from a full one.
uint64_t free_bytes(Session& s, const Pane& pane) {
    platform::VolumeInfo v;
    return query_disk(s, pane.drive, v) == 0 ? v.free_bytes() : 0;
}
void enter_directory(Session&, FileEntry&) {}
void go_up(Session&) {}
void go_down(Session&, const std::string&) {}
void change_drive(Session&) {}
// False means the line was not taken as a drive change.
bool typed_drive_change(Session&, const std::string&) { return false; }
std::string make_absolute(Session&, const std::string& path) { return path; }
std::string cut_last_component(const std::string& path) { return path; }
int ensure_output_directory(Session&, const std::string&, bool) { return 0; }
void tree_select(Session&, const std::string&) {}

}  // namespace kelpo::panes
