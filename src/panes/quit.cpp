#include "panes/quit.h"

#include <array>

#include "panes/pane_messages.h"
#include "platform/ascii.h"
#include "toolkit/keys.h"
#include "toolkit/screen_layout.h"

namespace kelpo::panes {

void end_program(Session& s, int status, int signal) {
    if (s.net_end_hook) s.net_end_hook();
    s.ui.clock.clock_visible = false;  // the tick stops with the session
    s.ui.screen.set_cursor_pos(layout::kEndCursorRow, layout::kEndCursorCol);
    throw SessionEnd{status, signal};
}

namespace {

// "C": make the active pane's drive and path current; the program ends either way.
void change_to_active_path(Session& s) {
    const Pane& p = *s.active_pane;
    // The server pane's path is the server's: there is no such directory here to change to.
    bool ok = !(s.client_session() && s.pane1_active()) && s.fs.select_drive(p.drive) == platform::DosResult::ok &&
              s.fs.change_directory(p.path) == platform::DosResult::ok;
    if (auto host = ok ? s.fs.host_path(p.path) : std::nullopt) {
        s.exit_directory = *host;
    } else {
        s.ui.screen.show_error_line(layout::kMessageRow, msg::kPathNotFound);
        s.exit_message = msg::kPathNotFound;
    }
}

}  // namespace

void quit_prompt(Session& s) {
    if (s.abort_requested) end_program(s, -1);
    if (!s.batch_mode) {
        if (s.in_quit_prompt) return;  // a second break while the question is up
        s.in_quit_prompt = true;
        if (s.before_quit_question) s.before_quit_question();
        auto& scr = s.ui.screen;
        int row, col;
        scr.get_cursor_pos(row, col);
        // The question may come up over a window (a run's progress, a prompt): a "no" gives the
        // row back as it was rather than leaving a blank stripe through the window.
        std::array<platform::ScreenCell, layout::kScreenCols> covered;
        for (int c = 1; c <= layout::kScreenCols; ++c)
            covered[static_cast<size_t>(c - 1)] = scr.cell(layout::kMessageRow, c);
        scr.show_prompt_line(layout::kMessageRow, s.flavour.quit_question());
        scr.hide_cursor();
        int key;
        try {
            key = s.ui.read_choice_key(layout::kMessageRow);
        } catch (...) {
            s.in_quit_prompt = false;
            throw;
        }
        s.in_quit_prompt = false;
        scr.clear_message_row(layout::kMessageRow);
        key = platform::upper_ascii(key);
        if (key != keys::Esc && key != 'Y' && key != 'C') {
            for (int c = 1; c <= layout::kScreenCols; ++c)
                scr.set_cell(layout::kMessageRow, c, covered[static_cast<size_t>(c - 1)]);
            scr.set_cursor_pos(row, col);
            install_break_handler(s);
            return;
        }
        if (key == 'C' && s.flavour.quit_c_changes_directory()) change_to_active_path(s);
    }
    end_program(s, 0);
}

void install_break_handler(Session& s) {
    s.ui.break_handler = [&s] { quit_prompt(s); };
    // As a "yes" would, only without the question; 128 + the signal is the status a shell shows
    // for a process that signal ended.
    s.ui.end_handler = [&s](int signal) { end_program(s, 128 + signal, signal); };
}

}  // namespace kelpo::panes
