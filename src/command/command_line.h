// Running a line typed on the command line: internal commands and child programs, and the
// command-line help from the document file.
#pragma once

#include <string>

namespace kelpo::panes {
class Session;
}
namespace kelpo::platform {
class ChildStarter;
}

namespace kelpo::command {

// Carries out a line that is not a drive change: an internal command, or a child program.
void run_command_line(panes::Session& s, platform::ChildStarter& children, const std::string& line);
// The document file in list window 1, titled "Command Line Help".
void show_command_line_help(panes::Session& s, const std::string& doc_path);

}  // namespace kelpo::command
