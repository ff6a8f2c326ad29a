#include "app/features.h"

#include "actions/process_marks.h"
#include "command/command_line.h"

namespace kelpo::app {

void install_features(panes::Session& s) {
    s.process_marks_hook = [&s] { actions::process_marks(s); };
    s.command_line_hook = [&s](const std::string& line) { command::run_command_line(s, line); };
    s.command_help_hook = [&s](const std::string& doc_path) { command::show_command_line_help(s, doc_path); };
}

}  // namespace kelpo::app
