// Running other programs: a command line through the interpreter, a marked file with typed
// parameters, and the command lines of a user-menu item with their macros. Around every run the
// panes' lists are released, the terminal is handed over, and afterwards the main screen is
// drawn again and both panes are read again.
#pragma once

#include <string>
#include <vector>

namespace kelpo::panes {
class Session;
}
namespace kelpo::platform {
class ChildStarter;
}

namespace kelpo::command {

enum class RunMode { command_line, execute_file, menu };

// command_line: text is the line; execute_file: the DOS path of the file to start; menu: lines
// are the chosen item's command lines. Returns the menu close flag ("$(CLOSE)", "$(RELOAD)").
bool run_command(panes::Session& s, platform::ChildStarter& children, RunMode mode, const std::string& text,
                 const std::vector<std::string>& lines = {});
// The message of a failed start on row 24 (result is the start's errno value); nothing for 0.
void report_start_failure(panes::Session& s, int result, const std::string& name);
// The text report_start_failure shows; empty for 0.
std::string start_failure_text(int result, const std::string& name);
// F4: the user menu, run item after item until one closes it or the user leaves it.
void user_menu(panes::Session& s, platform::ChildStarter& children);

// The values of the macros of a menu item, taken as the item starts: host paths and names, as
// the shell needs them.
struct MacroValues {
    std::string path1, path2, actpath, file, fspec;
};
struct ExpandedLine {
    std::string text;
    int prompt_at = -1;  // where "$(PROMPT)" stood (now nine blanks); -1 when it did not
};
// Replaces every "$(PATH1)", "$(PATH2)", "$(ACTPATH)", "$(FILE)" and "$(FSPEC)" of line by its
// value, written as literal text for the shell at the place it stands, blanks every
// "$(PROMPT)" (prompt_at is the first), and writes any other text of a macro's form as literal
// text. Only the line's own text is searched, never a value put in, so a name that reads like a
// macro stays a name.
ExpandedLine expand_macros(const std::string& line, const MacroValues& values);

}  // namespace kelpo::command
