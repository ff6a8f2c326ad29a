// The lowest drawing layer: text, capitals-highlighted text, message-row lines, scrolled
// rectangles, the cursor, and the rule that turns colour numbers into attribute bytes.
#pragma once

#include <cstdint>
#include <string_view>

#include "config/color_scheme.h"
#include "platform/video_buffer.h"

namespace kelpo::toolkit {

// (bg x 16 + f) mod 256, where a foreground above 15 is the blink bit plus colour fg - 15.
uint8_t make_attribute(int fg, int bg);

class Screen {
public:
    Screen(platform::VideoBuffer& video, const config::ColorScheme& colors) : video_(video), colors_(colors) {}

    void put_text(std::string_view text, int row, int col, int fg, int bg);
    void put_attr_text(std::string_view text, int row, int col, uint8_t attr);
    // Capitals A-Z in slots 7/8, everything else in slots 3/4; returns the text's length.
    int put_caps_text(std::string_view text, int row, int col);
    // 75 blanks at (row, 3) in the screen background.
    void clear_message_row(int row);
    void show_prompt_line(int row, std::string_view text);
    void show_error_line(int row, std::string_view text);
    // direction -1 scrolls up, anything else down; incoming rows are blanks in bg x 16.
    void scroll_region(int direction, int lines, int top, int left, int bottom, int right, int bg);

    void get_cursor_pos(int& row, int& col) const;
    void set_cursor_pos(int row, int col);
    void hide_cursor() { set_cursor_pos(platform::kHiddenCursorRow, 1); }
    void get_cursor_shape(int& start, int& end) const;
    void set_cursor_shape(int start, int end);

    platform::ScreenCell cell(int row, int col) const { return video_.at(row, col); }
    void set_cell(int row, int col, platform::ScreenCell c);
    platform::VideoBuffer& video() { return video_; }
    const config::ColorScheme& colors() const { return colors_; }

private:
    platform::VideoBuffer& video_;
    const config::ColorScheme& colors_;
};

}  // namespace kelpo::toolkit
