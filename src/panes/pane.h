// The central records of the panes: one directory entry with its action mark, the statistics of
// a pane's marks, and a pane with its lists, cursor, layout and figures.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dosfs/dosfs.h"
#include "toolkit/screen_layout.h"

namespace kelpo::panes {

struct FileEntry {
    char mark = ' ';    // the action code; a blank when unmarked
    uint8_t attr = 0;   // 01h read-only, 02h hidden, 04h system, 10h directory, 20h archive, 80h shareable
    uint16_t time = 0;  // packed: hours x 2048 + minutes x 32 + seconds / 2
    uint16_t date = 0;  // packed: (year - 1980) x 512 + month x 32 + day
    uint64_t size = 0;  // bytes (0 for directories); 64-bit inside
    std::string name;   // 8.3 DOS name
    // The name on the host the entry was read with: what everything done to the entry acts on,
    // so that an alias which moves to another file meanwhile never redirects the work.
    std::string host_name;
    // The file the listing showed under that name (not known for one from a server): deleting
    // the entry and work in place act only on it.
    platform::FileId id;
    // The host name, or the DOS name for an entry that has none (one from a server).
    const std::string& host() const { return host_name.empty() ? name : host_name; }
    bool is_directory() const { return (attr & 0x10) != 0; }
};

using EntryRef = std::shared_ptr<FileEntry>;
using EntryList = std::vector<EntryRef>;

struct PaneStats {
    int copies = 0, deletes = 0, moves = 0, crypts = 0, squeezes = 0, modes = 0, prints = 0;
    uint64_t delete_bytes = 0, copy_bytes = 0, move_bytes = 0;
    void clear() { *this = PaneStats{}; }
};

struct Pane {
    bool cmd_mode = false;
    int drive = 3;  // 1 = A
    int last_dir = -1;
    int last_file = -1;
    int cursor_index = 0;
    int cursor_row = layout::kFirstListRow;
    int field = 1;
    // Where the pane stands in the Dual display; pane 1's unless the session places it.
    int list_left = layout::kDualPane1.list_left, list_right = layout::kDualPane1.list_right;
    int marker_left = layout::kDualPane1.marker_left, marker_right = layout::kDualPane1.marker_right;
    int mark_col = layout::kDualPane1.mark, name_col = layout::kDualPane1.name, size_col = layout::kDualPane1.size;
    int dirs_count_col = layout::kDualPane1.dirs.count_col(), files_count_col = layout::kDualPane1.files.count_col();
    uint64_t dir_space = 0;
    uint64_t disk_total = 0;
    std::string path;  // "X:\DIR", upper case; "X:\" for a root
    PaneStats* stats = nullptr;
    EntryList dir_list;
    EntryList file_list;

    int entry_count() const { return last_dir + last_file + 2; }
    bool has_entries() const { return last_dir >= 0 || last_file >= 0; }
    // The combined list: directories first, then files; nullptr past the last entry.
    FileEntry* entry_at(int index) const;
};

}  // namespace kelpo::panes
