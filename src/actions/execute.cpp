// Placeholder for the hand-over of X: the program-start prompt and execute-file mode belong to
// the command component, which calls in here once it exists. The name is built already.
#include "actions/execute.h"

#include "toolkit/text.h"

namespace kelpo::actions {

std::string execute_name(const panes::Session& s, const panes::FileEntry& entry) {
    return toolkit::join_path(s.active_pane->path, entry.name);
}

void execute_entry(panes::Session& s, const panes::FileEntry& entry) {
    // The command component runs command_text as an immediate command in execute-file mode and
    // empties it afterwards.
    s.command_text = execute_name(s, entry);
    s.command_text.clear();
}

}  // namespace kelpo::actions
