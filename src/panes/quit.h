// The quit question and the orderly end of the program.
#pragma once

#include "panes/session.h"

namespace kelpo::panes {

// Asks whether to end the session; on yes throws SessionEnd with the exit status.
void quit_prompt(Session& s);
// Installs quit_prompt as the answer to a break request (Ctrl-C), and an end without a question
// (SessionEnd carrying the signal) as the answer to a request to end (SIGTERM, SIGHUP, SIGQUIT).
void install_break_handler(Session& s);
// Ends the program with status (the cursor on row 24, the clock stopped): throws SessionEnd.
[[noreturn]] void end_program(Session& s, int status, int signal = 0);

}  // namespace kelpo::panes
