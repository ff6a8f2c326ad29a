// Placeholder; mark processing is being written.
#include "actions/process_marks.h"

namespace kelpo::actions {

int process_marks(panes::Session&) { return 0; }

}  // namespace kelpo::actions
