// Reading a directory into a pane (the active one unless another is named), sorting, and the sharing of entries and statistics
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
// file of the directory). The Dir Space figure is drawn when pane is the active one.
int read_directory(Session& s, Pane& pane, const std::string& path, bool whole = false);
// The same into the active pane.
int read_directory(Session& s, const std::string& path, bool whole = false);
void free_entries(Pane& pane);
void free_entries(Session& s);
void copy_pane1_to_pane2(Session& s);
// The general form: to takes from's entries, counts, cursor, figures and statistics record.
void copy_pane(Pane& from, Pane& to);
// pane takes the other pane's entries (its cursor and field stay); the first form the active pane.
void take_other_entries(Session& s);
void take_other_entries(Session& s, Pane& pane);
// pane (the first forms: the active one) uses its own statistics record unless both panes show
// one path; rearrange_stats first gives each other pane that shared pane's record one of its own.
void settle_stats(Session& s);
void settle_stats(Session& s, Pane& pane);
void rearrange_stats(Session& s);
void rearrange_stats(Session& s, Pane& pane);
// Negative, 0 or positive as a sorts before, with or after b under sort_key and sort_order.
int compare_entries(const Session& s, const FileEntry& a, const FileEntry& b);
void sort_entries(Session& s, Pane& pane);
void sort_dialog(Session& s);
// An unmarked entry of what a search found.
EntryRef make_entry(const platform::FindData& d);
// 0, or -1 when no memory. A new directory entry in pane's directory list, which is sorted again.
int add_entry(Session& s, Pane& pane, const platform::FindData& found);
// Moves pane to path: shares the other pane's entries when it shows the same path, reads the
// directory otherwise (always with force_read; whole as for read_directory), then settles the
// statistics records and draws the pane's volume figures (another file system may be mounted
// there). The result of the reading, or 0 when the entries were shared.
int move_pane_to(Session& s, Pane& pane, const std::string& path, bool force_read = false, bool whole = false);
// The same for the active pane.
int move_pane_to(Session& s, const std::string& path, bool force_read = false, bool whole = false);
// The pane that is not pane.
Pane& other_than(Session& s, const Pane& pane);

}  // namespace kelpo::panes
