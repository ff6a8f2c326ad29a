// parse_arguments and run_batch. Arguments are classified by their first character: "!" an
// exclude mask, "+" or "-" an attribute flag, "/" an option, anything else the command, the
// source and the destination in that order.
#include "command/batch_run.h"

#include <csignal>
#include <string_view>

#include "command/internal_commands.h"
#include "command/keywords.h"
#include "panes/directory.h"
#include "panes/drives.h"
#include "panes/main_screen.h"
#include "panes/pane_display.h"
#include "panes/pane_messages.h"
#include "panes/quit.h"
#include "platform/ascii.h"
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

// The source directory as typed, its names matched against the host names before the DOS names;
// a directory that does not exist keeps its DOS form, for the run to say it cannot be read.
std::string source_directory(Session& s, const std::string& typed) {
    platform::TypedPath where;
    if (panes::resolve_typed_path(s, typed, where) == platform::DosResult::ok && where.rest.empty())
        return where.dos_path();
    return panes::make_absolute(s, platform::upper_ascii(typed));
}

// Why pane 1's directory, which the reading found nothing in, could not be read; empty when
// it is there and only holds nothing that matches.
std::string unreadable_source(Session& s) {
    const panes::Pane& p = s.pane1;
    bool only_parent = p.last_dir < 0 || (p.last_dir == 0 && p.dir_list[0]->name == "..");
    if (p.last_file >= 0 || !only_parent) return {};
    if (!s.fs.drive_valid(p.drive)) return panes::msg::kInputDrive;
    std::vector<platform::ScanEntry> listing;
    if (s.fs.scan_directory(p.path, listing) != platform::DosResult::ok) return p.path + " cannot be read";
    return {};
}

// What the run did and what it left, in one line: "2 marked, 1 not done, 1 failed (Error
// Writing file.)", "1 marked, 1 not done, 1 directory refused (C:\SRC\T holds the other path.)".
std::string run_report(const panes::MarkRunReport& r) {
    std::string text = std::to_string(r.marked) + " marked";
    if (r.left_marked > 0) text += ", " + std::to_string(r.left_marked) + " not done";
    if (r.failures > 0) text += ", " + std::to_string(r.failures) + " failed (" + r.first_error + ")";
    if (r.refused > 0)
        text += ", " + std::to_string(r.refused) + (r.refused == 1 ? " directory" : " directories") + " refused (" +
                r.first_refusal + ")";
    if (r.ended_early) text += ", stopped before the end";
    return text;
}

// What a command that acts at once could not do: "MD failed (Directory not created.)", "TOUCH
// failed for 1 of 2 (The file's date and time could not be changed.)".
std::string command_report(const std::string& keyword, const CommandResult& r) {
    std::string text = keyword + " failed";
    if (r.of > 0) text += " for " + std::to_string(r.failed) + " of " + std::to_string(r.of);
    return text + " (" + r.error + ")";
}

// The end of a run that left work undone; the terminal goes back as the program ends, so the
// program entry prints the message then.
[[noreturn]] void end_incomplete(Session& s, const std::string& message) {
    s.exit_message = message;
    s.ui.screen.set_cursor_pos(layout::kEndCursorRow, layout::kEndCursorCol);
    throw panes::SessionEnd{kBatchIncomplete};
}

}  // namespace

