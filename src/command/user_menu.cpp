// The user menu's side of running programs: F4's loop over the chosen items, and the macros
// that put the panes' paths and the entry under the cursor into an item's lines. Every macro of
// a line is replaced, each value written as literal text for the shell at the place it stands
// (outside quotes, inside double or single quotes, in a substitution), and text of a macro's
// form that names no macro reaches the shell as literal text too, never as a substitution.
#include <string_view>
#include <utility>

#include "command/command_messages.h"
#include "command/run_command.h"
#include "command/shell_words.h"
#include "panes/main_screen.h"
#include "panes/session.h"
#include "toolkit/screen_layout.h"

namespace kelpo::command {

using panes::Session;

namespace {

constexpr int kF4Legend = 4;

// The length of the text of a macro's form at line[at] ("$(", a capital letter, capitals,
// digits or '_', ")"), 0 when there is none.
size_t macro_form_at(std::string_view line, size_t at) {
    if (line.compare(at, 2, "$(") != 0) return 0;
    size_t i = at + 2;
    if (i >= line.size() || line[i] < 'A' || line[i] > 'Z') return 0;
    while (i < line.size() && ((line[i] >= 'A' && line[i] <= 'Z') || (line[i] >= '0' && line[i] <= '9') || line[i] == '_'))
        ++i;
    return i < line.size() && line[i] == ')' ? i + 1 - at : 0;
}

}  // namespace

ExpandedLine expand_macros(const std::string& line, const MacroValues& v) {
    const std::pair<std::string_view, const std::string*> values[] = {
        {"$(PATH1)", &v.path1}, {"$(PATH2)", &v.path2}, {"$(ACTPATH)", &v.actpath},
        {"$(FILE)", &v.file},   {"$(FSPEC)", &v.fspec},
    };
    ExpandedLine out;
    ShellPlace place;
    for (size_t i = 0; i < line.size();) {
        size_t length = macro_form_at(line, i);
        if (length == 0) {
            place.pass(line[i]);
            out.text += line[i++];
            continue;
        }
        std::string_view macro = std::string_view(line).substr(i, length);
        i += length;
        // A backslash before it would escape the first character of what is put in.
        if (place.escaping()) out.text.pop_back();
        if (macro == "$(PROMPT)") {
            if (out.prompt_at < 0) out.prompt_at = static_cast<int>(out.text.size());
            out.text.append(9, ' ');
            place.literal({});
            continue;
        }
        const std::string* value = nullptr;
        for (const auto& [name, v_of] : values)
            if (macro == name) value = v_of;
        // Text of the form of a macro that is none stays as typed, for the shell as literal text.
        out.text += place.literal(value ? std::string_view(*value) : macro);
    }
    return out;
}

void user_menu(Session& s, platform::ChildStarter& children) {
    if (s.menu.empty()) {
        s.ui.screen.show_error_line(layout::kMessageRow, msg::kNoMenu);
        return;
    }
    for (;;) {
        panes::draw_main_key_bar(s, kF4Legend);
        std::vector<std::string> lines;
        if (!s.menu_runner.run_user_menu(lines)) break;
        if (run_command(s, children, RunMode::menu, {}, lines)) break;
    }
    panes::draw_main_key_bar(s, 0);
}

}  // namespace kelpo::command
