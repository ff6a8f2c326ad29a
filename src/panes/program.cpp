// Placeholder entry; start-up is being written.
#include "panes/program.h"

namespace kelpo::panes {

int program_main(int, char**, const Flavour&) { return 0; }

}  // namespace kelpo::panes
