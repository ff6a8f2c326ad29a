// Placeholder; the ncursesw backend is being written.
#include "platform/terminal_console.h"

#include "platform/headless_console.h"

namespace kelpo::platform {

std::unique_ptr<Console> open_terminal_console() { return nullptr; }

}  // namespace kelpo::platform
