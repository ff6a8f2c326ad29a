// The commands that mark the active pane's entries matching a pattern (COPY, DEL, MOVE, UNMARK,
// SQUEEZE, ENC and their kin, CHMOD), the ones that take directories with them (COPYSUB, RD,
// MOVESUB), TOUCH, which touches at once, and DIR, which sets the directory mask.
#include "command/command_messages.h"
#include "command/internal_commands.h"
#include "command/keywords.h"
#include "panes/directory.h"
#include "panes/main_screen.h"
#include "panes/pane_display.h"
#include "panes/session.h"
#include "toolkit/text.h"

namespace kelpo::command {

namespace {

constexpr size_t kMaskLength = 12;

std::string pattern_of(const std::string& argument) { return toolkit::to_upper(toolkit::trim_right(argument)); }

}  // namespace

void mark_command(panes::Session& s, char letter, const std::string& argument, bool with_subdirectories) {
    std::string pattern = pattern_of(argument);
    if (with_subdirectories) panes::mark_dirs(s, letter, pattern);
    panes::mark_all_files(s, letter, pattern);
    if (with_subdirectories) {
        s.dir_mask = "*.*";
        panes::draw_header(s);
    }
}

void change_mode_command(panes::Session& s, std::string& line) {
    std::string saved = line;
    // A batch run took its flags from the program's own arguments.
    if (!s.batch_mode) parse_attribute_flags(line, s.attribute_changes);
    panes::mark_all_files(s, 'H', pattern_of(command_argument(line)));
    line = saved;
}

void directory_mask_command(panes::Session& s, const std::string& argument) {
    std::string mask = pattern_of(argument);
    if (mask.empty()) mask = "*.*";
    if (mask.size() > kMaskLength) {
        s.ui.screen.show_error_line(22, msg::kMaskTooLong);
        return;
    }
    s.dir_mask = mask;
    panes::draw_header(s);
    panes::move_pane_to(s, s.active_pane->path, true);
    panes::reset_cursor(s);
    panes::draw_list(s);
}

}  // namespace kelpo::command
