// Reading a directory into the active pane, sorting, and the sharing of entries and statistics
// between the two panes while they show the same path.
#pragma once

#include <string>

#include "panes/session.h"

namespace kelpo::panes {

inline constexpr uint8_t kSearchMask = 0x16;  // normal files plus hidden, system and directories
inline constexpr int kMaxFileIndex = 3500;    // reading stops once last_file passes this

// 0, or -1 when memory for an entry ran out. Fills the active pane from path with dir_mask.
int read_directory(Session& s, const std::string& path);
void free_entries(Session& s);
void copy_pane1_to_pane2(Session& s);
// The general form: to takes from's entries, counts, cursor, figures and statistics record.
void copy_pane(Pane& from, Pane& to);
void take_other_entries(Session& s);
void settle_stats(Session& s);
void rearrange_stats(Session& s);
// Negative, 0 or positive as a sorts before, with or after b under sort_key and sort_order.
int compare_entries(const Session& s, const FileEntry& a, const FileEntry& b);
void sort_entries(Session& s, Pane& pane);
void sort_dialog(Session& s);
// An unmarked entry of what a search found.
EntryRef make_entry(const platform::FindData& d);
// 0, or -1 when no memory. A new directory entry in pane's directory list, which is sorted again.
int add_entry(Session& s, Pane& pane, const platform::FindData& found);
// Moves the active pane to path: shares the other pane's entries when it shows the same path,
// reads the directory otherwise (always with force_read), then settles the statistics records.
void move_pane_to(Session& s, const std::string& path, bool force_read = false);

}  // namespace kelpo::panes
