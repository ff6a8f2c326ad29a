// Start-up: the session globals, the support files, the splash and main screen, the first reading
// of the directories, then the main loop for ever.
#pragma once

#include <functional>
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
    std::string data_dir;     // the installed data directory (share/kelpo)
    std::string source_data_dir;  // the source tree's share/ of a program run from its build tree, searched last
    std::string comspec;      // COMSPEC
    std::vector<std::string> arguments;  // the program's arguments, without its name
};

struct StartupEnvironment;
// The one-shot run of a start with arguments: it marks and carries out what they ask, or ends the
// program through end_with_tutorial when they are invalid.
using BatchRun = std::function<void(Session&, const StartupEnvironment&)>;

void init_state(Session& s);
// The first option of the arguments that the command line does not know ("/Z"), or empty.
std::string unknown_option(const std::vector<std::string>& arguments);
// Invalid program arguments: the tutorial of KELPO.DOC (or the note that there is none), then
// the end of the program with status 1.
[[noreturn]] void end_with_tutorial(Session& s, const StartupEnvironment& env, const std::string& why);
// Finds KELPO.DOC and KELPO.INI and reads the init file, with the start-up messages on row 22.
void locate_support_files(Session& s, const StartupEnvironment& env);
// Everything up to the main loop: the screen is up, both panes are read. With arguments and a
// batch run, the batch run instead, and the program ends after it (unless it made this copy a
// NetBIOS server, which goes on with the interactive start).
void start_session(Session& s, const StartupEnvironment& env, const BatchRun& batch = {});
// start_session, then the main loop until the program ends (SessionEnd).
[[noreturn]] void start_up(Session& s, const StartupEnvironment& env, const BatchRun& batch = {});

}  // namespace kelpo::panes
