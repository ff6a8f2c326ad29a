// The spine: the features that sit above the panes reach the main loop through the session's
// hooks, set here, so that no folder below needs to know them.
#pragma once

#include "panes/session.h"

namespace kelpo::app {

// Sets the hooks of F5's mark processing, of a typed command line and of the command-line help.
void install_features(panes::Session& s);

}  // namespace kelpo::app
