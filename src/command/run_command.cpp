// run_command in its three modes. The terminal is handed to the children at the first start and
// kept by them until the program needs its own screen again (a prompt, a failure, the rebuild),
// so that the pauses between and after the children show what they wrote.
#include "command/run_command.h"

#include <algorithm>
#include <cerrno>

#include "command/command_messages.h"
#include "command/shell_words.h"
#include "config/init_file.h"
#include "panes/directory.h"
#include "panes/main_screen.h"
#include "panes/pane_display.h"
#include "panes/session.h"
#include "platform/ascii.h"
#include "platform/child_process.h"
#include "toolkit/keys.h"
#include "toolkit/text.h"

namespace kelpo::command {

using config::ColorSlot;
using panes::Pane;
using panes::Session;

namespace {

constexpr int kMenuLineLength = 75;

constexpr const char* kPause = "$(PAUSE)";
constexpr const char* kReload = "$(RELOAD)";
constexpr const char* kClose = "$(CLOSE)";
constexpr const char* kNoPause = "$(NOPAUSE)";

bool holds(const std::string& line, const char* macro) { return line.find(macro) != std::string::npos; }

bool is_interpreter_line(std::string_view line) { return platform::upper_ascii(line) == "DOS"; }

// One run of children: the hand-over of the terminal and the pauses.
class ChildRun {
public:
    ChildRun(Session& s, platform::ChildStarter& children) : s_(s), children_(children) {}
    ~ChildRun() { take_back(); }
    ChildRun(const ChildRun&) = delete;
    ChildRun& operator=(const ChildRun&) = delete;

    void take_back() {
        if (!handed_over_) return;
        s_.ui.console.resume();
        handed_over_ = false;
    }
    // "Hit a key to continue": beneath what the children wrote while they have the terminal,
    // else on row 25 of the program's screen.
    void pause() {
        if (handed_over_) {
            children_.pause(msg::kHitKey);
            return;
        }
        s_.ui.screen.clear_message_row(layout::kChildKeyRow);
        s_.ui.screen.show_error_line(layout::kChildKeyRow, msg::kHitKey);
        s_.ui.editor.wait_for_key();
        s_.ui.read_key();
    }
    // The start's errno value, 0 when the child started (and has ended).
    int start(const std::string& program, const std::vector<std::string>& args, bool interactive) {
        hand_over();
        if (interactive) children_.say(msg::kTypeExit);
        if (program.empty()) return ENOENT;
        return children_.run(program, args, child_directory());
    }
    void failed(int result, const std::string& name) {
        if (result == 0) return;
        take_back();
        report_start_failure(s_, result, name);
    }

private:
    void hand_over() {
        if (handed_over_) return;
        s_.ui.console.update();
        s_.ui.console.suspend();
        handed_over_ = true;
    }
    // The current drive's current directory on the host: where the DOS program's child starts.
    std::string child_directory() {
        std::optional<std::string> host = s_.fs.host_path(s_.fs.drive_path(s_.fs.current_drive()));
        return host.value_or("");
    }

