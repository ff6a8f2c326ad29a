// A line typed on the command line: an internal command of the keyword table, else a child
// program through the interpreter; and the command-line help from the document file.
#include "command/command_line.h"

#include <fstream>

#include "command/internal_commands.h"
#include "command/keywords.h"
#include "command/run_command.h"
#include "panes/pane_display.h"
#include "panes/session.h"

namespace kelpo::command {

void run_command_line(panes::Session& s, platform::ChildStarter& children, const std::string& line) {
    int code = look_up_command(line);
    if (code < 0) {
        run_command(s, children, RunMode::command_line, line);
        return;
    }
    // The internal commands work on local directories: none of them on the server's pane.
    if (panes::server_pane_refuses(s)) return;
    std::string text = line;
    run_internal_command(s, children, code, text);
}

void show_command_line_help(panes::Session& s, const std::string& doc_path) {
    std::ifstream in(doc_path, std::ios::binary);
    if (!in) return;
    auto& lists = s.ui.lists;
    constexpr int kId = 1;
    if (lists.list_create(kId, layout::kCommandHelpWindow, 0, true) < 0) return;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > 98) line.resize(98);
        if (line.size() > 74) line.resize(74);  // the inner width of the window
        if (lists.list_add(kId, line) < 0) break;
    }
    lists.list_show(kId, "Command Line Help");
    lists.list_run(kId);
    lists.list_destroy(kId);
}

}  // namespace kelpo::command
