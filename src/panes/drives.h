// Drives, paths, volume figures and the output directory.
#pragma once

#include <cstdint>
#include <string>

#include "panes/session.h"

namespace kelpo::panes {

// Asks the disk of a drive (1 = A): 0 and the figures, which are also kept in the session as
// those of the drive queried last; -1 for an unusable drive, the kept figures unchanged.
int query_disk(Session& s, int drive, platform::VolumeInfo& out);
int query_disk(Session& s, int drive);
// The figures of the file system that holds a directory (another one may be mounted inside a
// drive): 0, or -1 when it cannot be asked.
int query_directory(Session& s, const std::string& path, platform::VolumeInfo& out);
// Free bytes of a drive, or of the file system of the pane's directory, at this moment; 0 when
// it cannot be asked.
uint64_t free_bytes(Session& s, int drive);
uint64_t free_bytes(Session& s, const Pane& pane);
void enter_directory(Session& s, FileEntry& entry);
// Both return false when the pane stayed where it was (a path too long to enter).
bool go_up(Session& s);
bool go_down(Session& s, const std::string& name);
void change_drive(Session& s);
// The two ways of choosing a drive for F10, each the drive number or 0 after Esc: the
// " Change Drive " window, which asks for a letter until the drive answers a disk query, and
// the list of the drives that exist ("Drives", or "Server Drives" / "Client Drives" in a
// NetBIOS session).
int ask_drive_letter(Session& s);
int choose_listed_drive(Session& s);
// A line of a drive letter and ':' names a drive: true when the active pane moved there.
bool typed_drive_change(Session& s, const std::string& line);
std::string make_absolute(Session& s, const std::string& path);
// A path as typed (case kept, '\\' or '/' between names) taken apart against the directory
// make_absolute takes it relative to: what exists as its DOS names, the rest as typed.
platform::DosResult resolve_typed_path(Session& s, const std::string& typed, platform::TypedPath& out);
std::string cut_last_component(const std::string& path);
// 0 when the directory exists or was created; -1 otherwise, and why receives the message shown.
// resolved receives the absolute path.
int ensure_output_directory(Session& s, const std::string& path, bool ask, std::string* resolved = nullptr,
                            std::string* why = nullptr);
// Moves the active pane to the directory chosen in the tree (nothing while no tree view is wired).
void tree_select(Session& s, const std::string& start);

}  // namespace kelpo::panes
