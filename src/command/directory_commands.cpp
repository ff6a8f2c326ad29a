// CD and MD: the active pane to another directory, and a new directory with its parents, both
// through the output-directory check that offers to create what is missing. The path is the
// whole argument, in the case typed: it finds directories by their host names as well as by
// their DOS names, and what is made takes the names as typed.
#include "command/internal_commands.h"
#include "command/keywords.h"
#include "panes/directory.h"
#include "panes/drives.h"
#include "panes/pane_display.h"
#include "panes/session.h"
#include "toolkit/text.h"

namespace kelpo::command {

void change_directory_command(panes::Session& s, const std::string& argument) {
    std::string typed = one_name(argument);
    std::string resolved;
    if (panes::ensure_output_directory(s, typed, true, &resolved) != 0) return;
    panes::move_pane_to(s, resolved, true);
    panes::reset_cursor(s);
    panes::redraw_header(s);
    panes::redraw_volume_figures(s, *s.active_pane);
    panes::draw_list(s);
}

void make_directory_command(panes::Session& s, const std::string& argument) {
    std::string typed = one_name(argument);
    panes::ensure_output_directory(s, typed, true);
    panes::draw_list(s);
}

}  // namespace kelpo::command
