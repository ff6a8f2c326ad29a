// The real terminal behind the Console interface (ncursesw).
#pragma once

#include <cstdio>
#include <memory>

#include "platform/clock.h"
#include "platform/terminal/console.h"

namespace kelpo::platform {

// Takes over the terminal (raw keys, no echo); the console's destruction gives it back.
// nullptr when standard input/output is no terminal.
std::unique_ptr<Console> open_terminal_console();

// The same console on other streams and a given terminal type (null: $TERM), for measuring what
// is sent to a terminal; nullptr when curses cannot start there. Only one console holds the
// terminal at a time. clock (null: the system's) paces its checks for input.
std::unique_ptr<Console> open_terminal_console_on(FILE* in, FILE* out, const char* term,
                                                  const Clock* clock = nullptr);

}  // namespace kelpo::platform