ParsedArguments parse_arguments(Session& s, const std::vector<std::string>& arguments) {
    ParsedArguments out;
    std::vector<std::string> positional;
    for (const std::string& a : arguments) {
        char first = a.empty() ? '\0' : a[0];
        if (first == '!') {
            std::string mask = platform::upper_ascii(a.substr(1));
            if (mask.size() > kMaxMask) {
                out.why = "Exclude mask too long: " + a;
                return out;
            }
            s.exclude_masks.push_back(mask);
        } else if (first == '+' || first == '-') {
            // A letter the change of mode does not know would change nothing, silently.
            if (a.size() != 2 || std::string_view("AHRSYahrsy").find(a[1]) == std::string_view::npos) {
                out.why = "Unknown attribute flag " + a + " (A, H, R, S or Y)";
                return out;
            }
            s.attribute_changes.push_back(a);
        } else if (first == '/') {
            char letter = a.size() > 1 ? platform::upper_ascii(a[1]) : '\0';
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
        out.line = platform::upper_ascii(positional[0]) + " ";
        out.what = out.keyword = platform::upper_ascii(positional[0]);
        out.code = look_up_command(out.line);
        if (out.code < 0) {
            out.why = "Unknown command " + positional[0];
            return out;
        }
    }
    if (positional.size() >= 2) {
        std::string directory, typed_name, mask;
        split_source(positional[1], directory, typed_name);
        mask = platform::upper_ascii(typed_name);  // a mask is matched against the DOS names
        if (mask.size() > kMaxMask) {
            out.why = "File mask too long: " + mask;
            return out;
        }
        std::string path = source_directory(s, directory);
        if (path.size() > platform::kMaxDosPath) {
            out.why = "Path too long: " + path;
            return out;
        }
        s.pane1.path = path;
        s.dir_mask = mask;
        out.line = " " + mask;
        // CD and MD take a path, which in a batch run a bare name would take from the current
        // directory: they get the source whole, its last name as typed.
        if (out.code == kCd || out.code == kMd) out.line = " " + toolkit::join_path(path, typed_name);
        out.what += " " + toolkit::join_path(path, mask);
    }
    if (positional.size() >= 3) {
        std::string resolved;
        if (panes::ensure_output_directory(s, positional[2], true, &resolved) != 0) {
            out.why = "No destination directory " + resolved;
            return out;
        }
        s.pane2.path = resolved;
        out.what += " to " + resolved;
    } else {
        int drive = s.fs.current_drive();
        s.pane2.drive = drive;
        s.pane2.path = s.fs.drive_path(drive);
    }
    return out;
}

void run_batch(Session& s, platform::ChildStarter& children, const panes::StartupEnvironment& env) {
    s.batch_mode = true;
    // A break ends the run at once; the shell learns that it did not finish.
    s.ui.break_handler = [] { throw panes::SessionEnd{128 + SIGINT, SIGINT}; };
    ParsedArguments parsed = parse_arguments(s, env.arguments);
    if (!parsed.valid()) panes::end_with_tutorial(s, env, parsed.why);
    // Each pane's drive and the size of its disk.
    for (panes::Pane* p : {&s.pane1, &s.pane2}) {
        p->drive = platform::upper_ascii(p->path[0]) - 'A' + 1;
        platform::VolumeInfo v;
        p->disk_total = panes::query_disk(s, p->drive, v) == 0 ? v.total_bytes() : 0;
    }
    // Pane 2 counts its marks in a record of its own.
    s.pane2.stats = &s.stats2;
    s.stats2.clear();
    panes::draw_main_screen(s);
    panes::draw_header(s);
    // Both panes read, pane 1 the active one.
    s.active_pane = &s.pane1;
    panes::read_directory(s, s.pane1, s.pane1.path);
    if (s.pane2.path != s.pane1.path) {
        panes::read_directory(s, s.pane2, s.pane2.path);
    } else {
        panes::copy_pane1_to_pane2(s);
    }
    panes::draw_list(s);
    // Unless a NetBIOS session goes on from here: the command's marks, then their processing.
    if (!s.netbios_session) {
        if (std::string why = unreadable_source(s); !why.empty()) end_incomplete(s, parsed.what + ": " + why);
        if (parsed.code >= 0) {
            CommandResult done = run_internal_command(s, children, parsed.code, parsed.line);
            if (!done.ok()) end_incomplete(s, parsed.what + ": " + command_report(parsed.keyword, done));
        }
        s.last_run = {};
        if (s.process_marks_hook) s.process_marks_hook();
        if (!s.last_run.complete()) end_incomplete(s, parsed.what + ": " + run_report(s.last_run));
    }
    panes::install_break_handler(s);  // a server goes on with the quit question on Ctrl-C
}

}  // namespace kelpo::command
