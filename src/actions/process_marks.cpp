// The F5 run: change mode, print, delete, encrypt, squeeze, copy/move from Path 1, copy/move
// from Path 2 and the directories, in that order; then both panes are read again from disk.
#include "actions/process_marks.h"

#include <string_view>

#include "actions/later_passes.h"
#include "actions/passes.h"
#include "actions/progress_window.h"
#include "panes/directory.h"
#include "panes/main_screen.h"
#include "panes/pane_display.h"
#include "toolkit/keys.h"
#include "toolkit/function_key_bar.h"

namespace kelpo::actions {

using namespace config;
using panes::Pane;

namespace {

constexpr int kF5Legend = 5;

void draw_key_bar(panes::Session& s, int key) {
    toolkit::draw_function_key_bar(s.ui, s.fkey_lines, key, s.ui.colors[scrn_background]);
}

// The entries of both panes that carry one of the marks, each counted once (the panes share
// their entries while they show one directory).
int count_marks(panes::Session& s, std::string_view marks) {
    int n = 0;
    for (const Pane* p : {&s.pane1, &s.pane2}) {
        if (p == &s.pane2 && s.pane2.stats == s.pane1.stats) break;
        for (const auto* list : {&p->dir_list, &p->file_list})
            for (const auto& e : *list)
                if (e->name != ".." && marks.find(e->mark) != std::string_view::npos) ++n;
    }
    return n;
}

// The notice of a finished run for a user who is elsewhere: beeps and a window that waits for Esc.
void notice_completion(panes::Session& s) {
    toolkit::Ui& ui = s.ui;
    const auto& c = ui.colors;
    s.flavour.pop_up_notice(s);
    constexpr layout::Box kWindow = layout::kProcessCompletedWindow;
    PopUp window(ui, " KELPO Process completed ", kWindow);
    int hf = c[config::windo_heading_for], hb = c[config::windo_heading_bck];
    ui.screen.put_text("All MARK functions completed.  Hit <ESC> to", kWindow.top + 2, kWindow.left + 2, hf, hb);
    ui.screen.put_text("   continue ..............", kWindow.top + 3, kWindow.left + 2, hf, hb);
    ui.screen.hide_cursor();
    while (ui.read_key() != keys::Esc) {
    }
}

// The start of a run: the F5 legend, the state of a fresh run, and the marks it sets out with.
void start_run(MarkProcessor& mp) {
    panes::Session& s = mp.s;
    ProcessingState& st = mp.state;
    draw_key_bar(s, kF5Legend);
    s.ui.screen.hide_cursor();
    st.error_row = 0;
    st.add_only_mode = st.refresh_mode = st.stop_requested = false;
    st.overwrite_all_mode = s.unattended_mode;
    // H stays on the entries it changed and D on those deleted, so only the other marks left
    // after the run tell of work not done; T is no mark of the run.
    s.last_run = {};
    s.last_run.marked = count_marks(s, "CMDENSUPHB");
}

// A pass that a prompt's Q ended makes the run's report tell of an early end.
void note_result(panes::Session& s, PassResult result) {
    if (result == PassResult::quit) s.last_run.ended_early = true;
}

void run_change_mode_passes(MarkProcessor& mp) {
    panes::Session& s = mp.s;
    Pane& p1 = s.pane1;
    Pane& p2 = s.pane2;
    if (p1.stats->modes >= 1) {
        change_mode_pass(mp, p1, p1.file_list);
        p1.stats->modes = 0;
    }
    if (!mp.state.stop_requested && p2.stats->modes >= 1) {
        change_mode_pass(mp, p2, p2.file_list);
        p2.stats->modes = 0;
    }
    s.attribute_changes.clear();
    s.attribute_changes.shrink_to_fit();
}

void run_print_passes(MarkProcessor& mp) {
    Pane& p1 = mp.s.pane1;
    Pane& p2 = mp.s.pane2;
    const bool& stopped = mp.state.stop_requested;
    if (!stopped && p1.stats->prints >= 1) print_pass(mp, p1, p1.file_list, p1.path);
    if (!stopped && p2.stats->prints >= 1) print_pass(mp, p2, p2.file_list, p2.path);
}

void run_delete_passes(MarkProcessor& mp) {
    Pane& p1 = mp.s.pane1;
    Pane& p2 = mp.s.pane2;
    const bool& stopped = mp.state.stop_requested;
    if (!stopped && p1.stats->deletes >= 1) delete_pass(mp, p1, p1.file_list, p1.path, 1);
    if (!stopped && p2.stats->deletes >= 1) delete_pass(mp, p2, p2.file_list, p2.path, 2);
}

// The password is asked by each pass.
void run_encrypt_passes(MarkProcessor& mp) {
    Pane& p1 = mp.s.pane1;
    Pane& p2 = mp.s.pane2;
    const bool& stopped = mp.state.stop_requested;
    if (!stopped && p1.stats->crypts >= 1) {
        note_result(mp.s, encrypt_pass(mp, p1, p1.file_list, p1.path, p2.path, true, OutputAttributes::fresh));
        p1.stats->crypts = 0;
    }
    if (!stopped && p2.stats->crypts >= 1) {
        note_result(mp.s, encrypt_pass(mp, p2, p2.file_list, p2.path, p2.path, true, OutputAttributes::from_entry));
        p2.stats->crypts = 0;
    }
}

void run_squeeze_passes(MarkProcessor& mp) {
    Pane& p1 = mp.s.pane1;
    Pane& p2 = mp.s.pane2;
    const bool& stopped = mp.state.stop_requested;
    if (!stopped && p1.stats->squeezes >= 1) {
        note_result(mp.s, squeeze_pass(mp, p1, p1.file_list, p1.path, p2.path, OutputAttributes::fresh));
        p1.stats->squeezes = 0;
    }
    if (!stopped && p2.stats->squeezes >= 1) {
        note_result(mp.s, squeeze_pass(mp, p2, p2.file_list, p2.path, p2.path, OutputAttributes::from_entry));
        p2.stats->squeezes = 0;
    }
}

// Each pane's copies and moves to the other. True when Path 1's were refused because both panes
// show one path (the message comes at the end of the run).
bool run_copy_move_passes(MarkProcessor& mp) {
    panes::Session& s = mp.s;
    Pane& p1 = s.pane1;
    Pane& p2 = s.pane2;
    const bool& stopped = mp.state.stop_requested;
    bool same_paths = p1.path == p2.path;
    bool refused_equal_paths = false;
    if (!stopped && (p1.stats->copies >= 1 || p1.stats->moves >= 1)) {
        if (!s.netbios_session && same_paths)
            refused_equal_paths = true;
        else
            note_result(s, copy_move_pass(mp, p1, p2, p1.file_list, CopyDirection::path1_to_path2));
    }
    // In a client session the client's marks go to the server (which may show the same path).
    if (!stopped && (p2.stats->copies >= 1 || p2.stats->moves >= 1) &&
        (s.client_session() || (!s.netbios_session && p1.path != p2.path)))
        note_result(s, copy_move_pass(mp, p2, p1, p2.file_list, CopyDirection::path2_to_path1));
    return refused_equal_paths;
}

void run_directory_passes(MarkProcessor& mp) {
    Pane& p1 = mp.s.pane1;
    Pane& p2 = mp.s.pane2;
    if (!mp.state.stop_requested)
        note_result(mp.s, directory_pass(mp, p2, p1, p2.dir_list, CopyDirection::path2_to_path1));
    if (!mp.state.stop_requested)
        note_result(mp.s, directory_pass(mp, p1, p2, p1.dir_list, CopyDirection::path1_to_path2));
}

// Both panes back at the paths the run began with and read again from disk, their marks gone.
void read_panes_again(panes::Session& s, const std::string& path1, const std::string& path2) {
    Pane& p1 = s.pane1;
    Pane& p2 = s.pane2;
    p1.stats->clear();
    p2.stats->clear();
    p1.path = path1;
    p2.path = path2;
    panes::read_directory(s, p1, p1.path);
    if (p2.path == p1.path && !s.client_session()) {
        // The panes show one directory: pane 2 shares pane 1's fresh entries again, so a mark
        // shows in both and one statistics record counts it once.
        panes::take_other_entries(s, p2);
    } else {
        panes::read_directory(s, p2, p2.path);
    }
}

// The end of a run: the active pane back and everything that shows the panes drawn again, then
// what the user is to know.
void finish_run(panes::Session& s, Pane* active, bool refused_equal_paths) {
    panes::draw_both_panes(s, active);
    panes::draw_dir_space(s);
    panes::draw_stats(s);
    draw_key_bar(s, 0);
    // Shown last: the re-reading of the panes would wipe the message row at once.
    if (refused_equal_paths)
        s.ui.screen.show_error_line(layout::kMessageRow, "Path 1 and Path 2 cannot equal for file Xfer.");
    if (s.flavour.user_elsewhere(s)) notice_completion(s);
    s.ui.idle.reset_idle();
}

}  // namespace

int process_marks(panes::Session& s) {
    auto printer = platform::CommandPrinter::from_environment();
    return process_marks(s, *printer);
}

int process_marks(panes::Session& s, tree::DirTree& dir_tree) {
    auto printer = platform::CommandPrinter::from_environment();
    MarkProcessor mp(s, *printer);
    mp.dir_tree = &dir_tree;
    return process_marks(mp);
}

int process_marks(panes::Session& s, platform::Printer& printer) {
    MarkProcessor mp(s, printer);
    return process_marks(mp);
}

int process_marks(MarkProcessor& mp) {
    panes::Session& s = mp.s;
    // A Ctrl-C during the run asks its question over fresh figures, as every prompt of it does.
    struct QuitHook {
        panes::Session& s;
        ~QuitHook() { s.before_quit_question = nullptr; }
    } quit_hook{s};
    s.before_quit_question = [&mp] { before_prompt(mp); };
    // What the run reads and writes is kept as it saw it, so that reading both panes again at
    // its end need not ask for every file once more.
    struct SeenStates {
        platform::DosFs& fs;
        explicit SeenStates(platform::DosFs& f) : fs(f) { fs.keep_seen_states(true); }
        ~SeenStates() { fs.keep_seen_states(false); }
    } seen_states{s.fs};

    const std::string path1 = s.pane1.path, path2 = s.pane2.path;
    Pane* active = s.active_pane;
    start_run(mp);
    // The passes in their fixed order; each is skipped once the user stopped the run.
    run_change_mode_passes(mp);
    run_print_passes(mp);
    run_delete_passes(mp);
    run_encrypt_passes(mp);
    run_squeeze_passes(mp);
    bool refused_equal_paths = run_copy_move_passes(mp);
    run_directory_passes(mp);
    s.last_run.left_marked = count_marks(s, "CMENSUPB");
    if (mp.state.stop_requested) s.last_run.ended_early = true;

    read_panes_again(s, path1, path2);
    seen_states.fs.keep_seen_states(false);
    finish_run(s, active, refused_equal_paths);
    return 0;
}

}  // namespace kelpo::actions
