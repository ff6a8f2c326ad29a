// Drives, paths, volume figures and the output directory.
#pragma once

#include <cstdint>
#include <string>

#include "panes/session.h"

namespace kelpo::panes {

// Asks the disk of a drive; 0 and the figures, or -1.
int query_disk(Session& s, int drive, platform::VolumeInfo& out);
// Free bytes of the pane's drive at this moment (0 when it cannot be asked).
uint64_t free_bytes(Session& s, const Pane& pane);
void enter_directory(Session& s, FileEntry& entry);
void go_up(Session& s);
void go_down(Session& s, const std::string& name);
void change_drive(Session& s);
// A line ending in ':' names a drive: true when the active pane moved there.
bool typed_drive_change(Session& s, const std::string& line);
std::string make_absolute(Session& s, const std::string& path);
std::string cut_last_component(const std::string& path);
// 0 when the directory exists or was created; -1 otherwise.
int ensure_output_directory(Session& s, const std::string& path, bool ask);
// Moves the active pane to the directory chosen in the tree.
void tree_select(Session& s, const std::string& start);

}  // namespace kelpo::panes