    Session& s_;
    platform::ChildStarter& children_;
    bool handed_over_ = false;
};

void clear_screen(Session& s) { s.ui.windows.wipe_region(toolkit::Wipe::kGrowFromCentre, 0, layout::kFullScreen); }

void show_interpreter_notice(Session& s) {
    const auto& c = s.ui.colors;
    s.ui.screen.put_text(msg::kTypeExit, layout::kChildHomeRow, layout::kChildHomeCol, c[ColorSlot::scrn_oldinfo_for],
                         c[ColorSlot::scrn_oldinfo_bck]);
    s.ui.screen.set_cursor_pos(layout::kChildPromptRow, layout::kChildHomeCol);
}

// The directory of a pane as a child needs it: the host path, or the DOS path for the server's
// pane of a NetBIOS session, which has none here.
std::string pane_directory(Session& s, const Pane& pane) {
    if (s.client_session() && &pane == &s.pane1) return pane.path;
    std::optional<std::string> host = s.fs.host_path(platform::EntryName(toolkit::trim_right(pane.path)));
    return host.value_or(pane.path);
}

MacroValues take_macro_values(Session& s) {
    MacroValues v;
    v.path1 = pane_directory(s, s.pane1);
    v.path2 = pane_directory(s, s.pane2);
    v.actpath = pane_directory(s, *s.active_pane);
    const panes::FileEntry* entry = s.active_pane->entry_at(s.active_pane->cursor_index);
    if (entry) v.file = entry->host();
    bool remote = s.client_session() && s.pane1_active();
    if (remote) {
        if (entry) v.file = entry->name;
        v.fspec = toolkit::join_path(v.actpath, v.file);
    } else if (v.file.empty()) {
        v.fspec = v.actpath;
    } else {
        v.fspec = v.actpath + (v.actpath.ends_with('/') ? "" : "/") + v.file;
    }
    return v;
}

// "$(PROMPT)": the line edited in a window before it runs; false when it was left with Esc.
bool prompt_for_line(Session& s, ExpandedLine& line) {
    const auto& c = s.ui.colors;
    constexpr layout::Box kWindow = layout::kParametersWindow;
    s.ui.windows.open_window(msg::kEnterParmsTitle, c[ColorSlot::windo_title], kWindow.top, kWindow.left,
                             kWindow.bottom, kWindow.right, c[ColorSlot::windo_border_for],
                             c[ColorSlot::windo_border_bck], c[ColorSlot::windo_background]);
    std::string text = line.text;
    int key = s.ui.editor.edit_field('A', kMenuLineLength, text, 0, kWindow.top + 1, kWindow.left + 2,
                                     c[ColorSlot::windo_newinfo_for], c[ColorSlot::windo_newinfo_bck],
                                     line.prompt_at);
    s.ui.windows.close_window();
    if (key == keys::Esc) return false;
    line.text = toolkit::trim_right(text);
    return true;
}

struct Selection {
    int index, row;
};

Selection selection_of(const Pane& p) { return {p.cursor_index, p.cursor_row}; }

// The selection again, kept inside a list that may have shrunk meanwhile.
void restore_selection(Pane& p, Selection sel) {
    int count = p.entry_count();
    int index = std::clamp(sel.index, 0, std::max(count - 1, 0));
    int row = std::clamp(sel.row, panes::kFirstListRow, panes::kLastListRow);
    row = std::min(row, panes::kFirstListRow + index);
    p.cursor_index = index;
    p.cursor_row = row;
}

void release_entries(Session& s) {
    panes::free_entries(s.pane1);
    panes::free_entries(s.pane2);
}

// The main screen drawn again and both panes read again, with their selections.
void rebuild(Session& s, Pane* active, Selection sel1, Selection sel2) {
    panes::draw_main_screen(s);
    s.ui.clock.draw_clock_time();
    s.ui.clock.draw_clock_date();
    panes::read_directory(s, s.pane1, s.pane1.path);
    if (s.pane2.path != s.pane1.path || s.client_session())
        panes::read_directory(s, s.pane2, s.pane2.path);
    else
        panes::take_other_entries(s, s.pane2);
    active->stats->clear();
    restore_selection(s.pane1, sel1);
    restore_selection(s.pane2, sel2);
    panes::draw_both_panes(s, active);
    s.ui.idle.reset_idle();
}

std::string read_parameters(Session& s) {
    const auto& c = s.ui.colors;
    s.ui.screen.show_prompt_line(layout::kMessageRow, msg::kEnterParms);
    std::string text;
    // Whatever key ends the field, the file is started with what was typed.
    s.ui.editor.edit_field('A', layout::kCommandWidth, text, 0, layout::kCommandRow, layout::kCommandCol,
                           c[ColorSlot::scrn_newinfo_for], c[ColorSlot::scrn_newinfo_bck]);
    s.ui.screen.clear_message_row(layout::kMessageRow);
    return toolkit::trim_right(text);
}

void reload_init_file(Session& s) {
    s.menu.clear();
    if (!s.ini_path.empty())
        config::read_init_file(s.ini_path, {&s.ui.colors, &s.ui.options.snow, &s.ui.options.blank_time, &s.menu});
}

}  // namespace

std::string start_failure_text(int result, const std::string& name) {
    switch (result) {
        case 0: return {};
        case ENOMEM: return msg::kNoMemory;
        case ENOENT: return name + msg::kNotFound;
        // A file without an execute bit cannot be a program here, as a file of another format.
        case ENOEXEC:
        case EACCES: return name + msg::kNotExecutable;
        default: return "error " + std::to_string(result) + ", trying to run " + name;
    }
}

void report_start_failure(Session& s, int result, const std::string& name) {
    if (result == 0) return;
    std::string text = start_failure_text(result, name);
    if (text.size() > 78) text.resize(78);
    s.ui.screen.clear_message_row(layout::kChildErrorRow);
    s.ui.screen.show_error_line(layout::kChildErrorRow, text);
}

namespace {

// What a run keeps across its children: the active pane and both selections, to come back to
// when the main screen is built again, and the clock hidden meanwhile, since the timer may draw
// it only on the program's own screen (not over the children's output, their pauses or a
// failure to start one).
class RunFrame {
public:
    explicit RunFrame(Session& s)
        : s_(s), clock_hidden_(s.ui.clock), active_(s.active_pane), sel1_(selection_of(s.pane1)),
          sel2_(selection_of(s.pane2)) {}

