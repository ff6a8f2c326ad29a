// Making sure that an output directory exists: creating it and the directories above it, after
// asking or silently, and showing each new directory in the pane that shows its parent. The
// path is taken as typed: names that exist are found by their host names or DOS names, and a
// directory made takes its name as typed.
#include "panes/directory.h"
#include "panes/drives.h"
#include "panes/pane_messages.h"
#include "toolkit/screen_layout.h"
#include "toolkit/text.h"

namespace kelpo::panes {

namespace {

bool is_root(std::string_view p) { return p.size() == 3 && p[1] == ':' && p[2] == '\\'; }

// The search record of a directory, or nothing when there is no directory of that path.
bool find_directory(Session& s, const std::string& path, platform::FindData& found) {
    std::unique_ptr<platform::FindHandle> handle;
    if (s.fs.find_first(path, kSearchMask, found, handle) != platform::DosResult::ok) return false;
    return (found.attr & platform::kAttrDirectory) != 0;
}

// A directory just made shows in each pane whose directory is its parent (one entry for both
// while they share).
void show_created(Session& s, const std::string& parent, const platform::FindData& found) {
    Pane* panes[] = {&s.pane1, &s.pane2};
    bool shared = s.pane1.stats == s.pane2.stats;
    for (Pane* p : panes) {
        if (toolkit::trim_right(p->path) != parent) continue;
        if (shared && p == &s.pane2 && toolkit::trim_right(s.pane1.path) == parent) {
            s.pane2.dir_list = s.pane1.dir_list;
            s.pane2.last_dir = s.pane1.last_dir;
            continue;
        }
        add_entry(s, *p, found);
    }
}

// A name a new directory may take: a wildcard makes it a pattern, no name.
bool creatable(std::string_view name) { return name.find_first_of("*?") == std::string_view::npos; }

// The DOS names of what exists, then the rest as typed.
std::string joined(const platform::TypedPath& where) {
    std::string out = where.dos_path();
    for (const std::string& name : where.rest) out = toolkit::join_path(out, name);
    return out;
}

// The length of the DOS path once the rest is made, each new name showing as its DOS name.
size_t dos_length(const platform::TypedPath& where) {
    size_t length = where.dos_path().size();
    bool at_root = where.dos.empty();
    for (const std::string& name : where.rest) {
        length += (at_root ? 0 : 1) + platform::dos_alias(name).size();
        at_root = false;
    }
    return length;
}

}  // namespace

int ensure_output_directory(Session& s, const std::string& typed, bool ask, std::string* resolved,
                            std::string* why) {
    toolkit::Screen& scr = s.ui.screen;
    auto refuse = [&](const char* message) {
        scr.show_error_line(layout::kMessageRow, message);
        if (why) *why = message;
        return -1;
    };
    platform::TypedPath where;
    bool taken_apart = resolve_typed_path(s, typed, where) == platform::DosResult::ok;
    std::string path = taken_apart ? joined(where) : make_absolute(s, typed);
    if (resolved) *resolved = path;
    if (is_root(path)) return 0;
    if ((taken_apart ? dos_length(where) : path.size()) > platform::kMaxDosPath) return refuse(msg::kPathTooLong);
    platform::FindData found;
    if (taken_apart && where.rest.empty() && find_directory(s, path, found)) return 0;

    if (ask) {
        scr.show_error_line(layout::kMessageRow, msg::kCreateAsk);
        s.ui.editor.wait_for_key();
        int key = s.ui.read_key();
        scr.clear_message_row(layout::kMessageRow);
        if (key != 'Y' && key != 'y') return refuse(msg::kNotCreated);
    }
    // Nothing to make: a file stands there, or the way to it cannot be taken.
    if (!taken_apart || where.rest.empty()) return refuse(msg::kNotCreated);
    std::string partial = where.dos_path();
    for (const std::string& name : where.rest) {
        std::string parent = partial;
        // The new directory's host name is the name as typed.
        platform::TypedPath made;
        platform::EntryName dir = platform::EntryName::in(parent, name);
        if (!creatable(name) ||
            s.fs.guarded(dir, platform::DiskArea::directory, platform::IoSide::write,
                         [&] { return s.fs.make_directory(dir); }) != platform::DosResult::ok ||
            s.fs.resolve_typed(parent, name, made) != platform::DosResult::ok || !made.rest.empty() ||
            !find_directory(s, made.dos_path(), found))
            return refuse(msg::kNotCreated);
        partial = made.dos_path();
        show_created(s, parent, found);
    }
    if (resolved) *resolved = partial;
    return 0;
}

}  // namespace kelpo::panes
