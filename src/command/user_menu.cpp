// The user menu's side of running programs: F4's loop over the chosen items, and the macros
// that put the panes' paths and the entry under the cursor into an item's lines.
#include <algorithm>

#include "command/command_messages.h"
#include "command/run_command.h"
#include "command/shell_words.h"
#include "panes/main_screen.h"
#include "panes/session.h"

namespace kelpo::command {

using panes::Session;

namespace {

constexpr int kF4Legend = 4;

}  // namespace

ExpandedLine expand_macros(const std::string& line, const MacroValues& v) {
    struct Macro {
        const char* text;
        const std::string* value;  // null: "$(PROMPT)"
    };
    const Macro macros[] = {{"$(PATH1)", &v.path1}, {"$(PATH2)", &v.path2}, {"$(ACTPATH)", &v.actpath},
                            {"$(FILE)", &v.file},   {"$(FSPEC)", &v.fspec}, {"$(PROMPT)", nullptr}};
    struct Place {
        size_t at;
        const Macro* macro;
    };
    std::vector<Place> places;
    for (const Macro& m : macros)
        if (size_t at = line.find(m.text); at != std::string::npos) places.push_back({at, &m});
    std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) { return a.at < b.at; });
    ExpandedLine out;
    size_t from = 0;
    for (const Place& p : places) {
        out.text.append(line, from, p.at - from);
        if (p.macro->value) {
            out.text += quote_for_shell(*p.macro->value);
        } else {
            out.prompt_at = static_cast<int>(out.text.size());
            out.text.append(9, ' ');
        }
        from = p.at + std::string_view(p.macro->text).size();
    }
    out.text.append(line, from);
    return out;
}

void user_menu(Session& s, platform::ChildStarter& children) {
    if (s.menu.empty()) {
        s.ui.screen.show_error_line(22, msg::kNoMenu);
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
