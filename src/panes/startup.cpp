#include "panes/startup.h"

#include "config/init_file.h"
#include "panes/directory.h"
#include "panes/drives.h"
#include "panes/main_loop.h"
#include "panes/main_screen.h"
#include "panes/pane_display.h"
#include "panes/pane_messages.h"
#include "panes/quit.h"
#include "platform/ascii.h"
#include "toolkit/screen_layout.h"
#include "toolkit/tutorial_viewer.h"

namespace kelpo::panes {

using namespace config;

namespace {

// How long each but the last of several drive-map problems stays when no key is typed.
constexpr int kProblemShowMs = 4000;

// A start-up message goes out at once: a slow start (a big directory, a slow disk) shows where it is.
void say(Session& s, const char* text) {
    s.ui.screen.show_error_line(layout::kMessageRow, text);
    s.ui.console.update();
}

// Every drive-map entry that could not be used, one after the other on row 22 with its number:
// each but the last until a key (taken, so it does nothing else) or a few seconds; the last stays
// as a message does. One line each, because a single entry's text alone nearly fills the row.
void show_drive_problems(Session& s) {
    const std::vector<std::string>& problems = s.fs.problems();
    size_t n = problems.size();
    for (size_t i = 0; i < n; ++i) {
        std::string text = problems[i];
        if (n > 1) text = "(" + std::to_string(i + 1) + "/" + std::to_string(n) + ") " + text;
        s.ui.screen.show_error_line(layout::kMessageRow, text.substr(0, layout::kMessageWidth));
        if (i + 1 < n && s.ui.poll_input(kProblemShowMs)) s.ui.read_key();
    }
}

}  // namespace

void init_state(Session& s) {
    auto& clock = s.ui.clock;
    clock.place(toolkit::ClockPlaces{});  // the main screen's
    s.exclude_masks.clear();
    s.attribute_changes.clear();
    s.history.reset();
    s.sort_key = 0;
    s.sort_order = 'A';
    s.active_pane = &s.pane1;
    s.pane1.cmd_mode = s.pane2.cmd_mode = false;
    s.stats1.clear();
    for (Pane* p : {&s.pane1, &s.pane2}) {
        p->last_dir = p->last_file = -1;
        p->cursor_index = 0;
        p->cursor_row = 8;
        p->field = 1;
        p->dir_space = 0;
        p->disk_total = 0;
        p->dir_list.clear();
        p->file_list.clear();
    }
    s.display_dual = s.scan_mode = s.unattended_mode = s.batch_mode = false;
    s.command_text.clear();
    s.active_high_fg = s.ui.colors[scrn_high_for];
    s.active_high_bg = s.ui.colors[scrn_high_bck];
    int drive = s.fs.current_drive();
    s.pane1.drive = s.pane2.drive = drive;
    s.pane1.path = s.pane2.path = s.start_path = s.fs.drive_path(drive);
    platform::VolumeInfo v;
    if (query_disk(s, s.pane1.drive, v) != 0) s.ui.screen.show_error_line(layout::kMessageFrameRow, msg::kInputDrive);
    s.pane1.disk_total = s.pane2.disk_total = v.total_bytes();
    platform::VolumeInfo v2;
    if (query_disk(s, s.pane2.drive, v2) != 0)
        s.ui.screen.show_error_line(layout::kMessageFrameRow, msg::kDestinationDrive);
    s.net_password.clear();
}

namespace {

// The search of locate_support_file, then the source tree's share/ (before giving up).
int locate(const StartupEnvironment& env, std::string_view name, std::string& out) {
    if (locate_support_file(name, out, env.current_dir, env.init_env, env.path_env, env.xdg_config_home, env.home,
                            env.data_dir) == 0)
        return 0;
    return env.source_data_dir.empty() ? -1 : locate_support_file(name, out, env.source_data_dir, {}, {});
}

void locate_doc_file(Session& s, const StartupEnvironment& env) {
    say(s, "Locating Kelpo document file...");
    if (locate(env, "KELPO.DOC", s.doc_path) == 0)
        say(s, "Kelpo document file found .........");
    else
        say(s, "Kelpo document file not found .....");
}

}  // namespace

std::string unknown_option(const std::vector<std::string>& arguments) {
    for (const std::string& a : arguments) {
        if (a.empty() || a[0] != '/') continue;
        char letter = a.size() > 1 ? platform::upper_ascii(a[1]) : '\0';
        if (letter != 'A' && letter != 'S' && letter != 'P') return a;
    }
    return {};
}

void end_with_tutorial(Session& s, const StartupEnvironment& env, const std::string& why) {
    locate_doc_file(s, env);
    s.ui.screen.clear_message_row(layout::kMessageRow);
    // The terminal goes back as the program ends, so what went wrong is printed again then.
    s.exit_message = why;
    if (s.doc_path.empty()) {
        s.ui.screen.show_error_line(layout::kMessageRow, msg::kNoHelpFile);
        s.exit_message += std::string(". ") + msg::kNoHelpFile;
    } else {
        toolkit::show_tutorial(s.ui, s.doc_path, " KELPO tutorial ", {.close_at_end = false});
    }
    throw SessionEnd{1};
}

void locate_support_files(Session& s, const StartupEnvironment& env) {
    locate_doc_file(s, env);
    say(s, "Locating Kelpo init file...");
    if (locate(env, "KELPO.INI", s.ini_path) == 0)
        say(s, "Reading Kelpo init file ........");
    else
        say(s, "Kelpo init file not found .....");
    if (!s.ini_path.empty())
        read_init_file(s.ini_path, {&s.ui.colors, &s.ui.options.snow, &s.ui.options.blank_time, &s.menu});
}

void start_session(Session& s, const StartupEnvironment& env, const BatchRun& batch) {
    s.abort_requested = false;
    install_break_handler(s);  // a signal during start-up ends it through the same clean-up
    s.ui.windows.set_startup_style();
    draw_splash(s);
    s.ui.console.update();
    s.ui.lists.list_reset_all();
    s.comspec = env.comspec;
    init_state(s);
    if (!env.arguments.empty() && batch) {
        batch(s, env);
        if (!s.netbios_server) quit_prompt(s);  // ends a batch run at once
        // A server goes on as an interactive start: its end asks as any other does.
        s.batch_mode = false;
    } else if (std::string bad = unknown_option(env.arguments); !bad.empty()) {
        // Without a batch run only an option that the command line does not know is acted on.
        end_with_tutorial(s, env, "Unknown option " + bad);
    }
    locate_support_files(s, env);
    draw_main_screen(s);
    s.ui.clock.start();
    s.ui.clock.clock_visible = true;
    s.ui.clock.draw_clock_time();
    s.ui.clock.draw_clock_date();
    draw_header(s);
    s.active_pane = &s.pane1;
    read_directory(s, s.pane1.path);
    copy_pane1_to_pane2(s);
    draw_list(s);
    s.ui.screen.clear_message_row(layout::kMessageRow);
    // A drive map that was partly or wholly unusable says so, or the user would not know that
    // a drive is missing or that C: stands for the whole host.
    show_drive_problems(s);
    if (s.netbios_server && s.run_server_hook) s.run_server_hook();
}

void start_up(Session& s, const StartupEnvironment& env, const BatchRun& batch) {
    start_session(s, env, batch);
    for (;;) main_loop_step(s);
}

}  // namespace kelpo::panes
