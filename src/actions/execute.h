// X on an entry: the file is run at once through the program-start prompt ("ENTER parms to
// EXECute....") of the command component; the entry's mark and the statistics stay as they are.
// T needs nothing here: touch_entry acts when the letter is typed and F5 passes T marks over.
#pragma once

#include <string>

#include "panes/session.h"

namespace kelpo::actions {

// The full name that X hands over: the active pane's path joined with the entry's name.
std::string execute_name(const panes::Session& s, const panes::FileEntry& entry);
// Runs the entry's file in execute-file mode.
void execute_entry(panes::Session& s, const panes::FileEntry& entry);

}  // namespace kelpo::actions
