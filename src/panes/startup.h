// Start-up: the session globals, the support files, the splash and main screen, the first reading
// of the directories, then the main loop for ever.
#pragma once

#include <string>
#include <vector>

#include "panes/session.h"

namespace kelpo::panes {

struct StartupEnvironment {
    std::string current_dir;  // host directory searched first for KELPO.INI and KELPO.DOC
    std::string init_env;     // INIT
    std::string path_env;     // PATH
    std::string xdg_config_home;  // XDG_CONFIG_HOME, then HOME: the user's configuration directory
    std::string home;             // HOME
    std::string data_dir;     // the installed data directory (share/kelpo), searched last
    std::string comspec;      // COMSPEC
    std::vector<std::string> arguments;  // the program's arguments, without its name
};

void init_state(Session& s);
// The first option of the arguments that the command line does not know ("/Z"), or empty.
std::string unknown_option(const std::vector<std::string>& arguments);
// Invalid program arguments: the tutorial of KELPO.DOC (or the note that there is none), then
// the end of the program with status 1.
[[noreturn]] void end_with_tutorial(Session& s, const StartupEnvironment& env, const std::string& why);
// Finds KELPO.DOC and KELPO.INI and reads the init file, with the start-up messages on row 22.
void locate_support_files(Session& s, const StartupEnvironment& env);
// Everything up to the main loop: the screen is up, both panes are read.
void start_session(Session& s, const StartupEnvironment& env);
// start_session, then the main loop until the program ends (SessionEnd).
[[noreturn]] void start_up(Session& s, const StartupEnvironment& env);

}  // namespace kelpo::panes
