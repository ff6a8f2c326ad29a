// Progress windows, the keyboard interrupt and the Processing Error box.
#include "actions/progress_window.h"

#include <algorithm>

#include "actions/passes.h"
#include "platform/ascii.h"
#include "toolkit/keys.h"
#include "toolkit/text.h"

namespace kelpo::actions {

using namespace config;

// Draws what a pass shows while it works and asks what it must ask. A pass opens a ProgressWindow,
// which resets progress_row; lines then advance that row, and error texts go on the current one
// and set error_row. Both rows live in the run's ProcessingState, so the free functions and the
// window work together through it. Failures and refusals are also counted in the session's
// last_run, which outlasts the window. At the end of a pass, error_row decides whether the
// Processing Error box appears before the window closes.
PopUp::PopUp(toolkit::Ui& ui, std::string_view title, const layout::Box& box, int frame_fg, int frame_bg)
    : PopUp(ui, title, ui.colors[windo_title], box.top, box.left, box.bottom, box.right,
            frame_fg >= 0 ? frame_fg : ui.colors[windo_border_for], frame_bg >= 0 ? frame_bg : ui.colors[windo_border_bck],
            ui.colors[windo_background]) {}

PopUp::PopUp(toolkit::Ui& ui, std::string_view title, int title_fg, int top, int left, int bottom, int right,
             int frame_fg, int frame_bg, int inside_bg)
    : ui_(ui) {
    // open_window returns 0 on success; only then does close() have a window to take down.
    open_ = ui.windows.open_window(title, title_fg, top, left, bottom, right, frame_fg, frame_bg, inside_bg) == 0;
}

void PopUp::close() {
    if (open_) ui_.windows.close_window();
    // Cleared so that the destructor, which calls close() again after an explicit close, does not
    // close another window.
    open_ = false;
}

ProgressWindow::ProgressWindow(MarkProcessor& mp, std::string_view title, bool print_frame)
    : mp_(mp),
      window_(mp.s.ui, title, layout::kProgressWindow, print_frame ? 1 : -1, print_frame ? 0 : -1) {
    // The row starts on the top frame, so the first next_progress_row steps from 7 to 8, the first
    // row inside.
    mp.state.progress_row = kProgressTop;
}

void ProgressWindow::finish() {
    if (mp_.state.error_row >= kProgressTop) show_processing_error(mp_);
    window_.close();
}

PassResult ProgressWindow::end(PassResult result) {
    // Drawn before the window goes, and for every result, since files may have been done before a
    // stop or a Q.
    redraw_stale_volume_figures(mp_);
    if (result == PassResult::done)
        finish();
    else
        close();
    return result;
}

int next_progress_row(MarkProcessor& mp) {
    ProcessingState& st = mp.state;
    if (st.progress_row < kLastLineRow) {
        ++st.progress_row;
    } else {
        // The region leaves out the frame, so only the text inside moves up and the last row comes
        // free.
        mp.s.ui.screen.scroll_region(-1, 1, kFirstLineRow, kLineCol, kLastLineRow, kProgressRight - 1,
                                     mp.s.ui.colors[windo_background]);
        st.progress_row = kLastLineRow;
        // The error text moved up with the scroll, so its row follows: an error on row 24 is on
        // row 23 after the next line. 0 stays 0, meaning none.
        if (st.error_row > 0) --st.error_row;
    }
    return st.progress_row;
}

void write_progress_line(MarkProcessor& mp, std::string_view text) {
    int row = next_progress_row(mp);
    const auto& c = mp.s.ui.colors;
    // Nothing may reach the right frame (column 66).
    mp.s.ui.screen.put_text(text.substr(0, kProgressRight - kLineCol), row, kLineCol, c[windo_oldinfo_for],
                            c[windo_oldinfo_bck]);
}

void write_progress_error(MarkProcessor& mp, std::string_view text, std::string_view reported) {
    ProcessingState& st = mp.state;
    const auto& c = mp.s.ui.colors;
    if (st.progress_row < kFirstLineRow) next_progress_row(mp);  // never onto the frame
    mp.s.ui.screen.put_text(text.substr(0, kProgressRight - kErrorCol), st.progress_row, kErrorCol, c[error_for],
                            c[error_bck]);
    st.error_row = st.progress_row;
    // The report gets the whole text, while the screen shows at most 23 characters (columns 43 to
    // 65).
    count_failure(mp, reported.empty() ? text : reported);
}

void count_failure(MarkProcessor& mp, std::string_view text) {
    panes::MarkRunReport& report = mp.s.last_run;
    // The old count is tested, so only the first failure stores its text; later ones just raise
    // the number.
    if (report.failures++ == 0) report.first_error = toolkit::trim_right(std::string(text));
}

void count_refusal(MarkProcessor& mp, std::string_view reason) {
    panes::MarkRunReport& report = mp.s.last_run;
    if (report.refused++ == 0) report.first_refusal = std::string(reason);
}

// The row is taken once, here, so the file's line must be written before this object is built. The
// column is held back so that all 20 cells stay left of the frame: 43 is kept, 50 would become 46.
FileProgress::FileProgress(MarkProcessor& mp, uint64_t size, int col)
    : mp_(mp), size_(size), row_(mp.state.progress_row), col_(std::min(col, kProgressRight - kWidth)),
      start_ms_(mp.s.ui.system_clock.monotonic_ms()) {}

FileProgress::~FileProgress() {
    // Without a drawing covered_ holds nothing from the screen, so there is nothing to put back.
    if (!shown_) return;
    for (int i = 0; i < kWidth; ++i) mp_.s.ui.screen.set_cell(row_, col_ + i, covered_[i]);
}

void FileProgress::report(uint64_t done) {
    toolkit::Ui& ui = mp_.s.ui;
    int64_t now = ui.system_clock.monotonic_ms();
    // The first drawing is measured from the start, later ones from the last drawing. With a start
    // at 1000 ms, a report at 1400 draws nothing, 1500 draws, 1700 is too early and 1750 draws
    // again.
    bool due = shown_ ? now - drawn_ms_ >= kIntervalMs : now - start_ms_ >= kDelayMs;
    if (due && row_ >= kFirstLineRow) {
        // Saved before the first drawing only; a later save would take the figures themselves for
        // the covered text.
        if (!shown_)
            for (int i = 0; i < kWidth; ++i) covered_[i] = ui.screen.cell(row_, col_ + i);
        shown_ = true;
        drawn_ms_ = now;
        std::string text = toolkit::format_figure(done, 13);
        // A size of 0 gets no percentage, which avoids a division by zero. The cap of 100 holds
        // when more bytes are done than the size given; 1500 of 4000 gives 37.
        if (size_ > 0) {
            uint64_t percent = std::min<uint64_t>(100, done * 100 / size_);
            text += text.size() > 13 ? " " : "  ";  // room for the percentage up to 99 GB
            text += toolkit::format_figure(percent, 3, false) + "%";
        }
        // Padded to the full width so that a shorter text leaves no remains of the one before.
        text.resize(kWidth, ' ');
        const auto& c = ui.colors;
        ui.screen.put_text(text, row_, col_, c[windo_oldinfo_for], c[windo_oldinfo_bck]);
    }
    // Runs on every report, drawn or not, so that fast files and the time between drawings also
    // answer a break.
    ui.check_break();
}

int read_answer(toolkit::Ui& ui, int row, int col, int fg, int bg, int flags) {
    std::string text;
    int key = ui.editor.edit_field('A', 1, text, flags, row, col, fg, bg);
    // The cast keeps characters above 127 from turning negative. A blank field hands back the key
    // that ended the edit, so a caller can tell such keys apart.
    int answer = !text.empty() && text[0] != ' ' ? static_cast<unsigned char>(text[0]) : key;
    if (flags & toolkit::kFieldUpper) answer = platform::upper_ascii(answer);
    return answer;
}

int check_stop_key(MarkProcessor& mp) {
    toolkit::Ui& ui = mp.s.ui;
    ui.check_break();
    // The key is only looked for here, not read; any key at all brings up the question.
    if (!ui.console.poll_key(0)) return 0;
    const auto& c = ui.colors;
    before_prompt(mp);
    constexpr layout::Box kWindow = layout::kKeyboardInterruptWindow;
    PopUp window(ui, " keyboard interrupt ", kWindow);
    constexpr int kQuestionRow = kWindow.top + 2;
    ui.screen.put_text("do you want to stop processing?  (Y) or (N)", kQuestionRow, kWindow.left + 2,
                       c[windo_heading_for], c[windo_heading_bck]);
    while (ui.console.poll_key(0)) ui.console.read_key();  // the keys that were typed ahead
    for (;;) {
        // A click on "(Y)" or "(N)" answers as its key.
        int key = ui.read_choice_key(kQuestionRow);
        key = platform::upper_ascii(key);
        if (key == 'Y') {
            // Closed before the flag is set and the pass ends; on N the destructor does it.
            window.close();
            mp.state.stop_requested = true;
            return 1;
        }
        if (key == 'N') return 0;
        ui.screen.put_text("invalid selection...  must be Y, or N....", kWindow.top + 3, kWindow.left + 2, c[error_for],
                           c[error_bck]);
    }
}

namespace {

// The Processing Error box; in a pop-up it waits for Esc, else for any key.
void processing_error_box(toolkit::Ui& ui, bool pop_up) {
    const auto& c = ui.colors;
    constexpr layout::Box kWindow = layout::kProcessingErrorWindow;
    constexpr int kTextRow = kWindow.top + 1, kKeyRow = kWindow.top + 2;
    PopUp window(ui, " Processing Error ", kWindow);
    ui.screen.put_text("A processing error has occured and is visible on the screen", kTextRow, kWindow.left + 5,
                       c[windo_heading_for], c[windo_heading_bck]);
    if (pop_up)
        ui.screen.put_text("Hit <ESC> to continue .......", kKeyRow, kWindow.left + 25, c[error_for], c[error_bck]);
    else
        ui.screen.put_text("Hit any key to continue .......", kKeyRow, kWindow.left + 22, c[error_for], c[error_bck]);
    ui.screen.set_cursor_pos(kKeyRow, kWindow.left + 54);
    // The key is read before pop_up is tested, so the plain box also waits for one key and then
    // ends, while the pop-up repeats until Esc.
    while (ui.read_key() != keys::Esc && pop_up) {
    }
}

}  // namespace

void show_processing_error(MarkProcessor& mp) {
    toolkit::Ui& ui = mp.s.ui;
    before_prompt(mp);
    // A user who is elsewhere is called first by a pop-up that waits for Esc; the box in the
    // program's own screen follows as ever.
    if (mp.s.flavour.user_elsewhere(mp.s)) {
        mp.s.flavour.pop_up_notice(mp.s);
        processing_error_box(ui, true);
    }
    processing_error_box(ui, false);
    ui.screen.hide_cursor();
    // The error has now been shown; a later finish() does not bring up the box again unless a new
    // error text sets the row.
    mp.state.error_row = 0;
}

}  // namespace kelpo::actions
