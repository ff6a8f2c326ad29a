// Ordering the entries of a pane by name, extension, size or date, ascending or descending, and
// adding a single directory entry to a pane.
#include <algorithm>
#include <new>
#include <string_view>

#include "panes/directory.h"

namespace kelpo::panes {

namespace {

// Byte-wise, as the names are compared on the system (unsigned bytes).
int compare_bytes(std::string_view a, std::string_view b) {
    int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The extension is the text after the first '.', unless the name starts with it; a name
// without one has three blanks as its extension (so it sorts before every real extension).
void split_name(std::string_view name, std::string_view& base, std::string_view& ext) {
    size_t dot = name.find('.');
    if (dot == std::string_view::npos || dot == 0) {
        base = name;
        ext = "   ";
    } else {
        base = name.substr(0, dot);
        ext = name.substr(dot + 1);
    }
}

int compare_ascending(int key, const FileEntry& a, const FileEntry& b) {
    switch (key) {
    case 1: {
        std::string_view ba, ea, bb, eb;
        split_name(a.name, ba, ea);
        split_name(b.name, bb, eb);
        int c = compare_bytes(ea, eb);
        return c != 0 ? c : compare_bytes(ba, bb);
    }
    case 2:
        return a.size < b.size ? -1 : (a.size > b.size ? 1 : 0);
    case 3:
        if (a.date != b.date) return a.date < b.date ? -1 : 1;
        return a.time < b.time ? -1 : (a.time > b.time ? 1 : 0);
    default:
        return compare_bytes(a.name, b.name);
    }
}

void sort_list(const Session& s, EntryList& list) {
    auto before = [&](const EntryRef& a, const EntryRef& b) { return compare_entries(s, *a, *b) < 0; };
    // A directory is read in the byte order of its names: by name (unique in a directory, so
    // there is only one order) it is often in order already.
    if (s.sort_key == 0 && std::is_sorted(list.begin(), list.end(), before)) return;
    std::sort(list.begin(), list.end(), before);
}

}  // namespace

int compare_entries(const Session& s, const FileEntry& a, const FileEntry& b) {
    return s.sort_order == 'D' ? compare_ascending(s.sort_key, b, a) : compare_ascending(s.sort_key, a, b);
}

void sort_entries(Session& s, Pane& pane) {
    // Directories carry no size: by size they keep the order of the search.
    if (pane.dir_list.size() >= 2 && s.sort_key != 2) sort_list(s, pane.dir_list);
    if (pane.file_list.size() >= 2) sort_list(s, pane.file_list);
}

int add_entry(Session& s, Pane& pane, const platform::FindData& found) {
    try {
        auto e = std::make_shared<FileEntry>();
        e->attr = found.attr;
        e->time = found.time;
        e->date = found.date;
        e->size = found.size;
        e->name = found.name;
        e->host_name = found.host_name;
        pane.dir_list.push_back(std::move(e));
        ++pane.last_dir;
    } catch (const std::bad_alloc&) {
        return -1;
    }
    if (pane.dir_list.size() >= 2 && s.sort_key != 2) sort_list(s, pane.dir_list);
    return 0;
}

}  // namespace kelpo::panes
