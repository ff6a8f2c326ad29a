#include "app/features.h"

#include <cerrno>

#include "actions/process_marks.h"
#include "command/command_line.h"
#include "command/run_command.h"
#include "toolkit/file_viewer.h"
#include "tree/tree_select.h"

namespace kelpo::app {

namespace {

// For sessions that start no children (tests of other features): every start fails as a
// program that is not there.
class NoChildren : public platform::ChildStarter {
public:
    int run(const std::string&, const std::vector<std::string>&, const std::string&) override { return ENOENT; }
    void say(std::string_view) override {}
    void pause(std::string_view) override {}
};

}  // namespace

void install_features(panes::Session& s) {
    static NoChildren none;  // holds no state
    install_features(s, none);
}

void install_features(panes::Session& s, platform::ChildStarter& children) {
    // The one directory tree of the session, shared by browsing and the directory marks.
    auto dir_tree = std::make_shared<tree::DirTree>();
    s.process_marks_hook = [&s, dir_tree] { actions::process_marks(s, *dir_tree); };
    s.tree_view_hook = [&s, dir_tree](const std::string& path) { return tree::browse_dir_tree(s, *dir_tree, path); };
    s.command_line_hook = [&s, &children](const std::string& line) { command::run_command_line(s, children, line); };
    s.command_help_hook = [&s](const std::string& doc_path) { command::show_command_line_help(s, doc_path); };
    s.view_file_hook = [&s](const platform::EntryName& file, const std::string& shown_path) {
        return toolkit::view_file(s.ui, s.fs, file, shown_path);
    };
    s.execute_file_hook = [&s, &children](const std::string& path) {
        command::run_command(s, children, command::RunMode::execute_file, path);
    };
    s.user_menu_hook = [&s, &children] { command::user_menu(s, children); };
}

}  // namespace kelpo::app
