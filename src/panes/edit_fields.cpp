// Placeholder; in-place editing is being written.
#include "panes/edit_fields.h"

namespace kelpo::panes {

void name_field(Session& s, FileEntry*) { s.last_key = s.ui.read_key(); }
void date_field(Session& s, FileEntry*) { s.last_key = s.ui.read_key(); }
void time_field(Session& s, FileEntry*) { s.last_key = s.ui.read_key(); }
void attr_field(Session& s, FileEntry*, int) { s.last_key = s.ui.read_key(); }

}  // namespace kelpo::panes
