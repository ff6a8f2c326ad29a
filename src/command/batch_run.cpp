// parse_arguments and run_batch. Arguments are classified by their first character: "!" an
// exclude mask, "+" or "-" an attribute flag, "/" an option, anything else the command, the
// source and the destination in that order.
#include "command/batch_run.h"

#include <csignal>

#include "command/internal_commands.h"
#include "command/keywords.h"
#include "panes/directory.h"
#include "panes/drives.h"
#include "panes/main_screen.h"
#include "panes/pane_display.h"
#include "panes/quit.h"
#include "toolkit/text.h"

namespace kelpo::command {

using panes::Session;

namespace {

constexpr size_t kMaxPositional = 64;
constexpr size_t kMaxMask = 12;

// A typed source "C:\DIR\*.TXT" as its directory and its mask; a source that ends in a
// directory ("C:\DIR\", "C:", ".", "..") is that directory with the mask "*.*".
void split_source(const std::string& typed, std::string& directory, std::string& mask) {
    size_t at = typed.find_last_of("\\:");
    std::string last = at == std::string::npos ? typed : typed.substr(at + 1);
    last = toolkit::squeeze_blanks(last);
    if (last.empty() || last == "." || last == "..") {
        directory = typed;
        mask = "*.*";
        return;
    }
    directory = at == std::string::npos ? std::string() : panes::cut_last_component(typed);
    mask = last;
}

}  // namespace

ParsedArguments parse_arguments(Session& s, const std::vector<std::string>& arguments) {
    ParsedArguments out;
    std::vector<std::string> positional;
    for (const std::string& a : arguments) {
        char first = a.empty() ? '\0' : a[0];
        if (first == '!') {
            std::string mask = toolkit::to_upper(a.substr(1));
            if (mask.size() > kMaxMask) {
                out.why = "Exclude mask too long: " + a;
                return out;
            }
            s.exclude_masks.push_back(mask);
        } else if (first == '+' || first == '-') {
            s.attribute_changes.push_back(a.substr(0, 2));
        } else if (first == '/') {
            char letter = a.size() > 1 ? toolkit::to_upper(a.substr(1, 1))[0] : '\0';
            size_t equals = a.find('=');
            std::string value = equals == std::string::npos ? std::string() : a.substr(equals + 1);
            if (letter == 'A') {
                s.unattended_mode = true;
            } else if (letter == 'S' || letter == 'P') {
                if (equals == std::string::npos) continue;  // "/S" and "/P" alone change nothing
                if (s.netbios_switch_hook)
                    s.netbios_switch_hook(a);
                else
                    (letter == 'S' ? s.server_name : s.net_password) = value;
            } else {
                out.why = "Unknown option " + a;
                return out;
            }
        } else {
            // A longer argument would be cut, and a cut path names another directory.
            if (a.size() > kMaxPositional) {
                out.why = "Argument too long: " + a.substr(0, kMaxPositional) + "...";
                return out;
            }
            positional.push_back(a);
        }
    }

    if (!positional.empty()) {
        s.command_text = toolkit::to_upper(positional[0]) + " ";
        out.code = look_up_command(s.command_text);
        if (out.code < 0) {
            out.why = "Unknown command " + positional[0];
            return out;
        }
    }
    if (positional.size() >= 2) {
        std::string directory, mask;
        split_source(toolkit::to_upper(positional[1]), directory, mask);
        if (mask.size() > kMaxMask) {
            out.why = "File mask too long: " + mask;
            return out;
        }
        std::string path = panes::make_absolute(s, directory);
        if (path.size() > platform::kMaxDosPath) {
            out.why = "Path too long: " + path;
            return out;
        }
        s.pane1.path = path;
        s.dir_mask = mask;
        s.command_text = " " + mask;
    }
    if (positional.size() >= 3) {
        std::string resolved;
        if (panes::ensure_output_directory(s, toolkit::to_upper(positional[2]), true, &resolved) != 0) {
            out.why = "No destination directory " + resolved;
            return out;
        }
        s.pane2.path = resolved;
    } else {
        int drive = s.fs.current_drive();
        s.pane2.drive = drive;
        s.pane2.path = s.fs.drive_path(drive);
    }
    return out;
}

void run_batch(Session& s, platform::ChildStarter& children, const panes::StartupEnvironment& env) {
    // 1-2
    s.batch_mode = true;
    // A break ends the run at once; the shell learns that it did not finish.
    s.ui.break_handler = [] { throw panes::SessionEnd{128 + SIGINT, SIGINT}; };
    ParsedArguments parsed = parse_arguments(s, env.arguments);
    if (!parsed.valid()) panes::end_with_tutorial(s, env, parsed.why);
    // 3
    for (panes::Pane* p : {&s.pane1, &s.pane2}) {
        p->drive = toolkit::to_upper(p->path.substr(0, 1))[0] - 'A' + 1;
        platform::VolumeInfo v;
        p->disk_total = panes::query_disk(s, p->drive, v) == 0 ? v.total_bytes() : 0;
    }
    // 4
    s.pane2.stats = &s.stats2;
    s.stats2.clear();
    // 5
    panes::draw_main_screen(s);
    panes::draw_header(s);
    // 6-7
    s.active_pane = &s.pane1;
    panes::read_directory(s, s.pane1.path);
    if (s.pane2.path != s.pane1.path) {
        s.active_pane = &s.pane2;
        panes::read_directory(s, s.pane2.path);
        s.active_pane = &s.pane1;
    } else {
        panes::copy_pane1_to_pane2(s);
    }
    panes::draw_list(s);
    // 8
    if (!s.netbios_session) {
        if (parsed.code >= 0) run_internal_command(s, children, parsed.code, s.command_text);
        if (s.process_marks_hook) s.process_marks_hook();
    }
    panes::install_break_handler(s);  // a server goes on with the quit question on Ctrl-C
}

}  // namespace kelpo::command
