// The real terminal behind the Console interface (ncursesw).
#pragma once

#include <memory>

#include "platform/console.h"

namespace kelpo::platform {

// Takes over the terminal (raw keys, no echo); the console's destruction gives it back.
// nullptr when standard input/output is no terminal.
std::unique_ptr<Console> open_terminal_console();

}  // namespace kelpo::platform
