// The internal commands of the command line, dispatched by the code of the keyword table. Most
// place action marks on the active pane's entries that match a pattern; CD, MD, DIR, TOUCH and
// DOS act at once.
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

// What a command that acts at once (CD, MD, DIR, TOUCH) could not do, for a batch run to report:
// the message it showed, empty when it did its work or only placed marks; for TOUCH, how many of
// the files it matched it could not touch.
struct CommandResult {
    std::string error;
    int failed = 0, of = 0;
    bool ok() const { return error.empty(); }
};

// Carries out the command of code on line (its argument is the text after the first blank).
// Codes without a keyword and the reserved keywords (CLS, DATE, REN, TIME, TYPE, VER) do nothing.
CommandResult run_internal_command(panes::Session& s, platform::ChildStarter& children, int code, std::string& line);
// Collects every "+X" and "-X" of line into list (emptied first) and cuts line at the first of
// them; a '-' inside a pattern counts as a flag as well, unless the name stands in double quotes.
void parse_attribute_flags(std::string& line, std::vector<std::string>& list);

// The command families, one file each. CD and MD take the whole argument as one path, the
// marking commands as one name or pattern (one_name).
CommandResult change_directory_command(panes::Session& s, const std::string& argument);
CommandResult make_directory_command(panes::Session& s, const std::string& argument);
CommandResult directory_mask_command(panes::Session& s, const std::string& argument);
// Marks the matching files (and with subdirectories the matching directories first) with letter;
// T touches them at once.
CommandResult mark_command(panes::Session& s, char letter, const std::string& argument, bool with_subdirectories);
void change_mode_command(panes::Session& s, std::string& line);

}  // namespace kelpo::command
