// Reading a directory into the active pane, sorting, and the sharing of entries and statistics
// between the two panes while they show the same path.
#pragma once

#include <string>

#include "panes/session.h"

namespace kelpo::panes {

int read_directory(Session& s, const std::string& path);
void free_entries(Session& s);
void copy_pane1_to_pane2(Session& s);
void take_other_entries(Session& s);
void settle_stats(Session& s);
void rearrange_stats(Session& s);
void sort_entries(Session& s, Pane& pane);
void sort_dialog(Session& s);
int add_entry(Session& s, Pane& pane, const platform::FindData& found);
// Moves the active pane to path: shares the other pane's entries when it shows the same path,
// reads the directory otherwise, then settles the statistics records.
void move_pane_to(Session& s, const std::string& path);

}  // namespace kelpo::panes
