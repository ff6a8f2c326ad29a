// The F5 run: every mark of both panes carried out in a fixed order of passes.
#pragma once

#include "panes/session.h"

namespace kelpo::actions {

// 0, 99 when the user stopped the run, -1 when a prompt's Q answer ended it.
int process_marks(panes::Session& s);

}  // namespace kelpo::actions
