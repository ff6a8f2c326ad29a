// Start-up: the session globals, the support files, the splash and main screen, the first reading
// of the directories, then the main loop for ever.
#pragma once

#include <string>

#include "panes/session.h"

namespace kelpo::panes {

struct StartupEnvironment {
    std::string current_dir;  // host directory searched first for KELPO.INI and KELPO.DOC
    std::string init_env;     // INIT
    std::string path_env;     // PATH
    std::string comspec;      // COMSPEC
};

void init_state(Session& s);
// Finds KELPO.DOC and KELPO.INI and reads the init file, with the start-up messages on row 22.
void locate_support_files(Session& s, const StartupEnvironment& env);
// Everything up to the main loop: the screen is up, both panes are read.
void start_session(Session& s, const StartupEnvironment& env);
// start_session, then the main loop until the program ends (SessionEnd).
[[noreturn]] void start_up(Session& s, const StartupEnvironment& env);

}  // namespace kelpo::panes
