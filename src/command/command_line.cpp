// Internal commands and child programs arrive with the command window; until then a typed line
// is only recorded in the history.
#include "command/command_line.h"

#include <fstream>

#include "panes/session.h"

namespace kelpo::command {

void run_command_line(panes::Session&, const std::string&) {}

void show_command_line_help(panes::Session& s, const std::string& doc_path) {
    std::ifstream in(doc_path, std::ios::binary);
    if (!in) return;
    auto& lists = s.ui.lists;
    constexpr int kId = 1;
    if (lists.list_create(kId, 3, 3, 18, 76, 0, true) < 0) return;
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