    void rebuild_screen() {
        clock_hidden_.show();
        rebuild(s_, active_, sel1_, sel2_);
    }

private:
    Session& s_;
    toolkit::ClockHidden clock_hidden_;
    Pane* active_;
    Selection sel1_, sel2_;
};

// One line through the interpreter: "DOS" alone starts it for the user to type to, after a
// notice, any other line it runs (-c). The screen is clear and the terminal still the
// program's or already the children's.
void start_interpreter(Session& s, ChildRun& run, const std::string& line) {
    bool interactive = is_interpreter_line(toolkit::trim_right(line));
    if (interactive)
        show_interpreter_notice(s);
    else
        s.ui.screen.set_cursor_pos(layout::kChildHomeRow, layout::kChildHomeCol);
    std::vector<std::string> args;
    if (!interactive) args = {"-c", line};
    // The interactive interpreter has no text to pass: a failure names the interpreter.
    run.failed(run.start(s.comspec, args, interactive), interactive ? s.comspec : "/c " + line);
}

void run_typed_line(Session& s, platform::ChildStarter& children, const std::string& line) {
    RunFrame frame(s);
    release_entries(s);
    {
        ChildRun run(s, children);
        clear_screen(s);
        start_interpreter(s, run, line);
        run.pause();
    }
    frame.rebuild_screen();
}

void run_file(Session& s, platform::ChildStarter& children, const std::string& path) {
    // Typed on the main screen, whose clock still runs.
    std::string parameters = read_parameters(s);
    RunFrame frame(s);
    release_entries(s);
    {
        ChildRun run(s, children);
        clear_screen(s);
        s.ui.screen.set_cursor_pos(layout::kChildHomeRow, layout::kChildHomeCol);
        std::optional<std::string> host = s.fs.host_path(platform::EntryName(path));
        int result = host ? run.start(*host, split_shell_words(parameters), false) : ENOENT;
        run.failed(result, path);
        run.pause();
    }
    frame.rebuild_screen();
}

// How the lines of a menu item have gone so far.
struct MenuRun {
    bool close = false;      // "$(CLOSE)" or "$(RELOAD)" seen: no further line runs
    bool reload = false;     // the menu was read again: the item's lines went with the old one
    bool end_pause = true;   // the pause after the last line, until "$(NOPAUSE)" or "$(RELOAD)"
};

// The directives of one line, in their fixed order; returns whether the line held one.
bool take_directives(Session& s, ChildRun& run, const std::string& line, MenuRun& m) {
    bool directive = false;
    if (holds(line, kPause)) {
        m.end_pause = true;
        run.pause();
        directive = true;
    }
    if (holds(line, kReload)) {
        m.reload = true;
        m.end_pause = false;
        reload_init_file(s);
        directive = true;
    }
    if (holds(line, kClose) || m.reload) {
        s.menu_runner.forget_path();
        m.close = true;
        directive = directive || holds(line, kClose);
    }
    if (m.reload) return directive;
    if (holds(line, kNoPause)) {
        m.end_pause = false;
        directive = true;
    }
    return directive;
}

// The item's lines one after another: directives, macros, the "$(PROMPT)" window, then the line
// through the interpreter unless it held a directive or the menu is to close.
MenuRun run_menu_lines(Session& s, ChildRun& run, const std::vector<std::string>& lines,
                       const MacroValues& values) {
    MenuRun m;
    for (const std::string& line : lines) {
        bool directive = take_directives(s, run, line, m);
        if (m.reload) break;
        ExpandedLine expanded = expand_macros(line, values);
        if (expanded.prompt_at >= 0) {
            run.take_back();
            if (expanded.text.size() > static_cast<size_t>(kMenuLineLength)) {
                // The field cannot show it whole, and a cut line could name another file.
                s.ui.screen.show_error_line(layout::kChildErrorRow, msg::kPromptTooLong);
                break;
            }
            if (!prompt_for_line(s, expanded)) break;
        }
        if (directive || m.close) continue;
        start_interpreter(s, run, expanded.text);
    }
    return m;
}

// The program's start directory again, on its drive, after the item's lines.
void return_to_start_directory(Session& s) {
    const std::string& start = s.start_path;
    if (start.size() >= 2 && start[1] == ':') s.fs.select_drive(platform::upper_ascii(start[0]) - 'A' + 1);
    s.fs.change_directory(start);
}

bool run_menu_item(Session& s, platform::ChildStarter& children, const std::vector<std::string>& lines) {
    RunFrame frame(s);
    // Taken while the panes still hold their entries.
    MacroValues values = take_macro_values(s);
    clear_screen(s);
    release_entries(s);
    MenuRun m;
    {
        ChildRun run(s, children);
        m = run_menu_lines(s, run, lines, values);
        if (m.end_pause) run.pause();
    }
    return_to_start_directory(s);
    frame.rebuild_screen();
    return m.close;
}

}  // namespace

bool run_command(Session& s, platform::ChildStarter& children, RunMode mode, const std::string& text,
                 const std::vector<std::string>& lines) {
    switch (mode) {
    case RunMode::command_line:
        if (text.empty()) return false;
        run_typed_line(s, children, text);
        return false;
    case RunMode::execute_file:
        run_file(s, children, text);
        return false;
    case RunMode::menu:
        if (lines.empty()) return false;
        return run_menu_item(s, children, lines);
    }
    return false;
}

}  // namespace kelpo::command
