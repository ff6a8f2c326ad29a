/*
 * Keeps the lines oldest first and treats them as a ring when recalling. Recording sets the
 * position one past the newest line, so the next step back finds that line. Running a recalled
 * line unchanged stores nothing and leaves the position where it was.
 */
#include "toolkit/command_history.h"

#include "toolkit/screen_layout.h"
#include "toolkit/ui.h"

namespace kelpo::toolkit {

void CommandHistory::record_in_history(const std::string& line) {
    if (line.empty() || line == last_recalled_) return;
    ++count_;
    if (count_ > kLines) {  // the oldest line is lost
        for (int i = 1; i < kLines; ++i) slots_[static_cast<size_t>(i)] = slots_[static_cast<size_t>(i + 1)];
        count_ = kLines;
    }
    slots_[static_cast<size_t>(count_)] = line;
    position_ = count_ + 1;
}

void CommandHistory::recall_from_history(toolkit::Ui& ui, int direction, std::string& text) {
    if (count_ == 0) return;
    position_ += direction < 0 ? -1 : 1;
    if (position_ < 1) position_ = count_;
    // After recording a third line the position is 4; a newer step makes it 5, which wraps to 1.
    if (position_ > count_) position_ = 1;
    text = slots_[static_cast<size_t>(position_)];
    // Blanks first, or a longer line's tail would stay visible.
    ui.screen.put_text(std::string(layout::kCommandWidth, ' '), layout::kCommandRow, layout::kCommandCol,
                       ui.colors[config::scrn_newinfo_for], ui.colors[config::scrn_newinfo_bck]);
    ui.screen.put_text(text, layout::kCommandRow, layout::kCommandCol, ui.colors[config::scrn_newinfo_for],
                       ui.colors[config::scrn_newinfo_bck]);
    last_recalled_ = text;
}

}  // namespace kelpo::toolkit
