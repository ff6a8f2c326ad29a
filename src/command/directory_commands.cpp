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

CommandResult change_directory_command(panes::Session& s, const std::string& argument) {
    std::string typed = one_name(argument);
    std::string resolved;
    CommandResult result;
    if (panes::ensure_output_directory(s, typed, true, &resolved, &result.error) != 0) return result;
    if (panes::move_pane_to(s, resolved, true) == panes::kDirectoryUnreadable)
        result.error = resolved + " cannot be read";
    panes::reset_cursor(s);
    panes::redraw_header(s);
    panes::redraw_volume_figures(s, *s.active_pane);
    panes::draw_list(s);
    return result;
}

CommandResult make_directory_command(panes::Session& s, const std::string& argument) {
    std::string typed = one_name(argument);
    CommandResult result;
    panes::ensure_output_directory(s, typed, true, nullptr, &result.error);
    panes::draw_list(s);
    return result;
}

}  // namespace kelpo::command
