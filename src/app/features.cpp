#include "app/features.h"

#include "actions/process_marks.h"
#include "command/command_line.h"
#include "toolkit/file_viewer.h"
#include "tree/tree_select.h"

namespace kelpo::app {

void install_features(panes::Session& s) {
    // The one directory tree of the session, shared by browsing and the directory marks.
    auto dir_tree = std::make_shared<tree::DirTree>();
    s.process_marks_hook = [&s, dir_tree] { actions::process_marks(s, *dir_tree); };
    s.tree_view_hook = [&s, dir_tree](const std::string& path) { return tree::browse_dir_tree(s, *dir_tree, path); };
    s.command_line_hook = [&s](const std::string& line) { command::run_command_line(s, line); };
    s.command_help_hook = [&s](const std::string& doc_path) { command::show_command_line_help(s, doc_path); };
    s.view_file_hook = [&s](const platform::EntryName& file, const std::string& shown_path) {
        return toolkit::view_file(s.ui, s.fs, file, shown_path);
    };
}

}  // namespace kelpo::app
