// The progress window of a pass (layout::kProgressWindow) with its scrolling rule and error
// column, the keyboard interrupt between files, and the Processing Error box.
#pragma once

#include <string_view>

#include "actions/processing_state.h"
#include "toolkit/screen_layout.h"

namespace kelpo::actions {

// A pop-up window that is closed when it goes out of scope, also when the quit question ends the
// program in the middle of a pass. A window that could not be opened is not closed.
class PopUp {
public:
    // Frame in windo_border_for/bck unless frame_fg/frame_bg are given.
    PopUp(toolkit::Ui& ui, std::string_view title, const layout::Box& box, int frame_fg = -1, int frame_bg = -1);
    PopUp(toolkit::Ui& ui, std::string_view title, int title_fg, int top, int left, int bottom, int right,
          int frame_fg, int frame_bg, int inside_bg);
    ~PopUp() { close(); }
    PopUp(const PopUp&) = delete;
    PopUp& operator=(const PopUp&) = delete;
    void close();

private:
    toolkit::Ui& ui_;
    bool open_ = false;
};

// Inside the progress window: the rows of the file lines, the column right inside the frame,
// where the lines start, and where an error text or a file's figures start.
inline constexpr int kProgressTop = layout::kProgressWindow.top, kProgressRight = layout::kProgressWindow.right;
inline constexpr int kFirstLineRow = kProgressTop + 1, kLastLineRow = layout::kProgressWindow.bottom - 1;
inline constexpr int kInsideCol = layout::kProgressWindow.left + 1, kLineCol = kInsideCol + 1, kErrorCol = 43;

// Opens the pass's progress window; the print pass draws its frame in colour 1 on colour 0.
class ProgressWindow {
public:
    ProgressWindow(MarkProcessor& mp, std::string_view title, bool print_frame = false);
    // Shows the Processing Error box when an error text is on the screen, then closes.
    void finish();
    // Closes without the box (a stopped pass).
    void close() { window_.close(); }
    // The end of a pass of files: the run's figures drawn fresh, then finish() after a pass
    // that went through (done), close() after a stop or a Q. Returns result.
    PassResult end(PassResult result);

private:
    MarkProcessor& mp_;
    PopUp window_;
};

// Moves to the next progress row, scrolling rows 8-24 up by one below row 24; returns the row.
int next_progress_row(MarkProcessor& mp);
// Writes a line at column 3 of the next progress row in the old-info colours.
void write_progress_line(MarkProcessor& mp, std::string_view text);
// Writes an error text at column 43 of the current progress row; error_row follows it. The
// failure counts in the run's report, under reported when that says more than the text.
void write_progress_error(MarkProcessor& mp, std::string_view text, std::string_view reported = {});
// A failure of the run that shows no error text (a file that could not be deleted).
void count_failure(MarkProcessor& mp, std::string_view text);
// A directory the run refused with a box and did nothing with; reason is what the box said.
void count_refusal(MarkProcessor& mp, std::string_view reason);

// How far the work on one long file has come, on the file's line of the progress window: the
// bytes done and the percentage of the file's size, in the window's colours, shown once the file
// has taken half a second and then a few times a second; a fast file shows nothing. The cells the
// figures covered come back when the file is done. Every report is also the work's safe point
// (Ui::check_break: the screen kept up to date, Ctrl-C and a request to end answered).
class FileProgress {
public:
    // The figures go at col of the current progress row.
    FileProgress(MarkProcessor& mp, uint64_t size, int col = kErrorCol);
    ~FileProgress();
    FileProgress(const FileProgress&) = delete;
    FileProgress& operator=(const FileProgress&) = delete;
    void report(uint64_t done);
    // The engines' progress call.
    WorkProgress call() {
        return [this](uint64_t done) { report(done); };
    }

    static constexpr int kWidth = 20;  // cells taken: the figures and blanks after them
    static constexpr int64_t kDelayMs = 500, kIntervalMs = 250;

private:
    MarkProcessor& mp_;
    uint64_t size_;
    int row_, col_;
    int64_t start_ms_, drawn_ms_ = 0;
    bool shown_ = false;
    platform::ScreenCell covered_[kWidth];
};

// 1 when the user asked to stop (stop_requested is then set), else 0. Answers a pending Ctrl-C
// first (the quit question runs as the break handler) and brings the terminal up to date at most
// every 50 ms.
int check_stop_key(MarkProcessor& mp);
// The Processing Error box; sets error_row to 0.
void show_processing_error(MarkProcessor& mp);

// The character typed into a one-character field (upper case): the field's text, or the key that
// ended the edit when the text stayed blank.
int read_answer(toolkit::Ui& ui, int row, int col, int fg, int bg, int flags = toolkit::kFieldUpper);

}  // namespace kelpo::actions
