// Reading a directory into a pane, sorting, and the sharing of entries and statistics
// between the two panes while they show the same path.
#pragma once

#include <string>

#include "panes/session.h"

namespace kelpo::panes {

inline constexpr uint8_t kSearchMask = 0x16;  // normal files plus hidden, system and directories
inline constexpr int kMaxFileIndex = 3500;    // reading stops once last_file passes this
inline constexpr int kDirectoryUnreadable = -2;  // a result of read_directory and move_pane_to

// Fills pane from path with dir_mask: 0; -1 when memory for an entry ran out;
// kDirectoryUnreadable when the directory could not be searched (the pane then shows it as
// empty). whole: every entry, past the limit of what a pane shows (a pass that must see each
// file of the directory). The Dir Space figure drawn is pane's.
int read_directory(Session& s, Pane& pane, const std::string& path, bool whole = false);
// The same for the active pane.
inline int read_directory(Session& s, const std::string& path, bool whole = false) {
    return read_directory(s, *s.active_pane, path, whole);
}
void free_entries(Pane& pane);
void copy_pane1_to_pane2(Session& s);
// The general form: to takes from's entries, counts, cursor, figures and statistics record.
void copy_pane(Pane& from, Pane& to);
// pane shares the other pane's entries, keeping its cursor and field.
void take_other_entries(Session& s, Pane& pane);
// pane's statistics record after a reading: the one it shares with the other pane while both
// show the same path, else its own, cleared.
void settle_stats(Session& s, Pane& pane);
// Gives each pane that shares pane's record one of its own, then settles pane's.
void rearrange_stats(Session& s, Pane& pane);
// Negative, 0 or positive as a sorts before, with or after b under sort_key and sort_order.
int compare_entries(const Session& s, const FileEntry& a, const FileEntry& b);
void sort_entries(Session& s, Pane& pane);
void sort_dialog(Session& s);
// An unmarked entry of what a search found.
EntryRef make_entry(const platform::FindData& d);
// 0, or -1 when no memory. A new directory entry in pane's directory list, which is sorted again.
int add_entry(Session& s, Pane& pane, const platform::FindData& found);
// Moves pane (the active one without it) to path: shares the other pane's entries when it shows the same path,
// reads the directory otherwise (always with force_read; whole as for read_directory), then
// settles the statistics records and draws the pane's volume figures (another file system may
// be mounted there). The result of the reading, or 0 when the entries were shared.
int move_pane_to(Session& s, Pane& pane, const std::string& path, bool force_read = false,
                 bool whole = false);
inline int move_pane_to(Session& s, const std::string& path, bool force_read = false, bool whole = false) {
    return move_pane_to(s, *s.active_pane, path, force_read, whole);
}

}  // namespace kelpo::panes
