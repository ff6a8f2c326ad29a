// Browsing the tree from the panes, and where the walk of a tree reads its directories.
#include "tree/tree_select.h"

#include "tree/tree_view.h"

namespace kelpo::tree {

namespace {

// The server's listing of one directory, asked with the directory's path alone; a failed
// session counts as an empty directory.
int remote_listing(panes::Session& s, const std::string& path, std::vector<platform::ScanEntry>& out) {
    out.clear();
    if (!s.remote_find_first || !s.remote_find_next) return -1;
    platform::FindData found;
    for (int status = s.remote_find_first(path, found); status >= 0; status = s.remote_find_next(found)) {
        platform::ScanEntry e;
        e.name = found.name;
        e.host_name = found.host_name;
        e.is_dir = (found.attr & platform::kAttrDirectory) != 0;
        e.size = e.is_dir ? 0 : found.size;
        out.push_back(std::move(e));
    }
    return 0;
}

}  // namespace

DirLister session_lister(panes::Session& s) { return session_lister(s, *s.active_pane); }

DirLister session_lister(panes::Session& s, const panes::Pane& pane) {
    if (s.client_session() && &pane == &s.pane1) {
        DirLister lister;
        lister.list = [&s](const DirTreeNode&, const std::string& path, std::vector<platform::ScanEntry>& out) {
            return remote_listing(s, path, out);
        };
        return lister;
    }
    return local_lister(s.fs, [&s] { s.ui.check_break(); });
}

std::optional<std::string> browse_dir_tree(panes::Session& s, DirTree& tree, const std::string& path) {
    bool process = false;
    if (!tree.held() || tree.base_path != path) {
        // The roots stay open while the tree is read (not while the view waits for keys).
        platform::DirectoryHold hold(s.fs);
        if (!start_dir_tree(tree, path)) return std::nullopt;
        build_dir_tree(tree, tree.root, session_lister(s));
    }
    DirTreeNode* chosen = show_dir_tree(s.ui, tree, path, process, false, session_lister(s));
    if (!chosen) return std::nullopt;
    return node_path(tree.base_path, chosen);
}

}  // namespace kelpo::tree
