// Terminfo look-ups that the terminal console's drawing and its key reading share. They read the
// terminal set up last (curses' current screen, or setupterm).
#pragma once

#include <string>

namespace kelpo::platform::terminfo {

// The string capability name of the current terminal; null when it has none.
const char* capability(const char* name);
// Whether the current terminal has the boolean capability name.
bool flag(const char* name);

// The terminal type to open: term (null: TERM), or its 256-colour sibling when COLORTERM promises
// more colours than that type's entry has and the sibling exists. Sets up and frees terminals on
// fd to find out.
std::string choose_terminal_type(const char* term, int fd);

}  // namespace kelpo::platform::terminfo
