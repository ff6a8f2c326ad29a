// The tree as the panes use it: browsing from F9 and F8, and the listing of a tree's
// directories from the local drives or, for the server pane of a NetBIOS client, the server.
#pragma once

#include <optional>
#include <string>

#include "panes/session.h"
#include "tree/dir_tree.h"

namespace kelpo::tree {

// Lists the directories of pane's side: the local drives (answering Ctrl-C between
// directories), or the server's listing for the server pane of a client session.
DirLister session_lister(panes::Session& s, const panes::Pane& pane);
// The same for the active pane.
DirLister session_lister(panes::Session& s);
// The tree view from path for browsing: the chosen directory's full path, or nullopt.
std::optional<std::string> browse_dir_tree(panes::Session& s, DirTree& tree, const std::string& path);

}  // namespace kelpo::tree
