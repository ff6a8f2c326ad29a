// The spine: the features that sit above the panes reach the main loop through the session's
// hooks, set here, so that no folder below needs to know them.
#pragma once

#include "panes/session.h"
#include "platform/child_process.h"
#include "platform/nbt/nbt.h"

namespace kelpo::app {

// What the session's flavour adds below the panes: its answer to the DOS view's device errors,
// and its own start (the terminal's focus reports). install_features does this too.
void install_flavour(panes::Session& s);
// Sets the flavour's hooks (install_flavour) and those of F5's mark processing, of a typed command line and of the command-line help,
// of F4's user menu and of the X mark, of the tree view and of the NetBIOS switches; children
// start the programs that lines and items run.
void install_features(panes::Session& s, platform::ChildStarter& children);
// The same over a NetBIOS adapter that the caller owns (nullptr: the sockets of the environment's
// settings, made at the first use).
void install_features(panes::Session& s, platform::ChildStarter& children, platform::NbtTransport* net);
// The same with children that never start (every start fails as "not found").
void install_features(panes::Session& s);

}  // namespace kelpo::app
