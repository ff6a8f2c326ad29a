// The commands that mark the active pane's entries matching a pattern (COPY, DEL, MOVE, UNMARK,
// SQUEEZE, ENC and their kin, CHMOD), the ones that take directories with them (COPYSUB, RD,
// MOVESUB), TOUCH, which touches at once, and DIR, which sets the directory mask. A pattern
// with a wildcard is matched against the DOS names, as DOS matches it; a name without one
// names an entry by its host name (the same case first, then ignoring case) or its DOS name.
#include "command/command_messages.h"
#include "command/internal_commands.h"
#include "command/keywords.h"
#include "panes/directory.h"
#include "panes/drives.h"
#include "panes/main_screen.h"
#include "panes/pane_display.h"
#include "panes/pane_messages.h"
#include "panes/session.h"
#include "platform/ascii.h"
#include "toolkit/screen_layout.h"
#include "toolkit/text.h"

namespace kelpo::command {

namespace {

constexpr size_t kMaskLength = 12;

std::string pattern_of(const std::string& argument) { return platform::upper_ascii(one_name(argument)); }

bool same_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && platform::upper_ascii(a) == platform::upper_ascii(b);
}

// The pattern that marks what the argument names: the DOS name of the entry a plain name names
// (unique in its directory, so it matches that entry alone; of several names that differ only
// in case, the first in byte order), else the argument as a pattern.
std::string target_of(const panes::Pane& pane, const std::string& argument, bool with_directories) {
    std::string typed = one_name(argument);
    if (typed.empty() || typed.find_first_of("*?") != std::string::npos) return platform::upper_ascii(typed);
    const panes::FileEntry* folded = nullptr;
    for (const panes::EntryList* list : {&pane.file_list, with_directories ? &pane.dir_list : nullptr}) {
        if (!list) continue;
        for (const panes::EntryRef& e : *list) {
            if (e->name == "." || e->name == "..") continue;
            if (e->host() == typed) return e->name;
            if ((!folded || e->host() < folded->host()) && same_ignoring_case(e->host(), typed)) folded = e.get();
        }
    }
    return folded ? folded->name : platform::upper_ascii(typed);
}

}  // namespace

CommandResult mark_command(panes::Session& s, char letter, const std::string& argument, bool with_subdirectories) {
    std::string pattern = target_of(*s.active_pane, argument, with_subdirectories);
    if (with_subdirectories) panes::mark_dirs(s, letter, pattern);
    panes::MarkedFiles marked = panes::mark_all_files(s, letter, pattern);
    if (with_subdirectories) {
        s.dir_mask = "*.*";
        panes::draw_header(s);
    }
    CommandResult result;
    if (marked.untouched > 0) result = {panes::msg::kTouchFailed, marked.untouched, marked.matched};
    return result;
}

void change_mode_command(panes::Session& s, std::string& line) {
    std::string saved = line;
    // A batch run took its flags from the program's own arguments.
    if (!s.batch_mode) parse_attribute_flags(line, s.attribute_changes);
    panes::mark_all_files(s, 'H', target_of(*s.active_pane, command_argument(line), false));
    line = saved;
}

CommandResult directory_mask_command(panes::Session& s, const std::string& argument) {
    std::string mask = pattern_of(argument);
    // A plain name shows the entry it names, whatever the pane shows now.
    std::string typed = one_name(argument);
    platform::TypedPath where;
    if (!typed.empty() && typed.find_first_of("*?\\/:") == std::string::npos &&
        panes::resolve_typed_path(s, typed, where) == platform::DosResult::ok && where.rest.empty() && !where.dos.empty())
        mask = where.dos.back();
    if (mask.empty()) mask = "*.*";
    if (mask.size() > kMaskLength) {
        s.ui.screen.show_error_line(layout::kMessageRow, msg::kMaskTooLong);
        return {msg::kMaskTooLong};
    }
    s.dir_mask = mask;
    panes::draw_header(s);
    CommandResult result;
    if (panes::move_pane_to(s, s.active_pane->path, true) == panes::kDirectoryUnreadable)
        result.error = toolkit::trim_right(s.active_pane->path) + " cannot be read";
    panes::reset_cursor(s);
    panes::draw_list(s);
    return result;
}

}  // namespace kelpo::command
