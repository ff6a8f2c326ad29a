// Stand-ins for three routines of the main screen and the main loop that the actions and field
// editors call. They are weak: where the real ones are linked in, those are used instead.
#include "panes/main_loop.h"
#include "panes/main_screen.h"

namespace kelpo::panes {

__attribute__((weak)) void draw_volume_figures(Session&, const Pane&) {}
__attribute__((weak)) void draw_header(Session&) {}
__attribute__((weak)) void dispatch_pane_key(Session&, FileEntry*) {}

}  // namespace kelpo::panes
