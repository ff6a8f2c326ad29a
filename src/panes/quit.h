// The quit question and the orderly end of the program.
#pragma once

#include "panes/session.h"

namespace kelpo::panes {

// Asks whether to end the session; on yes throws SessionEnd with the exit status.
void quit_prompt(Session& s);
// Installs quit_prompt as the answer to a break request (Ctrl-C).
void install_break_handler(Session& s);

}  // namespace kelpo::panes
