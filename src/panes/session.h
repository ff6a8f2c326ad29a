// The session: the globals that the loops and most features share (the two panes and their
// statistics, the display form, the command line, the function-key bar), held in one object.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/user_menu.h"
#include "panes/flavour.h"
#include "panes/pane.h"
#include "platform/dosfs/dosfs.h"
#include "toolkit/command_history.h"
#include "toolkit/ui.h"
#include "toolkit/user_menu_window.h"

namespace kelpo::panes {

// Thrown to end the program with an exit status; caught by the program entry.
struct SessionEnd {
    int status;
    int signal = 0;  // the signal that asked for the end: the program ends by it once cleaned up
};

// What the last F5 run did, for a batch run to report: the entries it was given, those it left
// marked (failed, or never reached because the run was stopped or a Q answer ended a pass), the
// failures it met on the way (each error it showed, each file it could not delete and each
// attribute change refused, also inside marked directories) and the first error's text; and the
// directories it refused with a box (a link, a copy into or onto itself, one it could not read,
// make on the other side or reach within the length of a path) with the first box's reason.
struct MarkRunReport {
    int marked = 0;
    int left_marked = 0;
    int failures = 0;
    int refused = 0;
    bool ended_early = false;
    std::string first_error;
    std::string first_refusal;
    bool complete() const { return left_marked == 0 && failures == 0 && refused == 0 && !ended_early; }
};

inline constexpr char kShiftMark = 0x18;  // the up arrow that stands for Shift in the key bar

struct FunctionKeyLines {
    static constexpr const char* kLongLine =
        "23,c:F1=Help;F2=Scan;F3=Dual;F4=Menu;F5=Do Marks;F6=Swch Path;F7=CMD/WINDO;F8=View";
    static constexpr const char* kDualLine =
        "23,c:F1=Help;F2=Scan;F3=Long;F4=Menu;F5=Do Marks;F6=Swch Path;F7=CMD/WINDO;F8=View";
    static const std::string kSecondLine;
};

class Session {
public:
    Session(toolkit::Ui& ui, platform::DosFs& fs, const Flavour& flavour);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    toolkit::Ui& ui;
    platform::DosFs& fs;
    const Flavour& flavour;

    Pane pane1, pane2;
    PaneStats stats1, stats2;
    Pane* active_pane = &pane1;
    bool pane1_active() const { return active_pane == &pane1; }
    Pane& other_pane() { return other_pane(*active_pane); }
    Pane& other_pane(const Pane& pane) { return &pane == &pane1 ? pane2 : pane1; }

    bool display_dual = false;
    bool scan_mode = false;
    std::string command_text;  // at most 63 characters shown on row 20
    int last_key = 0;
    bool enter_pane_mode_first = true;
    bool batch_mode = false;
    bool abort_requested = false;
    int field_count = 0;
    std::vector<std::string> exclude_masks;
    std::vector<std::string> attribute_changes;  // "+R", "-A", ...
    bool unattended_mode = false;
    std::string net_password;
    std::vector<std::string> fkey_lines;  // the function-key bar, line 1 switched by F3
    std::string comspec;
    std::string start_path;
    std::string doc_path;  // KELPO.DOC found at start-up; empty: no help file
    std::string ini_path;

    std::string dir_mask = "*.*";
    int sort_key = 0;       // 0 name, 1 extension, 2 size, 3 date
    char sort_order = 'A';  // 'A' ascending, 'D' descending

    int active_high_fg = 14, active_high_bg = 1;  // path-line colours kept at start-up
    config::UserMenu menu;
    toolkit::UserMenuRunner menu_runner{ui, menu};
    toolkit::CommandHistory history;
    // Set by the quit question's "C": the host directory to leave the user in.
    std::string exit_directory;
    // A message given as the program ends: the screen it was shown on goes with the terminal, so
    // the program entry prints it again afterwards.
    std::string exit_message;
    bool in_quit_prompt = false;
    MarkRunReport last_run;

    // The NetBIOS switches of the program's arguments, each given whole ("/S=name", "/P=text"):
    // /S resets the adapter and makes this copy the server of that session name, /P sets
    // net_password. Without the hook the texts after "=" are only kept.
    std::string server_name;
    std::function<void(const std::string& argument)> netbios_switch_hook;
    // False when the drives are only the default map of the whole host (no KELPO_DRIVES): such
    // a copy serves nothing to a network.
    bool drives_mapped = true;
    // The password a server takes when no /P gave one (KELPO_PASSWORD), never shown.
    std::string password_from_environment;

    bool netbios_session = false;  // a NetBIOS session is set up (client or server side)
    bool netbios_server = false;   // this copy is the server
    bool client_session() const { return netbios_session && !netbios_server; }

    // Pane display and drives
    platform::VolumeInfo disk_figures;  // of the drive that was queried last
    // Seams to parts that are wired in at start-up; each may be left empty.
    std::function<void(const std::string&)> execute_file_hook;  // X: runs the file (full DOS path)
    std::function<void()> process_marks_hook;  // F5: carries out the marks of both panes
    std::function<void(const std::string&)> command_line_hook;  // runs a typed line that is no drive change
    std::function<void(const std::string&)> command_help_hook;  // F1 on the command line: shows KELPO.DOC (its path)
    std::function<void()> user_menu_hook;  // F4: the user menu and the items chosen in it
    // F8 on a file: shows the entry read-only, shown_path in the title; 0 once left, else the file
    // could not be shown.
    std::function<int(const platform::EntryName& file, const std::string& shown_path)> view_file_hook;
    // Set while an F5 run goes on: called before the quit question covers its screen, so that
    // what the run shows (the volume figures) is fresh and nothing stays open on a drive.
    std::function<void()> before_quit_question;
    // The tree view from a start path: the chosen directory, or nullopt when left without one.
    std::function<std::optional<std::string>(const std::string&)> tree_view_hook;
    // NetBIOS client: the server's directory search (status 0 found, negative: none or failed).
    std::function<int(const std::string& pattern, platform::FindData&)> remote_find_first;
    std::function<int(platform::FindData&)> remote_find_next;
    // NetBIOS server: every local search step of read_directory is passed on to the client.
    std::function<void(int status, const platform::FindData&)> serve_search_step;
    // NetBIOS server: serves the session that /S set up until the server ends or gives up (the
    // program's end on Esc and Yes); start-up runs it before the main loop.
    std::function<void()> run_server_hook;
    // Set while a NetBIOS server runs: notes a device error on its state row, where it stays
    // after the session, since no window may wait for a key while a peer waits.
    std::function<void(const std::string& text)> server_device_note;
    // NetBIOS client: the server's current directory of a drive and its disk figures; 0 or -1.
    std::function<int(int drive, std::string& path, platform::VolumeInfo&)> remote_change_drive;
    // NetBIOS client: the server's drive letters ("ACD"), or nullopt when it gave none.
    std::function<std::optional<std::string>()> remote_drive_list;
    // NetBIOS client: a copy from the server pane (direction 0: server_path into local, given the
    // date and time) or to it (direction 1: local to server_path with attr, date and time); the
    // copy result code.
    std::function<int(int direction, const std::string& server_path, const platform::EntryName& local,
                      uint8_t attr, uint16_t date, uint16_t time)>
        remote_copy_file;
    // Shift-F5: starts a session (server or client) or logs the client off.
    std::function<void()> net_mode_hook;
    // Called as the program ends: a client session is hung up and its name released.
    std::function<void()> net_end_hook;
    // Called by the main loop between two keys: a client session that broke during the last
    // operation gives the panes back to local there.
    std::function<void()> net_settle_hook;
};

}  // namespace kelpo::panes
