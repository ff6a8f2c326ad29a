// The F5 run: every mark of both panes carried out in a fixed order of passes.
#pragma once

#include "actions/processing_state.h"
#include "panes/session.h"

namespace kelpo::actions {

// The run with the printer of KELPO_PRINTER. Returns 0; afterwards both panes have been read
// again from disk and no entry carries a mark.
int process_marks(panes::Session& s);
// The same run with the session's directory tree (released by a run with marked directories).
int process_marks(panes::Session& s, tree::DirTree& dir_tree);
// The same run printing to the given printer.
int process_marks(panes::Session& s, platform::Printer& printer);
// The same run on a processor that the caller built (tests look at its state afterwards).
int process_marks(MarkProcessor& mp);

}  // namespace kelpo::actions
