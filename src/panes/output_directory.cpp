// Making sure that an output directory exists: creating it and the directories above it, after
// asking or silently, and showing each new directory in the pane that shows its parent.
#include "panes/directory.h"
#include "panes/drives.h"
#include "panes/pane_messages.h"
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

}  // namespace

int ensure_output_directory(Session& s, const std::string& typed, bool ask, std::string* resolved) {
    std::string path = toolkit::to_upper(toolkit::trim_right(typed));
    if (is_root(path)) {
        if (resolved) *resolved = path;
        return 0;
    }
    path = make_absolute(s, path);
    if (resolved) *resolved = path;
    toolkit::Screen& scr = s.ui.screen;
    if (path.size() > platform::kMaxDosPath) {
        scr.show_error_line(22, msg::kPathTooLong);
        return -1;
    }
    platform::FindData found;
    if (is_root(path) || find_directory(s, path, found)) return 0;

    if (ask) {
        scr.show_error_line(22, msg::kCreateAsk);
        s.ui.editor.wait_for_key();
        int key = s.ui.read_key();
        scr.clear_message_row(22);
        if (key != 'Y' && key != 'y') {
            scr.show_error_line(22, msg::kNotCreated);
            return -1;
        }
    }

    std::string partial = path.substr(0, 3);
    std::string_view rest = std::string_view(path).substr(3);
    while (!rest.empty()) {
        size_t end = rest.find('\\');
        std::string_view part = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (part.empty()) continue;
        std::string parent = partial;
        partial = toolkit::join_path(partial, part);
        if (find_directory(s, partial, found)) continue;
        if (s.fs.make_directory(partial) != platform::DosResult::ok || !find_directory(s, partial, found)) {
            scr.show_error_line(22, msg::kNotCreated);
            return -1;
        }
        show_created(s, parent, found);
    }
    return 0;
}

}  // namespace kelpo::panes
