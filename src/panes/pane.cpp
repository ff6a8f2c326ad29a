/*
 * Turns a combined index into an entry: with last_dir 4, index 6 is file_list[1]; a negative index
 * gives null.
 */
#include "panes/pane.h"

namespace kelpo::panes {

FileEntry* Pane::entry_at(int index) const {
    if (index < 0) return nullptr;
    if (index <= last_dir) return dir_list[static_cast<size_t>(index)].get();
    int fi = index - last_dir - 1;
    if (fi <= last_file) return file_list[static_cast<size_t>(fi)].get();
    return nullptr;
}

}  // namespace kelpo::panes
